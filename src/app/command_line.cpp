/*
 * Rebuilds one path from split arguments: program, My, notes.qmr give "My notes.qmr".
 */
#include "app/command_line.h"

namespace qm::app {

std::string PendingFileNameFrom(const std::vector<std::string>& arguments) {
    std::string path;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        if (i > 1)
            path += ' ';
        path += arguments[i];
    }
    return path;
}

}  // namespace qm::app
