/*
 * Runs the window's export commands with their dialogs answered in advance and checks what reaches
 * the disk. The fixture opens the sample document, adds a topic without saving it and goes to
 * article 3; ExportTo then triggers a command and hands back the bytes written. JSON is read back
 * into records, the text kinds are compared with a direct call of their exporter, and the PDF
 * cases trigger a command of their own outside ExportTo.
 */
#include <QAction>
#include <QSignalSpy>

#include "app/document_manager.h"
#include "document/contents_transfer.h"
#include "document/document_schema.h"
#include "document/record_navigation.h"
#include "exchange/export_html.h"
#include "exchange/export_markdown.h"
#include "exchange/export_text.h"
#include "exchange/json_exchange.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

class Export : public MainFormFixture {
protected:
    void SetUp() override {
        Start({WriteSample("notes.qmr")});
        // A change not yet saved goes along: the export is of the open
        // document, not of its file.
        prompts.InputAnswers.push_back(QStringLiteral("Unsaved topic"));
        form->ButtonNewCatClick();
        // Comes after the topic is added, so that article 3 is where an export starts and where
        // the cases expect to be afterwards.
        ASSERT_TRUE(document::GoToArticle(Core(), 3));
    }

    // Runs the export command to `name`, its dialog answered.
    std::string ExportTo(QAction* command, const std::string& name) {
        const std::string out = DocumentPath(name);
        prompts.SaveAnswers.push_back(QString::fromStdString(out));
        QSignalSpy worked(&form->Manager(), &TDocumentManager::fileWorkFinished);
        command->trigger();
        // The signal must have come by the time trigger() returns: nothing here waits for it, and
        // the file is read straight after.
        EXPECT_EQ(worked.count(), 1) << "not written off the window's thread";
        // The streamed text is evaluated only when the check fails, so back() is not called on an
        // empty list.
        EXPECT_TRUE(prompts.Messages.empty()) << prompts.Messages.back().Text.toStdString();
        return ReadFile(out);
    }

    std::int32_t CurrentArticle() { return document::RecordID(Core().TableMain); }
};

TEST_F(Export, JsonReadsBackAsTheOpenDocumentsRecords) {
    const std::string json = ExportTo(form->ExportActions[3], "notes.json");
    EXPECT_EQ(CurrentArticle(), 3);
    document::DocumentContents back = exchange::ImportJson(json);
    const document::DocumentContents open = document::ReadContents(Core());
    ASSERT_EQ(back.Topics.size(), 4u);
    EXPECT_TRUE(std::any_of(back.Topics.begin(), back.Topics.end(),
                            [](const auto& topic) { return topic.Category == "Unsaved topic"; }));
    ASSERT_EQ(back.Articles.size(), open.Articles.size());
    // The importer leaves numbering the records to the engine.
    for (std::size_t i = 0; i < back.Topics.size(); ++i)
        back.Topics[i].ID = open.Topics[i].ID;
    for (std::size_t i = 0; i < back.Articles.size(); ++i)
        back.Articles[i].ID = open.Articles[i].ID;
    EXPECT_EQ(back, open);
}

struct TRendering {
    std::size_t Action;
    const char* File;
    // A plain function pointer, so a lambda given here must capture nothing. The HTML entry needs
    // one to pass the extra "notes" argument.
    std::string (*Render)(const document::DocumentContents& contents);
};

class ExportRendering : public Export, public ::testing::WithParamInterface<TRendering> {};

TEST_P(ExportRendering, WritesTheWholeOpenDocumentAsTheCommandLineToolDoes) {
    const TRendering& rendering = GetParam();
    const std::string written = ExportTo(form->ExportActions[rendering.Action], rendering.File);
    EXPECT_EQ(CurrentArticle(), 3);
    EXPECT_NE(written.find("Unsaved topic"), std::string::npos);
    EXPECT_EQ(written, rendering.Render(document::ReadContents(Core())));
}

// The case names drop the six characters of "notes.", leaving "md", "html" and "txt"; a dot is not
// allowed in a GoogleTest name.
INSTANTIATE_TEST_SUITE_P(Kinds, ExportRendering,
                         ::testing::Values(TRendering{0, "notes.md", &exchange::ExportMarkdown},
                                           TRendering{
                                               1, "notes.html",
                                               [](const document::DocumentContents& contents) {
                                                   return exchange::ExportHtml(contents, "notes");
                                               }},
                                           TRendering{2, "notes.txt", &exchange::ExportText}),
                         [](const auto& info) { return std::string(info.param.File).substr(6); });

TEST_F(Export, CancelledDialogWritesNothing) {
    prompts.SaveAnswers.push_back(std::nullopt);
    form->ExportActions[0]->trigger();
    EXPECT_EQ(prompts.SaveDialogs.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(DocumentPath("notes.md")));
}

TEST_F(Export, ArticleAsPdfWritesThePrintLayout) {
    const std::string out = DocumentPath("article.pdf");
    prompts.SaveAnswers.push_back(QString::fromStdString(out));
    form->ArticleAsPdf1->trigger();
    const std::string pdf = ReadFile(out);
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // The line break after "/Page" keeps the search from being satisfied by "/Type /Pages", the
    // page tree's own entry.
    EXPECT_NE(pdf.find("/Type /Page\n"), std::string::npos);
}

TEST_F(Export, ArticleAsPdfWithoutAnArticleSaysSo) {
    prompts.MessageAnswers.push_back(QMessageBox::Ok);
    ASSERT_TRUE(document::GoToTopic(Core(), 4));
    ASSERT_TRUE(Core().TableMain.IsEmpty());
    form->ArticleAsPdf1->trigger();
    EXPECT_EQ(prompts.MessageTexts(),
              std::vector<QString>{QStringLiteral("There is no article to export.")});
    // The missing article has to be noticed before a file name is asked for.
    EXPECT_TRUE(prompts.SaveDialogs.empty());
}

}  // namespace
}  // namespace qm::app::testing
