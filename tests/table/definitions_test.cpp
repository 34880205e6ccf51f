/*
 * Tests the lists that describe a table's fields and indexes, and the text helpers beside them.
 * Both lists look names up without regard to case and call OnChange when their contents change,
 * which the tests count. The helper tests cover splitting field lists, comparing names and filling
 * places in messages.
 */
#include <gtest/gtest.h>

#include "table/database_errors.h"
#include "table/dataset_fixture.h"
#include "table/field_defs.h"
#include "table/index_defs.h"
#include "table/names.h"

namespace qm::table::testing {
namespace {

TEST(FieldDefsTest, NumbersDefinitionsInOrderAndFindsThemByAnyCase) {
    TFieldDefs defs;
    int changes = 0;
    defs.OnChange = [&] { ++changes; };
    defs.Add("ID", ftAutoInc, 0, true);
    defs.Add("Category", ftString, 50);
    // FieldNo counts from 1 while the list counts from 0, so entry 1 has number 2.
    EXPECT_EQ(defs[1].FieldNo, 2);
    EXPECT_TRUE(defs[0].Required);
    EXPECT_EQ(defs.IndexOf("category"), 1);
    EXPECT_EQ(defs.Find("CATEGORY").Size, 50);
    EXPECT_EQ(defs.IndexOf("Title"), -1);
    ExpectDatabaseError([&] { defs.Find("Title"); }, "Field 'Title' not found");
    defs.Clear();
    EXPECT_EQ(defs.Count(), 0);
    // Two Adds and one Clear make three; the lookups between them, failed ones included, do not
    // count.
    EXPECT_EQ(changes, 3);
}

TEST(IndexDefsTest, FindsIndexesByNameAndByFieldList) {
    TIndexDefs defs;
    defs.Add("", "ID", ixPrimary | ixUnique);
    defs.Add("index", "Category;Source;Title");
    EXPECT_EQ(defs.Find("INDEX").Fields, "Category;Source;Title");
    ExpectDatabaseError([&] { defs.Find("byTitle"); }, "Index 'byTitle' not found");
    EXPECT_EQ(defs.FindForFields("category;source;title"), &defs[1]);
    // The whole list has to match: Category is merely the first part of the second index.
    EXPECT_EQ(defs.FindForFields("Category"), nullptr);
    EXPECT_EQ(defs.FindForFields("id"), &defs[0]);
}

TEST(IndexDefsTest, ReportsChangesAndKeepsItsUpdatedMark) {
    TIndexDefs defs;
    int changes = 0;
    defs.OnChange = [&] { ++changes; };
    defs.Add("a", "X");
    defs.Add("b", "Y", ixPrimary);
    // A copy, so the swap does not touch defs until Assign hands it back as a single change.
    auto reordered = defs.Items();
    std::swap(reordered[0], reordered[1]);
    defs.Assign(std::move(reordered));
    EXPECT_EQ(defs[0].Name, "b");
    EXPECT_EQ(changes, 3);
    // Changes to the list do not set this mark; SetUpdated does.
    EXPECT_FALSE(defs.Updated());
    defs.SetUpdated(true);
    EXPECT_TRUE(defs.Updated());
}

TEST(NamesTest, SplitsFieldListsAndComparesWithoutCase) {
    // Empty parts are dropped, both between two semicolons and after the last one.
    EXPECT_EQ(SplitFieldNames("Category;Source;;Title;"),
              (std::vector<std::string>{"Category", "Source", "Title"}));
    EXPECT_TRUE(SplitFieldNames("").empty());
    EXPECT_TRUE(SameText("Category", "cATEGORY"));
    EXPECT_FALSE(SameText("Category", "Categories"));
    // Case is ignored for ASCII letters only. In Latin-1 these bytes are the two cases of one
    // letter, yet they differ here.
    EXPECT_FALSE(SameText("\xC4", "\xE4"));
}

TEST(DatabaseErrorsTest, FillsPlacesInOrder) {
    EXPECT_EQ(FormatText("Field '%s' must have a value", {"Title"}),
              "Field 'Title' must have a value");
    EXPECT_EQ(FormatText("%s is not a valid value for field '%s'", {"7", "N"}),
              "7 is not a valid value for field 'N'");
    EXPECT_EQ(FormatText("Dataset not in edit or insert mode", {}),
              "Dataset not in edit or insert mode");
    // With fewer values than places, the places left over stay as they are.
    EXPECT_EQ(FormatText("'%s' and '%s'", {"one"}), "'one' and '%s'");
}

}  // namespace
}  // namespace qm::table::testing
