/*
 * Derives the names of a table's data, index and blob files, and of their backups, from the table
 * name and a directory path. Both sets come from one helper that swaps the extension and then puts
 * the directory in front, so the rules on blanks and extensions are the same for live and backup
 * files.
 */
#include "engine/table_names.h"

#include "engine/file_list.h"

namespace qm::engine {
namespace {

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// Where the extension starts: the last dot of the last path component, or
// the end when it has none.
std::size_t ExtensionStart(std::string_view name) {
    // A dot before the last separator belongs to a directory: "a.b/orders" has no extension, so
    // the result is 10, its full length.
    const auto slash = name.find_last_of("/\\");
    const auto dot = name.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) {
        return name.size();
    }
    return dot;
}

TableFileNames NamesWith(std::string_view tableName, std::string_view directoryPath,
                         std::string_view data, std::string_view index, std::string_view blob) {
    const std::string prefix(directoryPath);
    return TableFileNames{prefix + WithExtension(tableName, data),
                          prefix + WithExtension(tableName, index),
                          prefix + WithExtension(tableName, blob)};
}

}  // namespace

std::string WithExtension(std::string_view name, std::string_view extension) {
    name = Trimmed(name);
    const std::size_t start = ExtensionStart(name);
    // A name without an extension compares as an empty suffix and gets the new one appended;
    // "orders.old" with ".IDX" becomes "orders.IDX".
    if (SameFileName(name.substr(start), extension))
        return std::string(name);
    return std::string(name.substr(0, start)) + std::string(extension);
}

std::string TableNameOf(std::string_view name) {
    // The limit counts the extension, so a stem of up to 251 characters keeps ".DAT" whole.
    return WithExtension(name, kDataExtension).substr(0, kMaxTableNameLength);
}

TableFileNames TableFileNames::For(std::string_view tableName, std::string_view directoryPath) {
    return NamesWith(tableName, directoryPath, kDataExtension, kIndexExtension, kBlobExtension);
}

TableFileNames TableFileNames::BackupFor(std::string_view tableName,
                                         std::string_view directoryPath) {
    return NamesWith(tableName, directoryPath, kDataBackupExtension, kIndexBackupExtension,
                     kBlobBackupExtension);
}

}  // namespace qm::engine
