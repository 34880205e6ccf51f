// Crash recovery: a copy of the document every two minutes while it has
// unsaved changes, taken when the user pauses, removed once it is saved or closed and on a clean
// exit; at start, copies left behind by a run that ended otherwise are offered back.
#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <exception>
#include <system_error>

#include "app/document_manager.h"
#include "app/input_quiet_watch.h"
#include "app/main_form.h"
#include "app/stored_text.h"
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

void TMainForm::StartRecovery(const TProgramEnvironment& environment) {
    const std::filesystem::path& folder = environment.RecoveryFolder;
    std::error_code failed;
    if (folder.empty() || (std::filesystem::create_directories(folder, failed), failed))
        return;
    recoveryFolder_ = folder;
    recovery_ = std::make_unique<document::TRecoveryWriter>(folder);
    recoveryPause_ = environment.RecoveryPause;
    recoveryLongestWait_ = environment.RecoveryLongestWait;
    inputWatch_ = new TInputQuietWatch(this);
    recoveryPauseTimer_ = new QTimer(this);
    recoveryPauseTimer_->setSingleShot(true);
    connect(recoveryPauseTimer_, &QTimer::timeout, this, &TMainForm::TakeDueRecoveryCopy);
    RecoveryTimer = new QTimer(this);
    RecoveryTimer->setInterval(environment.RecoveryInterval);
    connect(RecoveryTimer, &QTimer::timeout, this, &TMainForm::RecoveryCopyDue);
    RecoveryTimer->start();
}

void TMainForm::RecoveryCopyDue() {
    // Taking the snapshot holds the window for a moment on a large
    // document; done mid-word it would swallow keystrokes, so it waits for
    // the user to pause.
    if (RecoveryCopyWaiting() || !Core().DocumentModified)
        return;
    recoveryDue_.start();
    TakeDueRecoveryCopy();
}

void TMainForm::TakeDueRecoveryCopy() {
    using std::chrono::milliseconds;
    const milliseconds sinceInput = inputWatch_->SinceInput();
    const milliseconds waited(recoveryDue_.elapsed());
    if (sinceInput >= recoveryPause_ || waited >= recoveryLongestWait_) {
        recoveryDue_.invalidate();
        SaveRecoveryCopy();
        return;
    }
    recoveryPauseTimer_->start(
        std::min(recoveryPause_ - sinceInput, recoveryLongestWait_ - waited));
}

void TMainForm::SaveRecoveryCopy() {
    if (!recovery_ || !Core().DocumentModified || manager_->Busy())
        return;
    WaitForRecoveryCopy();
    document::TRecoverySnapshot snapshot = recovery_->Take(Core());
    // Compressing and writing happen beside the window, which goes on
    // taking keys.
    recoveryWrite_ = std::async(
        std::launch::async, [this, writer = recovery_.get(), copy = std::move(snapshot)]() mutable {
            QString failure;
            try {
                writer->Write(std::move(copy));
            } catch (const std::exception& error) {
                failure = MessageText(error.what());
            }
            // The window outlives the write (its destructor waits for it),
            // and hears of it on its own thread.
            QMetaObject::invokeMethod(
                this, [this, failure] { RecoveryCopyWritten(failure); }, Qt::QueuedConnection);
        });
}

void TMainForm::WaitForRecoveryCopy() {
    if (recoveryWrite_.valid())
        recoveryWrite_.get();
}

void TMainForm::RecoveryCopyWritten(const QString& failure) {
    if (failure.isEmpty()) {
        recoveryFailureTold_ = false;
        return;
    }
    // A copy that cannot be written does not stop the user's work: the note
    // waits beside the window, and the next copy is tried at the next tick.
    if (recoveryFailureTold_ || closing_)
        return;
    recoveryFailureTold_ = true;
    recoveryNote_ =
        new QMessageBox(QMessageBox::Warning, QApplication::applicationName(),
                        QStringLiteral("Could not write the recovery copy: %1").arg(failure),
                        QMessageBox::Ok, this);
    recoveryNote_->setObjectName(QStringLiteral("RecoveryFailureNote"));
    recoveryNote_->setInformativeText(
        QStringLiteral("Quillmere tries again while there are unsaved changes; saving the "
                       "document keeps them safe."));
    recoveryNote_->setWindowModality(Qt::NonModal);
    recoveryNote_->setAttribute(Qt::WA_DeleteOnClose);
    recoveryNote_->show();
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
