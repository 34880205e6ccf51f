#include <system_error>

#include "container/corrupt_file.h"
#include "container/stream_error.h"
#include "document/document_core.h"
#include "document/document_error.h"
#include "document/memory_stream_adapter.h"

namespace qm::document {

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
        return TOpenResult::NoSuchFile;
    }
    TDocumentImages images;
    try {
        RunFileWork(TFileWork::Reading, path,
                    [&] { images = ReadDocumentImages(StreamCollection1, path); });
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
    RunFileWork(TFileWork::Reading, path, [&] { LoadTables(images); });
    CurrentFileName = path;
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

void TDocumentCore::LoadTables(TDocumentImages& images) {
    TMemoryStreamAdapter topicsImage(images.Topics);
    TMemoryStreamAdapter articlesImage(images.Articles);
    TableIndex.ReadImage(topicsImage);
    TableMain.ReadImage(articlesImage);
}

bool TDocumentCore::Save(const TDocumentPrompts& prompts) {
    EndTableEdits();
    if (CurrentFileName.empty() && prompts.ChooseFileToSave) {
        if (const std::optional<std::string> chosen = prompts.ChooseFileToSave())
            CurrentFileName = *chosen;
    }
    if (CurrentFileName.empty())
        return false;
    const std::string path = CurrentFileName;
    RunFileWork(TFileWork::Writing, path, [&] {
        TDocumentImages images;
        TMemoryStreamAdapter articlesImage(images.Articles);
        TMemoryStreamAdapter topicsImage(images.Topics);
        TableMain.WriteImage(articlesImage);
        TableIndex.WriteImage(topicsImage);
        WriteDocumentImages(StreamCollection1, path, images);
    });
    DocumentModified = false;
    return true;
}

bool TDocumentCore::SaveAs(const std::optional<std::string>& chosen,
                           const TDocumentPrompts& prompts) {
    if (chosen)
        CurrentFileName = *chosen;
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
    return true;
}

bool TDocumentCore::ReadyToQuit(const TDocumentPrompts& prompts) {
    return SaveIfWanted(prompts);
}

}  // namespace qm::document
