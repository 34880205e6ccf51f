#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class Hunspell;

namespace qm::app {

// American English spelling through Hunspell and the installed en_US
// dictionary. Without a dictionary it is unavailable and finds every word
// correct.
class TSpellChecker {
public:
    // Looks for en_US.aff and en_US.dic in `folder`.
    explicit TSpellChecker(const QString& folder = QStringLiteral("/usr/share/hunspell"));
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker&) = delete;
    TSpellChecker& operator=(const TSpellChecker&) = delete;

    bool Available() const { return hunspell_ != nullptr; }
    bool IsCorrect(const QString& word) const;
    QStringList Suggestions(const QString& word) const;
    // Takes the word as correct for the rest of the run.
    void Accept(const QString& word);

private:
    std::unique_ptr<Hunspell> hunspell_;
};

}  // namespace qm::app
