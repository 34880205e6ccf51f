#pragma once

#include <filesystem>
#include <string>

namespace qm::app {

// Associates "*.qmr" files with the program the freedesktop way, in the
// user's data folder ($XDG_DATA_HOME, or ~/.local/share): a shared-mime-info
// package naming the type "Quillmere File", a desktop entry that opens such
// files with the program at `program` (made absolute), and the program's
// icon. Files whose contents are already right are left alone; the answer
// says whether any was written, so that the desktop's caches need
// refreshing. Raises std::filesystem::filesystem_error when a file cannot be
// written.
struct TFileTypeRegistration {
    std::filesystem::path DataHome;
    std::filesystem::path MimePackage;
    std::filesystem::path DesktopEntry;
    std::filesystem::path Icon;
};

inline constexpr const char* kDocumentMimeType = "application/x-quillmere";

std::filesystem::path DefaultDataHome();
TFileTypeRegistration RegistrationFiles(const std::filesystem::path& dataHome);

// `iconPng` holds the program icon as PNG bytes.
bool RegisterFileType(const TFileTypeRegistration& files, const std::filesystem::path& program,
                      const std::string& iconPng);

// The Exec value of a desktop entry that starts `program` with one file:
// the path quoted and escaped as the desktop entry format asks.
std::string DesktopExecLine(const std::filesystem::path& program);

}  // namespace qm::app
