// Compares the document codec with zlib at level 6 on the same 16 MB of data
// shaped like a document's contents: article bodies in rich text and the
// binary images of the tables that hold them.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "container/lzh_codec.h"
#include "container/memory_stream.h"

namespace {

using qm::container::TMemoryStream;
using TBytes = std::vector<std::uint8_t>;

// 16u << 20 is 16,777,216 bytes, and DocumentData trims its output to exactly this size.
constexpr std::size_t kTotalSize = 16u << 20;
constexpr int kRuns = 3;

// Words drawn with falling frequency, as in prose.
class TProse {
public:
    // Only a reference to the generator is kept, so the generator must outlive this object.
    // Sentences and the callers' own draws share one random stream, which makes the data depend on
    // the order of all draws.
    explicit TProse(std::mt19937& random) : random_(random) {
        static constexpr std::string_view kWords[] = {
            "the",      "of",      "and",      "to",        "in",      "a",        "is",
            "that",     "for",     "it",       "as",        "was",     "with",     "be",
            "by",       "on",      "not",      "he",        "this",    "are",      "or",
            "his",      "from",    "at",       "which",     "but",     "have",     "an",
            "had",      "they",    "you",      "were",      "their",   "one",      "all",
            "we",       "can",     "her",      "has",       "there",   "been",     "if",
            "more",     "when",    "will",     "would",     "who",     "so",       "no",
            "river",    "council", "harbour",  "railway",   "archive", "election", "museum",
            "minister", "report",  "village",  "century",   "library", "society",  "journal",
            "bridge",   "market",  "letter",   "province",  "survey",  "festival", "parish",
            "painting", "school",  "research", "committee", "garden",  "article",  "records"};
        words_.assign(std::begin(kWords), std::end(kWords));
        std::vector<double> weights;
        for (std::size_t i = 0; i < words_.size(); ++i) {
            // The word at index i weighs 1 / (i + 1): "the" gets 1, "of" gets 0.5 and "it", the
            // tenth, gets 0.1. The order of the list therefore sets how often a word turns up.
            weights.push_back(1.0 / static_cast<double>(i + 1));
        }
        // The distribution normalises its weights, so they need not add up to 1.
        pick_ = std::discrete_distribution<std::size_t>(weights.begin(), weights.end());
    }

    std::string Sentence() {
        std::string sentence;
        // Gives 6 to 23 words.
        const int length = 6 + static_cast<int>(random_() % 18);
        for (int i = 0; i < length; ++i) {
            std::string word(words_[pick_(random_)]);
            if (i == 0) {
                // The arithmetic needs a lowercase ASCII letter, which starts each word in the
                // list. It has to happen before the bold markup is added, because then the first
                // character would be a brace.
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            }
            // About one word in 40 becomes bold. The second draw is made only when the first one
            // misses, so a word is never both bold and given an escape.
            if (random_() % 40 == 0) {
                word = "{\\b " + word + "}";
            } else if (random_() % 60 == 0) {
                word += "\\'e9";
            }
            sentence += (i == 0 ? "" : " ") + word;
        }
        // About one sentence in seven ends with a year from 1800 to 2019. The trailing blank lets
        // sentences be joined without a separator.
        return sentence +
               (random_() % 7 == 0 ? ", " + std::to_string(1800 + random_() % 220) : "") + ". ";
    }

private:
    std::mt19937& random_;
    std::vector<std::string_view> words_;
    std::discrete_distribution<std::size_t> pick_;
};

// Wraps 2 to 9 paragraphs of 2 to 7 sentences in a fixed rich-text header and its closing brace.
// The header repeats word for word in each body, which gives a codec long matches between
// articles.
std::string ArticleBody(std::mt19937& random, TProse& prose) {
    std::string body =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 "
        "Arial;}{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs20 ";
    const int paragraphs = 2 + static_cast<int>(random() % 8);
    for (int p = 0; p < paragraphs; ++p) {
        const int sentences = 2 + static_cast<int>(random() % 6);
        for (int s = 0; s < sentences; ++s) {
            body += prose.Sentence();
        }
        body += "\\par\r\n";
    }
    return body + "}\r\n";
}

void Append(TBytes& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

// Writes the low byte first whatever the machine's own byte order: 0x01020304 goes out as 04 03 02
// 01.
void AppendInt(TBytes& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

// Writes exactly width bytes. The text is cut to width - 1, so at least one zero always follows
// it: "abc" in a width of 8 is 3 letters and 5 zeros. The width must be at least 1, as width - 1
// would wrap around at zero.
void AppendField(TBytes& out, std::string_view text, std::size_t width) {
    text = text.substr(0, width - 1);
    Append(out, text);
    out.insert(out.end(), width - text.size(), 0);
}

// One table image: fixed-width records, index pages of sorted keys, and the
// article bodies in 512-byte blob blocks.
void AppendTableImage(TBytes& out, std::mt19937& random, TProse& prose, std::uint32_t& nextId,
                      std::size_t articles) {
    TBytes records;
    TBytes blobs;
    std::vector<std::pair<std::string, std::uint32_t>> keys;
    for (std::size_t a = 0; a < articles; ++a) {
        // The counter belongs to the caller, so IDs keep rising from one table image to the next
        // instead of repeating.
        const std::uint32_t id = nextId++;
        std::string title = prose.Sentence();
        // Taking the smaller length matters, because resize to a plain 90 would pad a short title
        // with zero bytes.
        title.resize(std::min<std::size_t>(title.size(), 90));
        // Each record takes 1 + 4 + 4 + 128 + 64 + 160 + 4 + 4 = 369 bytes, so the same column
        // recurs at a constant distance.
        records.push_back(1);  // record state
        AppendInt(records, id);
        AppendInt(records, 1 + random() % 40);  // topic
        AppendField(records, title, 128);
        AppendField(records, "The " + std::string(prose.Sentence().substr(0, 30)), 64);
        AppendField(records, "http://www.example.org/archive/" + std::to_string(id) + ".html", 160);
        AppendInt(records, static_cast<std::uint32_t>(512 + blobs.size()));  // blob offset
        AppendInt(records, id * 7);                                          // stamp
        // The key holds at most 24 bytes of the title, which is what an index entry below has room
        // for. Titles may share those bytes; the ID tells such keys apart.
        keys.emplace_back(title.substr(0, 24), id);

        const std::string body = ArticleBody(random, prose);
        // Each block is two 4-byte integers and 504 bytes of body, 512 in all. A body of 1,200
        // bytes takes three blocks holding 504, 504 and 192 bytes, the last one padded with 312
        // zeros and carrying 0 as its first integer.
        for (std::size_t at = 0; at < body.size(); at += 504) {
            const std::size_t used = std::min<std::size_t>(504, body.size() - at);
            AppendInt(blobs,
                      at + 504 < body.size() ? static_cast<std::uint32_t>(blobs.size() + 512) : 0);
            AppendInt(blobs, static_cast<std::uint32_t>(used));
            Append(blobs, std::string_view(body).substr(at, used));
            blobs.insert(blobs.end(), 504 - used, 0);
        }
    }
    // Pairs compare by title first and by ID second, so equal titles still have one definite
    // order.
    std::sort(keys.begin(), keys.end());
    TBytes index;
    // A page holds up to 120 entries of 32 bytes after 16 bytes at its start: 16 + 120 * 32 =
    // 3,856, which fits in 4,096. With 200 keys there are two pages, of 120 and 80 entries.
    for (std::size_t k = 0; k < keys.size(); k += 120) {
        TBytes page(4096, 0);
        page[0] = 2;
        const std::size_t count = std::min<std::size_t>(120, keys.size() - k);
        // One byte is enough, since the count never exceeds 120.
        page[2] = static_cast<std::uint8_t>(count);
        for (std::size_t i = 0; i < count; ++i) {
            std::uint8_t* entry = &page[16 + i * 32];
            // The key fills at most bytes 0 to 23 of the entry. The page was created zeroed, so a
            // shorter key is already padded and the ID at byte 28 is not touched.
            std::memcpy(entry, keys[k + i].first.data(), keys[k + i].first.size());
            const std::uint32_t id = keys[k + i].second;
            // The ID is stored high byte first here, unlike in AppendInt, so comparing entries
            // byte by byte also orders equal titles by ID.
            entry[28] = static_cast<std::uint8_t>(id >> 24);
            entry[29] = static_cast<std::uint8_t>(id >> 16);
            entry[30] = static_cast<std::uint8_t>(id >> 8);
            entry[31] = static_cast<std::uint8_t>(id);
        }
        index.insert(index.end(), page.begin(), page.end());
    }
    // Each part goes out behind its own 4-byte length. The list holds pointers so that the buffers
    // are not copied.
    for (const TBytes* part : {&records, &index, &blobs}) {
        AppendInt(out, static_cast<std::uint32_t>(part->size()));
        out.insert(out.end(), part->begin(), part->end());
    }
}

TBytes DocumentData() {
    // The fixed seed makes repeated runs of the same build work on the same bytes.
    std::mt19937 random(2024);
    TProse prose(random);
    TBytes data;
    std::uint32_t nextId = 1;
    while (data.size() < kTotalSize) {
        AppendTableImage(data, random, prose, nextId, 200);
    }
    // The loop stops after the image that reaches the target, so the data usually overshoots and
    // its last image is cut short.
    data.resize(kTotalSize);
    return data;
}

// Returns the fastest of kRuns runs, which leaves out delays that other work on the machine added
// to single runs. The action must set up its own starting state, as it is called repeatedly.
double BestSeconds(const std::function<void()>& run) {
    double best = 1e9;
    for (int i = 0; i < kRuns; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
        best = std::min(best, elapsed.count());
    }
    return best;
}

// Both measuring functions fill this by position, so the order of the fields matters.
struct TResult {
    std::string Name;
    std::size_t CompressedSize;
    double CompressSeconds;
    double ExpandSeconds;
    bool RoundTrip;
};

// The expansion reads what the last compression run left in the compressed stream, so the two
// measurements must stay in this order.
TResult MeasureLzh(const TBytes& data, const char* name, qm::container::TCompressionLevel level) {
    TMemoryStream input(data);
    TMemoryStream compressed;
    TMemoryStream expanded;
    const double compress = BestSeconds([&] {
        // Rewinding the input and starting from an empty output makes each run do the whole job
        // again. Both steps, and the growth of the output, count towards the time.
        input.SetPosition(0);
        compressed = TMemoryStream();
        qm::container::CompressStream(input, compressed, level);
    });
    const double expand = BestSeconds([&] {
        compressed.SetPosition(0);
        expanded = TMemoryStream();
        qm::container::ExpandStream(compressed, expanded);
    });
    // The sizes are compared first because std::equal takes its length from data alone and would
    // read past the end of a shorter result.
    const bool same = expanded.Size() == data.size() &&
                      std::equal(data.begin(), data.end(), expanded.Bytes().begin());
    return {name, compressed.Size(), compress, expand, same};
}

TResult MeasureZlib(const TBytes& data) {
    // compressBound gives the largest size the output can reach, so compress2 cannot run out of
    // room.
    TBytes compressed(compressBound(data.size()));
    uLongf compressedSize = 0;
    TBytes expanded(data.size());
    uLongf expandedSize = 0;
    bool ok = true;
    const double compress = BestSeconds([&] {
        // zlib reads this variable as the room available and overwrites it with the size produced,
        // so it has to be set again before each run. The same holds for expandedSize below.
        compressedSize = compressed.size();
        ok &= compress2(compressed.data(), &compressedSize, data.data(), data.size(), 6) == Z_OK;
    });
    const double expand = BestSeconds([&] {
        expandedSize = expanded.size();
        ok &= uncompress(expanded.data(), &expandedSize, compressed.data(), compressedSize) == Z_OK;
    });
    return {"zlib level 6", compressedSize, compress, expand,
            ok && expandedSize == data.size() && expanded == data};
}

}  // namespace

// The exit code reflects only the round trips. The goals for size and speed are printed for the
// reader and do not fail the run.
int main() {
    using qm::container::TCompressionLevel;
    const TBytes data = DocumentData();
    const double megabytes = static_cast<double>(data.size()) / (1 << 20);
    std::printf(
        "input: %.1f MB of document-shaped data (rich-text bodies in table images), "
        "best of %d runs\n\n",
        megabytes, kRuns);
    // zlib is measured first because each row is divided by its figures. It also appears as the
    // last row, where its own ratios come out as 1.
    const TResult zlib = MeasureZlib(data);
    const TResult results[] = {MeasureLzh(data, "lh5 fastest", TCompressionLevel::Fastest),
                               MeasureLzh(data, "lh5 default", TCompressionLevel::Default),
                               MeasureLzh(data, "lh5 strongest", TCompressionLevel::Strongest),
                               zlib};
    std::printf("%-14s %12s %6s %10s %10s %9s %9s %9s\n", "codec", "compressed B", "ratio",
                "comp MB/s", "exp MB/s", "size/zlib", "comp time", "exp time");
    std::printf("%-14s %12s %6s %10s %10s %9s %9s %9s\n", "", "", "", "", "", "goal<=1.15",
                "/zlib<=1", "/zlib<=1");
    bool ok = true;
    for (const TResult& r : results) {
        std::printf(
            "%-14s %12zu %6.2f %10.1f %10.1f %9.3f %9.2f %9.2f%s\n", r.Name.c_str(),
            r.CompressedSize,
            static_cast<double>(data.size()) / static_cast<double>(r.CompressedSize),
            megabytes / r.CompressSeconds, megabytes / r.ExpandSeconds,
            static_cast<double>(r.CompressedSize) / static_cast<double>(zlib.CompressedSize),
            r.CompressSeconds / zlib.CompressSeconds, r.ExpandSeconds / zlib.ExpandSeconds,
            r.RoundTrip ? "" : "  ROUND TRIP FAILED");
        ok &= r.RoundTrip;
    }
    // Fails when even one codec did not return the original bytes.
    return ok ? 0 : 1;
}
