/*
 * Draws hidden text, web addresses and misspelt words in the editor, one text block at a time as
 * Qt asks for it. The formats set here belong to the display and not to the document, so the
 * body's own formatting is untouched. The passes run in that order and later ones draw over
 * earlier ones. The word functions work on plain text and share one pattern, so that finding a
 * word at a position and checking a text split it alike.
 */
#include "app/editor_highlighter.h"

#include <QRegularExpression>
#include <QTextBlock>

#include "app/rich_text_bridge.h"
#include "app/spell_checker.h"
#include "app/web_address.h"

namespace qm::app {
namespace {

const QRegularExpression& WordPattern() {
    // Apostrophes, straight or curly, count as part of a word between word characters alone:
    // "dogs' can't" gives "dogs" and "can't". The Unicode option lets \w match accented and
    // non-Latin letters.
    static const QRegularExpression pattern(QStringLiteral(R"([\w]+(?:['\x{2019}][\w]+)*)"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    return pattern;
}

bool Inside(const QList<TWebAddress>& addresses, qsizetype position) {
    for (const TWebAddress& address : addresses) {
        // The end is exclusive: an address at 5 with length 3 covers 5, 6 and 7.
        if (position >= address.Start && position < address.Start + address.Length)
            return true;
    }
    return false;
}

bool HasDigitOrUnderscore(const QString& word) {
    for (const QChar c : word) {
        if (c.isDigit() || c == QChar('_'))
            return true;
    }
    return false;
}

}  // namespace

TEditorHighlighter::TEditorHighlighter(QTextDocument* document, const TSpellChecker& spelling)
    : QSyntaxHighlighter(document), spelling_(spelling) {}

void TEditorHighlighter::SetSpellChecking(bool on) {
    // Drawing all blocks again is costly in a long body, so an unchanged setting does nothing.
    if (on == spellChecking_)
        return;
    spellChecking_ = on;
    rehighlight();
}

TWordAt WordAt(const QString& text, qsizetype position) {
    for (auto match = WordPattern().globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // The end is included so that a cursor just behind a word still finds it: in "the cat",
        // position 3 gives "the" and 7 gives "cat". Where no word touches the position the result
        // is a default TWordAt.
        if (position >= found.capturedStart() && position <= found.capturedEnd())
            return {found.capturedStart(), found.captured()};
    }
    return {};
}

QList<TWordAt> CheckedWords(const QString& text) {
    const QList<TWebAddress> addresses = FindWebAddresses(text);
    QList<TWordAt> words;
    for (auto match = WordPattern().globalMatch(text); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        // Words such as "MP3" or "file_name" and the parts of web addresses are left out, as a
        // dictionary would mark them for no use.
        if (!HasDigitOrUnderscore(found.captured()) && !Inside(addresses, found.capturedStart()))
            words.append({found.capturedStart(), found.captured()});
    }
    return words;
}

void TEditorHighlighter::highlightBlock(const QString& text) {
    // Hidden text is kept with the body; the editor shows it faint and
    // dotted so that it is not mistaken for the article's text.
    const QTextBlock block = currentBlock();
    for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
        const QTextFragment part = fragment.fragment();
        if (!IsHiddenText(part.charFormat()))
            continue;
        // Fragments count from the start of the document but setFormat from the start of the
        // block: a fragment at 120 in a block at 100 starts at 20.
        const int start = part.position() - block.position();
        QTextCharFormat hidden = format(start);
        hidden.setForeground(QColor(Qt::gray));
        hidden.setUnderlineStyle(QTextCharFormat::DotLine);
        setFormat(start, part.length(), hidden);
    }
    for (const TWebAddress& address : FindWebAddresses(text)) {
        QTextCharFormat link = format(int(address.Start));
        link.setForeground(QColor(Qt::blue));
        link.setFontUnderline(true);
        setFormat(int(address.Start), int(address.Length), link);
    }
    // This comes after the links, which are drawn whether or not spelling is checked.
    if (!spellChecking_ || !spelling_.Available())
        return;
    for (const TWordAt& word : CheckedWords(text)) {
        if (spelling_.IsCorrect(word.Word))
            continue;
        // setFormat replaces the range's whole format, so the word starts from what its first
        // character already has: a misspelt hidden word stays grey while its dotted line turns
        // into a red wave.
        QTextCharFormat misspelt = format(int(word.Start));
        misspelt.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        misspelt.setUnderlineColor(QColor(Qt::red));
        setFormat(int(word.Start), int(word.Word.size()), misspelt);
    }
}

}  // namespace qm::app
