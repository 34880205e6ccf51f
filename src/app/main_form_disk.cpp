// The document's file changed, deleted or moved by another program: the
// bar above the editor and what its buttons do.
#include <optional>

#include "app/db_rich_edit.h"
#include "app/disk_watcher.h"
#include "app/document_manager.h"
#include "app/main_form.h"
#include "app/outside_change_bar.h"
#include "document/document_core.h"
#include "document/record_navigation.h"

namespace qm::app {

void TMainForm::BuildOutsideChangeBar() {
    OutsideChangeBar = new TOutsideChangeBar(client_);
    connect(OutsideChangeBar, &TOutsideChangeBar::visibilityChanged, this, &TMainForm::FormResize);
    diskWatcher_ = new TDiskWatcher(*manager_, this);
    connect(diskWatcher_, &TDiskWatcher::checked, this,
            [this](filesafety::TDiskState state) { ShowDiskState(state); });
    connect(OutsideChangeBar, &TOutsideChangeBar::reloadClicked, this, [this] {
        // Changes made since the bar appeared are not dropped unasked.
        if (Core().DocumentModified)
            ShowDiskState(filesafety::TDiskState::Changed);
        else
            ReloadFromDisk();
    });
    connect(OutsideChangeBar, &TOutsideChangeBar::discardClicked, this, &TMainForm::ReloadFromDisk);
    connect(OutsideChangeBar, &TOutsideChangeBar::keepClicked, this, [this] {
        diskWatcher_->KeepMine();
        OutsideChangeBar->hide();
    });
    connect(OutsideChangeBar, &TOutsideChangeBar::saveClicked, this, &TMainForm::BtnSaveClick);
}

void TMainForm::ShowDiskState(filesafety::TDiskState state) {
    if (closing_)
        return;
    OutsideChangeBar->Show(state, Core().DocumentModified);
    // The message may need another line now.
    FormResize();
}

void TMainForm::ShowFileState() {
    UpdateTitle();
    // Saved, or closed: the recovery copy has nothing more to keep.
    if (!Core().DocumentModified)
        DiscardRecoveryCopy();
    diskWatcher_->FollowDocument();
}

void TMainForm::ReloadFromDisk() {
    Run([this] {
        document::TDocumentCore& core = Core();
        if (core.CurrentFileName.empty())
            return;
        const document::TCurrentPlace place = document::CurrentPlace(core);
        // What the user asked to drop is dropped, edits in progress too.
        core.TableMain.Cancel();
        core.TableIndex.Cancel();
        core.DocumentModified = false;
        core.PendingFileName = core.CurrentFileName;
        if (core.Open(std::nullopt) != document::TOpenResult::Opened)
            return;
        document::GoToPlace(core, place);
        ShowOpened();
    });
}

}  // namespace qm::app
