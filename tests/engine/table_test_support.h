/*
 * Gives storage-engine tests an in-memory session and short ways to define, fill and inspect
 * tables. A test derives from the fixture, passes a definition such as NotesDefinition's to
 * Create, and works on the reference that Open returns until it hands it to Close. AddNote and
 * Titles work directly on the table's data and index files, with keys and trees derived from the
 * table's own descriptors. The helpers share one session and one file list, which lets
 * MemoryFileBytes reach the same files through a handler of its own.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/data_table.h"
#include "engine/data_test_support.h"
#include "engine/field_codec.h"
#include "engine/index_key.h"
#include "engine/index_tree.h"
#include "engine/memory_file.h"
#include "engine/table_definition_check.h"
#include "engine/table_names.h"

namespace qm::engine::testing {

// A notes table: ID (auto-increment, primary key), Title, and, when asked,
// a blob field Body. Its secondary index "byTitle" lists Title.
inline TTableDefinition NotesDefinition(std::string name, bool withBlob) {
    TTableDefinition definition;
    definition.Name = std::move(name);
    definition.Fields = {MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
                         MakeField(2, "Title", kFieldString, 40)};
    if (withBlob)
        definition.Fields.push_back(MakeField(3, "Body", kFieldBlob));
    // Indexes refer to fields by number, not by position in Fields: 1 is ID and 2 is Title.
    definition.Primary.FieldNumbers = {1};
    TIndexDefinition byTitle;
    byTitle.Name = "byTitle";
    byTitle.FieldNumbers = {2};
    definition.Secondary = {byTitle};
    return definition;
}

// A session over a file list of its own, with its in-memory database open.
// Lock retries are cut short so that refused locks fail at once.
class TableFixture : public ::testing::Test {
protected:
    TableFixture() { session_.SetLockRetries(1, std::chrono::milliseconds(0)); }

    // Returns void because ASSERT_EQ requires it. A failure leaves only this helper; the calling
    // test runs on unless it checks for a fatal failure itself.
    void Create(const TTableDefinition& definition) {
        ASSERT_EQ(directory_.CreateTableInDirectory(definition), 0);
    }

    TDataTable& Open(const std::string& name, bool exclusive = true) {
        TTableOpenOptions options;
        options.Name = name;
        options.Exclusive = exclusive;
        const TTableResult result = directory_.OpenTableInDirectory(options);
        EXPECT_EQ(result.Code, 0);
        return *result.Table;
    }

    void Close(TDataTable& table) { EXPECT_EQ(directory_.CloseTableInDirectory(table, false), 0); }

    // Inserts a record with the data and index files' own operations: the
    // slot, its primary, secondary and record-state keys, the count.
    std::int32_t AddNote(TDataTable& table, const std::string& title) {
        TDataFile& data = table.DataFile();
        TRecord* record = data.AllocateRecord(nullptr).Record;
        record->InitAsNew(true);
        // The title must be in the image before the keys are built, since BuildKey reads the
        // image; a later write would leave byTitle listing the old value.
        WriteFieldValue(data.Descriptor(2), record->Image(), FieldValue{title});
        record->MarkDirty();
        TIndexFile& index = table.IndexFile();
        // Index 0 is the primary index and the secondary ones follow from 1, hence the <=. A notes
        // table has one secondary index, so the loop runs for 0 and 1.
        for (int number = 0; number <= index.SecondaryIndexCount(); ++number) {
            const std::vector<std::uint8_t> key = BuildKey(KeyFor(table, number), record->Image());
            Tree(table, number).InsertKey(key.data(), record->RecordNumber());
        }
        // The record-state key comes from its own builder instead of an index descriptor, so it
        // cannot be part of the loop above.
        const auto stateKey = BuildRecordStateKey(record->Image());
        Tree(table, kRecordStateIndex).InsertKey(stateKey.data(), record->RecordNumber());
        // Counts the record once, however many keys were inserted for it.
        index.AddIndexRecord();
        // Taken before ReleaseRecord, after which the record is no longer this function's to read.
        const std::int32_t number = record->RecordNumber();
        data.ReleaseRecord(*record);
        return number;
    }

    // Titles of the active records in slot order.
    std::vector<std::string> Titles(TDataTable& table) {
        std::vector<std::string> titles;
        TDataFile& data = table.DataFile();
        // Slots count from 1 and NextRecordNumber is exclusive: when it is 4, slots 1, 2 and 3 are
        // visited.
        for (std::int32_t number = 1; number < data.NextRecordNumber(); ++number) {
            TRecord* record =
                data.FetchRecord(nullptr, number, FetchDirection::Forward, false, false).Record;
            // A deleted slot is skipped here but still released below. A title without a value is
            // listed as an empty string, so callers cannot tell it from an empty title.
            if (!record->IsDeleted()) {
                const auto value = ReadFieldValue(data.Descriptor(2), record->Image());
                titles.push_back(value ? std::get<std::string>(*value) : std::string());
            }
            data.ReleaseRecord(*record);
        }
        return titles;
    }

    // The bytes of a memory file of this session's file list.
    std::vector<std::uint8_t> MemoryFileBytes(const std::string& name) {
        TFileHandler raw(files_);
        raw.SetFileName(name);
        raw.OpenNamedFile();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(raw.FileLength()));
        raw.ReadAt(0, bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
        return bytes;
    }

    // The table's files as they stand, read through the open table.
    std::vector<std::vector<std::uint8_t>> FilesOf(TDataTable& table) {
        std::vector<std::vector<std::uint8_t>> contents;
        for (TFileHandler* file :
             std::vector<TFileHandler*>{&table.DataFile(), &table.IndexFile(), &table.BlobFile()}) {
            // A file that is not open is left out, so the result may have fewer than three
            // entries; the order stays data, index, blob.
            if (!file->IsOpen())
                continue;
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->FileLength()));
            file->ReadAt(0, bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
            contents.push_back(std::move(bytes));
        }
        return contents;
    }

    // Rebuilds the key definition from the index's own descriptor, looking up its fields by number
    // in index order. The vector of zeros must have one entry per field.
    static KeyDefinition KeyFor(TDataTable& table, int number) {
        const TIndexDescriptor& d = table.IndexFile().Descriptor(number);
        std::vector<FieldDescriptor> fields;
        for (int i = 0; i < d.FieldCount; ++i) {
            fields.push_back(*table.DataFile().DescriptorByNumber(d.FieldNumbers[i]));
        }
        return MakeKeyDefinition(table.TableName(), d.Name, fields,
                                 std::vector<std::uint8_t>(fields.size(), 0), d.Descending,
                                 d.CaseInsensitive, d.Unique,
                                 static_cast<std::size_t>(table.RecordSize()));
    }

    static TIndexTree Tree(TDataTable& table, int number) {
        return TIndexTree(table.IndexFile(), number,
                          KeyOrderFor(table.IndexFile().Descriptor(number)));
    }

    // The order of these members matters: the session is constructed over the file list and the
    // directory comes from the session, and destruction runs in reverse.
    TFileList files_;
    TDataSession session_{files_};
    TDataDirectory& directory_ = session_.OpenDirectory("Memory", "");
};

}  // namespace qm::engine::testing
