/*
 * Finds addresses in running text by pattern, and opens a single address only after checking its
 * kind and form. The two paths are separate: a found address is not checked until it is given to
 * OpenAddress.
 */
#include "app/web_address.h"

#include <QRegularExpression>
#include <QUrl>

#include "app/user_prompts.h"
#include "richtext/link_target.h"

namespace qm::app {

QList<TWebAddress> FindWebAddresses(const QString& text) {
    // The lookbehind keeps a match from starting inside a word or right after a dot or an @, as in
    // the host part of a mail address.
    static const QRegularExpression pattern(
        QStringLiteral(R"((?<![\w@.])(?:(?:https?|ftp)://|mailto:|www\.)[^\s<>"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    // Punctuation that ends a sentence is not part of the address.
    static const QRegularExpression trailing(QStringLiteral(R"([.,;:!?'\)\]]+$)"));
    QList<TWebAddress> addresses;
    for (auto match = pattern.globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        QString address = found.captured();
        address.remove(trailing);
        if (address.isEmpty())
            continue;
        const qsizetype length = address.size();
        if (address.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
            address.prepend(QStringLiteral("http://"));
        addresses.append({found.capturedStart(), length, address});
    }
    return addresses;
}

QString RefusedAddressMessage(const QString& address) {
    return QStringLiteral(
               "Only web (http, https), ftp and mail addresses are opened. "
               "This address was not opened:\n%1")
        .arg(address);
}

void OpenAddress(TUserPrompts& prompts, const QString& address) {
    const QString trimmed = address.trimmed();
    // Strict mode makes a malformed address invalid instead of repairing it.
    const QUrl url(trimmed, QUrl::StrictMode);
    if (richtext::IsExternalAddress(trimmed.toStdString()) && url.isValid() &&
        !url.scheme().isEmpty()) {
        prompts.OpenUrl(url);
        return;
    }
    prompts.Message(TMessageKind::Warning, RefusedAddressMessage(trimmed), QMessageBox::Ok);
}

}  // namespace qm::app
