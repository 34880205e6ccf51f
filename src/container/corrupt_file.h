#pragma once

#include <stdexcept>
#include <string>

namespace qm::container {

// A document file (or the compressed data inside one) that fails the
// container's own checks. Deliberately not a database error: the program
// reports it as a damaged file, not as a failing table.
class ECorruptFile : public std::runtime_error {
public:
    explicit ECorruptFile(const std::string& message = "File is corrupt.")
        : std::runtime_error(message) {}
};

}  // namespace qm::container
