/*
 * Draws session names from one process-wide atomic counter, so concurrent constructions get
 * different numbers.
 */
#include "document/private_session.h"

#include <atomic>

namespace qm::document {

TPrivateSession::TPrivateSession() = default;

std::string TPrivateSession::NextName() {
    static std::atomic<unsigned> counter{0};
    return "Private session " + std::to_string(++counter);
}

}  // namespace qm::document
