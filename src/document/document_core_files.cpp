#include <system_error>
#include <utility>

#include "container/corrupt_file.h"
#include "container/stream_error.h"
#include "document/document_core.h"
#include "document/document_error.h"
#include "document/document_file.h"
#include "document/document_schema.h"
#include "document/document_tables.h"
#include "document/memory_stream_adapter.h"
#include "filesafety/collection_files.h"

namespace qm::document {
namespace {

// Empties the collection when a command is done with it, also on failure.
class TCollectionUse {
public:
    explicit TCollectionUse(container::TStreamCollection& collection) : collection_(collection) {}
    ~TCollectionUse() { collection_.DropAllStreams(); }
    TCollectionUse(const TCollectionUse&) = delete;
    TCollectionUse& operator=(const TCollectionUse&) = delete;

private:
    container::TStreamCollection& collection_;
};

// An empty collection that reads files as `settings` does.
container::TStreamCollection WithSettingsOf(const container::TStreamCollection& settings) {
    container::TStreamCollection collection;
    collection.Key = settings.Key;
    collection.OnAskForKey = settings.OnAskForKey;
    collection.OnCorrupt = settings.OnCorrupt;
    return collection;
}

}  // namespace

TOpenResult TDocumentCore::Open(const std::optional<std::string>& chosen) {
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
    // cipher and key.
    container::TStreamCollection loaded = WithSettingsOf(StreamCollection1);
    filesafety::TFileFingerprint fingerprint;
    try {
        fingerprint = filesafety::LoadCollectionFile(loaded, path);
        TDocumentTables scratch;
        LoadDocumentTables(loaded, scratch);
    } catch (const container::EFOpenError&) {
        throw;
    } catch (const container::ECorruptFile& error) {
        if (OnCorrupt)
            OnCorrupt(error.what());
        return TOpenResult::Refused;
    } catch (const container::EStreamError& error) {
        if (OnCorrupt)
            OnCorrupt(error.what());
        return TOpenResult::Refused;
    } catch (const EDocumentDamaged& error) {
        if (OnCorrupt)
            OnCorrupt(error.Problem());
        return TOpenResult::Refused;
    }
    LoadTables(loaded);
    StreamCollection1.Compressed = loaded.Compressed;
    StreamCollection1.Encrypted = loaded.Encrypted;
    StreamCollection1.Key = loaded.Key;
    CurrentFileName = path;
    DiskState = fingerprint;
    HistoryList.Remember(path);
    SubMenuPopulate();
    return TOpenResult::Opened;
}

void TDocumentCore::LoadTables(const container::TStreamCollection& collection) {
    TableIndex.ReadImage(collection.StreamBytes(TopicsSchema().StreamName));
    TableMain.ReadImage(collection.StreamBytes(ArticlesSchema().StreamName));
}

struct TDocumentCore::TTableImages {
    container::TMemoryStream Articles;
    container::TMemoryStream Topics;
};

// Writing an image ends an edit in progress on that table.
TDocumentCore::TTableImages TDocumentCore::WriteImages() {
    TTableImages images;
    TMemoryStreamAdapter articlesImage(images.Articles);
    TMemoryStreamAdapter topicsImage(images.Topics);
    TableMain.WriteImage(articlesImage);
    TableIndex.WriteImage(topicsImage);
    return images;
}

void TDocumentCore::PutImages(TTableImages& images) {
    StreamCollection1.PutStream(TopicsSchema().StreamName, std::move(images.Topics));
    StreamCollection1.PutStream(ArticlesSchema().StreamName, std::move(images.Articles));
}

bool TDocumentCore::Save(const TDocumentPrompts& prompts) {
    TTableImages images = WriteImages();
    if (CurrentFileName.empty() && prompts.ChooseFileToSave) {
        if (const std::optional<std::string> chosen = prompts.ChooseFileToSave())
            CurrentFileName = *chosen;
    }
    if (CurrentFileName.empty())
        return false;
    {
        const TCollectionUse use(StreamCollection1);
        PutImages(images);
        DiskState = filesafety::StoreCollectionFile(StreamCollection1, CurrentFileName,
                                                    {KeepPreviousVersion, LockingProgram});
    }
    DocumentModified = false;
    return true;
}

void TDocumentCore::SaveToStream(container::TMemoryStream& file) {
    TTableImages images = WriteImages();
    const TCollectionUse use(StreamCollection1);
    PutImages(images);
    StreamCollection1.WriteCollection(file);
}

bool TDocumentCore::SaveAs(const std::optional<std::string>& chosen,
                           const TDocumentPrompts& prompts) {
    if (chosen)
        CurrentFileName = *chosen;
    return Save(prompts);
}

bool TDocumentCore::SaveIfWanted(const TDocumentPrompts& prompts) {
    if (!DocumentModified || !prompts.SaveChanges || !prompts.SaveChanges())
        return true;
    return Save(prompts);
}

void TDocumentCore::EmptyTables() {
    TableIndex.ClearRecords();
    TableMain.ClearRecords();
    // The topic list follows the emptied tables rather than keeping the old
    // names until the next change.
    SubMenuPopulate();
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
