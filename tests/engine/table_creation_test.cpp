/*
 * Checks how a directory turns a table definition into files, and what is left behind when it
 * refuses. The parameterised tests take a good definition, spoil it and compare the raised code,
 * then look for leftover files and table objects. Faults are caught in two stages: checks on the
 * definition before files are made, and limits met while they are built, where the work done so
 * far must be undone. The last tests follow the password of an encrypted table between definition,
 * session and open callback.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "engine/index_checker.h"
#include "engine/table_test_support.h"

namespace qm::engine::testing {
namespace {

// One case for DefinitionCheckTest. Name becomes the suffix of the generated test name, so it must
// be unique in the suite and use only characters googletest accepts, without blanks or dots.
struct DefinitionFault {
    std::string Name;
    std::function<void(TTableDefinition&)> Break;
    std::uint16_t Code;
};

// Pads the definition up to count fields, numbering on from the present size. With three fields
// and a count of 1025 it adds F4 to F1025, so numbers and names stay distinct and only the count
// is at fault.
void ManyFields(TTableDefinition& definition, std::size_t count) {
    while (definition.Fields.size() < count) {
        const auto number = static_cast<std::int16_t>(definition.Fields.size() + 1);
        definition.Fields.push_back(
            MakeField(number, "F" + std::to_string(number), kFieldSmallInt));
    }
}

// Pads up to count secondary indexes, all on field 2. Names use the size before the push: starting
// from one index, a count of 33 adds ix1 to ix32, so no repeated name can raise kIndexExists
// instead.
void ManySecondaryIndexes(TTableDefinition& definition, std::size_t count) {
    while (definition.Secondary.size() < count) {
        TIndexDefinition index;
        index.Name = "ix" + std::to_string(definition.Secondary.size());
        index.FieldNumbers = {2};
        definition.Secondary.push_back(index);
    }
}

class DefinitionCheckTest : public TableFixture,
                            public ::testing::WithParamInterface<DefinitionFault> {};

// Each fault is refused with its code before any file is made; where two
// faults meet, the check that comes first in the order wins.
TEST_P(DefinitionCheckTest, RefusesTheFirstFaultInCheckOrderAndMakesNoFile) {
    // The blob field is asked for too, because several faults change Fields[2] or index field 3.
    TTableDefinition definition = NotesDefinition("data.dat", true);
    GetParam().Break(definition);
    EXPECT_EQ(RaisedCode([&] { directory_.CreateTableInDirectory(definition); }), GetParam().Code);
    EXPECT_FALSE(directory_.TableExists("data.dat", true));
    EXPECT_FALSE(files_.ListedFileExists("data.IDX", FileKind::Memory));
    EXPECT_EQ(directory_.TableCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DefinitionCheckTest,
    ::testing::Values(
        DefinitionFault{"PasswordOf16",
                        [](auto& d) {
                            // Sixteen characters are refused; the password tests seal one of
                            // fifteen.
                            d.Encrypted = true;
                            d.Password = std::string(16, 'p');
                        },
                        kInvalidPassword},
        DefinitionFault{"BlankPassword",
                        [](auto& d) {
                            d.Encrypted = true;
                            d.Password = "   ";
                        },
                        kInvalidPassword},
        DefinitionFault{"PasswordBeforeFieldCount",
                        [](auto& d) {
                            d.Encrypted = true;
                            d.Password.clear();
                            ManyFields(d, 1025);
                        },
                        kInvalidPassword},
        DefinitionFault{"Language", [](auto& d) { d.Language = 1033; }, kLanguageUnavailable},
        DefinitionFault{"FieldsOver1024", [](auto& d) { ManyFields(d, 1025); }, kFieldLimits},
        DefinitionFault{"FieldCountBeforeIndexCount",
                        [](auto& d) {
                            ManyFields(d, 1025);
                            ManySecondaryIndexes(d, 33);
                        },
                        kFieldLimits},
        DefinitionFault{"SecondaryIndexesOver32", [](auto& d) { ManySecondaryIndexes(d, 33); },
                        kIndexLimits},
        DefinitionFault{"BlobBlockOf63", [](auto& d) { d.BlobBlockSize = 63; }, kBlobSettings},
        DefinitionFault{"BlockSizeBeforeFields",
                        [](auto& d) {
                            d.BlobBlockSize = 63;
                            d.Fields[1].Type = kFieldInvalid;
                        },
                        kBlobSettings},
        DefinitionFault{"NamesEqualIgnoringCase", [](auto& d) { d.Fields[2].Name = " title"; },
                        kInvalidFieldName},
        DefinitionFault{"NameStartsWithDigit", [](auto& d) { d.Fields[1].Name = "1st"; },
                        kInvalidFieldName},
        DefinitionFault{"NameOf31", [](auto& d) { d.Fields[1].Name = std::string(31, 'N'); },
                        kInvalidFieldName},
        DefinitionFault{"EmptyName", [](auto& d) { d.Fields[1].Name = "  "; }, kInvalidFieldName},
        DefinitionFault{"RepeatedFieldNumber", [](auto& d) { d.Fields[2].FieldNumber = 2; },
                        kInvalidFieldDefinition},
        DefinitionFault{"TypeZero", [](auto& d) { d.Fields[1].Type = kFieldInvalid; },
                        kInvalidFieldDefinition},
        DefinitionFault{"StringOf251", [](auto& d) { d.Fields[1].DeclaredSize = 251; },
                        kInvalidFieldDefinition},
        DefinitionFault{"BadDefault", [](auto& d) { d.Fields[0].DefaultValue = "many"; },
                        kInvalidCheck},
        DefinitionFault{"BadMaximumDate",
                        [](auto& d) {
                            d.Fields.push_back(MakeField(4, "Due", kFieldDate));
                            d.Fields.back().MaxValue = "someday";
                        },
                        kInvalidCheck},
        DefinitionFault{"FieldsBeforeIndexes",
                        [](auto& d) {
                            // An index on field 9 alone would give kInvalidIndexField; the bad
                            // type is reported instead because fields are checked before indexes.
                            d.Fields[1].Type = kFieldInvalid;
                            d.Secondary[0].FieldNumbers = {9};
                        },
                        kInvalidFieldDefinition},
        DefinitionFault{"IndexOnMissingField", [](auto& d) { d.Secondary[0].FieldNumbers = {9}; },
                        kInvalidIndexField},
        DefinitionFault{"IndexOnBlob", [](auto& d) { d.Secondary[0].FieldNumbers = {3}; },
                        kInvalidIndexFieldType},
        DefinitionFault{"RepeatedIndexName", [](auto& d) { d.Secondary.push_back(d.Secondary[0]); },
                        kIndexExists}),
    [](const auto& info) { return info.param.Name; });

// Reads the descriptors back from the opened table to see what creation made of them: names lose
// their surrounding blanks, a size or decimals given to a type that does not use them become 0,
// and offsets follow field order.
TEST_F(TableFixture, CheckedFieldsAreTrimmedSizedAndLaidOut) {
    TTableDefinition definition = NotesDefinition(" data.dat ", false);
    definition.Fields[1].Name = "  Title  ";
    definition.Fields.push_back(MakeField(3, "Count", kFieldInteger, 10));
    definition.Fields.back().DeclaredDecimals = 2;
    definition.Fields.push_back(MakeField(4, "Price", kFieldBcd));
    definition.Fields.back().DeclaredDecimals = 2;
    Create(definition);

    TDataTable& table = Open("data.dat");
    const TDataFile& data = table.DataFile();
    EXPECT_EQ(data.Descriptor(2).Name, "Title");
    EXPECT_EQ(data.Descriptor(3).DeclaredSize, 0) << "only sized types keep a declared size";
    EXPECT_EQ(data.Descriptor(3).DeclaredDecimals, 0);
    EXPECT_EQ(data.Descriptor(4).DeclaredDecimals, 2);
    // Each offset is the one before plus that field's width: 5 + 4 = 9, 9 + 42 = 51, 51 + 5 = 56.
    // The last field takes 9, so the record ends at 65 without padding.
    EXPECT_EQ(data.Descriptor(1).Offset, 5);
    EXPECT_EQ(data.Descriptor(2).Offset, 9);
    EXPECT_EQ(data.Descriptor(3).Offset, 9 + 42);
    EXPECT_EQ(data.Descriptor(4).Offset, 9 + 42 + 5);
    EXPECT_EQ(data.RecordSize(), 9 + 42 + 5 + 9);
    EXPECT_EQ(table.IndexFile().SecondaryIndexCount(), 1);
    EXPECT_EQ(table.IndexFile().Descriptor(1).Name, "byTitle");
    EXPECT_EQ(table.IndexFile().Descriptor(kPrimaryIndex).KeyLength, 5);
    Close(table);
}

// A refusal has to leave the data file byte for byte as it was. The second definition spells the
// name in capitals, which shows that names are matched without regard to case.
TEST_F(TableFixture, CreatingAnExistingTableIsRefusedAndLeavesItAsItWas) {
    Create(NotesDefinition("data.dat", true));
    TDataTable& table = Open("data.dat");
    AddNote(table, "kept");
    // Closed before the copy, so that the note is in the file when its bytes are taken and the
    // table can be overwritten further down.
    Close(table);
    const auto before = MemoryFileBytes("data.dat");

    TTableDefinition again = NotesDefinition("DATA.DAT", false);
    EXPECT_EQ(RaisedCode([&] { directory_.CreateTableInDirectory(again); }), kTableExists);
    EXPECT_EQ(MemoryFileBytes("data.dat"), before);

    again.Overwrite = true;
    Create(again);
    // Two fields give 127 + 2 * 768 = 1663 bytes. The old table had three fields (2431 bytes
    // before its record), so its length is gone too.
    EXPECT_EQ(MemoryFileBytes("data.dat").size(), 127u + 2 * 768) << "overwritten";
}

// Overwrite does not help against a table in use. These refusals come back as negated codes, while
// kTableExists above is raised, so a caller has to handle both forms.
TEST_F(TableFixture, CreatingATableThatIsOpenIsRefused) {
    Create(NotesDefinition("data.dat", false));
    TDataTable& table = Open("data.dat");
    TTableDefinition again = NotesDefinition("data.dat", false);
    again.Overwrite = true;
    EXPECT_EQ(directory_.CreateTableInDirectory(again), -kAccessDenied);
    // After trimming, only an extension is left and no table name.
    EXPECT_EQ(directory_.CreateTableInDirectory(NotesDefinition(" .dat", false)), -kInvalidPath);
    Close(table);
}

// Same shape as DefinitionFault, but Break must leave a definition that passes the checks;
// otherwise the case never reaches the build it is meant to test.
struct BuildFault {
    std::string Name;
    std::function<void(TTableDefinition&)> Break;
    std::uint16_t Code;
};

class BuildFailureTest : public TableFixture, public ::testing::WithParamInterface<BuildFault> {};

// A definition can pass the checks and still be refused by the files being
// built; the files made so far are removed, so the name stays free.
TEST_P(BuildFailureTest, RemovesWhatTheBuildMadeAndLeavesTheNameFree) {
    TTableDefinition definition = NotesDefinition("data.dat", true);
    GetParam().Break(definition);
    EXPECT_EQ(RaisedCode([&] { directory_.CreateTableInDirectory(definition); }), GetParam().Code);
    for (const char* name : {"data.dat", "data.IDX", "data.BLB"}) {
        EXPECT_FALSE(files_.ListedFileExists(name, FileKind::Memory)) << name;
    }
    EXPECT_EQ(directory_.TableCount(), 0u);
    // A leftover data file would make this second creation fail with kTableExists.
    Create(NotesDefinition("data.dat", true));
}

// Thirty-one secondary indexes are within the 32 that the definition check allows, yet the build
// refuses them.
INSTANTIATE_TEST_SUITE_P(
    Faults, BuildFailureTest,
    ::testing::Values(BuildFault{"ThirtyOneSecondaryIndexes",
                                 [](auto& d) { ManySecondaryIndexes(d, 31); }, kIndexLimits},
                      BuildFault{"RecordOver65535",
                                 [](auto& d) {
                                     // Adds 262 strings of 250, numbered 4 to 265. Their text
                                     // alone takes 262 * 250 = 65500 bytes; with the fields before
                                     // them the record passes 65535, though each field is valid by
                                     // itself.
                                     for (std::int16_t n = 4; n < 4 + 262; ++n) {
                                         d.Fields.push_back(MakeField(n, "S" + std::to_string(n),
                                                                      kFieldString, 250));
                                     }
                                 },
                                 kRecordTooBig}),
    [](const auto& info) { return info.param.Name; });

TEST_F(TableFixture, EncryptedTableKeepsNoPasswordAndOpensOnlyWithIt) {
    TTableDefinition definition = NotesDefinition("data.dat", false);
    definition.Encrypted = true;
    definition.Password = "  hush  ";
    Create(definition);
    EXPECT_FALSE(session_.HasPassword("hush")) << "lent to the session only while creating";
    const auto bytes = MemoryFileBytes("data.dat");
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), std::begin("hush"), std::end("hush") - 1),
              bytes.end());

    TTableOpenOptions options;
    options.Name = "data.dat";
    options.Exclusive = true;
    // Neither the session nor a callback can supply the password, so the open raises an error and
    // must not leave a half-opened table in the directory.
    EXPECT_EQ(RaisedCode([&] { directory_.OpenTableInDirectory(options); }), kPasswordRequired);
    EXPECT_EQ(directory_.TableCount(), 0u);

    std::vector<std::string> asked;
    // Answers wrongly once to show that the open asks again instead of giving up. Each call notes
    // the table name it was given, so the list also counts the calls.
    options.PasswordRequest = [&](std::string_view table) -> std::optional<std::string> {
        asked.emplace_back(table);
        if (asked.size() == 1)
            return "wrong";
        return "hush";
    };
    const TTableResult opened = directory_.OpenTableInDirectory(options);
    ASSERT_EQ(opened.Code, 0);
    EXPECT_EQ(asked, (std::vector<std::string>{"data.dat", "data.dat"}));
    EXPECT_TRUE(session_.HasPassword("hush"));
    Close(*opened.Table);

    options.PasswordRequest = nullptr;
    // The session has held the password since it was accepted above, so nobody is asked this time.
    Close(Open("data.dat"));
}

TEST_F(TableFixture, EncryptedTableKeepsRecordsAndKeysScrambledAndReadsThemBack) {
    TTableDefinition definition = NotesDefinition("data.dat", false);
    definition.Encrypted = true;
    definition.Password = "hush";
    Create(definition);
    // Creation only lends its password, so the session has to be given it before Open.
    session_.AddPassword("hush");
    TDataTable& table = Open("data.dat");
    AddNote(table, "Quiet Title");
    Close(table);

    const std::string title = "Quiet Title";
    // The title is stored in the record and as a key of the title index, so both files are
    // searched for its plain text.
    for (const char* name : {"data.dat", "data.IDX"}) {
        const auto bytes = MemoryFileBytes(name);
        EXPECT_EQ(std::search(bytes.begin(), bytes.end(), title.begin(), title.end()), bytes.end())
            << name;
    }
    TDataTable& again = Open("data.dat");
    EXPECT_EQ(Titles(again), std::vector<std::string>{title});
    EXPECT_TRUE(CheckIndexFile(again.IndexFile()).Sound());
    Close(again);
}

}  // namespace
}  // namespace qm::engine::testing
