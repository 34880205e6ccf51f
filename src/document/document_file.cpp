/*
 * Turns document files into checked tables, reports or plain contents, and builds new files from
 * contents. A stream collection unpacks the container, and its topics and articles images are
 * loaded into a TDocumentTables, either as the streams arrive or afterwards through LoadImages.
 * The checking functions hand their findings back as lines, while LoadDocumentTables raises the
 * first one. OpenDocument and ReadDocumentContents go through a TDocumentCore, whose own reading
 * ends in LoadDocumentTables; DocumentFileBytes fills such a core and has it save to memory.
 */
#include "document/document_file.h"

#include <algorithm>

#include "container/corrupt_file.h"
#include "container/file_io.h"
#include "container/stream_collection.h"
#include "container/stream_error.h"
#include "document/contents_transfer.h"
#include "document/document_error.h"
#include "document/document_tables.h"
#include "document/image_stream_checks.h"
#include "document/standalone_document.h"
#include "engine/engine_error.h"
#include "engine/file_list.h"

namespace qm::document {
namespace {

// A collection to read a document into, its images checked against
// `tables` as they arrive and, unless the collection is to keep them, put
// into the tables straight away.
container::TStreamCollection DocumentCollection(const std::optional<std::string>& key,
                                                TDocumentTables& tables, bool keepImages) {
    container::TStreamCollection collection;
    if (key)
        collection.Key = *key;
    // Both callers declare the tables before the collection, so the tables are destroyed after the
    // callbacks made from them.
    if (keepImages)
        collection.CheckEntries = ImageStreamChecks(tables);
    else
        collection.TakeEntries = ImageStreamTakers(tables);
    return collection;
}

// The bytes of the stream holding a table's image, where the collection
// holds them; a document without it is damaged.
std::span<const std::uint8_t> ImageBytes(const container::TStreamCollection& collection,
                                         const TableSchema& schema) {
    // The name is looked up first so that a missing stream is reported as damage to the document.
    // The span returned owns nothing, so the collection must keep its streams while it is in use.
    const std::vector<std::string> names = collection.StreamNames();
    const bool present = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return engine::SameFileName(name, schema.StreamName);
    });
    if (!present)
        throw EDocumentDamaged("the stream \"" + std::string(schema.StreamName) + "\" is missing");
    return collection.StreamBytes(schema.StreamName);
}

TableInfo InfoOf(TDocumentTables& tables, const TableSchema& schema) {
    engine::TDataTable& table = tables.CursorOf(schema).Table();
    TableInfo info;
    info.TableName = std::string(schema.TableName);
    info.StreamName = std::string(schema.StreamName);
    info.Records = table.IndexFile().IndexRecordCount();
    info.IndexPages = table.IndexFile().PageCount();
    // A table without blob fields keeps BlobBlocks at 0, and its blob file is not asked for.
    if (table.HasBlobFields())
        info.BlobBlocks =
            table.BlobFile().Geometry().BlockCount(table.BlobFile().Header().EndOffset);
    return info;
}

// Loads both images, topics first, but for those that arrived into the
// tables as the collection was read; what keeps one out comes back as
// lines.
std::vector<std::string> LoadImages(const container::TStreamCollection& collection,
                                    TDocumentTables& tables) {
    std::vector<std::string> problems;
    for (const TableSchema* schema : {&TopicsSchema(), &ArticlesSchema()}) {
        // An image taken during the read is already in the tables; asking the collection for it
        // again could report it as missing.
        if (tables.HasArrivedImage(*schema))
            continue;
        // A failure is noted and the loop goes on, so two damaged images give two lines, topics
        // first. Exceptions of other kinds end the loop and reach the caller.
        try {
            tables.LoadImage(*schema, ImageBytes(collection, *schema));
        } catch (const EDocumentDamaged& error) {
            problems.push_back(error.Problem());
        } catch (const engine::EEngineError& error) {
            problems.push_back(ImageProblem(*schema, error));
        }
    }
    return problems;
}

// Loads both images and walks them; problems of every kind come back as
// lines.
std::vector<std::string> LoadAndCheck(const container::TStreamCollection& collection,
                                      TDocumentTables& tables) {
    std::vector<std::string> problems = LoadImages(collection, tables);
    // The walk needs both tables loaded, so a load problem is reported without any findings from
    // the walk.
    if (problems.empty())
        problems = tables.Check();
    return problems;
}

void RaiseFirst(const std::vector<std::string>& problems) {
    if (!problems.empty())
        throw EDocumentDamaged(problems.front());
}

}  // namespace

DocumentFileInfo InspectDocumentFile(const std::filesystem::path& path,
                                     const std::optional<std::string>& key) {
    TDocumentTables tables;
    // The streams' sizes are part of the answer, so the images stay in them.
    container::TStreamCollection collection = DocumentCollection(key, tables, true);
    collection.LoadCollectionFile(path);
    DocumentFileInfo info;
    info.Compressed = collection.Compressed;
    info.Encrypted = collection.Encrypted;
    for (const std::string& name : collection.StreamNames()) {
        container::TMemoryStream stream;
        collection.FetchStream(name, stream);
        info.Streams.push_back({name, static_cast<std::int64_t>(stream.Size())});
    }
    // Nothing is caught here, so a bad image ends the inspection with an exception. Both loads
    // come before InfoOf, which reads its figures from the loaded tables; the complete check is
    // not run.
    tables.LoadImage(TopicsSchema(), ImageBytes(collection, TopicsSchema()));
    tables.LoadImage(ArticlesSchema(), ImageBytes(collection, ArticlesSchema()));
    info.Topics = InfoOf(tables, TopicsSchema());
    info.Articles = InfoOf(tables, ArticlesSchema());
    return info;
}

std::vector<std::string> CheckDocumentFile(const std::filesystem::path& path,
                                           const std::optional<std::string>& key) {
    // Reading happens outside the try block of CheckDocumentBytes, so a file that cannot be read
    // raises instead of becoming a line.
    container::TMemoryStream file = container::ReadWholeFile(path);
    return CheckDocumentBytes(file, key);
}

std::vector<std::string> CheckDocumentCollection(const container::TStreamCollection& collection) {
    // No image has arrived in these new tables, so LoadImages takes both from the collection.
    TDocumentTables tables;
    return LoadAndCheck(collection, tables);
}

std::vector<std::string> CheckDocumentBytes(container::TMemoryStream& file,
                                            const std::optional<std::string>& key) {
    TDocumentTables tables;
    container::TStreamCollection collection = DocumentCollection(key, tables, false);
    // A failed read returns a single line at once, since the collection may then be incomplete and
    // loading from it would report misleading problems.
    try {
        collection.ReadCollection(file);
    } catch (const container::ECorruptFile& error) {
        return {std::string(kContainerProblem) + error.what()};
    } catch (const container::EReadError& error) {
        return {std::string(kContainerProblem) + error.what()};
    } catch (const EDocumentDamaged& error) {
        // Damage raised during the read concerns the document rather than its container, so the
        // line goes without the prefix.
        return {error.Problem()};
    }
    return LoadAndCheck(collection, tables);
}

void OpenDocument(TDocumentCore& core, const std::filesystem::path& path,
                  const std::optional<std::string>& key) {
    // The key has to be in place before Open, which copies the core's collection settings into the
    // collection it reads with. Without a key here, the one the core already has is used.
    if (key)
        core.StreamCollection1.Key = *key;
    std::string problem;
    core.OnCorrupt = [&](const std::string& reason) { problem = reason; };
    switch (core.Open(path.string())) {
        case TOpenResult::Opened:
            return;
        case TOpenResult::Refused:
            throw EDocumentDamaged(problem);
        // Both cases leave the switch for the open error below. A file that exists but cannot be
        // opened raises the same type from inside Open.
        case TOpenResult::Cancelled:
        case TOpenResult::NoSuchFile:
            break;
    }
    throw container::EFOpenError("Cannot open file \"" + path.string() + "\"");
}

DocumentContents ReadDocumentContents(const std::filesystem::path& path,
                                      const std::optional<std::string>& key) {
    TStandaloneDocument document;
    // A refused file raises here, so ReadContents never sees a half-loaded document.
    OpenDocument(document.Core(), path, key);
    return ReadContents(document.Core());
}

void LoadDocumentTables(container::TStreamCollection& collection, TDocumentTables& tables) {
    // A failure here leaves the streams in the collection; ReadDocumentTables, for one, then drops
    // them through its TCollectionUse.
    RaiseFirst(LoadImages(collection, tables));
    // The tables hold their own files now; the walk need not share memory
    // with the images.
    collection.DropAllStreams();
    RaiseFirst(tables.Check());
}

container::TMemoryStream DocumentFileBytes(const DocumentContents& contents,
                                           const std::optional<std::string>& key) {
    TStandaloneDocument document;
    TDocumentCore& core = document.Core();
    WriteContents(contents, core);
    // The cipher settings must be set before SaveToStream, which writes the collection with them.
    if (key) {
        core.StreamCollection1.Encrypted = true;
        core.StreamCollection1.Key = *key;
    }
    container::TMemoryStream file;
    core.SaveToStream(file);
    return file;
}

void WriteDocumentContents(const DocumentContents& contents, const std::filesystem::path& path,
                           const std::optional<std::string>& key) {
    // The bytes are built in full before the replacing starts, so a failure while building leaves
    // the file at the path untouched.
    container::ReplaceFileContents(path, DocumentFileBytes(contents, key).Bytes());
}

}  // namespace qm::document
