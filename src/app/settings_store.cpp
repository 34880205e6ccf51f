/*
 * Keeps settings in a file and gives access to them by key. Opening a TSettingsKey loads the whole
 * file into memory; reads, writes and deletions then work on that copy, and Close writes all of it
 * back if something changed. Key and value names match without regard to ASCII case, and where a
 * name occurs twice, reading and writing use the first. A write that fails in Close comes out as a
 * std::system_error.
 */
#include "app/settings_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include "document/text_case.h"

namespace qm::app {
namespace {

// Far beyond any real settings; a larger file is not ours to read.
constexpr std::uintmax_t kMaxFileSize = 1 << 20;

// A missing file gives empty text and so no settings, which is the normal first start.
std::string ReadWholeFile(const std::filesystem::path& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error || size > kMaxFileSize)
        return {};
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void RaiseErrno(const std::string& what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Writes `text` beside `file` and renames it over the file, so that the
// settings are either the old ones or the new ones, never a part.
void ReplaceFile(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    // In the same directory, because rename can replace a file in one step just within one file
    // system; the process id keeps two running programs from writing to the same temporary.
    const std::filesystem::path temporary =
        file.parent_path() / (file.filename().string() + ".new-" + std::to_string(::getpid()));
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out)
        RaiseErrno("Cannot write the settings file " + temporary.string());
    // The order counts: fflush hands the buffered bytes to the system, and only then can fsync
    // force them to the disk. Renaming before that could leave an empty file after a crash.
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                         std::fflush(out) == 0 && ::fsync(::fileno(out)) == 0;
    // fclose and remove may overwrite errno, so the cause of a failed write is saved first.
    const int writeErrno = errno;
    if (std::fclose(out) != 0 || !written) {
        std::remove(temporary.c_str());
        errno = written ? errno : writeErrno;
        RaiseErrno("Cannot write the settings file " + temporary.string());
    }
    if (std::rename(temporary.c_str(), file.c_str()) != 0) {
        const int renameErrno = errno;
        std::remove(temporary.c_str());
        errno = renameErrno;
        RaiseErrno("Cannot replace the settings file " + file.string());
    }
}

bool SameName(std::string_view a, std::string_view b) {
    return document::SameIgnoringAsciiCase(a, b);
}

template <typename Keys>
auto FindKey(Keys& keys, std::string_view path) {
    return std::find_if(keys.begin(), keys.end(),
                        [&](const TSettingsSection& key) { return SameName(key.Path, path); });
}

// The backslash test keeps neighbours apart: for key "A", path "A\B" is within, as path[1] is a
// backslash, but "AB" is not.
bool IsWithin(std::string_view path, std::string_view key) {
    return SameName(path, key) || (path.size() > key.size() && path[key.size()] == '\\' &&
                                   SameName(path.substr(0, key.size()), key));
}

}  // namespace

std::filesystem::path TSettingsStore::DefaultFile() {
    std::filesystem::path base;
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        base = config;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::filesystem::path(home) / ".config";
    else
        base = std::filesystem::temp_directory_path();
    return base / "quillmere" / "settings";
}

TSettingsKey::TSettingsKey(const TSettingsStore& store, const std::string& path)
    : file_(store.file_), path_(path), keys_(ParseSettings(ReadWholeFile(store.file_))) {
    // Creating a missing key sets changed_, so opening a new key is enough for Close to write the
    // file.
    FindOrCreate(path_);
}

std::string TSettingsKey::PathOf(const std::string& subkey) const {
    return subkey.empty() ? path_ : path_ + '\\' + subkey;
}

const TSettingsSection* TSettingsKey::Find(const std::string& path) const {
    const auto found = FindKey(keys_, path);
    return found == keys_.end() ? nullptr : &*found;
}

TSettingsSection& TSettingsKey::FindOrCreate(const std::string& path) {
    if (const auto found = FindKey(keys_, path); found != keys_.end())
        return *found;
    changed_ = true;
    // This may move the sections, so pointers and references from earlier calls must not be used
    // after it.
    return keys_.emplace_back(TSettingsSection{path, {}});
}

std::vector<std::string> TSettingsKey::ValueNames(const std::string& subkey) const {
    std::vector<std::string> names;
    if (const TSettingsSection* key = Find(PathOf(subkey))) {
        for (const auto& [name, value] : key->Values) {
            // A name written twice by hand counts once, as its first.
            if (std::none_of(names.begin(), names.end(),
                             [&](const std::string& seen) { return SameName(seen, name); }))
                names.push_back(name);
        }
    }
    return names;
}

std::optional<std::string> TSettingsKey::ReadText(const std::string& subkey,
                                                  const std::string& name) const {
    if (const TSettingsSection* key = Find(PathOf(subkey))) {
        for (const auto& [valueName, value] : key->Values) {
            if (SameName(valueName, name))
                return value;
        }
    }
    return std::nullopt;
}

void TSettingsKey::WriteText(const std::string& subkey, const std::string& name,
                             const std::string& value) {
    TSettingsSection& key = FindOrCreate(PathOf(subkey));
    changed_ = true;
    for (auto& [valueName, stored] : key.Values) {
        if (SameName(valueName, name)) {
            stored = value;
            return;
        }
    }
    key.Values.emplace_back(name, value);
}

void TSettingsKey::DeleteSubKey(const std::string& subkey) {
    // An empty subkey means path_ itself, so the opened key goes with everything under it.
    const std::string path = PathOf(subkey);
    const auto removed =
        std::remove_if(keys_.begin(), keys_.end(),
                       [&](const TSettingsSection& key) { return IsWithin(key.Path, path); });
    if (removed != keys_.end()) {
        keys_.erase(removed, keys_.end());
        changed_ = true;
    }
}

void TSettingsKey::Close() {
    // The flag is cleared before writing, so a second Close does nothing, even if ReplaceFile
    // threw the first time.
    if (!std::exchange(changed_, false))
        return;
    ReplaceFile(file_, FormatSettings(keys_));
}

}  // namespace qm::app
