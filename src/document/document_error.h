#pragma once

#include <stdexcept>
#include <string>

namespace qm::document {

// A document file that was read but does not hold up as a document.
class EDocumentDamaged : public std::runtime_error {
public:
    explicit EDocumentDamaged(const std::string& problem)
        : std::runtime_error("The document is damaged: " + problem) {}
};

}  // namespace qm::document
