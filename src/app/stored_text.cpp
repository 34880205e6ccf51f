/*
 * Converts between Qt strings and Windows-1252 by way of UTF-8, which the richtext converters work
 * with.
 */
#include "app/stored_text.h"

#include "richtext/cp1252.h"
#include "richtext/utf8.h"

namespace qm::app {

QString FromStored(std::string_view stored) {
    return QString::fromStdString(richtext::Cp1252ToUtf8(stored));
}

std::optional<std::string> ToStored(const QString& text, QString* refused) {
    const std::string utf8 = text.toStdString();
    richtext::Cp1252EncodeError error;
    std::optional<std::string> stored = richtext::Utf8ToCp1252(utf8, &error);
    if (!stored && refused) {
        std::string character;
        // An error without a code point is shown as the replacement character.
        richtext::AppendUtf8(character, error.code_point.value_or(richtext::kReplacementCharacter));
        *refused = QString::fromStdString(character);
    }
    return stored;
}

QString MessageText(std::string_view message) {
    // NextUtf8 itself moves pos forward. One malformed sequence, such as a lone byte E9, sends the
    // whole message through the code page.
    for (std::size_t pos = 0; pos < message.size();) {
        if (!richtext::NextUtf8(message, pos))
            return FromStored(message);
    }
    return QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size()));
}

}  // namespace qm::app
