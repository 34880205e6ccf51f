/*
 * Follows a table through opening, sharing, locking, transactions, emptying, renaming and
 * deleting, and then tests the sessions that hand out directories. TableLifecycleTest starts its
 * tests from a freshly created data.dat, while the DataSessionTest cases work without it. A table
 * object lives only while someone has it open, so tests close and reopen to see what is in the
 * files rather than in caches. Some failures are raised and others come back as negated codes, and
 * the tests expect the form that the call uses.
 */
#include <gtest/gtest.h>

#include "engine/byte_order.h"
#include "engine/index_checker.h"
#include "engine/table_test_support.h"

namespace qm::engine::testing {
namespace {

class TableLifecycleTest : public TableFixture {
protected:
    // The true asks for a blob field, so a test begins with a data, an index and a blob file, all
    // closed and without records.
    void SetUp() override { Create(NotesDefinition("data.dat", true)); }
};

TEST_F(TableLifecycleTest, ClosingTheLastCursorAndReopeningShowsTheSameRecords) {
    TDataTable& table = Open("data.dat");
    AddNote(table, "first");
    AddNote(table, "second");
    Close(table);
    EXPECT_EQ(directory_.TableCount(), 0u);

    TDataTable& again = Open("data.dat");
    EXPECT_EQ(Titles(again), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(again.IndexFile().IndexRecordCount(), 2);
    EXPECT_TRUE(CheckIndexFile(again.IndexFile()).Sound());
    EXPECT_FALSE(again.IndexRecreated());
    Close(again);
}

TEST_F(TableLifecycleTest, OpeningATableWithoutDataFileFails) {
    TTableOpenOptions options;
    options.Name = "missing.dat";
    EXPECT_EQ(RaisedCode([&] { directory_.OpenTableInDirectory(options); }), kInvalidPath);
    EXPECT_EQ(directory_.TableCount(), 0u);
    options.Name = " .dat";
    // A name that is only an extension is refused by return value, while the missing file above
    // raises.
    EXPECT_EQ(directory_.OpenTableInDirectory(options).Code, -kInvalidPath);
}

// A missing index does not stop the open, unlike a missing data file. The new file is as long as a
// freshly created one, and has no entries because the table has no records.
TEST_F(TableLifecycleTest, MissingIndexFileIsMadeAnewAndRemembered) {
    ASSERT_EQ(files_.DeleteListedFile("data.IDX", FileKind::Memory), 0);
    TDataTable& table = Open("data.dat");
    EXPECT_TRUE(table.IndexRecreated());
    EXPECT_EQ(table.IndexFile().FileLength(), 4096);
    EXPECT_EQ(table.IndexFile().IndexRecordCount(), 0);
    Close(table);
}

TEST_F(TableLifecycleTest, DamagedHeaderIsRefusedAtOpenAndClosesTheFiles) {
    TFileHandler raw(files_);
    raw.SetFileName("data.IDX");
    raw.OpenNamedFile();
    const std::uint8_t version = 3;
    // Puts a 3 in the byte at offset 8 of the index header, a version the open refuses.
    raw.WriteAt(8, &version, 1);
    raw.CloseNamedFile();
    TTableOpenOptions options;
    options.Name = "data.dat";
    EXPECT_EQ(RaisedCode([&] { directory_.OpenTableInDirectory(options); }), kWrongVersion);
    EXPECT_EQ(directory_.TableCount(), 0u);
    EXPECT_EQ(directory_.DeleteTableInDirectory("data.dat", true), 0) << "no file stayed open";
}

TEST_F(TableLifecycleTest, SharedAndExclusiveOpenersMeetAsTheRulesSay) {
    TDataTable& shared = Open("data.dat", false);
    TDataTable& second = Open("data.dat", false);
    EXPECT_EQ(&shared, &second);
    EXPECT_EQ(shared.UseCount(), 2);
    TTableOpenOptions exclusive;
    exclusive.Name = "data.dat";
    exclusive.Exclusive = true;
    EXPECT_EQ(directory_.OpenTableInDirectory(exclusive).Code, -kAccessDenied);
    Close(second);
    EXPECT_TRUE(shared.IsOpen());
    Close(shared);

    TDataTable& owner = Open("data.dat", true);
    TTableOpenOptions plain;
    plain.Name = "data.dat";
    EXPECT_EQ(directory_.OpenTableInDirectory(plain).Code, -kAccessDenied);
    // Joining lets a plain open in on a table held exclusively. It counts as a use like the first
    // open, so two closes follow.
    plain.Joining = true;
    EXPECT_EQ(directory_.OpenTableInDirectory(plain).Table, &owner);
    Close(owner);
    Close(owner);
    EXPECT_EQ(directory_.CloseTableInDirectory(owner, false), -kInvalidPath);
}

// The 500 notes are there to make the table grow, so that lengths of 2431, 4096 and 512 bytes
// after clearing, the same as after creation, show that the space was given up. The blob stamp is
// kept while record numbering restarts.
TEST_F(TableLifecycleTest, EmptyingKeepsTheDefinitionAndRestartsNumbering) {
    TDataTable& table = Open("data.dat");
    for (int i = 0; i < 500; ++i)
        AddNote(table, "note " + std::to_string(i));
    table.DataFile().NextBlobStamp();
    table.FlushTableFiles(true, true, true);

    table.ClearTableFiles();
    table.FlushTableFiles(true, false, false);
    EXPECT_EQ(table.DataFile().FileLength(), 127 + 3 * 768);
    EXPECT_EQ(table.IndexFile().FileLength(), 4096);
    EXPECT_EQ(table.BlobFile().FileLength(), 512);
    EXPECT_EQ(table.IndexFile().IndexRecordCount(), 0);
    EXPECT_EQ(table.IndexFile().SecondaryIndexCount(), 1);
    EXPECT_EQ(table.DataFile().Header().BlobStamp, 1) << "stamps go on where they were";
    AddNote(table, "again");
    TRecord* record =
        table.DataFile().FetchRecord(nullptr, 1, FetchDirection::Forward, false, false).Record;
    // Without the clearing this note would have been number 501.
    EXPECT_EQ(record->AutoIncValue(), 1);
    table.DataFile().ReleaseRecord(*record);
    Close(table);
}

TEST_F(TableLifecycleTest, DeleteRemovesEveryFileUnlessTheTableIsInUse) {
    TDataTable& table = Open("data.dat");
    EXPECT_EQ(directory_.DeleteTableInDirectory("DATA.dat", true), -kAccessDenied);
    Close(table);
    // Without an extension the name becomes data.DAT, and it still finds data.dat because case is
    // ignored.
    EXPECT_EQ(directory_.DeleteTableInDirectory("data", true), 0);
    for (const char* name : {"data.dat", "data.IDX", "data.BLB"}) {
        EXPECT_FALSE(files_.ListedFileExists(name, FileKind::Memory)) << name;
    }
    EXPECT_EQ(directory_.DeleteTableInDirectory("data.dat", true), -kInvalidPath);
}

TEST_F(TableLifecycleTest, RenameMovesEveryFileAndTheRecordsWithThem) {
    TDataTable& table = Open("data.dat");
    AddNote(table, "moved");
    EXPECT_EQ(directory_.RenameTableInDirectory("data.dat", "notes.dat", true), -kAccessDenied);
    Close(table);

    Create(NotesDefinition("other.dat", false));
    // The target becomes other.DAT, which meets the existing other.dat. A rename returns this code
    // negated, where creating over an existing table raises it.
    EXPECT_EQ(directory_.RenameTableInDirectory("data.dat", "other", true), -kTableExists);
    EXPECT_EQ(directory_.RenameTableInDirectory("data.dat", "notes", true), 0);
    EXPECT_FALSE(directory_.TableExists("data.dat", true));
    for (const char* name : {"notes.DAT", "notes.IDX", "notes.BLB"}) {
        EXPECT_TRUE(files_.ListedFileExists(name, FileKind::Memory)) << name;
    }
    TDataTable& renamed = Open("notes");
    EXPECT_EQ(renamed.TableName(), "notes.DAT");
    EXPECT_EQ(Titles(renamed), std::vector<std::string>{"moved"});
    Close(renamed);
}

TEST_F(TableLifecycleTest, BackupRenameReplacesAnOlderBackup) {
    ASSERT_EQ(directory_.RenameTableToBackup("data.dat", true), 0);
    EXPECT_FALSE(directory_.TableExists("data.dat", true));
    // This second table has no blob field, so its backup replaces data.DBK but brings no blob
    // file, and the first data.BBK stays. The size tells the two apart: 1663 bytes for two fields,
    // 2431 for three.
    Create(NotesDefinition("data.dat", false));
    ASSERT_EQ(directory_.RenameTableToBackup("data.dat", true), 0);
    EXPECT_EQ(MemoryFileBytes("data.DBK").size(), 127u + 2 * 768) << "the newer table's";
    EXPECT_TRUE(files_.ListedFileExists("data.IBK", FileKind::Memory));
    EXPECT_TRUE(files_.ListedFileExists("data.BBK", FileKind::Memory)) << "from the first";
}

TEST_F(TableLifecycleTest, ChangesWrittenByAnotherOpenerDropTheCaches) {
    TDataTable& reader = Open("data.dat", false);
    EXPECT_FALSE(reader.CheckTableChanges());
    TDataTable& writer = Open("data.dat", false);
    ASSERT_EQ(&reader, &writer) << "one table object serves both cursors";

    // Another process's write shows only in the files' change counters.
    TFileHandler raw(files_);
    raw.SetFileName("data.dat");
    raw.OpenNamedFile();
    const std::int32_t counter = reader.DataFile().ChangeCounter() + 5;
    std::uint8_t bytes[4];
    PutLittleEndian(bytes, counter);
    // The change counter is the first four bytes of the data file, lowest byte first.
    raw.WriteAt(0, bytes, 4);
    EXPECT_TRUE(reader.CheckTableChanges());
    EXPECT_EQ(reader.DataFile().ChangeCounter(), counter);
    // The check before took over the new counter, so the same change is not reported twice.
    EXPECT_FALSE(reader.CheckTableChanges());
    raw.CloseNamedFile();
    Close(writer);
    Close(reader);
}

// Compares three settings. On a shared table locks are real, and a second lock or an unlock
// without a lock raises an error. On an exclusive table outside a transaction both calls have no
// effect. Inside one, a lock may be taken again and stays until the end.
TEST_F(TableLifecycleTest, SharedTablesLockRecordsExclusiveOnesOnlyInTransactions) {
    TDataTable& shared = Open("data.dat", false);
    shared.LockRecord(3);
    EXPECT_TRUE(shared.RecordLocked(3));
    EXPECT_EQ(RaisedCode([&] { shared.LockRecord(3); }), kRecordInUse)
        << "a memory file's range lock refuses a second taker";
    shared.UnlockRecord(3);
    EXPECT_EQ(RaisedCode([&] { shared.UnlockRecord(3); }), kCannotUnlock);
    // Left locked on purpose, to see below that closing releases it.
    shared.LockRecord(4);
    Close(shared);

    TDataTable& exclusive = Open("data.dat", true);
    EXPECT_FALSE(exclusive.RecordLocked(4)) << "closing gave every lock back";
    exclusive.LockRecord(4);
    EXPECT_FALSE(exclusive.RecordLocked(4)) << "exclusive tables need no record locks";
    exclusive.UnlockRecord(4);

    exclusive.StartTableTransaction();
    exclusive.LockRecord(4);
    exclusive.LockRecord(4);
    exclusive.UnlockRecord(4);
    EXPECT_TRUE(exclusive.RecordLocked(4)) << "held until the transaction ends";
    exclusive.CommitTableTransaction(true);
    EXPECT_FALSE(exclusive.RecordLocked(4));
    exclusive.LockTableWrite();
    exclusive.UnlockTableWrite();
    Close(exclusive);
}

TEST_F(TableLifecycleTest, CommitWritesTheTransactionsChangesAndRollbackDropsThem) {
    TDataTable& table = Open("data.dat");
    AddNote(table, "before");
    table.FlushTableFiles(true, true, true);

    table.StartTableTransaction();
    EXPECT_TRUE(table.HoldingChanges());
    AddNote(table, "dropped");
    // A flush inside a transaction must not put the new note beyond recall, or the rollback below
    // could not take it back.
    table.FlushTableFiles(true, true, true);
    table.RollbackTableTransaction();
    EXPECT_FALSE(table.InTransaction());
    EXPECT_EQ(Titles(table), std::vector<std::string>{"before"});
    // The index has to go back together with the data, or it would keep a key for a record that is
    // gone.
    EXPECT_EQ(table.IndexFile().IndexRecordCount(), 1);

    table.StartTableTransaction();
    AddNote(table, "kept");
    table.CommitTableTransaction(true);
    Close(table);
    TDataTable& again = Open("data.dat");
    EXPECT_EQ(Titles(again), (std::vector<std::string>{"before", "kept"}));
    EXPECT_TRUE(CheckIndexFile(again.IndexFile()).Sound());
    Close(again);
}

TEST_F(TableLifecycleTest, TablesOpenedDuringADirectoryTransactionStartOne) {
    // A table opened now must join the transaction already running, otherwise its changes would
    // escape the directory's commit or rollback.
    directory_.StartTransaction();
    TDataTable& table = Open("data.dat");
    EXPECT_TRUE(table.InTransaction());
    directory_.CommitTransaction();
    EXPECT_FALSE(table.InTransaction());
    Close(table);
}

TEST(DataSessionTest, DefaultSessionExistsOnlyWhileTheEngineRuns) {
    // An earlier test may have left the engine running, so it is stopped first to begin from a
    // known state.
    StopEngine();
    EXPECT_FALSE(EngineStarted());
    EXPECT_EQ(RaisedCode([] { DefaultSession(); }), kNotInitialized);
    StartEngine();
    TDataSession& session = DefaultSession();
    // A second start changes nothing: the session stays the same object, and the single StopEngine
    // below is still enough to end the engine.
    StartEngine();
    EXPECT_EQ(&DefaultSession(), &session);
    EXPECT_EQ(session.LockRetryCount(), 15);
    EXPECT_EQ(session.LockRetryPause(), std::chrono::milliseconds(100));
    StopEngine();
    EXPECT_FALSE(EngineStarted());
}

TEST(DataSessionTest, DirectoriesAreSharedByPathAndCounted) {
    TFileList files;
    TDataSession session(files);
    // This name, in capitals or small letters, means the in-memory directory, and its path stays
    // empty whatever is passed.
    TDataDirectory& memory = session.OpenDirectory("MEMORY", "/ignored");
    EXPECT_EQ(memory.Path(), "");
    EXPECT_EQ(&session.OpenDirectory("memory", ""), &memory);
    TDataDirectory& work = session.OpenDirectory("Work", "/tmp/qm/../qm");
    EXPECT_EQ(work.ResolvedPath(), "/tmp/qm/");
    // Directories on disk are told apart by resolved path, not by name: /tmp/qm/../qm and /tmp/qm/
    // are the same place, so Other gets the object opened as Work.
    EXPECT_EQ(&session.OpenDirectory("Other", "/tmp/qm/"), &work);
    EXPECT_EQ(session.CloseDirectory(memory), 0);
    // The directory was opened twice, so it takes this second close to let it go.
    EXPECT_EQ(session.CloseDirectory(memory), 0);
    EXPECT_EQ(session.CloseDirectory(memory), -kAccessDenied) << "freed at its last close";
    EXPECT_EQ(session.CloseDirectory(work), 0);
}

TEST(DataSessionTest, PasswordsCompareCaseSensitively) {
    TFileList files;
    TDataSession session(files);
    session.AddPassword("Key");
    EXPECT_TRUE(session.HasPassword(" Key "));
    EXPECT_FALSE(session.HasPassword("key"));
    session.RemovePassword("Key");
    EXPECT_FALSE(session.HasPassword("Key"));
}

}  // namespace
}  // namespace qm::engine::testing
