#include "document/document_images.h"

#include <utility>

#include "document/document_file.h"
#include "document/document_schema.h"
#include "document/document_tables.h"
#include "document/image_stream_checks.h"

namespace qm::document {
namespace {

// Empties the collection when a command is done with it, also on failure,
// and takes back the checks it was given.
class TCollectionUse {
public:
    explicit TCollectionUse(container::TStreamCollection& collection) : collection_(collection) {}
    ~TCollectionUse() {
        collection_.DropAllStreams();
        collection_.CheckEntries = nullptr;
        collection_.TakeEntries = nullptr;
    }
    TCollectionUse(const TCollectionUse&) = delete;
    TCollectionUse& operator=(const TCollectionUse&) = delete;

private:
    container::TStreamCollection& collection_;
};

}  // namespace

TReadDocument::TReadDocument() = default;
TReadDocument::~TReadDocument() = default;
TReadDocument::TReadDocument(TReadDocument&&) noexcept = default;
TReadDocument& TReadDocument::operator=(TReadDocument&&) noexcept = default;

TReadDocument ReadDocumentTables(container::TStreamCollection& collection,
                                 const std::string& path) {
    // Tables of its own, so that a damaged file is refused before anything
    // of the open document changes; the images put into them and checked
    // as they are read, so that a damaged one costs no more than its bytes
    // up to the damage and a sound one is not held twice.
    TReadDocument read;
    read.Tables = std::make_unique<TDocumentTables>();
    const TCollectionUse use(collection);
    collection.TakeEntries = ImageStreamTakers(*read.Tables);
    read.Fingerprint = filesafety::LoadCollectionFile(collection, path);
    LoadDocumentTables(collection, *read.Tables);
    return read;
}

void PutDocumentImages(container::TStreamCollection& collection, TDocumentImages& images) {
    collection.PutStream(TopicsSchema().StreamName, std::move(images.Topics));
    collection.PutStream(ArticlesSchema().StreamName, std::move(images.Articles));
}

filesafety::TFileFingerprint WriteDocumentImages(container::TStreamCollection& collection,
                                                 const std::string& path, TDocumentImages& images,
                                                 const filesafety::TStoreOptions& options) {
    const TCollectionUse use(collection);
    PutDocumentImages(collection, images);
    return filesafety::StoreCollectionFile(collection, path, options);
}

}  // namespace qm::document
