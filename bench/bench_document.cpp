// Builds documents of 10,000 and 100,000 articles (bodies of about 1 KB of
// rich text over 100 topics) through the document core, saves and reopens
// them, and prints the times,
// the file's throughput and the peak resident memory against the size of
// the uncompressed table images. Each size runs in a child process of its
// own so that each peak is that run's alone.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "document/contents_transfer.h"
#include "document/document_file.h"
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

int Run(int articles) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("qm-bench-document-" + std::to_string(getpid()) + ".qmr");
    const document::DocumentContents contents = GeneratedContents(articles);
    double insert = 0;
    double save = 0;
    {
        document::TStandaloneDocument built;
        document::TDocumentCore& core = built.Core();
        insert = Seconds([&] { document::WriteContents(contents, core); });
        core.CurrentFileName = path.string();
        save = Seconds([&] { core.Save({}); });
    }
    const auto fileBytes = static_cast<double>(std::filesystem::file_size(path));

    document::TStandaloneDocument reopened;
    document::TDocumentCore& core = reopened.Core();
    double imageBytes = 0;
    for (const document::StreamInfo& stream : document::InspectDocumentFile(path).Streams)
        imageBytes += static_cast<double>(stream.Size);
    const double open = Seconds([&] { core.Open(path.string()); });
    std::size_t read = 0;
    const double readAll = Seconds([&] { read = document::ReadContents(core).Articles.size(); });
    std::filesystem::remove(path);
    if (read != contents.Articles.size()) {
        std::fprintf(stderr, "read back %zu of %zu articles\n", read, contents.Articles.size());
        return 1;
    }

    const double mb = fileBytes / 1e6;
    const double peak = static_cast<double>(PeakResidentKilobytes()) * 1024;
    std::printf("%d articles, %d topics, ~%zu-byte bodies\n", articles, kGeneratedTopics,
                kGeneratedBodyBytes);
    std::printf("  file %.2f MB, uncompressed images %.2f MB (%.1f%%)\n", mb, imageBytes / 1e6,
                100 * fileBytes / imageBytes);
    std::printf("  insert           %8.3f s\n", insert);
    std::printf("  save             %8.3f s  %7.2f MB/s of file\n", save, mb / save);
    std::printf("  open (with check)%8.3f s  %7.2f MB/s of file\n", open, mb / open);
    std::printf("  read every record%8.3f s\n", readAll);
    std::printf("  peak memory      %8.1f MB  %.2fx the uncompressed images\n", peak / 1e6,
                peak / imageBytes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return RunEachSizeInAChild(argc, argv, &Run);
}
