#pragma once

#include <QSyntaxHighlighter>

namespace qm::app {

class TSpellChecker;

// Marks, without changing the text or its stored formats, what the editor
// points out as the user types: web and mail addresses drawn as links, and
// (while spell checking is on) misspelt words underlined with a wave.
class TEditorHighlighter final : public QSyntaxHighlighter {
public:
    TEditorHighlighter(QTextDocument* document, const TSpellChecker& spelling);

    bool SpellChecking() const { return spellChecking_; }
    void SetSpellChecking(bool on);

protected:
    void highlightBlock(const QString& text) override;

private:
    const TSpellChecker& spelling_;
    bool spellChecking_ = false;
};

// The word at `position` of `text` (letters, digits and inner apostrophes),
// with its start; empty when there is none.
struct TWordAt {
    qsizetype Start = 0;
    QString Word;
};
TWordAt WordAt(const QString& text, qsizetype position);

// The words of `text` a spelling check looks at, with their starts:
// runs of letters with inner apostrophes, leaving out anything with digits
// and web addresses.
QList<TWordAt> CheckedWords(const QString& text);

}  // namespace qm::app
