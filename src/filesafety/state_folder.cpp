/*
 * Resolves the state folder through a chain of fallbacks, from XDG_STATE_HOME to HOME to the user
 * database, and creates it on first use.
 */
#include "filesafety/state_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace qm::filesafety {
namespace {

std::filesystem::path HomeFolder() {
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/')
        return home;
    // getpwuid gives null for a user id without an entry, which leaves the root folder as the last
    // resort.
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr)
        return user->pw_dir;
    return "/";
}

std::filesystem::path StateHome() {
    // The XDG rules ignore a relative setting.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/')
        return state;
    return HomeFolder() / ".local" / "state";
}

}  // namespace

std::filesystem::path StateFolder(const std::string& what) {
    const std::filesystem::path program = StateHome() / "quillmere";
    const std::filesystem::path folder = program / what;
    if (!std::filesystem::exists(folder)) {
        std::filesystem::create_directories(folder);
        // New folders get the process's default mode, so the program's two levels are narrowed
        // afterwards; the folders above them are left alone. A folder that already exists keeps
        // the mode it has.
        for (const std::filesystem::path& made : {program, folder})
            std::filesystem::permissions(made, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
    }
    return folder;
}

}  // namespace qm::filesafety
