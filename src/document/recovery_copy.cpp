/*
 * Writes recovery copies of a document, finds those left behind and loads them again. Take gathers
 * the stored images and numbers the snapshot; Write turns it into a stream collection and puts it
 * beside an info file; Discard outdates every snapshot taken so far. The writer's mutex guards its
 * counters, path and file lock, but is not held while a copy is composed and written.
 * FindRecoveryCopies works from the info files alone, and RestoreRecoveryCopy then opens the copy
 * itself and posts the pending article.
 */
#include "document/recovery_copy.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <random>

#include "container/corrupt_file.h"
#include "container/file_io.h"
#include "container/stream_collection.h"
#include "container/stream_error.h"
#include "document/contents_transfer.h"
#include "document/document_error.h"
#include "document/document_schema.h"
#include "document/record_restoration.h"
#include "document/stored_articles.h"
#include "document/stored_image.h"
#include "engine/sha256.h"
#include "table/dataset_state.h"

namespace qm::document {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kOwnerName = "Quillmere";
constexpr std::string_view kInfoSuffix = ".info";
constexpr std::size_t kMaxStemLength = 40;
// A larger info file is passed over before any of it is read.
constexpr std::uintmax_t kMaxInfoSize = 64 * 1024;

std::filesystem::path InfoPath(const std::filesystem::path& copy) {
    std::filesystem::path info = copy;
    // Appends to the file name itself, where /= would add a path component: "a.qmr" becomes
    // "a.qmr.info".
    info += kInfoSuffix;
    return info;
}

std::string Hex(std::uint32_t value) {
    // Eight hex digits and the closing zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", value);
    return text;
}

// The document's name, readable and safe as part of a file name, then a
// part for the document's path and one for this writer alone.
std::filesystem::path CopyName(const std::string& documentPath) {
    std::string stem = documentPath.empty() ? std::string("untitled")
                                            : std::filesystem::path(documentPath).stem().string();
    for (char& c : stem) {
        // The cast matters: isalnum is undefined for negative char values, which bytes above 127
        // can be. "My notes" becomes "My_notes".
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            c = '_';
    }
    stem.resize(std::min(stem.size(), kMaxStemLength));
    const auto hash = engine::Sha256(std::span<const std::uint8_t>(
        reinterpret_cast<const std::uint8_t*>(documentPath.data()), documentPath.size()));
    // The first four hash bytes, highest first: 1a 2b 3c 4d gives "1a2b3c4d". The same path gives
    // the same part each time, while the random part differs between writers.
    const std::uint32_t pathPart = (std::uint32_t{hash[0]} << 24) | (std::uint32_t{hash[1]} << 16) |
                                   (std::uint32_t{hash[2]} << 8) | hash[3];
    std::random_device random;
    return stem + "-" + Hex(pathPart) + "-" + Hex(random()) + ".qmr";
}

void WriteFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    container::ReplaceFileContents(path, bytes);
}

void RemoveFiles(const std::filesystem::path& copy) {
    // The error code keeps remove from throwing, so a file that is already gone or cannot be
    // deleted does not stop the caller.
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    std::filesystem::remove(InfoPath(copy), ignored);
}

// Whether a running program holds the copy.
bool InUse(const std::filesystem::path& copy) {
    try {
        // Trying to take the lock without waiting is the test; the probe ends with the block. A
        // lock that fails for another reason counts as in use too, so such a copy is neither
        // offered nor deleted.
        const filesafety::TDocumentLock probe(copy, std::string(kOwnerName), 0ms);
        return false;
    } catch (const filesafety::EDocumentLocked&) {
        return true;
    } catch (const filesafety::EDocumentLockFailed&) {
        return true;
    }
}

std::vector<std::uint8_t> Compose(TRecoverySnapshot& snapshot) {
    container::TStreamCollection collection;
    collection.Compressed = true;
    // Take fills the key only for an encrypted document, so the key alone decides here.
    collection.Encrypted = !snapshot.Key.empty();
    collection.Key = snapshot.Key;
    collection.PutStream(TopicsSchema().StreamName, snapshot.Topics);
    collection.PutStream(ArticlesSchema().StreamName, snapshot.Articles);
    if (snapshot.Pending) {
        const std::vector<std::uint8_t> pending = snapshot.Pending->Encode();
        container::TMemoryStream stream(pending);
        collection.PutStream(TPendingArticle::kStreamName, stream);
    }
    container::TMemoryStream file;
    collection.WriteCollection(file);
    return {file.Bytes().begin(), file.Bytes().end()};
}

std::optional<TPendingArticle> ReadPending(const TRecoveryCopy& copy,
                                           const std::optional<std::string>& key) {
    container::TStreamCollection collection;
    if (key)
        collection.Key = *key;
    try {
        collection.LoadCollectionFile(copy.CopyPath);
    } catch (const container::ECorruptFile& error) {
        throw EDocumentDamaged(error.what());
    } catch (const container::EReadError& error) {
        throw EDocumentDamaged(error.what());
    }
    container::TMemoryStream stream;
    collection.FetchStream(TPendingArticle::kStreamName, stream);
    // Compose writes this stream only when an article was being edited, so an empty one means
    // there is nothing to post.
    if (stream.Size() == 0)
        return std::nullopt;
    std::optional<TPendingArticle> pending = TPendingArticle::Decode(stream.Bytes());
    if (!pending)
        throw EDocumentDamaged("the article being edited cannot be read");
    return pending;
}

// Opens the copy in the core as Open would, leaving the core's own
// settings — pending name, recent files, corrupt handler — as they were.
void OpenCopy(TDocumentCore& core, const std::filesystem::path& copy,
              const std::optional<std::string>& key) {
    const std::string pendingName = std::exchange(core.PendingFileName, std::string());
    const std::vector<std::string> recent = core.HistoryList.Paths();
    const auto onCorrupt = core.OnCorrupt;
    std::string problem = "the copy cannot be read";
    // The handler refers to a local variable, so the core's own one must be back before this
    // function ends, by return or by exception.
    core.OnCorrupt = [&problem](const std::string& reason) { problem = reason; };
    if (key)
        core.StreamCollection1.Key = *key;
    TOpenResult result = TOpenResult::Refused;
    try {
        result = core.Open(copy.string());
    } catch (...) {
        core.OnCorrupt = onCorrupt;
        core.PendingFileName = pendingName;
        throw;
    }
    core.OnCorrupt = onCorrupt;
    core.PendingFileName = pendingName;
    // Opening the copy must not leave its path among the recent files.
    core.HistoryList.Assign(recent);
    if (result != TOpenResult::Opened)
        throw EDocumentDamaged(problem);
}

}  // namespace

TRecoveryWriter::TRecoveryWriter(std::filesystem::path folder) : folder_(std::move(folder)) {}

TRecoverySnapshot TRecoveryWriter::Take(TDocumentCore& core) {
    TRecoverySnapshot snapshot;
    table::TEngineTable& articles = core.TableMain;
    if (articles.Active() && table::IsEditingState(articles.State())) {
        // What the controls hold goes into the fields first, unposted.
        articles.UpdateRecord();
        snapshot.Pending = TPendingArticle{ReadArticle(articles)};
    }
    // The images hold posted records only, which is why the edit in progress travels separately.
    snapshot.Topics = StoredImage(core.TableIndex.Cursor().Table());
    snapshot.Articles = StoredImage(articles.Cursor().Table());
    const container::TStreamCollection& collection = core.StreamCollection1;
    snapshot.Info.DocumentPath = core.CurrentFileName;
    snapshot.Info.Encrypted = collection.Encrypted && !collection.Key.empty();
    snapshot.Info.DiskState = core.DiskState;
    if (snapshot.Info.Encrypted)
        snapshot.Key = collection.Key;
    const std::lock_guard lock(mutex_);
    // Numbers start at 1 and discarded_ at 0, so a first snapshot passes. After Take gives 3,
    // Discard sets discarded_ to 3: a late Write of 3 is dropped, and the next snapshot, 4, is
    // written.
    snapshot.Generation = ++generation_;
    return snapshot;
}

void TRecoveryWriter::Write(TRecoverySnapshot snapshot) {
    std::filesystem::path copy;
    {
        const std::lock_guard lock(mutex_);
        if (snapshot.Generation <= discarded_)
            return;
        // The document has another path now, as after saving under a new name; its old copy goes
        // and a new name is chosen below.
        if (!copy_.empty() && snapshot.Info.DocumentPath != documentPath_)
            RemoveCopy();
        if (copy_.empty()) {
            const std::filesystem::path named = folder_ / CopyName(snapshot.Info.DocumentPath);
            // Locked before copy_ is set: if this throws, copy_ stays empty and the next Write
            // tries again.
            owner_.emplace(named, std::string(kOwnerName), 0ms);
            copy_ = named;
            documentPath_ = snapshot.Info.DocumentPath;
        }
        copy = copy_;
    }
    // The slow part, with nothing held that the document's thread waits for.
    const std::vector<std::uint8_t> bytes = Compose(snapshot);
    // The info goes first. A run that ends between the two first writes leaves an info file
    // without a copy, which FindRecoveryCopies skips; a copy without its info would not be found
    // at all.
    WriteFile(InfoPath(copy), snapshot.Info.Encode());
    WriteFile(copy, bytes);

    // Comparing the paths catches a Write for another document path, which changes copy_ without
    // raising discarded_.
    const std::lock_guard lock(mutex_);
    // Discarded while being written: the copy must not outlive that.
    if (snapshot.Generation <= discarded_ || copy != copy_)
        RemoveFiles(copy);
}

void TRecoveryWriter::Discard() {
    const std::lock_guard lock(mutex_);
    discarded_ = generation_;
    RemoveCopy();
}

std::filesystem::path TRecoveryWriter::CopyPath() const {
    const std::lock_guard lock(mutex_);
    return copy_;
}

// The caller holds mutex_, which cannot be locked twice. The files go before the lock is released,
// so no other program meets a copy that looks left behind.
void TRecoveryWriter::RemoveCopy() {
    if (!copy_.empty())
        RemoveFiles(copy_);
    owner_.reset();
    copy_.clear();
    documentPath_.clear();
}

std::vector<TRecoveryCopy> FindRecoveryCopies(const std::filesystem::path& folder) {
    std::vector<TRecoveryCopy> copies;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(std::string(".qmr") + std::string(kInfoSuffix)))
            continue;
        TRecoveryCopy copy;
        copy.CopyPath =
            entry.path().parent_path() / name.substr(0, name.size() - kInfoSuffix.size());
        std::error_code status;
        // A size that cannot be read comes back as the largest value and so exceeds the limit too.
        // The lock is tried last, after the cheaper tests.
        if (!std::filesystem::is_regular_file(copy.CopyPath, status) ||
            entry.file_size(status) > kMaxInfoSize || InUse(copy.CopyPath))
            continue;
        std::optional<TRecoveryInfo> info;
        // One unreadable info file costs only its own copy, not the whole search.
        try {
            info = TRecoveryInfo::Decode(container::ReadWholeFile(entry.path()).Bytes());
        } catch (const std::exception&) {
            continue;
        }
        if (!info)
            continue;
        copy.Info = std::move(*info);
        copy.Written = std::filesystem::last_write_time(copy.CopyPath, status);
        const std::filesystem::path document = copy.Info.DocumentPath;
        copy.NewerThanDocument = document.empty() || !std::filesystem::exists(document, status) ||
                                 std::filesystem::last_write_time(document, status) < copy.Written;
        copies.push_back(std::move(copy));
    }
    std::sort(copies.begin(), copies.end(),
              [](const TRecoveryCopy& a, const TRecoveryCopy& b) { return a.Written < b.Written; });
    return copies;
}

void RestoreRecoveryCopy(TDocumentCore& core, const TRecoveryCopy& copy,
                         const std::optional<std::string>& key) {
    // Read through a collection of its own, so a damaged copy or pending article is refused before
    // the core is touched.
    const std::optional<TPendingArticle> pending = ReadPending(copy, key);
    OpenCopy(core, copy.CopyPath, key);
    // The core was opened from the copy's path; the name and file state of the document itself
    // replace that.
    core.CurrentFileName = copy.Info.DocumentPath;
    core.DiskState = copy.Info.DiskState;
    if (pending) {
        const ArticleValues& article = pending->Article;
        // An article with ID 0, or one whose ID is not stored, is inserted; otherwise the stored
        // one takes the pending values.
        if (article.ID > 0 && FindStoredArticle(core.TableMain.Cursor(), article.ID))
            ReplaceArticle(core, article);
        else
            RestoreArticle(core, article);
    }
    // Set last, since the restored work is not in the document's own file yet.
    core.DocumentModified = true;
}

void DiscardRecoveryCopy(const TRecoveryCopy& copy) {
    // Tested again, as a program may have taken the copy since it was listed.
    if (!InUse(copy.CopyPath))
        RemoveFiles(copy.CopyPath);
}

}  // namespace qm::document
