#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/data_session.h"
#include "engine/engine_error.h"
#include "engine/file_list.h"
#include "table/data_source.h"
#include "table/engine_sessions.h"
#include "table/engine_table.h"

namespace qm::table::testing {

// The two tables of a document, defined, built and opened as the program
// does at start, in a session of their own: topics ("cat.dat") and articles
// ("data.dat"), the articles following the current topic by Category.
class DocumentTables : public ::testing::Test {
protected:
    static constexpr const char* kSessionName = "DocumentTables";

    DocumentTables();

    // Adds and posts a topic; leaves the topics table on it.
    void AddTopic(const std::string& category);
    // Adds and posts an article of the current topic.
    void AddArticle(const std::string& source, const std::string& title,
                    const std::string& body = {});

    // The titles the articles table shows, first to last; leaves it on the last.
    std::vector<std::string> Titles();
    std::string Title() { return articles.FieldByName("Title").AsString(); }
    std::string Category() { return topics.FieldByName("Category").AsString(); }
    // The body of the current article, read through a blob stream.
    std::string Body();
    // Moves the topics table to the topic of that name.
    void GoToTopic(const std::string& category);

    // Where tests record events; declared first so that it outlives the
    // tables, whose closing still raises events.
    std::vector<std::string> trace;
    engine::TFileList files;
    engine::TDataSession session{files};
    TSessionRegistration registration{kSessionName, session};
    TEngineTable topics;
    TEngineTable articles;
    TDataSource dataIndex{&topics};
    TDataSource dataMain{&articles};
};

// Runs `action` and expects it to raise an engine error with `code`.
template <typename Action>
void ExpectEngineError(Action&& action, std::uint16_t code) {
    try {
        action();
        ADD_FAILURE() << "no error; expected engine error " << code;
    } catch (const engine::EEngineError& error) {
        EXPECT_EQ(error.ErrorCode(), code) << error.what();
    }
}

}  // namespace qm::table::testing
