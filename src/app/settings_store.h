#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/settings_file.h"

namespace qm::app {

// The per-user settings store: keys named by backslash paths
// ("Software\Tamberlow\Quillmere\Options"), each holding named text values
// in the order they were written. It lives in one text file, read when a
// key is opened and replaced whole (through a temporary file and a rename)
// when a changed key is closed, so that another program instance's writes
// in between are kept. Key and value names compare ignoring the case of A
// to Z. A file that cannot be read, or lines of it that do not parse, read
// as missing keys and values: settings never stop the program.
class TSettingsStore {
public:
    explicit TSettingsStore(std::filesystem::path file) : file_(std::move(file)) {}

    // $XDG_CONFIG_HOME (or ~/.config) / quillmere / settings.
    static std::filesystem::path DefaultFile();

    const std::filesystem::path& File() const { return file_; }

private:
    friend class TSettingsKey;
    std::filesystem::path file_;
};

// A key opened in the store (created when missing), with its subkeys.
// Changes are written by Close(); a key dropped without Close() writes
// nothing.
class TSettingsKey {
public:
    TSettingsKey(const TSettingsStore& store, const std::string& path);

    // The value names of a subkey ("" for the key itself) in stored order.
    std::vector<std::string> ValueNames(const std::string& subkey) const;
    std::optional<std::string> ReadText(const std::string& subkey, const std::string& name) const;
    // Creates the subkey when missing.
    void WriteText(const std::string& subkey, const std::string& name, const std::string& value);
    // Removes the subkey with its values and its own subkeys.
    void DeleteSubKey(const std::string& subkey);
    // Writes the store when anything changed (creating the key counts);
    // raises std::system_error when the file cannot be written.
    void Close();

private:
    std::string PathOf(const std::string& subkey) const;
    const TSettingsSection* Find(const std::string& path) const;
    TSettingsSection& FindOrCreate(const std::string& path);

    std::filesystem::path file_;
    std::string path_;
    std::vector<TSettingsSection> keys_;
    bool changed_ = false;
};

}  // namespace qm::app
