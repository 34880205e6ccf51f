#pragma once

#include <QValidator>
#include <functional>

namespace qm::app {

// Refuses, as it is typed or pasted, text with a character that a document
// cannot store, and tells `onRefused` which character it was, so that the
// control can say why the key did nothing.
class TStoredTextValidator final : public QValidator {
public:
    explicit TStoredTextValidator(QObject* parent,
                                  std::function<void(const QString& character)> onRefused)
        : QValidator(parent), onRefused_(std::move(onRefused)) {}

    State validate(QString& input, int& position) const override;

private:
    std::function<void(const QString&)> onRefused_;
};

// Shows beside `control` why `character` was not taken.
void ShowRefusedCharacter(QWidget* control, const QString& character);

// The text of that hint.
QString RefusedCharacterHint(const QString& character);

}  // namespace qm::app
