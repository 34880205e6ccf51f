// Damages a generated 10,000-article document in several ways, many times
// each at places drawn from a fixed seed, and prints, against the document
// as it was: the share of articles `qmr recover` gives back, of articles
// given back with every value and their text as stored, of articles given
// back with some value not as stored that the report does not call
// uncertain, and of topics given back with their own record or made again
// from their articles' names; beside what opening the document as
// the program does gives back (all of it when the damage missed everything
// that is checked, else nothing), and the time a recovery takes against an
// open.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "container/file_io.h"
#include "container/memory_stream.h"
#include "container/stream_collection.h"
#include "document/document_error.h"
#include "document/document_file.h"
#include "generated_documents.h"
#include "recovery/document_recovery.h"

using namespace qm;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kArticles = 10'000;

Bytes CompressedDocument() {
    const container::TMemoryStream file = document::DocumentFileBytes(GeneratedContents(kArticles));
    return {file.Bytes().begin(), file.Bytes().end()};
}

Bytes PlainDocument(const Bytes& compressed) {
    container::TMemoryStream file(compressed);
    container::TStreamCollection collection;
    collection.ReadCollection(file);
    collection.Compressed = false;
    container::TMemoryStream plain;
    collection.WriteCollection(plain);
    return {plain.Bytes().begin(), plain.Bytes().end()};
}

struct Damage {
    const char* name;
    bool plain;
    int trials;
    // Damages a copy of the file with places drawn from `random`.
    void (*apply)(Bytes& file, std::mt19937_64& random);
};

std::size_t Place(const Bytes& file, std::mt19937_64& random) {
    return std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(random);
}

void OverwriteFourBytes(Bytes& file, std::mt19937_64& random) {
    const std::size_t at = Place(file, random);
    for (std::size_t i = at; i < std::min(at + 4, file.size()); ++i) {
        file[i] = static_cast<std::uint8_t>(random());
    }
}

void FlipHundredBytes(Bytes& file, std::mt19937_64& random) {
    for (int i = 0; i < 100; ++i) {
        file[Place(file, random)] ^= 0xFF;
    }
}

void ZeroARun(Bytes& file, std::mt19937_64& random) {
    const std::size_t at = Place(file, random);
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(at),
              file.begin() + static_cast<std::ptrdiff_t>(std::min(at + 65536, file.size())), 0);
}

void Cut(Bytes& file, std::mt19937_64& random) {
    file.resize(Place(file, random));
}

void FlipAByte(Bytes& file, std::mt19937_64& random) {
    file[Place(file, random)] ^= 0xFF;
}

const Damage kDamage[] = {
    {"1 byte flipped, compressed", false, 20, &FlipAByte},
    {"1 byte flipped, plain", true, 20, &FlipAByte},
    {"4 bytes overwritten, compressed", false, 20, &OverwriteFourBytes},
    {"4 bytes overwritten, plain", true, 20, &OverwriteFourBytes},
    {"100 bytes flipped, compressed", false, 10, &FlipHundredBytes},
    {"100 bytes flipped, plain", true, 10, &FlipHundredBytes},
    {"64 KiB zeroed, compressed", false, 10, &ZeroARun},
    {"64 KiB zeroed, plain", true, 10, &ZeroARun},
    {"cut anywhere, compressed", false, 10, &Cut},
    {"cut anywhere, plain", true, 10, &Cut},
};

// What one recovery gave back, measured against the document as stored.
struct Shares {
    double articles = 0;
    double whole = 0;
    double wrong_unflagged = 0;
    double topics = 0;
    double rebuilt_topics = 0;
    double opened = 0;
};

void Measure(const recovery::RecoveredDocument& result, const document::DocumentContents& stored,
             Shares& shares) {
    std::map<std::int32_t, const document::ArticleValues*> by_id;
    for (const document::ArticleValues& article : stored.Articles) {
        by_id[article.ID] = &article;
    }
    const std::vector<std::int32_t>& uncertain = result.Report.UncertainArticles;
    for (const document::ArticleValues& article : result.Contents.Articles) {
        shares.articles += 1;
        const auto it = by_id.find(article.ID);
        if (it != by_id.end() && article == *it->second) {
            shares.whole += 1;
            continue;
        }
        // A body left out is said so; anything else not as stored is wrong.
        document::ArticleValues values = article;
        if (it != by_id.end() && !values.Item) {
            values.Item = it->second->Item;
        }
        if ((it == by_id.end() || values != *it->second) &&
            std::find(uncertain.begin(), uncertain.end(), article.ID) == uncertain.end()) {
            shares.wrong_unflagged += 1;
        }
    }
    for (const document::TopicValues& topic : result.Contents.Topics) {
        const bool stored_so = std::any_of(
            stored.Topics.begin(), stored.Topics.end(), [&topic](const document::TopicValues& t) {
                return t.Category == topic.Category && t.Language == topic.Language;
            });
        // A topic made again from its articles' names has no record id.
        (topic.ID == 0 ? shares.rebuilt_topics : shares.topics) += stored_so;
    }
}

template <typename Action>
double Seconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Articles the program's own open gives back: all or nothing.
std::size_t OpenedArticles(const Bytes& file, const std::filesystem::path& path) {
    container::ReplaceFileContents(path, file);
    try {
        return document::ReadDocumentContents(path).Articles.size();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

int main() {
    // Each line as soon as it is measured: the whole run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const Bytes compressed = CompressedDocument();
    const Bytes plain = PlainDocument(compressed);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qm-bench-recover-" + std::to_string(getpid()));
    std::printf("%d articles, %d topics; %.1f MB compressed, %.1f MB plain\n", kArticles,
                kGeneratedTopics, static_cast<double>(compressed.size()) / 1e6,
                static_cast<double>(plain.size()) / 1e6);
    const double open = Seconds([&] { OpenedArticles(compressed, path); });
    const double recover = Seconds([&] { recovery::RecoverDocument(compressed, std::nullopt); });
    std::printf("sound document: open %.2f s, recover %.2f s (%.1fx the open)\n\n", open, recover,
                recover / open);
    container::ReplaceFileContents(path, compressed);
    const document::DocumentContents stored = document::ReadDocumentContents(path);
    std::printf("%-32s %6s  %9s  %9s  %9s  %8s  %8s  %10s\n", "damage", "trials", "articles",
                "as stored", "wrong,", "topics", "topics", "open gives");
    std::printf("%-32s %6s  %9s  %9s  %9s  %8s  %8s  %10s\n", "", "", "recovered", "whole",
                "unflagged", "own", "rebuilt", "articles");
    std::mt19937_64 random(20260216);
    for (const Damage& damage : kDamage) {
        Shares shares;
        for (int trial = 0; trial < damage.trials; ++trial) {
            Bytes file = damage.plain ? plain : compressed;
            damage.apply(file, random);
            Measure(recovery::RecoverDocument(file, std::nullopt), stored, shares);
            shares.opened += static_cast<double>(OpenedArticles(file, path));
        }
        const double articles = static_cast<double>(stored.Articles.size()) * damage.trials;
        const double topics = static_cast<double>(stored.Topics.size()) * damage.trials;
        std::printf("%-32s %6d  %8.2f%%  %8.2f%%  %8.3f%%  %7.1f%%  %7.1f%%  %9.1f%%\n",
                    damage.name, damage.trials, 100 * shares.articles / articles,
                    100 * shares.whole / articles, 100 * shares.wrong_unflagged / articles,
                    100 * shares.topics / topics, 100 * shares.rebuilt_topics / topics,
                    100 * shares.opened / articles);
    }
    std::filesystem::remove(path);
    return 0;
}
