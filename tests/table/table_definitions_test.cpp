/*
 * Checks how field and index definitions turn into engine descriptors and back, and how tables are
 * built from them. The first tests call the conversion functions directly; the later ones build or
 * reopen real in-memory tables in the fixture's session and look at the definitions that come
 * back. Two kinds of failure are kept apart: a database error is matched by its message, an engine
 * error by its code.
 */
#include "table/table_definitions.h"

#include <gtest/gtest.h>

#include "engine/engine_error_codes.h"
#include "table/dataset_fixture.h"
#include "table/document_tables.h"
#include "table/engine_field_types.h"

namespace qm::table::testing {
namespace {

// The type that comes back is listed separately because several field types share one engine type
// and cannot be told apart once stored.
struct TTypeCase {
    TFieldType Type;
    std::uint8_t EngineType;
    std::uint8_t Subtype;
    TFieldType ComesBackAs;
};

class TypeMapping : public ::testing::TestWithParam<TTypeCase> {};

// Goes through the stored pair in both directions. `ftCurrency` becomes 7 with subtype 21 and is
// recognised again by that subtype, while `ftGuid` becomes 1 with subtype 0 and returns as a plain
// string.
TEST_P(TypeMapping, MapsToTheEngineAndBack) {
    const TTypeCase& c = GetParam();
    const TEngineType stored = EngineTypeOf(c.Type);
    EXPECT_EQ(stored.Type, c.EngineType);
    EXPECT_EQ(stored.Subtype, c.Subtype);
    EXPECT_EQ(FieldTypeOf(stored.Type, stored.Subtype), c.ComesBackAs);
}

// A distinct subtype does not ensure a way back: `ftFixedChar` and `ftWideString` are stored with
// 31 and 32 but both return as `ftString`. Types with no engine counterpart map to 0 and come back
// unknown.
INSTANTIATE_TEST_SUITE_P(
    AllTypes, TypeMapping,
    ::testing::Values(
        TTypeCase{ftUnknown, 0, 0, ftUnknown}, TTypeCase{ftString, 1, 0, ftString},
        TTypeCase{ftSmallint, 5, 0, ftSmallint}, TTypeCase{ftInteger, 6, 0, ftInteger},
        TTypeCase{ftWord, 12, 0, ftWord}, TTypeCase{ftBoolean, 4, 0, ftBoolean},
        TTypeCase{ftFloat, 7, 0, ftFloat}, TTypeCase{ftCurrency, 7, 21, ftCurrency},
        TTypeCase{ftBCD, 8, 0, ftBCD}, TTypeCase{ftDate, 2, 0, ftDate},
        TTypeCase{ftTime, 10, 0, ftTime}, TTypeCase{ftDateTime, 11, 0, ftDateTime},
        TTypeCase{ftBytes, 9, 0, ftBytes}, TTypeCase{ftVarBytes, 15, 0, ftVarBytes},
        TTypeCase{ftAutoInc, 6, 29, ftAutoInc}, TTypeCase{ftBlob, 3, 0, ftBlob},
        TTypeCase{ftMemo, 3, 22, ftMemo}, TTypeCase{ftGraphic, 3, 26, ftGraphic},
        TTypeCase{ftFmtMemo, 3, 24, ftFmtMemo}, TTypeCase{ftParadoxOle, 3, 0, ftBlob},
        TTypeCase{ftDBaseOle, 3, 0, ftBlob}, TTypeCase{ftTypedBinary, 3, 28, ftTypedBinary},
        TTypeCase{ftCursor, 17, 0, ftUnknown}, TTypeCase{ftFixedChar, 1, 31, ftString},
        TTypeCase{ftWideString, 1, 32, ftString}, TTypeCase{ftLargeint, 18, 0, ftLargeint},
        TTypeCase{ftADT, 20, 0, ftADT}, TTypeCase{ftArray, 21, 0, ftArray},
        TTypeCase{ftReference, 22, 0, ftReference}, TTypeCase{ftDataSet, 23, 0, ftDataSet},
        TTypeCase{ftOraBlob, 3, 0, ftBlob}, TTypeCase{ftOraClob, 3, 0, ftBlob},
        TTypeCase{ftVariant, 0, 0, ftUnknown}, TTypeCase{ftInterface, 0, 0, ftUnknown},
        TTypeCase{ftIDispatch, 0, 0, ftUnknown}, TTypeCase{ftGuid, 1, 0, ftString}));

// These codes never result from the forward mapping above, so only the reverse direction can be
// tested. 13 and 19 are read as the integer types, the others as unknown.
TEST(ReverseMapping, CodesWithoutATypeOfTheirOwn) {
    EXPECT_EQ(FieldTypeOf(13, 0), ftInteger);
    EXPECT_EQ(FieldTypeOf(14, 0), ftUnknown);
    EXPECT_EQ(FieldTypeOf(19, 0), ftLargeint);
    EXPECT_EQ(FieldTypeOf(24, 0), ftUnknown);
    // Blob subtypes that no field type claims fall back to a plain blob. The cast in the message
    // makes the subtype print as a number and not as a character.
    for (std::uint8_t subtype : {23, 25, 27, 5}) {
        EXPECT_EQ(FieldTypeOf(3, subtype), ftBlob) << int(subtype);
    }
}

// The same `Size` means different things by type: a length of 40 for the string, 4 decimals for
// the BCD field, and nothing for the integer, whose 40 is dropped.
TEST(FieldDescriptors, SizesGoWhereTheTypeKeepsThem) {
    const TFieldDef text{"Text", ftString, 40};
    const TFieldDef amount{"Amount", ftBCD, 4};
    const TFieldDef count{"Count", ftInteger, 40, 0, true};
    EXPECT_EQ(DescriptorOf(text, 1).DeclaredSize, 40);
    EXPECT_EQ(DescriptorOf(amount, 2).DeclaredDecimals, 4);
    EXPECT_EQ(DescriptorOf(amount, 2).DeclaredSize, 0);
    EXPECT_EQ(DescriptorOf(count, 3).DeclaredSize, 0);
    EXPECT_EQ(DescriptorOf(count, 3).Required, 1);
    // The definition gave no precision, yet 20 comes back for a BCD field.
    EXPECT_EQ(FieldDefOf(DescriptorOf(amount, 2)).Precision, 20);
    EXPECT_EQ(FieldDefOf(DescriptorOf(amount, 2)).Size, 4);
    // The size stops at 255 and does not wrap around; 300 modulo 256 would be 44, which would pass
    // for an ordinary length.
    EXPECT_EQ(DescriptorOf(TFieldDef{"Wide", ftString, 300}, 1).DeclaredSize, 255)
        << "a size too large for the descriptor stays too large";
}

TEST(DerivedFieldDefs, RepeatedNamesGetACounterAndUnknownTypesAreLeftOut) {
    std::vector<engine::FieldDescriptor> descriptors(4);
    for (std::size_t i = 0; i < descriptors.size(); ++i) {
        descriptors[i].FieldNumber = static_cast<std::int16_t>(i + 1);
        descriptors[i].Name = "Name";
        descriptors[i].Type = engine::kFieldInteger;
    }
    // The third field has no known type and is skipped. It uses up no counter either, so the
    // fourth becomes "Name_2", but it leaves a gap in the field numbers.
    descriptors[2].Type = 0;
    TFieldDefs defs;
    DeriveFieldDefs(descriptors, defs);
    ASSERT_EQ(defs.Count(), 3);
    EXPECT_EQ(defs[0].Name, "Name");
    EXPECT_EQ(defs[1].Name, "Name_1");
    EXPECT_EQ(defs[2].Name, "Name_2");
    EXPECT_EQ(defs[2].FieldNo, 4) << "the stored field number";
}

// Only "b" moves; the rest keep their order. The second primary, "d", stays at the end.
TEST(IndexPlacement, TheFirstPrimaryAfterTheFrontMovesThere) {
    const std::vector<TIndexDef> defs{
        {"a", "A", 0}, {"b", "B", ixPrimary}, {"c", "C", 0}, {"d", "D", ixPrimary}};
    const auto ordered = PrimaryFirst(defs);
    std::vector<std::string> names;
    for (const auto& def : ordered) {
        names.push_back(def.Name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "c", "d"}));
}

class TableDefinitions : public DocumentTables {
protected:
    // A closed table in the fixture's session, not built yet.
    void Prepare(TEngineTable& table, const char* name) {
        table.SetSessionName(kSessionName);
        table.SetInMemory(true);
        table.SetExclusive(true);
        table.SetTableName(name);
    }

    // Writes each index as its name with the fields in brackets, so an unnamed primary on ID reads
    // "(ID)".
    static std::vector<std::string> IndexNames(TEngineTable& table) {
        std::vector<std::string> names;
        for (const auto& def : table.IndexDefs()) {
            names.push_back(def.Name + "(" + def.Fields + ")");
        }
        return names;
    }
};

TEST_F(TableDefinitions, TheDocumentTablesComeBackAsDefined) {
    articles.Close();
    // Reads the definitions from the stored table while it is closed, so the checks below see what
    // the engine kept.
    articles.UpdateFieldDefs();
    ASSERT_EQ(articles.FieldDefs().Count(), 6);
    EXPECT_EQ(articles.FieldDefs()[0].DataType, ftAutoInc);
    EXPECT_TRUE(articles.FieldDefs()[1].Required);
    EXPECT_EQ(articles.FieldDefs()[4].Size, 250);
    EXPECT_EQ(IndexNames(articles),
              (std::vector<std::string>{"(ID)", "index(Category;Source;Title)"}));
    // The primary is reported as unique as well.
    EXPECT_EQ(articles.IndexDefs()[0].Options, ixPrimary | ixUnique);
}

// One character over the limit is enough to show the cut, and the table is still built and opened.
TEST_F(TableDefinitions, LongNamesAreCutTo30) {
    TEngineTable table;
    Prepare(table, "long.dat");
    table.FieldDefs().Add(std::string(31, 'n'), ftInteger);
    table.BuildTable();
    table.Open();
    EXPECT_EQ(table.Fields(0).FieldName(), std::string(30, 'n'));
}

TEST_F(TableDefinitions, AnIndexOf17FieldsIsBuiltWith16) {
    TEngineTable table;
    Prepare(table, "wide.dat");
    std::string list;
    for (int i = 0; i < 17; ++i) {
        table.FieldDefs().Add("F" + std::to_string(i), ftInteger);
        // Gives "F0;F1" and so on up to "F16", with no separator before the first name.
        list += (i ? ";F" : "F") + std::to_string(i);
    }
    table.IndexDefs().Add("wide", list);
    table.BuildTable();
    table.SetIndexName("wide");
    table.Open();
    EXPECT_EQ(table.ActiveIndex().KeyFieldCount, 16);
    // Cutting at the last separator removes ";F16" and leaves the 16 fields the index can hold.
    EXPECT_EQ(table.IndexDefs().Find("wide").Fields, list.substr(0, list.rfind(';')));
}

// In the first table the primary is defined second but listed first after the build. In the second
// there is no primary, and none is added to the list.
TEST_F(TableDefinitions, ThePrimaryMovesToTheFrontAndNoPrimaryGivesAKeylessOne) {
    TEngineTable moved;
    Prepare(moved, "moved.dat");
    moved.FieldDefs().Add("A", ftInteger);
    moved.FieldDefs().Add("B", ftInteger);
    moved.IndexDefs().Add("byA", "A");
    moved.IndexDefs().Add("", "B", ixPrimary);
    moved.BuildTable();
    EXPECT_EQ(IndexNames(moved), (std::vector<std::string>{"(B)", "byA(A)"}));

    TEngineTable keyless;
    Prepare(keyless, "keyless.dat");
    keyless.FieldDefs().Add("A", ftInteger);
    keyless.IndexDefs().Add("byA", "A");
    keyless.BuildTable();
    keyless.Open();
    EXPECT_EQ(IndexNames(keyless), std::vector<std::string>{"byA(A)"});
}

TEST_F(TableDefinitions, AKeyFieldThatIsNotDefinedIsRefused) {
    TEngineTable table;
    Prepare(table, "bad.dat");
    table.FieldDefs().Add("A", ftInteger);
    table.IndexDefs().Add("byB", "B");
    // Adding the index definition raises nothing; the unknown field is noticed when the table is
    // built.
    ExpectDatabaseError([&] { table.BuildTable(); }, "Field 'B' not found");
}

TEST_F(TableDefinitions, BuildingATableTwiceFailsAndLeavesItClosed) {
    TEngineTable again;
    // The name belongs to the topics table, which the fixture has already built. Had it been
    // replaced, topics would no longer show its 3 fields, as the new definition has just one.
    Prepare(again, "cat.dat");
    again.FieldDefs().Add("Other", ftInteger);
    ExpectEngineError([&] { again.BuildTable(); }, engine::kTableExists);
    EXPECT_FALSE(again.Active());
    EXPECT_EQ(topics.RecordCount(), 0);
    EXPECT_EQ(topics.FieldCount(), 3) << "the existing table is untouched";
}

// Each setting is tried on the open topics table and must fail with the same message, as must
// building it again.
TEST_F(TableDefinitions, SettingsAreRefusedWhileOpen) {
    const std::string open = "Cannot perform this operation on an open dataset";
    ExpectDatabaseError([&] { topics.SetTableName("x.dat"); }, open);
    ExpectDatabaseError([&] { topics.SetExclusive(false); }, open);
    ExpectDatabaseError([&] { topics.SetReadOnly(true); }, open);
    ExpectDatabaseError([&] { topics.SetInMemory(false); }, open);
    ExpectDatabaseError([&] { topics.SetSessionName(""); }, open);
    ExpectDatabaseError([&] { topics.BuildTable(); }, open);
    // Unlike the settings above, this one raises no error on an open table; the value is simply
    // not taken.
    topics.SetDatabaseName("Elsewhere");
    EXPECT_EQ(topics.DatabaseName(), "Memory") << "an in-memory table stays in Memory";
}

TEST_F(TableDefinitions, SettingsFollowTheirRules) {
    TEngineTable table;
    // A full path is split: the directory, with its closing backslash, becomes the database name
    // and the rest the table name.
    table.SetTableName("C:\\data\\cat.dat");
    EXPECT_EQ(table.TableName(), "cat.dat");
    EXPECT_EQ(table.DatabaseName(), "C:\\data\\");
    // Making the table an in-memory one replaces the directory just taken from the path.
    table.SetInMemory(true);
    EXPECT_EQ(table.DatabaseName(), "Memory");
    table.SetIndexFieldNames("Category");
    EXPECT_EQ(table.IndexName(), "");
    EXPECT_EQ(table.IndexFieldNames(), "Category");
    EXPECT_EQ(table.EngineVersion(), "2.08");
    EXPECT_FALSE(table.StoreDefs());
    // Adding a field definition is enough to turn `StoreDefs` on.
    table.FieldDefs().Add("A", ftInteger);
    EXPECT_TRUE(table.StoreDefs());
}

// Reading the definitions needs the name as much as opening does, so both are refused with the
// same message.
TEST_F(TableDefinitions, OpeningNeedsATableName) {
    TEngineTable table;
    table.SetSessionName(kSessionName);
    ExpectDatabaseError([&] { table.Open(); }, "Missing table name.");
    ExpectDatabaseError([&] { table.UpdateFieldDefs(); }, "Missing table name.");
}

// The index name is accepted unchecked on a closed table and looked up only on opening. The failed
// attempt leaves the table closed but usable: with an existing index it opens.
TEST_F(TableDefinitions, AnIndexTheTableLacksIsAnEngineError) {
    topics.Close();
    topics.SetIndexName("nothing");
    ExpectEngineError([&] { topics.Open(); }, engine::kInvalidIndexName);
    EXPECT_FALSE(topics.Active());
    topics.SetIndexName("index");
    topics.Open();
    EXPECT_TRUE(topics.Active());
}

}  // namespace
}  // namespace qm::table::testing
