/*
 * Passes words to Hunspell as UTF-8 and hands its suggestions back as Qt strings, with a null
 * hunspell_ standing for a missing dictionary.
 */
#include "app/spell_checker.h"

#include <QFileInfo>
#include <hunspell/hunspell.hxx>

namespace qm::app {

TSpellChecker::TSpellChecker(const QString& folder) {
    const QString affix = folder + QStringLiteral("/en_US.aff");
    const QString dictionary = folder + QStringLiteral("/en_US.dic");
    // Both files must be there, or hunspell_ stays null; the other methods test that pointer
    // before each call.
    if (QFileInfo::exists(affix) && QFileInfo::exists(dictionary))
        hunspell_ = std::make_unique<Hunspell>(affix.toLocal8Bit().constData(),
                                               dictionary.toLocal8Bit().constData());
}

// Defined here because the header only declares Hunspell, and unique_ptr needs the complete type
// to delete it.
TSpellChecker::~TSpellChecker() = default;

// The dictionary is UTF-8.
bool TSpellChecker::IsCorrect(const QString& word) const {
    return !hunspell_ || hunspell_->spell(word.toStdString());
}

QStringList TSpellChecker::Suggestions(const QString& word) const {
    QStringList suggestions;
    if (hunspell_) {
        for (const std::string& suggestion : hunspell_->suggest(word.toStdString()))
            suggestions.append(QString::fromStdString(suggestion));
    }
    return suggestions;
}

void TSpellChecker::Accept(const QString& word) {
    if (hunspell_)
        hunspell_->add(word.toStdString());
}

}  // namespace qm::app
