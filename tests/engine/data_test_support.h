/*
 * Gives the data file tests a real data file to work on, together with field lists and byte-level
 * tools for damaging it. The fixture creates the file, appends records through the slot allocator
 * and flushes them. The patch helpers then read the bytes back, change a decoded structure, close
 * the file and write the new bytes in place. A test reopens the file afterwards to see how the
 * engine takes the change. The data file and the raw handlers share one file list and one file
 * name, and the data file puts its questions about the table to a settable owner.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_file.h"
#include "engine/engine_error.h"
#include "engine/field_descriptor.h"
#include "engine/file_handler.h"
#include "engine/file_list.h"

namespace qm::engine::testing {

// The engine error code `action` raises; 0 when it raises none.
template <typename Action>
std::uint16_t RaisedCode(Action&& action) {
    // Only engine errors turn into a code. Any other exception passes through and fails the test,
    // so it can't be mistaken for the 0 that means nothing was raised.
    try {
        action();
    } catch (const EEngineError& e) {
        return e.ErrorCode();
    }
    return 0;
}

// Leaves Offset and PhysicalSize unset. LayOutFieldAreas has to run over the whole list before the
// descriptor can address a record.
inline FieldDescriptor MakeField(std::int16_t number, std::string name, std::uint8_t type,
                                 std::uint8_t declaredSize = 0, std::uint8_t subtype = 0,
                                 bool required = false) {
    FieldDescriptor field;
    field.FieldNumber = number;
    field.Name = std::move(name);
    field.Type = type;
    field.Subtype = subtype;
    field.DeclaredSize = declaredSize;
    field.Required = required ? 1 : 0;
    return field;
}

// The document's two tables, laid out as table creation lays them out.
inline std::vector<FieldDescriptor> ArticleFields() {
    std::vector<FieldDescriptor> fields = {
        MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
        MakeField(2, "Category", kFieldString, 50, 0, true),
        MakeField(3, "Item", kFieldBlob),
        MakeField(4, "Source", kFieldString, 100),
        MakeField(5, "SourceURL", kFieldString, 250),
        MakeField(6, "Title", kFieldString, 250),
    };
    // Areas follow one another from byte 9, each a presence byte plus the value, and strings add a
    // terminator. Category takes 1 + 51 bytes (9 to 60), Item 1 + 8 (61 to 69), Source 1 + 101 (70
    // to 171), SourceURL and Title 1 + 251 each, so a record is 676 bytes. ID takes no area,
    // because its number sits in the record header. Tests that quote 676, 70 or 60 depend on this
    // list.
    LayOutFieldAreas(fields);
    return fields;
}

inline std::vector<FieldDescriptor> TopicFields() {
    std::vector<FieldDescriptor> fields = {
        MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
        MakeField(2, "Category", kFieldString, 50, 0, true),
        MakeField(3, "Language", kFieldString, 50),
    };
    LayOutFieldAreas(fields);
    return fields;
}

// A table as the data file sees it, with each answer settable.
class TTestTableOwner : public TDataFileOwner {
public:
    bool HasPrimaryIndex() const override { return PrimaryIndex; }
    bool HoldingChanges() const override { return Holding; }
    bool AcceptsShortReads() const override { return ShortReads; }
    bool StrictChangeDetection() const override { return Strict; }

    // The overrides read these at each call, so a test can change an answer through owner_ while
    // the file is open.
    bool PrimaryIndex = true;
    bool Holding = false;
    bool ShortReads = true;
    bool Strict = false;
};

// A data file in a private file list, with raw access to its bytes.
class DataFileFixture : public ::testing::Test {
protected:
    static constexpr const char* kName = "data.dat";

    // The file is named but not yet created or opened; Create or OpenDataFile does that.
    std::unique_ptr<TDataFile> NewDataFile() {
        auto file = std::make_unique<TDataFile>(owner_, list_);
        file->SetFileName(kName);
        return file;
    }

    void Create(std::vector<FieldDescriptor> fields, bool encrypted = false) {
        DataFileDefinition definition;
        definition.Fields = std::move(fields);
        definition.Encrypted = encrypted;
        definition.Password = encrypted ? "secret" : "";
        definition.Description = encrypted ? "scrambled notes" : "";
        file_->CreateDataFile(definition);
    }

    void Flush() {
        // Records go out before the header and descriptors, so a test that patches bytes
        // afterwards starts from a complete file.
        file_->FlushRecords();
        file_->WriteDataHeader(false);
        file_->WriteDescriptors();
    }

    void Reopen() {
        file_->CloseDataFile();
        // A new object has to learn everything from the stored bytes, so nothing remembered by the
        // old one can hide damage. Errors raised by opening escape to the caller.
        file_ = NewDataFile();
        file_->OpenDataFile();
    }

    // Appends a record through the slot allocator, as an insert does.
    std::int32_t AddRecord(const std::function<void(TRecord&)>& fill = {}) {
        // A null argument asks for a slot without naming an existing record.
        TRecord* record = file_->AllocateRecord(nullptr).Record;
        record->InitAsNew(true);
        if (fill)
            fill(*record);
        record->MarkDirty();
        // The number is read while the record is still held; after the release, this function must
        // not touch it.
        const std::int32_t number = record->RecordNumber();
        file_->ReleaseRecord(*record);
        return number;
    }

    // Through the data file while it is open: a file just created is
    // exclusive until it is closed.
    std::vector<std::uint8_t> FileBytes() {
        if (file_->IsOpen()) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file_->FileLength()));
            file_->ReadAt(0, bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
            return bytes;
        }
        TFileHandler raw(list_);
        raw.SetFileName(kName);
        raw.OpenNamedFile();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(raw.FileLength()));
        raw.ReadAt(0, bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
        return bytes;
    }

public:
    // Closes the data file, which the test then reopens.
    void PatchFile(std::int64_t offset, const std::vector<std::uint8_t>& bytes) {
        // The raw handler can't open the file while the data file holds it exclusively. The call
        // also runs when the file is already closed, as after a failed open.
        file_->CloseDataFile();
        TFileHandler raw(list_);
        raw.SetFileName(kName);
        raw.OpenNamedFile();
        raw.WriteAt(offset, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    }

    void PatchHeader(const std::function<void(DataHeader&)>& change) {
        // Works on what is on disk now, so successive patches add up: a value changed by one call
        // stays changed until another call resets it.
        const auto bytes = FileBytes();
        DataHeader header;
        // A failed ASSERT leaves only this helper, not the calling test, and it requires a
        // function returning void.
        ASSERT_TRUE(header.DecodeFrom(bytes));
        change(header);
        std::vector<std::uint8_t> image(DataHeader::kSize);
        header.EncodeTo(std::span<std::uint8_t, DataHeader::kSize>(image.data(), image.size()));
        PatchFile(0, image);
    }

    void PatchDescriptor(std::int32_t position,
                         const std::function<void(FieldDescriptor&)>& change) {
        const auto bytes = FileBytes();
        FieldDescriptor field;
        // Positions count from 1, so position 1 is the ID field. Decoding and encoding the whole
        // descriptor keeps the members that the change doesn't touch.
        ASSERT_TRUE(field.DecodeFrom(
            std::span<const std::uint8_t>(bytes).subspan(DescriptorOffset(position))));
        change(field);
        std::vector<std::uint8_t> image(FieldDescriptor::kSize);
        field.EncodeTo(std::span<std::uint8_t, FieldDescriptor::kSize>(image.data(), image.size()));
        PatchFile(DescriptorOffset(position), image);
    }

protected:
    TFileList list_;
    TTestTableOwner owner_;
    // Must stay below list_ and owner_. Its initializer uses both, and members are destroyed in
    // reverse order, so the data file goes first.
    std::unique_ptr<TDataFile> file_ = NewDataFile();
};

}  // namespace qm::engine::testing
