// Times `qmr export` in every format against opening the same document, for
// documents of 10,000 and 100,000 articles (bodies of about 1 KB of rich
// text over 100 topics). Opening is the yardstick: an export reads the
// document the way opening does and then writes it out, and the writing
// should cost no more than the opening did, so the goal for the whole
// export is at most twice the open. Each size runs in a child process of
// its own.

#include <sys/wait.h>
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

using namespace qm;

namespace {

constexpr int kTopics = 100;
constexpr std::size_t kBodyBytes = 1024;
constexpr double kGoal = 2.0;

std::string Body(int article) {
    static const char* const kWords[] = {"river",   "mountain", "harbour", "lantern", "meadow",
                                         "archive", "quill",    "compass", "orchard", "signal"};
    std::string body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (int word = article; body.size() < kBodyBytes - 8; word = word * 7 + 3)
        body += std::string(kWords[static_cast<unsigned>(word) % 10]) + (word % 13 == 0 ? "\\par "
                                                                         : word % 17 == 0
                                                                             ? "{\\b bold} "
                                                                             : " ");
    return body + "\\par }";
}

document::DocumentContents MakeContents(int articles) {
    document::DocumentContents contents;
    for (int topic = 0; topic < kTopics; ++topic)
        contents.Topics.push_back({"Topic " + std::to_string(topic), ""});
    for (int article = 0; article < articles; ++article) {
        contents.Articles.push_back({"Topic " + std::to_string(article % kTopics),
                                     "Source " + std::to_string(article % 37),
                                     "http://example.org/" + std::to_string(article),
                                     "Article \xE9" + std::to_string(article), Body(article)});
    }
    return contents;
}

// The best of three runs, so that other work on the machine distorts the
// ratios as little as it can.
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
    document::WriteDocumentContents(MakeContents(articles), document);

    const double open = Seconds([&] {
        document::TStandaloneDocument reopened;
        document::OpenDocument(reopened.Core(), document);
    });
    std::printf("%d articles, %d topics, ~%zu-byte bodies; open %.3f s\n", articles, kTopics,
                kBodyBytes, open);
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
    for (const int articles : {10'000, 100'000}) {
        if (argc > 1 && std::atoi(argv[1]) != articles)
            continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const int status = Run(articles);
            // _exit leaves stdio alone, so the report is flushed here.
            std::fflush(stdout);
            _exit(status);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 1;
    }
    return 0;
}
