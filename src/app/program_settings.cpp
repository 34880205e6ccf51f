/*
 * Reads and writes the recent files and the tree fonts as text values in the settings store. Each
 * call opens its own key, does its work and closes it, so this class holds no setting between
 * calls. The two directions differ on failure: a read ignores an error from closing, while a write
 * lets it reach the caller. Numbers and booleans go through SettingsInteger, so a malformed text
 * falls back to a default instead of raising an error.
 */
#include "app/program_settings.h"

#include <charconv>

#include "document/recent_files.h"

namespace qm::app {
namespace {

constexpr const char* kHistory = "History";
constexpr const char* kOptions = "Options";

// The value names of one level's font, in the order the font command
// writes the styles.
struct FontNames {
    const char* Name;
    const char* Size;
    const char* Bold;
    const char* Italic;
    const char* StrikeOut;
    const char* Underline;
};

const FontNames& NamesOf(TTreeLevel level) {
    // These are filled by position, with strike-out before underline, the reverse of their order
    // in TreeFontSetting. Swapping the two would still compile and would exchange the styles in
    // the store.
    static const FontNames category{"CatFont",   "CatSize",   "CatBold",
                                    "CatItalic", "CatStrike", "CatUnder"};
    static const FontNames article{"ArtFont",   "ArtSize",   "ArtBold",
                                   "ArtItalic", "ArtStrike", "ArtUnder"};
    return level == TTreeLevel::Category ? category : article;
}

int ReadInteger(const TSettingsKey& key, const char* name, int fallback) {
    const std::optional<std::string> text = key.ReadText(kOptions, name);
    return text ? SettingsInteger(*text, fallback) : fallback;
}

// A missing or malformed value reads as false: "2" and "-1" are true, while "0" and "yes" are
// false.
bool ReadBoolean(const TSettingsKey& key, const char* name) {
    return ReadInteger(key, name, 0) != 0;
}

// Reading never stops the program: a key that cannot be created on disk
// reads as it is.
void CloseAfterReading(TSettingsKey& key) {
    try {
        key.Close();
    } catch (const std::exception&) {
    }
}

void WriteBoolean(TSettingsKey& key, const char* name, bool value) {
    key.WriteText(kOptions, name, value ? "1" : "0");
}

}  // namespace

int SettingsInteger(const std::string& text, int fallback) {
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    // from_chars accepts a minus sign but not a plus, so a leading plus is stepped over first.
    if (begin != end && *begin == '+')
        ++begin;
    int value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The whole text must be used up: "12x" stops at the x and gives the fallback, as does
    // "3000000000", which does not fit an int.
    return error == std::errc() && stop == end && begin != end ? value : fallback;
}

std::vector<std::string> TProgramSettings::ReadHistory() const {
    TSettingsKey key(store_, kKey);
    std::vector<std::string> history = key.ValueNames(kHistory);
    CloseAfterReading(key);
    return history;
}

void TProgramSettings::WriteHistory(const std::vector<std::string>& paths) const {
    TSettingsKey key(store_, kKey);
    // The old list goes first; otherwise paths that are no longer in `paths` would remain as
    // values beside the new ones. An empty `paths` thus clears the history.
    key.DeleteSubKey(kHistory);
    for (std::size_t i = 0; i < paths.size() && i < document::TRecentFiles::kStored; ++i)
        key.WriteText(kHistory, paths[i], "");
    key.Close();
}

TreeFontSetting TProgramSettings::ReadTreeFont(TTreeLevel level) const {
    const FontNames& names = NamesOf(level);
    TSettingsKey key(store_, kKey);
    // Starts out with the struct's own defaults, which then serve as the fallbacks for the name
    // and the size.
    TreeFontSetting font;
    font.Name = key.ReadText(kOptions, names.Name).value_or(font.Name);
    font.Size = ReadInteger(key, names.Size, font.Size);
    font.Bold = ReadBoolean(key, names.Bold);
    font.Italic = ReadBoolean(key, names.Italic);
    font.Underline = ReadBoolean(key, names.Underline);
    font.StrikeOut = ReadBoolean(key, names.StrikeOut);
    CloseAfterReading(key);
    return font;
}

bool TProgramSettings::ReadKeepPreviousVersion() const {
    TSettingsKey key(store_, kKey);
    // The fallback is 1, so a missing or malformed value leaves the option on.
    const bool keep = ReadInteger(key, "KeepPreviousVersion", 1) != 0;
    CloseAfterReading(key);
    return keep;
}

void TProgramSettings::WriteTreeFont(TTreeLevel level, const TreeFontSetting& font) const {
    const FontNames& names = NamesOf(level);
    TSettingsKey key(store_, kKey);
    key.WriteText(kOptions, names.Name, font.Name);
    key.WriteText(kOptions, names.Size, std::to_string(font.Size));
    WriteBoolean(key, names.Bold, font.Bold);
    WriteBoolean(key, names.Italic, font.Italic);
    WriteBoolean(key, names.StrikeOut, font.StrikeOut);
    WriteBoolean(key, names.Underline, font.Underline);
    key.Close();
}

}  // namespace qm::app
