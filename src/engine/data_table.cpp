#include "engine/data_table.h"

#include <exception>

#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/scope_exit.h"
#include "engine/table_definition_check.h"
#include "engine/table_image.h"
#include "engine/table_locks.h"

namespace qm::engine {

TDataTable::TDataTable(TDataDirectory& directory, std::string_view name, bool inMemory)
    : directory_(directory),
      name_(TableNameOf(name)),
      inMemory_(inMemory),
      dataFile_(*this, directory.Session().Files()),
      indexFile_(directory.Session().Files()),
      blobFile_(directory.Session().Files()),
      locks_(std::make_unique<TTableLocks>(*this)),
      image_(std::make_unique<TTableImage>(*this)) {
    blobFile_.SetOwner(this);
    AssignFileNames();
}

// Closes without flushing and without regard to the use count, so changes still in the caches are
// lost; CloseTableFiles is the way to close and keep them. Engine errors stop here because an
// exception leaving a destructor ends the program.
TDataTable::~TDataTable() {
    if (!open_)
        return;
    try {
        CloseFiles();
    } catch (const EEngineError&) {
        // The handlers close their files as they are destroyed.
    }
}

TDataSession& TDataTable::Session() const {
    return directory_.Session();
}

void TDataTable::Raise(int code) const {
    RaiseRecorded(static_cast<std::uint16_t>(code), name_, "", "", "");
}

// Run again before files are built, opened, removed or renamed, so the handlers follow the current
// name, flags and the session's write-through setting.
void TDataTable::AssignFileNames() {
    fileNames_ = TableFileNames::For(name_, directory_.Path());
    const TFileOpenFlags flags{flags_.Exclusive, flags_.Temporary, Session().WriteThrough(),
                               flags_.Sequential};
    const auto assign = [&](TFileHandler& file, const std::string& name) {
        file.SetFileName(name);
        file.SetInMemory(inMemory_);
        file.SetOpenFlags(flags);
    };
    assign(dataFile_, fileNames_.Data);
    assign(indexFile_, fileNames_.Index);
    assign(blobFile_, fileNames_.Blob);
}

void TDataTable::BuildTableFiles(const TTableDefinition& definition,
                                 const TCheckedDefinition& checked) {
    useCount_ = 1;
    // Set before any file is created, so that if a later step fails the destructor still closes
    // what was made.
    open_ = true;
    readOnly_ = false;
    writtenSinceOpen_ = false;
    indexRecreated_ = false;
    AssignFileNames();
    // Has to come before the index and blob files: Encrypted and BlobBlockSize below read the
    // header this sets up.
    dataFile_.CreateDataFile(DataFileDefinition{
        definition.Language, definition.SortOrder, checked.Fields, definition.BlobBlockSize,
        definition.Description, definition.Password, definition.Encrypted,
        definition.DefinitionMajorVersion, definition.DefinitionMinorVersion});
    indexFile_.SetEnciphered(dataFile_.Encrypted());
    indexFile_.CreateIndexFile();
    indexFile_.DefinePrimaryIndex(checked.Primary);
    for (const TIndexDescriptor& index : checked.Secondary)
        indexFile_.AddSecondaryIndex(index);
    if (HasBlobFields()) {
        blobFile_.SetBlockSize(dataFile_.BlobBlockSize());
        blobFile_.CreateBlobFile();
    }
}

void TDataTable::AbandonBuild() {
    // Only the files this build made are open: an old table's files that a
    // failed overwrite never reached stay as they are.
    const bool madeData = dataFile_.IsOpen();
    const bool madeIndex = indexFile_.IsOpen();
    const bool madeBlob = blobFile_.IsOpen();
    // Closing comes after the three flags are taken, since they record which files were open, and
    // before the deletions.
    CloseFiles();
    if (madeIndex)
        indexFile_.DeleteNamedFile();
    if (madeBlob)
        blobFile_.DeleteNamedFile();
    if (madeData)
        dataFile_.DeleteNamedFile();
}

void TDataTable::OpenTableFiles(const TPasswordRequest& request) {
    // A table already open is left as it is; its use count is not raised here.
    if (open_)
        return;
    AssignFileNames();
    writtenSinceOpen_ = false;
    indexRecreated_ = false;
    try {
        OpenFiles();
        useCount_ = 1;
        open_ = true;
        VerifyTableFiles();
        RequirePassword(request);
    } catch (...) {
        // Also clears open_, so a table that fails verification or gets no matching password ends
        // up closed.
        CloseFiles();
        useCount_ = 0;
        throw;
    }
}

void TDataTable::OpenFiles() {
    dataFile_.OpenDataFile();
    indexFile_.SetEnciphered(dataFile_.Encrypted());
    if (indexFile_.NamedFileExists()) {
        indexFile_.OpenIndexFile();
    } else {
        // A missing index file does not stop the open: an empty one takes its place, and
        // indexRecreated_ records that.
        RecreateIndexFile();
    }
    if (HasBlobFields()) {
        blobFile_.SetBlockSize(dataFile_.BlobBlockSize());
        blobFile_.OpenBlobFile();
    }
    // One read-only file makes the whole table read-only, and FlushTableFiles then writes nothing.
    readOnly_ = dataFile_.ReadOnly() || indexFile_.ReadOnly() || blobFile_.ReadOnly();
}

// The header is forced out before the file is closed and opened again, so that the reopening finds
// a header to read. No index is defined here, unlike in BuildTableFiles, which is why
// VerifyTableFiles skips the comparison with the descriptors.
void TDataTable::RecreateIndexFile() {
    indexFile_.CreateIndexFile();
    indexFile_.WriteIndexHeader(true);
    indexFile_.CloseIndexFile();
    indexFile_.OpenIndexFile();
    indexRecreated_ = true;
}

void TDataTable::VerifyTableFiles() {
    LockHeaderRead();
    // Gives the header lock back even when a check below raises.
    TScopeExit unlock([this] { UnlockHeaderRead(); });
    dataFile_.VerifyDataFile();
    if (!indexRecreated_)
        indexFile_.VerifyIndexHeader(dataFile_.Descriptors());
    if (HasBlobFields())
        blobFile_.VerifyBlobFile();
}

void TDataTable::RequirePassword(const TPasswordRequest& request) {
    if (!dataFile_.Encrypted())
        return;
    const auto sessionOpens = [&] {
        for (const std::string& password : Session().Passwords()) {
            if (dataFile_.PasswordMatches(password))
                return true;
        }
        return false;
    };
    // Tries the session's passwords first, then asks until one matches. Each answer joins the
    // session and the loop tests the list again: a wrong answer followed by a right one means two
    // requests. No answer, or no request function, raises kPasswordRequired.
    while (!sessionOpens()) {
        const std::optional<std::string> given = request ? request(name_) : std::nullopt;
        if (!given)
            Raise(kPasswordRequired);
        Session().AddPassword(*given);
    }
}

void TDataTable::CloseTableFiles(bool discardTemporary) {
    if (!open_)
        return;
    // With a count of 3, two calls only count down and the third closes the files.
    if (useCount_ > 1) {
        --useCount_;
        return;
    }
    useCount_ = 0;
    std::exception_ptr failure;
    try {
        if (inTransaction_) {
            try {
                RollbackTableTransaction();
            } catch (const EEngineError&) {
                // Closing goes on; what the transaction held is dropped.
            }
        }
        // Only an exclusive table is flushed at this point. A shared one must have been flushed by
        // now, since closing the data file discards cached records unwritten.
        if (flags_.Exclusive && !readOnly_) {
            if (flags_.Temporary && discardTemporary) {
                DiscardTableBuffers(false, false);
            } else {
                FlushTableFiles(true, false, false);
            }
        }
    } catch (...) {
        // Held back until the files are closed, so that a failed flush does not leave them open.
        failure = std::current_exception();
    }
    CloseFiles();
    if (failure)
        std::rethrow_exception(failure);
}

// Tries every step even when an earlier one fails, then rethrows the first failure. Nothing is
// flushed here.
void TDataTable::CloseFiles() {
    open_ = false;
    inTransaction_ = false;
    holdingChanges_ = false;
    indexFile_.SetHoldingChanges(false);
    std::exception_ptr failure;
    const auto attempt = [&](auto&& step) {
        try {
            step();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    };
    // Locks go first because byte-range locks are held on the files, which must still be open to
    // release them.
    attempt([&] { locks_->ReleaseAll(); });
    attempt([&] { indexFile_.CloseIndexFile(); });
    attempt([&] { blobFile_.CloseBlobFile(); });
    attempt([&] { dataFile_.CloseDataFile(); });
    if (failure)
        std::rethrow_exception(failure);
}

// Writes the three files in turn, cached contents before the header in each. The force flags pass
// through to the header writes; a commit sets both. Does nothing on a closed or read-only table.
void TDataTable::FlushTableFiles(bool trim, bool forceDataAndBlobHeaders, bool forceIndexHeader) {
    // Inside a transaction changes stay in the caches until the commit.
    if (!open_ || readOnly_ || inTransaction_)
        return;
    dataFile_.FlushRecords();
    dataFile_.WriteDataHeader(forceDataAndBlobHeaders);
    dataFile_.WriteDescriptors();
    if (trim)
        dataFile_.TrimRecordCache();
    indexFile_.FlushPages();
    indexFile_.WriteIndexHeader(forceIndexHeader);
    if (trim)
        indexFile_.TrimPageCache();
    if (HasBlobFields()) {
        blobFile_.FlushBlocks();
        blobFile_.WriteBlobHeader(forceDataAndBlobHeaders);
        if (trim)
            blobFile_.TrimBlockCache();
    }
    MarkWritten();
}

void TDataTable::DiscardTableBuffers(bool trim, bool reread) {
    // Files read again may hold other records than the caches did.
    if (reread)
        CountEdit();
    dataFile_.DropRecordCache();
    indexFile_.DropPageCache();
    if (HasBlobFields())
        blobFile_.DropBlockCache();
    if (trim) {
        dataFile_.TrimRecordCache();
        indexFile_.TrimPageCache();
        if (HasBlobFields())
            blobFile_.TrimBlockCache();
    }
    if (reread) {
        dataFile_.ReadDataHeader();
        indexFile_.ReadIndexHeader();
        if (HasBlobFields())
            blobFile_.ReadBlobHeader();
    }
}

void TDataTable::ClearTableFiles() {
    CountEdit();
    dataFile_.EmptyDataFile();
    indexFile_.EmptyIndexFile();
    if (HasBlobFields())
        blobFile_.EmptyBlobFile();
    DiscardTableBuffers(true, false);
    MarkWritten();
}

void TDataTable::RemoveTableFiles() {
    AssignFileNames();
    // The data file is deleted without asking whether it exists; the index and blob files may be
    // missing.
    dataFile_.DeleteNamedFile();
    if (indexFile_.NamedFileExists())
        indexFile_.DeleteNamedFile();
    if (blobFile_.NamedFileExists())
        blobFile_.DeleteNamedFile();
}

void TDataTable::RenameTableFiles(std::string_view newName) {
    AssignFileNames();
    const TableFileNames target = TableFileNames::For(TableNameOf(newName), directory_.Path());
    dataFile_.RenameNamedFile(target.Data);
    if (indexFile_.NamedFileExists())
        indexFile_.RenameNamedFile(target.Index);
    if (blobFile_.NamedFileExists())
        blobFile_.RenameNamedFile(target.Blob);
    // Changed only after the renames, so the files are found under the old name until then; the
    // handlers are then given names made from the new one.
    name_ = TableNameOf(newName);
    AssignFileNames();
}

void TDataTable::RenameTableFilesToBackup() {
    AssignFileNames();
    const TableFileNames backup = TableFileNames::BackupFor(name_, directory_.Path());
    const FileKind kind = inMemory_ ? FileKind::Memory : FileKind::Disk;
    TFileList& files = Session().Files();
    // Moves one file aside, first deleting an earlier backup in its way. When the file itself does
    // not exist, an old backup of it stays.
    const auto toBackup = [&](TFileHandler& file, const std::string& backupName) {
        if (!file.NamedFileExists())
            return;
        if (files.ListedFileExists(backupName, kind)) {
            // A negative result carries the error code with its sign turned, so -11013 is raised
            // as 11013.
            if (const int rc = files.DeleteListedFile(backupName, kind); rc < 0)
                Raise(-rc);
        }
        file.RenameNamedFile(backupName);
    };
    toBackup(dataFile_, backup.Data);
    toBackup(indexFile_, backup.Index);
    toBackup(blobFile_, backup.Blob);
    // The table keeps its own name: the handlers point at the regular files again, not at the
    // backups.
    AssignFileNames();
}

// Compares the headers with those in the files and drops what another user's change made stale.
// True means something was dropped, so a caller must fetch again what it took from the caches.
bool TDataTable::CheckTableChanges() {
    bool dropped = false;
    if (indexFile_.IndexHeaderChanged()) {
        indexFile_.DropPageCache();
        // A changed index header makes the records stale as well. The data header is read outright
        // because HeaderChanged, which would take it over, is not called on this path.
        dataFile_.ReadDataHeader();
        dataFile_.DropRecordCache();
        dropped = true;
    } else if (dataFile_.HeaderChanged()) {
        dataFile_.DropRecordCache();
        dropped = true;
    }
    if (HasBlobFields() && blobFile_.BlobHeaderChanged()) {
        blobFile_.DropBlockCache();
        dropped = true;
    }
    return dropped;
}

void TDataTable::LockRecord(std::int32_t number) {
    locks_->LockRecord(number);
}
void TDataTable::UnlockRecord(std::int32_t number) {
    locks_->UnlockRecord(number);
}
bool TDataTable::RecordLocked(std::int32_t number) const {
    return locks_->RecordLocked(number);
}
void TDataTable::LockTableWrite() {
    locks_->LockWrite();
}
void TDataTable::UnlockTableWrite() {
    locks_->UnlockWrite();
}
void TDataTable::LockHeaderRead() {
    locks_->LockHeaderRead();
}
void TDataTable::UnlockHeaderRead() {
    locks_->UnlockHeaderRead();
}

void TDataTable::StartTableTransaction() {
    if (!open_ || inTransaction_)
        return;
    // Writes out earlier changes first, because a rollback empties the caches and would lose them
    // too. It has to happen before inTransaction_ is set, as FlushTableFiles does nothing after
    // that.
    if (flags_.Exclusive)
        FlushTableFiles(false, false, false);
    // Held until the commit or rollback; the transaction flags are set once the lock is taken.
    locks_->LockWrite();
    inTransaction_ = true;
    holdingChanges_ = true;
    indexFile_.SetHoldingChanges(true);
}

void TDataTable::CommitTableTransaction(bool release) {
    if (!inTransaction_)
        return;
    // Cleared before the flush, which would otherwise return without writing anything.
    inTransaction_ = false;
    holdingChanges_ = false;
    indexFile_.SetHoldingChanges(false);
    locks_->LockFileWrites();
    {
        TScopeExit unlock([this] { locks_->UnlockFileWrites(); });
        FlushTableFiles(true, true, true);
        // Asked for after all the files have been written, and still under the file-write lock.
        dataFile_.FlushToDisk();
        indexFile_.FlushToDisk();
        if (HasBlobFields())
            blobFile_.FlushToDisk();
    }
    // Released last, so that another writer starts from the committed files.
    locks_->UnlockWrite();
    // Without `release` the record locks taken in the transaction stay in place.
    if (release)
        locks_->ReleaseTransactionRecords();
}

void TDataTable::RollbackTableTransaction() {
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    holdingChanges_ = false;
    indexFile_.SetHoldingChanges(false);
    // Caches are emptied and headers read back while the write lock still keeps other writers out.
    DiscardTableBuffers(true, true);
    locks_->UnlockWrite();
    locks_->ReleaseTransactionRecords();
}

// Images exist for open in-memory tables. For others the calls below do nothing or return 0,
// except TakeArrivedFiles, which raises an error.
bool TDataTable::ImageApplies() const {
    return inMemory_ && open_;
}

void TDataTable::BeginImageRead() {
    if (ImageApplies())
        image_->BeginRead();
}

std::int64_t TDataTable::ReadImageBytes(void* buffer, std::int64_t position, std::int64_t count) {
    return ImageApplies() ? image_->Read(buffer, position, count) : 0;
}

std::int64_t TDataTable::ImageSize() const {
    return ImageApplies() ? image_->Size() : 0;
}

void TDataTable::EndImageRead() {
    // Not conditional, so a read begun earlier is ended even if the table has been closed since.
    image_->EndRead();
}

void TDataTable::BeginImageWrite() {
    if (ImageApplies())
        image_->BeginWrite();
}

void TDataTable::ReserveImage(std::int64_t size) {
    if (ImageApplies())
        image_->Reserve(size);
}

std::int64_t TDataTable::WriteImageBytes(const void* buffer, std::int64_t position,
                                         std::int64_t count) {
    return ImageApplies() ? image_->Write(buffer, position, count) : 0;
}

void TDataTable::EndImageWrite() {
    // The argument tells whether the table can still take the image; AbandonImageWrite passes
    // false to end the write without it.
    image_->EndWrite(ImageApplies());
}

void TDataTable::ApplyImage(std::span<const std::uint8_t> image) {
    if (ImageApplies())
        image_->Put(image);
}

void TDataTable::TakeFilesOf(TDataTable& source) {
    if (ImageApplies())
        image_->TakeFiles(source);
}

void TDataTable::TakeArrivedFiles(std::span<TMemoryFile* const> files) {
    if (!ImageApplies())
        Raise(kInvalidFileHandle);
    image_->TakeArrivedFiles(files);
}

void TDataTable::AbandonImageWrite() {
    image_->EndWrite(false);
}

// Decides whether AllocateRecord in the data file may reuse deleted slots or must append.
bool TDataTable::HasPrimaryIndex() const {
    return !indexFile_.NoPrimaryIndex();
}

bool TDataTable::AcceptsShortReads() const {
    return flags_.Exclusive || (holdingChanges_ && writtenSinceOpen_);
}

bool TDataTable::StrictChangeDetection() const {
    return Session().StrictChangeDetection();
}

}  // namespace qm::engine
