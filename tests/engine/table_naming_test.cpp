/*
 * Checks how one table name gives the names of its data, index and blob files, and then that
 * creation puts files of those names and sizes in the memory list or on disk. The naming rule is
 * tested alone first; TableFilesTest then creates real tables through the fixture and looks at
 * their files.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/table_test_support.h"

namespace qm::engine::testing {
namespace {

struct NamingCase {
    std::string Table;
    std::string Data;
    std::string Index;
    std::string Blob;
};

class TableNamingTest : public ::testing::TestWithParam<NamingCase> {};

// An extension is kept as typed where it is the file's own, whatever its case, and replaced
// otherwise: Mixed.Idx stays as the index name while the others become Mixed.DAT and Mixed.BLB. A
// dot in a folder name, as in v1.2/table, does not start an extension.
TEST_P(TableNamingTest, FilesTakeTheirExtensionUnlessTheNameHasItAlready) {
    const TableFileNames names = TableFileNames::For(GetParam().Table, "");
    EXPECT_EQ(names.Data, GetParam().Data);
    EXPECT_EQ(names.Index, GetParam().Index);
    EXPECT_EQ(names.Blob, GetParam().Blob);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TableNamingTest,
    ::testing::Values(NamingCase{"data.dat", "data.dat", "data.IDX", "data.BLB"},
                      NamingCase{"cat.dat", "cat.dat", "cat.IDX", "cat.BLB"},
                      NamingCase{"  plain  ", "plain.DAT", "plain.IDX", "plain.BLB"},
                      NamingCase{"notes.txt", "notes.DAT", "notes.IDX", "notes.BLB"},
                      NamingCase{"Mixed.Idx", "Mixed.DAT", "Mixed.Idx", "Mixed.BLB"},
                      NamingCase{"v1.2/table", "v1.2/table.DAT", "v1.2/table.IDX",
                                 "v1.2/table.BLB"}));

TEST(TableNamesTest, BackupNamesAndDiskPathsFollowTheSameRule) {
    const TableFileNames backup = TableFileNames::BackupFor("data.dat", "/db/");
    EXPECT_EQ(backup.Data, "/db/data.DBK");
    EXPECT_EQ(backup.Index, "/db/data.IBK");
    EXPECT_EQ(backup.Blob, "/db/data.BBK");
    EXPECT_EQ(TableNameOf("topics"), "topics.DAT");
    // An overlong name is cut to the limit rather than refused.
    EXPECT_EQ(TableNameOf(std::string(300, 'x')).size(), kMaxTableNameLength);
}

class TableFilesTest : public TableFixture {};

TEST_F(TableFilesTest, CreationLeavesTheHeadersOfEachFileInTheFileList) {
    Create(NotesDefinition("data.dat", true));
    Create(NotesDefinition("cat.dat", false));

    // A data file without records is 127 bytes plus 768 for each field: 2431 for three fields,
    // 1663 for two.
    EXPECT_EQ(MemoryFileBytes("data.dat").size(), 127u + 3 * 768);
    EXPECT_EQ(MemoryFileBytes("data.IDX").size(), 4096u);
    EXPECT_EQ(MemoryFileBytes("data.BLB").size(), 512u);
    EXPECT_EQ(MemoryFileBytes("cat.dat").size(), 127u + 2 * 768);
    EXPECT_EQ(MemoryFileBytes("cat.IDX").size(), 4096u);
    EXPECT_FALSE(files_.ListedFileExists("cat.BLB", FileKind::Memory));
    EXPECT_EQ(directory_.TableCount(), 0u) << "creation leaves no table object behind";
}

TEST_F(TableFilesTest, DiskTablesLiveUnderTheirDirectoryPath) {
    const auto folder =
        std::filesystem::temp_directory_path() /
        ("qm-tables-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    TDataDirectory& disk = session_.OpenDirectory("Work", folder.string());
    EXPECT_EQ(disk.Path(), folder.string() + "/");
    TTableDefinition definition = NotesDefinition("notes", false);
    // The definition, the open options and the close and delete calls here deal with a disk table,
    // so the definition, the options and the delete call must each say that it is not in memory.
    definition.InMemory = false;
    ASSERT_EQ(disk.CreateTableInDirectory(definition), 0);
    EXPECT_EQ(std::filesystem::file_size(folder / "notes.DAT"), 127u + 2 * 768);
    EXPECT_EQ(std::filesystem::file_size(folder / "notes.IDX"), 4096u);
    EXPECT_FALSE(files_.ListedFileExists("notes.DAT", FileKind::Memory));

    TTableOpenOptions options;
    options.Name = "notes";
    options.InMemory = false;
    const TTableResult opened = disk.OpenTableInDirectory(options);
    ASSERT_EQ(opened.Code, 0);
    // The size is asked for between BeginImageRead and EndImageRead, and is 0 for a disk table.
    opened.Table->BeginImageRead();
    EXPECT_EQ(opened.Table->ImageSize(), 0) << "only in-memory tables have images";
    opened.Table->EndImageRead();
    EXPECT_EQ(disk.CloseTableInDirectory(*opened.Table, false), 0);
    EXPECT_EQ(disk.DeleteTableInDirectory("notes", false), 0);
    EXPECT_FALSE(std::filesystem::exists(folder / "notes.DAT"));
    // Table and directory are closed before their folder is removed.
    EXPECT_EQ(session_.CloseDirectory(disk), 0);
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qm::engine::testing
