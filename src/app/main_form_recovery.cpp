// Crash recovery: a copy of the document every two minutes while it has
// unsaved changes, removed once it is saved or closed and on a clean exit;
// at start, copies left behind by a run that ended otherwise are offered
// back.
#include <QFileInfo>
#include <QTimer>
#include <exception>
#include <system_error>

#include "app/document_manager.h"
#include "app/main_form.h"
#include "app/user_prompts.h"
#include "document/recovery_copy.h"
#include "filesafety/state_folder.h"

namespace qm::app {

std::filesystem::path DefaultRecoveryFolder() {
    // Without a state folder the program runs on, without recovery copies.
    try {
        return filesafety::StateFolder("recovery");
    } catch (const std::exception&) {
        return {};
    }
}

void TMainForm::StartRecovery(const std::filesystem::path& folder) {
    std::error_code failed;
    if (folder.empty() || (std::filesystem::create_directories(folder, failed), failed))
        return;
    recoveryFolder_ = folder;
    recovery_ = std::make_unique<document::TRecoveryWriter>(folder);
    RecoveryTimer = new QTimer(this);
    RecoveryTimer->setInterval(std::chrono::minutes(2));
    connect(RecoveryTimer, &QTimer::timeout, this, &TMainForm::SaveRecoveryCopy);
    RecoveryTimer->start();
}

void TMainForm::SaveRecoveryCopy() {
    if (!recovery_ || !Core().DocumentModified || manager_->Busy())
        return;
    WaitForRecoveryCopy();
    document::TRecoverySnapshot snapshot = recovery_->Take(Core());
    // Compressing and writing happen beside the window, which goes on
    // taking keys.
    recoveryWrite_ = std::async(std::launch::async,
                                [writer = recovery_.get(), copy = std::move(snapshot)]() mutable {
                                    writer->Write(std::move(copy));
                                });
}

void TMainForm::WaitForRecoveryCopy() {
    if (!recoveryWrite_.valid())
        return;
    try {
        recoveryWrite_.get();
    } catch (const std::exception&) {
        // A copy that cannot be written does not stop the user's work; the
        // next one is tried two minutes later.
    }
}

void TMainForm::DiscardRecoveryCopy() {
    if (!recovery_)
        return;
    WaitForRecoveryCopy();
    recovery_->Discard();
}

void TMainForm::OfferRecoveryCopies() {
    if (recoveryFolder_.empty())
        return;
    for (const document::TRecoveryCopy& copy : document::FindRecoveryCopies(recoveryFolder_)) {
        if (!copy.NewerThanDocument)
            continue;
        const QString name =
            copy.Info.DocumentPath.empty()
                ? QStringLiteral("a document without a name")
                : QFileInfo(QString::fromStdString(copy.Info.DocumentPath)).fileName();
        const std::optional<int> choice = prompts_->Choose(
            TMessageKind::Warning,
            QStringLiteral("Quillmere ended without saving changes to %1. Restore them?").arg(name),
            {QStringLiteral("Restore"), QStringLiteral("Discard"), QStringLiteral("Decide Later")});
        if (choice == 1) {
            document::DiscardRecoveryCopy(copy);
        } else if (choice == 0) {
            Run([&] {
                document::RestoreRecoveryCopy(Core(), copy);
                ShowOpened();
                // The restored work has a copy of this run's before the
                // old one goes.
                SaveRecoveryCopy();
                WaitForRecoveryCopy();
                document::DiscardRecoveryCopy(copy);
            });
            // One document is open at a time: the rest wait for a later start.
            return;
        }
    }
}

}  // namespace qm::app
