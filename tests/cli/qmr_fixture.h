/*
 * Runs the qmr command line inside the test process, on a small document in a directory of the
 * test's own. SetUp writes the sample JSON and imports it through Run as doc.qmr, so a broken
 * import command fails the tests built on this fixture before their bodies start. A test puts
 * input, password and answer into the members, calls Run and compares the Result; the password
 * counter and the questions keep adding up from run to run.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/qmr.h"
#include "container/stream_collection.h"

namespace qm::cli::testing {

namespace fs = std::filesystem;

// Already in the exported form: articles in the order of the articles'
// index (Category, Source, Title) and each `text` the rendering of its body.
constexpr const char* kSampleJson = R"({
  "topics": [
    {"id": 1, "category": "News", "language": ""},
    {"id": 2, "category": "Recipes", "language": "en"}
  ],
  "articles": [
    {"id": 1, "category": "News", "source": "", "url": "", "title": "Caf\u00e9 opens \u20ac",
     "body": "{\\rtf1\\ansi Strong coffee\\par Bitter \\'e9t\\'e9}", "text": "Strong coffee\nBitter \u00e9t\u00e9\n"},
    {"id": 2, "category": "News", "source": "Daily", "url": "http://example.com/a",
     "title": "First Story", "body": "Plain body\u0081", "text": "Plain body\u0081\n"},
    {"id": 3, "category": "Recipes", "source": "", "url": "", "title": "Soup",
     "body": "", "text": ""}
  ]
})";

struct Result {
    int code = 0;
    std::string out;
    std::string err;
};

class Qmr : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The process id and the test's full name keep tests that run at the same time in separate
        // directories.
        std::string name = "qmr_test_" + std::to_string(::getpid()) + "_" +
                           info->test_suite_name() + "_" + info->name();
        // Parameterised tests have names such as Cases/QmrCommand, whose slash would make nested
        // directories; TearDown would then leave the outer ones behind.
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        dir_ = fs::temp_directory_path() / name;
        // An earlier process with the same id may have died before its TearDown.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        WriteFile("sample.json", kSampleJson);
        ASSERT_EQ(Run({"import", Path("sample.json"), Path("doc.qmr")}).code, 0);
    }

    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    void WriteFile(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the next Run reads it.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // A file that does not exist reads as an empty string, not as a failure.
    std::string ReadFile(const std::string& name) const {
        std::ifstream file(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    // A standard output that takes nothing, as a full disk does.
    class RefusingBuffer : public std::streambuf {
    protected:
        int_type overflow(int_type) override { return traits_type::eof(); }
        std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    };

    Result Run(const std::vector<std::string>& arguments) {
        RefusingBuffer refusing;
        std::ostringstream out;
        std::ostringstream err;
        // A fresh stream for each run, so input_ is read from its start every time.
        std::istringstream in(input_);
        // With output_fails_ set, the output goes here and Result::out stays empty.
        std::ostream full(&refusing);
        CommandContext context{in, output_fails_ ? full : out, err,
                               [this] {
                                   ++password_requests_;
                                   return password_;
                               },
                               [this](const std::string& question) {
                                   questions_.push_back(question);
                                   return answer_;
                               }};
        const int code = RunQmr(arguments, context);
        return Result{code, out.str(), err.str()};
    }

    // `doc.qmr` stored again, enciphered with `key`.
    void WriteEnciphered(const std::string& name, const std::string& key) const {
        container::TStreamCollection collection;
        collection.LoadCollectionFile(dir_ / "doc.qmr");
        collection.Encrypted = true;
        collection.Key = key;
        collection.StoreCollectionFile(dir_ / name);
    }

    fs::path dir_;
    std::string password_;
    int password_requests_ = 0;
    bool output_fails_ = false;
    // What the standard input holds, and the answer to every question.
    std::string input_;
    bool answer_ = false;
    std::vector<std::string> questions_;
};

}  // namespace qm::cli::testing
