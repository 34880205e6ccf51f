#pragma once

#include <QFrame>

#include "filesafety/file_fingerprint.h"

class QLabel;
class QPushButton;

namespace qm::app {

// The bar above the editor that says the document's file was changed,
// deleted or moved by another program, with what the user can do about it.
class TOutsideChangeBar final : public QFrame {
    Q_OBJECT
public:
    explicit TOutsideChangeBar(QWidget* parent);

    // Shows what `state` means for a document with or without unsaved
    // changes; Unchanged hides the bar.
    void Show(filesafety::TDiskState state, bool modified);
    // The height the bar needs at `width`: the message wraps when the
    // buttons leave it too little room.
    int HeightFor(int width) const;
    // Tells the window, which makes room for the bar while it is shown.
    void setVisible(bool visible) override;

    QLabel* Message = nullptr;
    QPushButton* ReloadButton = nullptr;
    QPushButton* DiscardButton = nullptr;
    QPushButton* KeepButton = nullptr;
    QPushButton* SaveButton = nullptr;

signals:
    void reloadClicked();
    void discardClicked();
    void keepClicked();
    void saveClicked();
    void visibilityChanged();
};

}  // namespace qm::app
