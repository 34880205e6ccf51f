#include "document/document_images.h"

#include "document/document_file.h"
#include "document/document_schema.h"
#include "document/document_tables.h"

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

void Fetch(const container::TStreamCollection& collection, const TableSchema& schema,
           container::TMemoryStream& stream) {
    collection.FetchStream(schema.StreamName, stream);
}

}  // namespace

TDocumentImages ReadDocumentImages(container::TStreamCollection& collection,
                                   const std::string& path) {
    const TCollectionUse use(collection);
    collection.LoadCollectionFile(path);
    {
        // Checked in tables of its own, so that a damaged file is refused
        // before anything of the open document changes.
        TDocumentTables scratch;
        LoadDocumentTables(collection, scratch);
    }
    TDocumentImages images;
    Fetch(collection, TopicsSchema(), images.Topics);
    Fetch(collection, ArticlesSchema(), images.Articles);
    return images;
}

void WriteDocumentImages(container::TStreamCollection& collection, const std::string& path,
                         TDocumentImages& images) {
    const TCollectionUse use(collection);
    collection.PutStream(TopicsSchema().StreamName, images.Topics);
    collection.PutStream(ArticlesSchema().StreamName, images.Articles);
    collection.StoreCollectionFile(path);
}

}  // namespace qm::document
