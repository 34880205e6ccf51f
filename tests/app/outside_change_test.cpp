#include <QProcess>

#include "document/document_schema.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

class OutsideChange : public MainFormFixture {
protected:
    void SetUp() override {
        path = WriteSample("shared.qmr");
        Start({path});
    }

    // Another program changes the document: the command-line tool retitles
    // article 1.
    void EditWithQmr(const QString& title) {
        QProcess qmr;
        qmr.start(QStringLiteral(QM_QMR_PROGRAM),
                  {QStringLiteral("edit-article"), QString::fromStdString(path),
                   QStringLiteral("1"), QStringLiteral("--title"), title});
        ASSERT_TRUE(qmr.waitForFinished(60000));
        ASSERT_EQ(qmr.exitCode(), 0) << qmr.readAllStandardError().toStdString();
    }

    // A change of our own in the open document.
    void ChangeInWindow() {
        prompts.InputAnswers.push_back(QStringLiteral("Ours"));
        form->ButtonNewCatClick();
        ASSERT_TRUE(Core().DocumentModified);
    }

    static inline const QString kQuestion =
        QStringLiteral("The file was changed by another program.");
    std::string path;
};

TEST_F(OutsideChange, OurOwnSavesAskNothing) {
    for (int save = 0; save < 2; ++save) {
        ChangeInWindow();
        form->BtnSaveClick();
        EXPECT_FALSE(Core().DocumentModified);
    }
    EXPECT_TRUE(prompts.Choices.empty());
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST_F(OutsideChange, SaveAsksAndCancelLeavesTheOtherProgramsFile) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    const std::string written = ReadFile(path);
    prompts.ChoiceAnswers.push_back(2);
    form->BtnSaveClick();
    ASSERT_EQ(prompts.Choices.size(), 1u);
    EXPECT_EQ(prompts.Messages.back().Text, kQuestion);
    EXPECT_EQ(prompts.Choices[0],
              (QStringList{QStringLiteral("Overwrite it"), QStringLiteral("Save As..."),
                           QStringLiteral("Cancel")}));
    EXPECT_EQ(ReadFile(path), written);
    EXPECT_TRUE(Core().DocumentModified);
    // Closing the box cancels as well.
    prompts.ChoiceAnswers.push_back(std::nullopt);
    form->BtnSaveClick();
    EXPECT_EQ(ReadFile(path), written);
}

TEST_F(OutsideChange, OverwriteWritesOursAndAsksNoMoreAfterwards) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    prompts.ChoiceAnswers.push_back(0);
    form->BtnSaveClick();
    EXPECT_FALSE(Core().DocumentModified);
    const document::DocumentContents saved = document::ReadDocumentContents(path);
    EXPECT_EQ(saved.Topics.size(), 4u);
    ChangeInWindow();
    form->BtnSaveClick();
    EXPECT_EQ(prompts.Choices.size(), 1u);
}

TEST_F(OutsideChange, SaveAsWritesOursElsewhereAndLeavesTheirs) {
    ChangeInWindow();
    EditWithQmr(QStringLiteral("Retitled outside"));
    const std::string written = ReadFile(path);
    const std::string elsewhere = DocumentPath("mine.qmr");
    prompts.ChoiceAnswers.push_back(1);
    prompts.SaveAnswers.push_back(QString::fromStdString(elsewhere));
    form->BtnSaveClick();
    EXPECT_EQ(ReadFile(path), written);
    EXPECT_EQ(Core().CurrentFileName, elsewhere);
    EXPECT_EQ(document::ReadDocumentContents(elsewhere).Topics.size(), 4u);
}

}  // namespace
}  // namespace qm::app::testing
