/*
 * Builds the texts of a type package and a desktop entry and installs them with an icon under one
 * data folder. The same MIME type constant goes into both texts, which is what ties the file
 * pattern to the program. Each file passes through one compare-then-replace step, so a repeated
 * registration with the same program and icon writes nothing.
 */
#include "app/file_type_registration.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace qm::app {
namespace {

std::string MimePackageText() {
    return std::string(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
               "  <mime-type type=\"") +
           kDocumentMimeType +
           "\">\n"
           "    <comment>Quillmere File</comment>\n"
           "    <icon name=\"quillmere\"/>\n"
           "    <glob pattern=\"*.qmr\"/>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
}

std::string DesktopEntryText(const std::filesystem::path& program) {
    return std::string(
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Quillmere\n"
               "Comment=Articles under topics, kept in one document\n"
               "Exec=") +
           DesktopExecLine(program) +
           "\n"
           "Icon=quillmere\n"
           "MimeType=" +
           kDocumentMimeType +
           ";\n"
           "Categories=Office;\n"
           "Terminal=false\n";
}

// Writes the file unless it already holds exactly `text`; true when written.
bool WriteIfDifferent(const std::filesystem::path& file, const std::string& text) {
    {
        // A missing or unreadable file fails this test and is written like a differing one.
        std::ifstream in(file, std::ios::binary);
        if (in && std::string(std::istreambuf_iterator<char>(in), {}) == text)
            return false;
    }
    std::filesystem::create_directories(file.parent_path());
    // The new text goes to a sibling in the same folder, so the rename stays within one file
    // system and a reader finds the old file or the new one, not half of it.
    const std::filesystem::path temporary = file.string() + ".new";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        // Closing flushes the buffer, so a full disk shows in the stream's state before the rename
        // can replace the old file.
        out.close();
        if (!out)
            throw std::filesystem::filesystem_error("cannot write", temporary,
                                                    std::make_error_code(std::errc::io_error));
    }
    std::filesystem::rename(temporary, file);
    return true;
}

}  // namespace

std::filesystem::path DefaultDataHome() {
    // An unset, empty or relative value is passed over in favour of HOME.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        return data;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share";
    return std::filesystem::temp_directory_path();
}

TFileTypeRegistration RegistrationFiles(const std::filesystem::path& dataHome) {
    return {dataHome, dataHome / "mime" / "packages" / "quillmere.xml",
            dataHome / "applications" / "quillmere.desktop",
            dataHome / "icons" / "hicolor" / "48x48" / "apps" / "quillmere.png"};
}

// For example, /opt/a$b becomes "/opt/a\$b" in the first pass and "/opt/a\\$b" %f in the second; a
// percent sign in the path is doubled, while the one in the closing %f stays single because it is
// added last.
std::string DesktopExecLine(const std::filesystem::path& program) {
    // Inside the quotes, these four take a backslash; then the value as a
    // whole doubles every backslash, and a field code sign is written twice.
    std::string quoted = "\"";
    for (const char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string line;
    for (const char c : quoted) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '%')
            line += "%%";
        else
            line += c;
    }
    return line + " %f";
}

bool RegisterFileType(const TFileTypeRegistration& files, const std::filesystem::path& program,
                      const std::string& iconPng) {
    // The desktop may start the program from another folder, where a relative path would not lead
    // to it.
    const std::filesystem::path absolute = std::filesystem::absolute(program);
    bool written = WriteIfDifferent(files.MimePackage, MimePackageText());
    // The call stands left of the || so that it runs even when an earlier file was written.
    written = WriteIfDifferent(files.DesktopEntry, DesktopEntryText(absolute)) || written;
    written = WriteIfDifferent(files.Icon, iconPng) || written;
    return written;
}

}  // namespace qm::app
