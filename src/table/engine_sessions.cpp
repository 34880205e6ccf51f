/*
 * Keeps a process-wide list of named sessions behind one mutex. A TSessionRegistration adds an
 * entry when built and removes one of that name when destroyed; SessionNamed searches the list,
 * except for the default session, which is answered without it.
 */
#include "table/engine_sessions.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "table/database_errors.h"
#include "table/engine_table_errors.h"
#include "table/names.h"

namespace qm::table {
namespace {

// Does not own the session, which must outlive its registration.
struct TNamedSession {
    std::string Name;
    engine::TDataSession* Session;
};

// A function-local static is built on first use, so registrations made during static
// initialisation find it ready.
std::mutex& RegistryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<TNamedSession>& Registry() {
    static std::vector<TNamedSession> sessions;
    return sessions;
}

}  // namespace

engine::TDataSession& SessionNamed(std::string_view name) {
    if (name.empty() || SameText(name, kDefaultSessionName)) {
        return engine::DefaultSession();
    }
    std::lock_guard guard(RegistryLock());
    const auto& sessions = Registry();
    const int index = IndexOfName(sessions, name);
    if (index < 0) {
        DatabaseError(kSessionNotFound, {name});
    }
    return *sessions[std::size_t(index)].Session;
}

TSessionRegistration::TSessionRegistration(std::string name, engine::TDataSession& session)
    : name_(std::move(name)) {
    std::lock_guard guard(RegistryLock());
    Registry().push_back(TNamedSession{name_, &session});
}

TSessionRegistration::~TSessionRegistration() {
    std::lock_guard guard(RegistryLock());
    auto& sessions = Registry();
    const int index = IndexOfName(sessions, name_);
    if (index >= 0) {
        sessions.erase(sessions.begin() + index);
    }
}

}  // namespace qm::table
