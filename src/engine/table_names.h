#pragma once

#include <string>
#include <string_view>

namespace qm::engine {

inline constexpr std::string_view kDataExtension = ".DAT";
inline constexpr std::string_view kIndexExtension = ".IDX";
inline constexpr std::string_view kBlobExtension = ".BLB";
inline constexpr std::string_view kDataBackupExtension = ".DBK";
inline constexpr std::string_view kIndexBackupExtension = ".IBK";
inline constexpr std::string_view kBlobBackupExtension = ".BBK";

inline constexpr std::size_t kMaxTableNameLength = 255;

// `name` trimmed, with its extension replaced by `extension` unless it has
// that extension already (compared ignoring case), in which case it is kept
// as written.
std::string WithExtension(std::string_view name, std::string_view extension);

// The name a table is known by: the data file rule applied, at most
// kMaxTableNameLength characters.
std::string TableNameOf(std::string_view name);

// The names of a table's three files. In-memory tables use the bare names;
// disk tables put their directory path (with its trailing separator) first.
struct TableFileNames {
    std::string Data;
    std::string Index;
    std::string Blob;

    static TableFileNames For(std::string_view tableName, std::string_view directoryPath);
    // The names the files take when the table is renamed to its backup.
    static TableFileNames BackupFor(std::string_view tableName, std::string_view directoryPath);
};

}  // namespace qm::engine
