#include "filesafety/previous_version.h"

#include <unistd.h>

#include <cerrno>
#include <random>
#include <system_error>

#include "container/file_io.h"
#include "container/stream_error.h"

namespace qm::filesafety {
namespace {

// A second name for the file's contents, in one step; false where the file
// system has no such names or refuses them.
bool LinkAs(const std::filesystem::path& file, const std::filesystem::path& target) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary = target;
        // Built by appending: GCC 12 warns falsely (-Wrestrict) about a
        // literal put in front of a string.
        std::string name = ".";
        name += target.filename().string();
        name += ".link-";
        name += std::to_string(random());
        temporary.replace_filename(name);
        if (::link(file.c_str(), temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            return false;
        }
        const bool renamed = ::rename(temporary.c_str(), target.c_str()) == 0;
        // A rename between two names of one file leaves both names.
        ::unlink(temporary.c_str());
        return renamed;
    }
    return false;
}

}  // namespace

std::filesystem::path PreviousVersionPath(const std::filesystem::path& document) {
    std::filesystem::path previous = document;
    previous += "~";
    return previous;
}

void KeepPreviousVersion(const std::filesystem::path& document) {
    const std::filesystem::path file = container::FollowLinks(document);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return;
    const std::filesystem::path previous = PreviousVersionPath(document);
    if (LinkAs(file, previous))
        return;
    container::ReplaceFileContents(previous, container::ReadWholeFile(file).Bytes());
}

}  // namespace qm::filesafety
