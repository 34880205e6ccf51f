// Damages a generated 10,000-article document in several ways, many times
// each at places drawn from a fixed seed, and prints the share of articles
// (and of articles with their text) that `qmr recover` gives back, beside
// what opening the document as the program does gives back (all of it when
// the damage missed everything that is checked, else nothing), and the
// time a recovery takes against an open.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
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

// Both the size of the generated document and the base of the percentages in main, so the two
// cannot drift apart.
constexpr int kArticles = 10'000;

Bytes CompressedDocument() {
    const container::TMemoryStream file = document::DocumentFileBytes(GeneratedContents(kArticles));
    return {file.Bytes().begin(), file.Bytes().end()};
}

// Reads the compressed file into a collection and writes it out again with Compressed cleared, so
// the two variants come from the same streams and differ in how they are stored.
Bytes PlainDocument(const Bytes& compressed) {
    container::TMemoryStream file(compressed);
    container::TStreamCollection collection;
    collection.ReadCollection(file);
    collection.Compressed = false;
    container::TMemoryStream plain;
    collection.WriteCollection(plain);
    return {plain.Bytes().begin(), plain.Bytes().end()};
}

// One row of the results table. `plain` picks which sound file is copied for a trial, and `apply`
// changes that copy in place.
struct Damage {
    const char* name;
    bool plain;
    int trials;
    // Damages a copy of the file with places drawn from `random`.
    void (*apply)(Bytes& file, std::mt19937_64& random);
};

// The distribution includes both ends, hence size() - 1. The file must not be empty, or the
// unsigned subtraction would wrap round to a huge upper bound.
std::size_t Place(const Bytes& file, std::mt19937_64& random) {
    return std::uniform_int_distribution<std::size_t>(0, file.size() - 1)(random);
}

void OverwriteFourBytes(Bytes& file, std::mt19937_64& random) {
    const std::size_t at = Place(file, random);
    // The run is clamped at the end of the file: in a file of 1,000 bytes, place 998 overwrites
    // only bytes 998 and 999.
    for (std::size_t i = at; i < std::min(at + 4, file.size()); ++i) {
        file[i] = static_cast<std::uint8_t>(random());
    }
}

void FlipHundredBytes(Bytes& file, std::mt19937_64& random) {
    for (int i = 0; i < 100; ++i) {
        // Flipping all eight bits always changes the byte, but places may repeat, and a byte drawn
        // twice is back to its old value. At most 100 bytes differ.
        file[Place(file, random)] ^= 0xFF;
    }
}

void ZeroARun(Bytes& file, std::mt19937_64& random) {
    const std::size_t at = Place(file, random);
    // Near the end of the file the run is shorter than 65,536 bytes, as it stops at the last byte.
    std::fill(file.begin() + static_cast<std::ptrdiff_t>(at),
              file.begin() + static_cast<std::ptrdiff_t>(std::min(at + 65536, file.size())), 0);
}

void Cut(Bytes& file, std::mt19937_64& random) {
    // The place drawn becomes the new length, so at least one byte is lost, and place 0 leaves an
    // empty file.
    file.resize(Place(file, random));
}

// The rows draw from one generator in this order, so adding, moving or resizing a row changes the
// damage done in the rows after it.
const Damage kDamage[] = {
    {"4 bytes overwritten, compressed", false, 20, &OverwriteFourBytes},
    {"4 bytes overwritten, plain", true, 20, &OverwriteFourBytes},
    {"100 bytes flipped, compressed", false, 10, &FlipHundredBytes},
    {"100 bytes flipped, plain", true, 10, &FlipHundredBytes},
    {"64 KiB zeroed, plain", true, 10, &ZeroARun},
    {"cut anywhere, compressed", false, 10, &Cut},
    {"cut anywhere, plain", true, 10, &Cut},
};

template <typename Action>
double Seconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Articles the program's own open gives back: all or nothing.
std::size_t OpenedArticles(const Bytes& file, const std::filesystem::path& path) {
    // Opening works on a path, so the bytes go to disk first. This stands outside the try: a
    // failed write ends the program instead of counting as a document that would not open.
    container::ReplaceFileContents(path, file);
    try {
        return document::ReadDocumentContents(path).Articles.size();
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace

int main() {
    const Bytes compressed = CompressedDocument();
    const Bytes plain = PlainDocument(compressed);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qm-bench-recover-" + std::to_string(getpid()));
    std::printf("%d articles, %d topics; %.1f MB compressed, %.1f MB plain\n", kArticles,
                kGeneratedTopics, static_cast<double>(compressed.size()) / 1e6,
                static_cast<double>(plain.size()) / 1e6);
    // This time includes writing the file to disk as well as reading it, while the recovery below
    // is handed the bytes in memory. Each is timed once.
    const double open = Seconds([&] { OpenedArticles(compressed, path); });
    const double recover = Seconds([&] { recovery::RecoverDocument(compressed, std::nullopt); });
    std::printf("sound document: open %.2f s, recover %.2f s (%.1fx the open)\n\n", open, recover,
                recover / open);
    std::printf("%-34s %7s  %9s  %9s  %9s\n", "damage", "trials", "recovered", "with text",
                "open gives");
    std::mt19937_64 random(20260216);
    for (const Damage& damage : kDamage) {
        double recovered = 0;
        double with_text = 0;
        double opened = 0;
        for (int trial = 0; trial < damage.trials; ++trial) {
            // A fresh copy for each trial, so damage does not pile up from one trial to the next.
            Bytes file = damage.plain ? plain : compressed;
            damage.apply(file, random);
            const recovery::RecoveredDocument result =
                recovery::RecoverDocument(file, std::nullopt);
            const auto articles = static_cast<double>(result.Contents.Articles.size());
            recovered += articles;
            // Articles that came back without their text are counted in the first share and taken
            // off here for the second.
            with_text += articles - static_cast<double>(result.Report.ArticlesWithoutBody.size());
            opened += static_cast<double>(OpenedArticles(file, path));
        }
        // The articles a perfect result would give over all trials of the row: 20 trials make
        // 200,000, so 150,000 recovered articles print as 75.0%.
        const double total = static_cast<double>(kArticles) * damage.trials;
        std::printf("%-34s %7d  %8.1f%%  %8.1f%%  %8.1f%%\n", damage.name, damage.trials,
                    100 * recovered / total, 100 * with_text / total, 100 * opened / total);
    }
    std::filesystem::remove(path);
    return 0;
}
