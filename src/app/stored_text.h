#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace qm::app {

// Text inside a document is Windows-1252; the window shows Unicode. These
// convert at that edge and never lose a character silently.

QString FromStored(std::string_view stored);

// The stored form of `text`; nothing when a character has no Windows-1252
// byte, which `refused` (when given) then names.
std::optional<std::string> ToStored(const QString& text, QString* refused = nullptr);

// A message from the layers below for people to read: UTF-8 when it is,
// else the stored code page (messages may quote stored names).
QString MessageText(std::string_view message);

}  // namespace qm::app
