/*
 * Gives each test a fresh document core in its own engine session, with helpers that add articles,
 * list topics and titles, and script the answers to the file commands. The helpers move the core's
 * own table cursors, so they change which topic and article are current. TableMain shows the
 * articles of the topic current in TableIndex, so a test picks the topic before it adds or lists
 * articles.
 */
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_core.h"
#include "document_test_support.h"
#include "engine/data_session.h"
#include "engine/file_list.h"
#include "table/engine_sessions.h"

namespace qm::document::testing {

// A document core set up as at program start, in an engine session of its
// own, with a place for files.
class DocumentCoreFixture : public ::testing::Test {
protected:
    static constexpr const char* kSessionName = "DocumentCoreTest";

    DocumentCoreFixture() { core.SetUpDocumentTables(); }

    // Needs a current topic. A failed assertion here ends only this helper, and the calling test
    // runs on.
    void AddArticle(const std::string& source, const std::string& title) {
        ASSERT_TRUE(core.AddArticle());
        core.TableMain.FieldByName("Source").SetAsString(source);
        core.TableMain.FieldByName("Title").SetAsString(title);
        core.TableMain.Post();
    }

    void GoToTopic(const std::string& category) {
        // The comparison is exact, so "Travel" and "travel" are different topics.
        for (core.TableIndex.First(); !core.TableIndex.Eof(); core.TableIndex.Next()) {
            if (core.TableIndex.FieldByName("Category").AsString() == category)
                return;
        }
        FAIL() << "no topic " << category;
    }

    std::vector<std::string> Titles() {
        std::vector<std::string> titles;
        for (core.TableMain.First(); !core.TableMain.Eof(); core.TableMain.Next())
            titles.push_back(core.TableMain.FieldByName("Title").AsString());
        return titles;
    }

    std::vector<std::string> Topics() {
        std::vector<std::string> topics;
        for (core.TableIndex.First(); !core.TableIndex.Eof(); core.TableIndex.Next())
            topics.push_back(core.TableIndex.FieldByName("Category").AsString());
        return topics;
    }

    // Answers for the file commands: the save question and the save dialog.
    TDocumentPrompts Answers(TSaveChangesAnswer save,
                             std::optional<std::string> file = std::nullopt) {
        TDocumentPrompts prompts;
        // The prompts count into this fixture through the captured pointer, so they must not
        // outlive it.
        prompts.SaveChanges = [this, save] {
            ++saveQuestions;
            return save;
        };
        prompts.ChooseFileToSave = [this, file] {
            ++saveDialogs;
            return file;
        };
        return prompts;
    }
    TDocumentPrompts Answers(bool save, std::optional<std::string> file = std::nullopt) {
        return Answers(save ? TSaveChangesAnswer::Yes : TSaveChangesAnswer::No, std::move(file));
    }

    int saveQuestions = 0;
    int saveDialogs = 0;
    TempDirectory directory;
    // Members are built in this order and destroyed in reverse. The core receives only a session
    // name, so the registration precedes it.
    engine::TFileList files;
    engine::TDataSession session{files};
    table::TSessionRegistration registration{kSessionName, session};
    TDocumentCore core{kSessionName};
};

}  // namespace qm::document::testing
