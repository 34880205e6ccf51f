#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::app {

// The text form of the settings store: a line "[key path]" opens a key, and
// each line "name"="value" below it holds a value. Inside the quotes a
// backslash escapes a quote or a backslash, and \xHH stands for a control
// byte, so any byte string survives. Other lines are ignored.
struct TSettingsSection {
    std::string Path;
    std::vector<std::pair<std::string, std::string>> Values;
};

std::vector<TSettingsSection> ParseSettings(std::string_view text);
std::string FormatSettings(const std::vector<TSettingsSection>& sections);

}  // namespace qm::app
