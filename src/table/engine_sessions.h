#pragma once

#include <string>
#include <string_view>

#include "engine/data_session.h"

namespace qm::table {

// The name the engine's default session goes by.
inline constexpr std::string_view kDefaultSessionName = "Default";

// The session a table component names: the default session for an empty
// name or "Default" (compared ignoring case), otherwise one registered under
// that name; any other name is refused with "Session '%s' not found".
engine::TDataSession& SessionNamed(std::string_view name);

// Makes a session known by name for as long as the registration lives.
class TSessionRegistration {
public:
    TSessionRegistration(std::string name, engine::TDataSession& session);
    ~TSessionRegistration();
    TSessionRegistration(const TSessionRegistration&) = delete;
    TSessionRegistration& operator=(const TSessionRegistration&) = delete;

private:
    std::string name_;
};

}  // namespace qm::table
