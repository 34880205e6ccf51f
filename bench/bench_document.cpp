// Builds documents of 10,000 and 100,000 articles (bodies of about 1 KB of
// rich text over 100 topics) through the document core and measures what a
// user waits for, each against a real alternative measured in the same run:
// the codec against zlib level 6 on the document's own payload, the table
// image of the articles going out and coming in against copying as many
// bytes in memory, saving against zlib compressing the same images, opening
// (with the full check) against expanding the file's payload, and the peak
// resident memory of saving and of opening against the images' size. Each
// ratio is printed beside its goal. Each size runs in a child process of its
// own so that each peak is that run's alone.

#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "container/file_io.h"
#include "container/lzh_codec.h"
#include "container/memory_stream.h"
#include "document/contents_transfer.h"
#include "document/memory_stream_adapter.h"
#include "document/standalone_document.h"
#include "generated_documents.h"
#include "peak_memory.h"

using namespace qm;

namespace {

template <typename Action>
double Seconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

template <typename Action>
double BestSeconds(int runs, Action&& action) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run)
        best = std::min(best, Seconds(action));
    return best;
}

// Resident memory that an action adds at its peak, in bytes.
template <typename Action>
double PeakBytesOf(Action&& action) {
    RestartPeakResident();
    action();
    return static_cast<double>(PeakResidentKilobytes()) * 1024;
}

// Copying `bytes` bytes into memory not touched before, as a fresh image is.
double CopySeconds(const std::vector<std::uint8_t>& bytes) {
    return BestSeconds(3, [&] {
        std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[bytes.size()]);
        std::memcpy(copy.get(), bytes.data(), bytes.size());
        if (copy[bytes.size() / 2] != bytes[bytes.size() / 2])
            std::abort();
    });
}

struct Row {
    const char* What;
    double Ours;
    const char* Against;
    double Theirs;
    const char* Unit;
    double Goal;
};

void Print(const Row& row) {
    const double ratio = row.Ours / row.Theirs;
    std::printf("  %-22s %9.3f %-2s %-26s %9.3f %-2s %7.2f  <= %-5.2f %s\n", row.What, row.Ours,
                row.Unit, row.Against, row.Theirs, row.Unit, ratio, row.Goal,
                ratio <= row.Goal ? "met" : "MISSED");
}

struct ZlibResult {
    double CompressSeconds = 0;
    double ExpandSeconds = 0;
    std::size_t Size = 0;
};

// Each side writes into memory it takes inside its timing, as ExpandStream
// and CompressStream do, so that neither is spared the cost of fresh pages;
// inflate, like the expansion, is timed at its best of two.
ZlibResult MeasureZlib(std::span<const std::uint8_t> data) {
    ZlibResult result;
    std::unique_ptr<std::uint8_t[]> compressed;
    uLongf size = 0;
    result.CompressSeconds = Seconds([&] {
        size = compressBound(data.size());
        compressed.reset(new std::uint8_t[size]);
        if (compress2(compressed.get(), &size, data.data(), data.size(), 6) != Z_OK)
            std::abort();
    });
    result.Size = size;
    result.ExpandSeconds = BestSeconds(2, [&] {
        std::unique_ptr<std::uint8_t[]> expanded(new std::uint8_t[data.size()]);
        uLongf expandedSize = data.size();
        if (uncompress(expanded.get(), &expandedSize, compressed.get(), size) != Z_OK ||
            expandedSize != data.size() || expanded[data.size() / 2] != data[data.size() / 2])
            std::abort();
    });
    return result;
}

int Run(int articles) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("qm-bench-document-" + std::to_string(getpid()) + ".qmr");
    double insert = 0;
    double imageOut = 0;
    double imageIn = 0;
    double imageCopy = 0;
    double articlesImageBytes = 0;
    double save = 0;
    double savePeak = 0;
    {
        document::TStandaloneDocument built;
        document::TDocumentCore& core = built.Core();
        {
            const document::DocumentContents contents = GeneratedContents(articles);
            insert = Seconds([&] { document::WriteContents(contents, core); });
        }
        {
            // Each side best of three, so that both meet memory the allocator
            // has had back as often.
            container::TMemoryStream image;
            document::TMemoryStreamAdapter adapter(image);
            imageOut = BestSeconds(3, [&] {
                image = container::TMemoryStream();
                core.TableMain.WriteImage(adapter);
            });
            articlesImageBytes = static_cast<double>(image.Size());
            imageCopy = CopySeconds({image.Bytes().begin(), image.Bytes().end()});
            imageIn = BestSeconds(3, [&] {
                adapter.Seek(0, table::TSeekOrigin::soBeginning);
                core.TableMain.ReadImage(adapter);
            });
        }
        core.CurrentFileName = path.string();
        savePeak = PeakBytesOf([&] { save = Seconds([&] { core.Save({}); }); });
    }

    // The file's payload and what it expands to: the bytes both codecs work on.
    container::TMemoryStream file = container::ReadWholeFile(path);
    const double fileBytes = static_cast<double>(file.Size());
    double imageBytes = 0;
    double expand = 0;
    double compress = 0;
    std::size_t compressedSize = 0;
    ZlibResult zlib;
    {
        container::TMemoryStream payload(file.Bytes().subspan(2));
        container::TMemoryStream expanded;
        expand = BestSeconds(2, [&] {
            payload.SetPosition(0);
            expanded = container::TMemoryStream();
            container::ExpandStream(payload, expanded);
        });
        imageBytes = static_cast<double>(expanded.Size());
        container::TMemoryStream compressed;
        compress = Seconds([&] {
            expanded.SetPosition(0);
            container::CompressStream(expanded, compressed);
        });
        compressedSize = compressed.Size();
        zlib = MeasureZlib(expanded.Bytes());
    }
    file = container::TMemoryStream();

    document::TStandaloneDocument reopened;
    document::TDocumentCore& core = reopened.Core();
    double open = 0;
    const double openPeak = PeakBytesOf([&] { open = Seconds([&] { core.Open(path.string()); }); });
    std::size_t read = 0;
    const double readAll = Seconds([&] { read = document::ReadContents(core).Articles.size(); });
    std::filesystem::remove(path);
    if (read != static_cast<std::size_t>(articles)) {
        std::fprintf(stderr, "read back %zu of %d articles\n", read, articles);
        return 1;
    }

    const double mb = 1e6;
    std::printf("%d articles, %d topics, ~%zu-byte bodies: images %.1f MB, file %.2f MB (%.1f%%)\n",
                articles, kGeneratedTopics, kGeneratedBodyBytes, imageBytes / mb, fileBytes / mb,
                100 * fileBytes / imageBytes);
    std::printf("  insert %.3f s, read every record %.3f s\n", insert, readAll);
    std::printf("  %-22s %12s %-26s %12s %7s  %-8s\n", "", "this", "against", "", "ratio", "goal");
    Print(
        {"compress payload", compress, "zlib level 6, same bytes", zlib.CompressSeconds, "s", 1.0});
    Print({"compressed size", static_cast<double>(compressedSize) / mb, "zlib level 6",
           static_cast<double>(zlib.Size) / mb, "MB", 1.15});
    Print({"expand payload", expand, "zlib inflate, same bytes", zlib.ExpandSeconds, "s", 1.0});
    Print({"articles image out", imageOut, "memory copy of its bytes", imageCopy, "s", 3.0});
    Print({"articles image in", imageIn, "memory copy of its bytes", imageCopy, "s", 3.0});
    Print({"save", save, "zlib level 6 on the images", zlib.CompressSeconds, "s", 1.5});
    Print({"open with full check", open, "expanding the payload", expand, "s", 2.0});
    Print(
        {"peak memory of save", savePeak / mb, "uncompressed images", imageBytes / mb, "MB", 2.5});
    Print(
        {"peak memory of open", openPeak / mb, "uncompressed images", imageBytes / mb, "MB", 2.5});
    std::printf("  (articles image %.1f MB)\n", articlesImageBytes / mb);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return RunEachSizeInAChild(argc, argv, &Run);
}
