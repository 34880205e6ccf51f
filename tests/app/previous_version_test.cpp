/*
 * Saves a changed document over its file and checks whether the replaced contents stay beside it,
 * under the same name with a tilde added. Each case stores a text for the setting, or leaves it
 * unset, before the window starts.
 */
#include "app/program_settings.h"
#include "app/settings_store.h"
#include "main_form_fixture.h"

namespace qm::app::testing {
namespace {

struct BackupCase {
    const char* Name;
    // The setting's stored text; null leaves it unset.
    const char* Setting;
    bool Kept;
};

class PreviousVersion : public MainFormFixture, public ::testing::WithParamInterface<BackupCase> {};

TEST_P(PreviousVersion, SaveKeepsTheReplacedFileUnlessTheSettingSaysNo) {
    if (GetParam().Setting) {
        // Written and closed before Start, so the window finds the setting in place.
        TSettingsKey key(TSettingsStore(SettingsFile()), TProgramSettings::kKey);
        key.WriteText("Options", "KeepPreviousVersion", GetParam().Setting);
        key.Close();
    }
    const std::string path = WriteSample("kept.qmr");
    const std::string before = ReadFile(path);
    Start({path});
    prompts.InputAnswers.push_back(QStringLiteral("Added"));
    form->ButtonNewCatClick();
    form->BtnSaveClick();
    ASSERT_FALSE(Core().DocumentModified);
    // The save must really have altered the file; otherwise a backup equal to the old bytes would
    // prove nothing.
    ASSERT_NE(ReadFile(path), before);
    const std::filesystem::path backup = path + "~";
    EXPECT_EQ(std::filesystem::exists(backup), GetParam().Kept);
    if (GetParam().Kept) {
        EXPECT_EQ(ReadFile(backup), before);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, PreviousVersion,
                         ::testing::Values(BackupCase{"Unset", nullptr, true},
                                           BackupCase{"On", "1", true},
                                           BackupCase{"Off", "0", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace qm::app::testing
