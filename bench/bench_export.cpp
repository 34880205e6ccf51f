// Times `qmr export` in every format against opening the same document, for
// documents of 10,000 and 100,000 articles (bodies of about 1 KB of rich
// text over 100 topics). Opening is the yardstick: an export reads the
// document the way opening does and then writes it out, and the writing
// should cost no more than the opening did, so the goal for the whole
// export is at most twice the open. Each size runs in a child process of
// its own.

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/qmr.h"
#include "document/document_file.h"
#include "document/standalone_document.h"
#include "generated_documents.h"

using namespace qm;

namespace {

constexpr double kGoal = 2.0;

template <typename Action>
double Seconds(Action&& action) {
    double best = 0;
    for (int run = 0; run < 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        action();
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = run == 0 ? seconds : std::min(best, seconds);
    }
    return best;
}

int Run(int articles) {
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("qm-bench-export-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    const std::filesystem::path document = directory / "notes.qmr";
    document::WriteDocumentContents(GeneratedContents(articles), document);

    const double open = Seconds([&] {
        document::TStandaloneDocument reopened;
        document::OpenDocument(reopened.Core(), document);
    });
    std::printf("%d articles, %d topics, ~%zu-byte bodies; open %.3f s\n", articles,
                kGeneratedTopics, kGeneratedBodyBytes, open);
    int status = 0;
    for (const char* format : {"json", "text", "markdown", "html"}) {
        const std::filesystem::path output = directory / (std::string("export.") + format);
        std::istringstream in;
        std::ostringstream out;
        std::ostringstream err;
        cli::CommandContext context{in, out, err, [] { return std::string(); },
                                    [](const std::string&) { return false; }};
        int code = 0;
        const double seconds = Seconds([&] {
            code = cli::RunQmr(
                {"export", document.string(), "--format", format, "-o", output.string()}, context);
        });
        if (code != 0) {
            std::fprintf(stderr, "export %s failed: %s", format, err.str().c_str());
            status = 1;
        }
        std::printf("  export %-8s %8.3f s  %5.2fx the open (goal: at most %.1fx)  %7.1f MB\n",
                    format, seconds, seconds / open, kGoal,
                    static_cast<double>(std::filesystem::file_size(output)) / 1e6);
    }
    std::filesystem::remove_all(directory);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    return RunEachSizeInAChild(argc, argv, &Run);
}
