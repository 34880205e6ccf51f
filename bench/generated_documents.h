#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "document/document_contents.h"

// Documents of the size users keep: 100 topics, articles with bodies of
// about 1 KB of rich text (words, paragraphs, some bold), titles with an
// accented letter.

inline constexpr int kGeneratedTopics = 100;
inline constexpr std::size_t kGeneratedBodyBytes = 1024;

inline std::string GeneratedBody(int article) {
    static const char* const kWords[] = {"river",   "mountain", "harbour", "lantern", "meadow",
                                         "archive", "quill",    "compass", "orchard", "signal"};
    std::string body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    for (int word = article; body.size() < kGeneratedBodyBytes - 8; word = word * 7 + 3)
        body += std::string(kWords[static_cast<unsigned>(word) % 10]) + (word % 13 == 0 ? "\\par "
                                                                         : word % 17 == 0
                                                                             ? "{\\b bold} "
                                                                             : " ");
    return body + "\\par }";
}

inline qm::document::DocumentContents GeneratedContents(int articles) {
    qm::document::DocumentContents contents;
    for (int topic = 0; topic < kGeneratedTopics; ++topic)
        contents.Topics.push_back({"Topic " + std::to_string(topic), ""});
    for (int article = 0; article < articles; ++article) {
        contents.Articles.push_back({"Topic " + std::to_string(article % kGeneratedTopics),
                                     "Source " + std::to_string(article % 37),
                                     "http://example.org/" + std::to_string(article),
                                     "Article \xE9" + std::to_string(article),
                                     GeneratedBody(article)});
    }
    return contents;
}

// Runs `run` for 10,000 and 100,000 articles (or only the count given as
// the program's argument), each in a child process of its own so that each
// run's peak memory is its own. Returns the program's exit status.
template <typename Run>
int RunEachSizeInAChild(int argc, char** argv, Run run) {
    for (const int articles : {10'000, 100'000}) {
        if (argc > 1 && std::atoi(argv[1]) != articles)
            continue;
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const int status = run(articles);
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
