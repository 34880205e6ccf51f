#include <system_error>

#include "container/corrupt_file.h"
#include "container/stream_error.h"
#include "document/document_core.h"
#include "document/document_error.h"
#include "document/document_tables.h"
#include "document/memory_stream_adapter.h"

namespace qm::document {
namespace {

// An empty collection that reads files as `settings` does.
container::TStreamCollection WithSettingsOf(const container::TStreamCollection& settings) {
    container::TStreamCollection collection;
    collection.Key = settings.Key;
    collection.OnAskForKey = settings.OnAskForKey;
    collection.OnCorrupt = settings.OnCorrupt;
    return collection;
}

}  // namespace

void TDocumentCore::RunFileWork(TFileWork kind, const std::string& path,
                                const std::function<void()>& work) {
    // The tables' controls hear nothing while the work may be elsewhere;
    // enabling them again tells them everything changed.
    TableIndex.DisableControls();
    TableMain.DisableControls();
    try {
        if (FileWorkRunner)
            FileWorkRunner(kind, path, work);
        else
            work();
    } catch (...) {
        EnableTableControls();
        throw;
    }
    EnableTableControls();
}

void TDocumentCore::EnableTableControls() {
    TableIndex.EnableControls();
    TableMain.EnableControls();
}

void TDocumentCore::EndTableEdits() {
    TableMain.CheckBrowseMode();
    TableIndex.CheckBrowseMode();
}

TOpenResult TDocumentCore::Open(const std::optional<std::string>& chosen,
                                const TDocumentPrompts& prompts) {
    std::string path;
    if (!PendingFileName.empty()) {
        path = std::exchange(PendingFileName, std::string());
    } else if (chosen) {
        path = *chosen;
    } else {
        return TOpenResult::Cancelled;
    }
    std::error_code ignored;
    if (!std::filesystem::exists(path, ignored)) {
        CurrentFileName = path;
        DiskState = filesafety::StatFile(path);
        return TOpenResult::NoSuchFile;
    }
    // The file is read into a collection and tables of its own and checked
    // completely first, so that a refused one leaves the open document as it
    // was, down to how it is saved: a load takes the file's compression,
    // cipher and key. The checked tables then hand their files over.
    container::TStreamCollection loaded = WithSettingsOf(StreamCollection1);
    TReadDocument read;
    try {
        RunFileWork(TFileWork::Reading, path, [&] { read = ReadDocumentTables(loaded, path); });
    } catch (const container::EFOpenError&) {
        throw;
    } catch (const container::ECorruptFile& error) {
        return Refuse(error.what());
    } catch (const container::EStreamError& error) {
        return Refuse(error.what());
    } catch (const EDocumentDamaged& error) {
        return Refuse(error.Problem());
    }
    if (!SaveIfWanted(prompts))
        return TOpenResult::Cancelled;
    EndTableEdits();
    RunFileWork(TFileWork::Reading, path, [&] { TakeTables(*read.Tables); });
    StreamCollection1.Compressed = loaded.Compressed;
    StreamCollection1.Encrypted = loaded.Encrypted;
    StreamCollection1.Key = loaded.Key;
    CurrentFileName = path;
    DiskState = read.Fingerprint;
    HistoryList.Remember(path);
    SubMenuPopulate();
    ContentsChanged();
    return TOpenResult::Opened;
}

TOpenResult TDocumentCore::Refuse(const std::string& reason) {
    if (OnCorrupt)
        OnCorrupt(reason);
    return TOpenResult::Refused;
}

void TDocumentCore::TakeTables(TDocumentTables& checked) {
    TableIndex.TakeContentsOf(checked.Topics().Table());
    TableMain.TakeContentsOf(checked.Articles().Table());
}

// Writing an image ends an edit in progress on that table.
TDocumentImages TDocumentCore::WriteImages() {
    TDocumentImages images;
    TMemoryStreamAdapter articlesImage(images.Articles);
    TMemoryStreamAdapter topicsImage(images.Topics);
    TableMain.WriteImage(articlesImage);
    TableIndex.WriteImage(topicsImage);
    return images;
}

bool TDocumentCore::Save(const TDocumentPrompts& prompts) {
    EndTableEdits();
    if (CurrentFileName.empty() && prompts.ChooseFileToSave) {
        if (const std::optional<std::string> chosen = prompts.ChooseFileToSave())
            CurrentFileName = *chosen;
    } else if (!CurrentFileName.empty() && prompts.ChangedOnDisk &&
               filesafety::CompareWithDisk(CurrentFileName, DiskState) ==
                   filesafety::TDiskState::Changed) {
        // Checked at the moment of saving rather than trusted to a watcher:
        // another program may have written the file a moment ago.
        switch (prompts.ChangedOnDisk()) {
            case TChangedOnDiskAnswer::Overwrite:
                break;
            case TChangedOnDiskAnswer::SaveAs: {
                const std::optional<std::string> chosen =
                    prompts.ChooseFileToSave ? prompts.ChooseFileToSave() : std::nullopt;
                if (!chosen)
                    return false;
                CurrentFileName = *chosen;
                break;
            }
            case TChangedOnDiskAnswer::Cancel:
                return false;
        }
    }
    if (CurrentFileName.empty())
        return false;
    WriteFile();
    return true;
}

void TDocumentCore::WriteFile() {
    const std::string path = CurrentFileName;
    filesafety::TFileFingerprint written;
    RunFileWork(TFileWork::Writing, path, [&] {
        TDocumentImages images = WriteImages();
        written = WriteDocumentImages(StreamCollection1, path, images,
                                      {KeepPreviousVersion, LockingProgram});
    });
    DiskState = written;
    DocumentModified = false;
}

void TDocumentCore::SaveToStream(container::TMemoryStream& file) {
    TDocumentImages images = WriteImages();
    PutDocumentImages(StreamCollection1, images);
    try {
        StreamCollection1.WriteCollection(file);
    } catch (...) {
        StreamCollection1.DropAllStreams();
        throw;
    }
    StreamCollection1.DropAllStreams();
}

bool TDocumentCore::SaveAs(const std::optional<std::string>& chosen,
                           const TDocumentPrompts& prompts) {
    std::error_code ignored;
    // Another file was chosen knowingly in the dialog; only the document's
    // own file is checked for changes made behind its back.
    if (chosen && !std::filesystem::equivalent(*chosen, CurrentFileName, ignored)) {
        EndTableEdits();
        CurrentFileName = *chosen;
        WriteFile();
        return true;
    }
    return Save(prompts);
}

bool TDocumentCore::SaveIfWanted(const TDocumentPrompts& prompts) {
    if (!DocumentModified || !prompts.SaveChanges)
        return true;
    switch (prompts.SaveChanges()) {
        case TSaveChangesAnswer::Yes:
            return Save(prompts);
        case TSaveChangesAnswer::No:
            return true;
        case TSaveChangesAnswer::Cancel:
            break;
    }
    return false;
}

void TDocumentCore::EmptyTables() {
    TableIndex.ClearRecords();
    TableMain.ClearRecords();
    // The topic list follows the emptied tables rather than keeping the old
    // names until the next change.
    SubMenuPopulate();
    ContentsChanged();
}

bool TDocumentCore::New(const TDocumentPrompts& prompts) {
    if (!SaveIfWanted(prompts))
        return false;
    EmptyTables();
    return true;
}

bool TDocumentCore::Close(const TDocumentPrompts& prompts) {
    if (!SaveIfWanted(prompts))
        return false;
    EmptyTables();
    CurrentFileName.clear();
    DiskState = {};
    return true;
}

bool TDocumentCore::ReadyToQuit(const TDocumentPrompts& prompts) {
    return SaveIfWanted(prompts);
}

}  // namespace qm::document
