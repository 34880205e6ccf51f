// Runs the main window in a process of its own, holding unsaved work with a
// recovery copy written within moments, until it is killed: what the crash
// test kills.
//
//   recovery_crash_driver DOCUMENT RECOVERY_FOLDER SCRATCH_FOLDER
#include <QApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "scripted_prompts.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: recovery_crash_driver DOCUMENT RECOVERY_FOLDER SCRATCH_FOLDER\n");
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillmere"));
    const std::filesystem::path scratch = argv[3];
    qm::app::testing::TScriptedPrompts prompts;
    qm::app::TProgramEnvironment environment;
    environment.Prompts = &prompts;
    environment.SettingsFile = scratch / "settings";
    environment.DataHome = scratch / "data";
    environment.ProgramPath = argv[0];
    environment.Arguments = {argv[0], argv[1]};
    environment.RecoveryFolder = argv[2];
    environment.RecoveryInterval = std::chrono::milliseconds(100);
    environment.RecoveryPause = std::chrono::milliseconds(100);
    qm::app::TMainForm form(environment);
    form.show();
    prompts.InputAnswers.push_back(QStringLiteral("Unsaved topic"));
    form.ButtonNewCatClick();
    return QApplication::exec();
}
