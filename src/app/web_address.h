#pragma once

#include <QList>
#include <QString>

namespace qm::app {

class TUserPrompts;

// Web and mail addresses in a text: where each starts, how long it is, and
// the address it stands for ("www." addresses are web addresses).
struct TWebAddress {
    qsizetype Start = 0;
    qsizetype Length = 0;
    QString Address;
};

QList<TWebAddress> FindWebAddresses(const QString& text);

// Hands `address` to the desktop when it is a web (http, https), ftp or
// mail address; anything else (a local file, a script, a program) is
// refused with a message saying so. Leading and trailing blanks are
// ignored.
void OpenAddress(TUserPrompts& prompts, const QString& address);

// The message a refused address gets.
QString RefusedAddressMessage(const QString& address);

}  // namespace qm::app
