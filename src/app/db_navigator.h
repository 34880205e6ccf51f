#pragma once

#include <QWidget>
#include <array>

#include "table/data_link.h"

class QToolButton;

namespace qm::table {
class TDataSource;
}

namespace qm::app {

class TUserPrompts;

// The record navigator: nine buttons acting on a data source's dataset
// (first, prior, next, last, insert, delete, edit, post, cancel), each
// enabled as the dataset's position and state allow. Prior and next repeat
// while held. Delete asks "Delete record?" first.
class TDBNavigator final : public QWidget {
    Q_OBJECT
public:
    enum TButton { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel };
    static constexpr int kButtonCount = 9;
    static constexpr int kRepeatDelay = 500;
    static constexpr int kRepeatInterval = 100;

    TDBNavigator(QWidget* parent, TUserPrompts& prompts);
    ~TDBNavigator() override;

    void SetDataSource(table::TDataSource* source) { link_.SetDataSource(source); }
    QToolButton* Button(TButton button) const { return buttons_[std::size_t(button)]; }
    void BtnClick(TButton button);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    class TLink final : public table::TDataLink {
    public:
        explicit TLink(TDBNavigator& navigator) : navigator_(navigator) {}

    protected:
        void ActiveChanged() override { navigator_.UpdateButtons(); }
        void EditingChanged() override { navigator_.UpdateButtons(); }
        void DataSetChanged() override { navigator_.UpdateButtons(); }
        void RecordChanged(table::TField*) override { navigator_.UpdateButtons(); }

    private:
        TDBNavigator& navigator_;
    };

    void UpdateButtons();

    TUserPrompts& prompts_;
    std::array<QToolButton*, kButtonCount> buttons_{};
    TLink link_{*this};
};

}  // namespace qm::app
