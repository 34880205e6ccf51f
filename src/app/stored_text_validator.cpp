/*
 * Checks input by trying the real conversion to stored form, and words the hint for a character
 * that fails it.
 */
#include "app/stored_text_validator.h"

#include <QToolTip>
#include <QWidget>

#include "app/stored_text.h"

namespace qm::app {

QValidator::State TStoredTextValidator::validate(QString& input, int&) const {
    QString refused;
    if (ToStored(input, &refused))
        return Acceptable;
    if (onRefused_)
        onRefused_(refused);
    // Invalid, unlike Intermediate, makes a line edit drop the change.
    return Invalid;
}

QString RefusedCharacterHint(const QString& character) {
    // toUcs4 joins a surrogate pair into one code point.
    const char32_t codePoint = character.isEmpty() ? 0 : character.toUcs4().value(0);
    // Omega, 0x3A9, is padded to U+03A9.
    return QStringLiteral("The character \u201C%1\u201D (U+%2) cannot be stored in a document.")
        .arg(character, QString::number(codePoint, 16).toUpper().rightJustified(4, QChar('0')));
}

void ShowRefusedCharacter(QWidget* control, const QString& character) {
    QToolTip::showText(control->mapToGlobal(QPoint(0, control->height())),
                       RefusedCharacterHint(character), control);
}

}  // namespace qm::app
