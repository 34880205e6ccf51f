#pragma once

#include <stdexcept>
#include <string>

namespace qm {

// The dataset layer's failure type: every database failure a user can see,
// engine errors included, is one of these and carries its display text.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace qm
