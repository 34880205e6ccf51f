#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "document/document_contents.h"

namespace qm::document::testing {

// A file name in a directory of the test's own, removed with it.
class TempDirectory {
public:
    TempDirectory()
        : path_(std::filesystem::temp_directory_path() /
                ("qm-document-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++))) {
        std::filesystem::create_directories(path_);
    }
    ~TempDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;

    std::filesystem::path File(const std::string& name) const { return path_ / name; }

private:
    static inline int counter_ = 0;
    std::filesystem::path path_;
};

// Two topics whose names differ only in letter case, a third one, and
// articles under each, some with bodies, one without.
inline DocumentContents SampleContents() {
    DocumentContents contents;
    contents.Topics = {{"Travel", ""}, {"travel", "en"}, {"Cooking", "fr"}};
    contents.Articles = {
        {"Travel", "Atlas", "http://atlas.example/a", "Islands", std::string("{\\rtf1 isles}")},
        {"travel", "Diary", "", "Rivers", std::string("{\\rtf1 rivers}")},
        {"Cooking", "Book", "http://book.example", "Bread", std::nullopt},
        {"Travel", "Atlas", "", "Deserts", std::string(3000, 'x')},
        {"Travel", "Atlas", "", "Islands", std::string("{\\rtf1 again}")},
    };
    return contents;
}

}  // namespace qm::document::testing
