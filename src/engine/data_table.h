#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/blob_file.h"
#include "engine/data_file.h"
#include "engine/index_file.h"
#include "engine/table_names.h"

namespace qm::engine {

class TDataDirectory;
class TDataSession;
class TMemoryFile;
class TTableImage;
class TTableLocks;
struct TCheckedDefinition;
struct TTableDefinition;

// Asked for a table's password when the session knows none that opens it;
// nothing means the user gave up.
using TPasswordRequest = std::function<std::optional<std::string>(std::string_view tableName)>;

// What a table is opened as; set while no cursor has it open.
struct TTableFlags {
    bool Exclusive = false;
    bool Temporary = false;
    bool Sequential = false;
};

// One table of a directory: its data, index and blob files, opened by the
// cursors that use it and closed by the last of them. Failures are raised
// as engine errors naming the table.
class TDataTable final : public TDataFileOwner, public TBlobFileOwner {
public:
    TDataTable(TDataDirectory& directory, std::string_view name, bool inMemory);
    ~TDataTable() override;
    TDataTable(const TDataTable&) = delete;
    TDataTable& operator=(const TDataTable&) = delete;

    TDataDirectory& Directory() const { return directory_; }
    TDataSession& Session() const;
    // With the data file's extension, as the table is known.
    const std::string& TableName() const { return name_; }
    const TableFileNames& FileNames() const { return fileNames_; }
    bool InMemory() const { return inMemory_; }

    int UseCount() const { return useCount_; }
    bool IsOpen() const { return open_; }
    const TTableFlags& Flags() const { return flags_; }
    void SetFlags(const TTableFlags& flags) { flags_ = flags; }
    bool Exclusive() const { return flags_.Exclusive; }
    bool Temporary() const { return flags_.Temporary; }
    // Some file of the table was opened read-only.
    bool ReadOnly() const { return readOnly_; }
    bool InTransaction() const { return inTransaction_; }
    bool WrittenSinceOpen() const { return writtenSinceOpen_; }
    // The index file was missing at this open and made anew: its indexes
    // are empty and the cursor rebuilds the record-state index.
    bool IndexRecreated() const { return indexRecreated_; }
    bool HasBlobFields() const { return dataFile_.BlobFieldCount() > 0; }

    // The files, for the cursor's record, page and block work.
    TDataFile& DataFile() { return dataFile_; }
    const TDataFile& DataFile() const { return dataFile_; }
    TIndexFile& IndexFile() { return indexFile_; }
    const TIndexFile& IndexFile() const { return indexFile_; }
    TBlobFile& BlobFile() { return blobFile_; }
    const TBlobFile& BlobFile() const { return blobFile_; }
    std::int32_t RecordSize() const { return dataFile_.RecordSize(); }
    std::int32_t FieldCount() const { return dataFile_.FieldCount(); }

    // Makes the three files of a checked definition; the table is then open
    // with a use count of 1 and the headers reach the files when it closes.
    void BuildTableFiles(const TTableDefinition& definition, const TCheckedDefinition& checked);
    // Opens the files for the first cursor and checks them: their headers,
    // and for an encrypted table a password the session knows, asking
    // `request` until it gives up (10498). A missing index file is made anew
    // and remembered. Any failure closes what was opened.
    void OpenTableFiles(const TPasswordRequest& request = {});
    // One more cursor on the open table.
    void AddCursor() { ++useCount_; }
    // Drops one use; the last closes the files: exclusive writable tables
    // are flushed first (or, when temporary and `discardTemporary`, their
    // changes dropped), locks are given back.
    void CloseTableFiles(bool discardTemporary);
    // Checks the headers of the files as the first cursor opens the table.
    void VerifyTableFiles();
    // Closes the files of a build that failed, without writing anything,
    // and deletes those it made.
    void AbandonBuild();

    void FlushTableFiles(bool trim, bool forceDataAndBlobHeaders, bool forceIndexHeader);
    // Rereading the headers counts as an edit: the files may have changed.
    void DiscardTableBuffers(bool trim, bool reread);
    // Empties the table, keeping its definitions; the new headers reach the
    // files at the next flush.
    void ClearTableFiles();
    // Deletes the files of a closed table.
    void RemoveTableFiles();
    // Renames the files of a closed table.
    void RenameTableFiles(std::string_view newName);
    void RenameTableFilesToBackup();
    // Whether another user changed the files: the caches that may hold
    // stale contents are dropped. True when anything was dropped.
    bool CheckTableChanges();

    // Record locks (10258 when not granted, 10242 when not held), the
    // table's write lock and the header read lock (10249 when not granted).
    void LockRecord(std::int32_t number);
    void UnlockRecord(std::int32_t number);
    bool RecordLocked(std::int32_t number) const;
    void LockTableWrite();
    void UnlockTableWrite();
    void LockHeaderRead();
    void UnlockHeaderRead();

    void StartTableTransaction();
    // Writes everything out; `release` also gives back the record locks
    // taken during the transaction.
    void CommitTableTransaction(bool release);
    void RollbackTableTransaction();

    // The table image: the three files behind their lengths. These do
    // nothing (size 0) unless the table is an open in-memory table.
    void BeginImageRead();
    std::int64_t ReadImageBytes(void* buffer, std::int64_t position, std::int64_t count);
    std::int64_t ImageSize() const;
    void EndImageRead();
    void BeginImageWrite();
    // Makes room for an image of `size` bytes about to be written.
    void ReserveImage(std::int64_t size);
    std::int64_t WriteImageBytes(const void* buffer, std::int64_t position, std::int64_t count);
    // Replaces the files by the received image, or empties the table when
    // nothing was received. An image that is cut short (11017) or whose
    // headers do not hold up (the header corruption codes) is refused before
    // anything changes.
    void EndImageWrite();
    // Drops the image received so far without touching the table, for an
    // exchange that failed on the way: half an image must not replace, nor
    // empty, the table.
    void AbandonImageWrite();
    // BeginImageWrite, WriteImageBytes of the whole image and EndImageWrite
    // in one, for an image already in memory: it is applied from where it
    // lies rather than from a copy.
    void ApplyImage(std::span<const std::uint8_t> image);
    // As ApplyImage with `source`'s image, for `source` an open in-memory
    // table of the same layout whose files are checked and traded rather than
    // copied: `source` is left with this table's former files. Raises 11014
    // when `source` has no memory files to trade.
    void TakeFilesOf(TDataTable& source);
    // Trades this table's files for `files` (data, index and, with blob
    // fields, blob) that an image arriving for it has filled and its checks
    // have passed (TImageArrival). Raises 11014 when the table has no
    // memory files to trade.
    void TakeArrivedFiles(std::span<TMemoryFile* const> files);

    // Changes made through the table's cursors, and files read afresh or
    // emptied, counted so that every other cursor on the table (the clones
    // of an exclusive cursor among them) finds its range, position and
    // record again before trusting them.
    std::uint64_t EditCount() const { return editCount_; }
    void CountEdit() { ++editCount_; }

    // Called before each record, page or block a change (TTableChange)
    // takes in hand, the points at which it can fail; tests fail it there.
    void SetChangeStep(TChangeStep step) { changeStep_ = std::move(step); }
    const TChangeStep& ChangeStep() const { return changeStep_; }

    // TDataFileOwner and TBlobFileOwner.
    bool HasPrimaryIndex() const override;
    bool HoldingChanges() const override { return holdingChanges_; }
    bool HoldsChanges() const override { return holdingChanges_; }
    bool AcceptsShortReads() const override;
    bool StrictChangeDetection() const override;

private:
    friend class TTableImage;
    friend class TTableLocks;

    void AssignFileNames();
    void OpenFiles();
    void RecreateIndexFile();
    void RequirePassword(const TPasswordRequest& request);
    // Gives back every lock and closes the files without writing.
    void CloseFiles();
    void MarkWritten() { writtenSinceOpen_ = true; }
    bool ImageApplies() const;
    [[noreturn]] void Raise(int code) const;

    TDataDirectory& directory_;
    std::string name_;
    bool inMemory_;
    TableFileNames fileNames_;
    TTableFlags flags_;
    int useCount_ = 0;
    bool open_ = false;
    bool readOnly_ = false;
    bool holdingChanges_ = false;
    bool inTransaction_ = false;
    bool writtenSinceOpen_ = false;
    bool indexRecreated_ = false;
    std::uint64_t editCount_ = 0;
    TChangeStep changeStep_;
    TDataFile dataFile_;
    TIndexFile indexFile_;
    TBlobFile blobFile_;
    std::unique_ptr<TTableLocks> locks_;
    std::unique_ptr<TTableImage> image_;
};

}  // namespace qm::engine
