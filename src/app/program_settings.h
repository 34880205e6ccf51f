#pragma once

#include <string>
#include <vector>

#include "app/settings_store.h"

namespace qm::app {

// The font of one level of the tree as the settings keep it.
struct TreeFontSetting {
    std::string Name = "MS Sans Serif";
    int Size = 8;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    friend bool operator==(const TreeFontSetting&, const TreeFontSetting&) = default;
};

enum class TTreeLevel { Category, Article };

// The program's settings under "Software\Tamberlow\Quillmere": the recent
// files in "History" (the value names, in stored order) and the two tree
// fonts in "Options". Every value is text; a missing integer, or one that
// is not a decimal integer, reads as its default, and a boolean is an
// integer that is true when not 0.
class TProgramSettings {
public:
    static constexpr const char* kKey = "Software\\Tamberlow\\Quillmere";

    explicit TProgramSettings(TSettingsStore store) : store_(std::move(store)) {}

    // Opens the key (creating it) and reads the history.
    std::vector<std::string> ReadHistory() const;
    // Replaces the history by `paths`, at most the first six.
    void WriteHistory(const std::vector<std::string>& paths) const;
    TreeFontSetting ReadTreeFont(TTreeLevel level) const;
    // "KeepPreviousVersion" in "Options": whether saving keeps the file it
    // replaces as "NAME.qmr~"; on unless set to 0.
    bool ReadKeepPreviousVersion() const;
    void WriteTreeFont(TTreeLevel level, const TreeFontSetting& font) const;

    const TSettingsStore& Store() const { return store_; }

private:
    TSettingsStore store_;
};

// The integer a settings text holds: an optional sign and decimal digits
// that fit 32 bits; anything else gives `fallback`.
int SettingsInteger(const std::string& text, int fallback);

}  // namespace qm::app
