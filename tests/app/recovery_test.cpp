#include "document/recovery_copy.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

class CrashRecovery : public MainFormFixture {
protected:
    void SetUp() override {
        path = WriteSample("notes.qmr");
        Start({path});
    }

    // Unsaved work, with its recovery copy written.
    void ChangeAndKeepACopy() {
        prompts.InputAnswers.push_back(QStringLiteral("Unsaved topic"));
        form->ButtonNewCatClick();
        form->SaveRecoveryCopy();
        form->WaitForRecoveryCopy();
        ASSERT_EQ(Copies(), 1u);
    }

    // The program ends without closing its window, as a crash ends it: the
    // window's closing code never runs.
    void Crash() { form.reset(); }

    // The copies on disk, held by a running window or left behind.
    std::size_t Copies() const {
        std::size_t copies = 0;
        for (const auto& entry : std::filesystem::directory_iterator(RecoveryFolder()))
            copies += entry.path().extension() == ".qmr" &&
                      !entry.path().filename().string().starts_with(".");
        return copies;
    }

    std::string path;
    static inline const QStringList kChoices = {
        QStringLiteral("Restore"), QStringLiteral("Discard"), QStringLiteral("Decide Later")};
};

TEST_F(CrashRecovery, RestoreBringsBackTheUnsavedWork) {
    ChangeAndKeepACopy();
    Crash();
    prompts.ChoiceAnswers.push_back(0);
    Start({path});
    ASSERT_EQ(prompts.Choices, std::vector<QStringList>{kChoices});
    EXPECT_EQ(prompts.Messages.back().Text,
              QStringLiteral("Quillmere ended without saving changes to notes.qmr. Restore them?"));
    EXPECT_EQ(Core().TableIndex.RecordCount(), 4);
    EXPECT_TRUE(Core().DocumentModified);
    EXPECT_EQ(Core().CurrentFileName, path);
    // The restored work is kept by this run's copy until it is saved.
    EXPECT_EQ(Copies(), 1u);
    form->BtnSaveClick();
    EXPECT_EQ(Copies(), 0u);
    EXPECT_EQ(document::ReadDocumentContents(path).Topics.size(), 4u);
}

TEST_F(CrashRecovery, DiscardDropsTheCopyAndLaterKeepsIt) {
    ChangeAndKeepACopy();
    Crash();
    prompts.ChoiceAnswers.push_back(2);
    Start({path});
    EXPECT_EQ(Core().TableIndex.RecordCount(), 3);
    EXPECT_EQ(Copies(), 1u);
    form.reset();
    prompts.ChoiceAnswers.push_back(1);
    Start({path});
    EXPECT_EQ(prompts.Choices.size(), 2u);
    EXPECT_EQ(Core().TableIndex.RecordCount(), 3);
    EXPECT_EQ(Copies(), 0u);
}

TEST_F(CrashRecovery, CleanExitAndSaveLeaveNoCopy) {
    ChangeAndKeepACopy();
    form->BtnSaveClick();
    EXPECT_EQ(Copies(), 0u);
    ChangeAndKeepACopy();
    prompts.MessageAnswers.push_back(QMessageBox::No);
    form->close();
    EXPECT_EQ(Copies(), 0u);
}

TEST_F(CrashRecovery, NothingIsCopiedWithoutUnsavedChanges) {
    form->SaveRecoveryCopy();
    form->WaitForRecoveryCopy();
    EXPECT_EQ(Copies(), 0u);
}

}  // namespace
}  // namespace qm::app::testing
