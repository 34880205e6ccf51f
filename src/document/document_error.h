#pragma once

#include <stdexcept>
#include <string>

namespace qm::document {

// A document file that was read but does not hold up as a document.
class EDocumentDamaged : public std::runtime_error {
public:
    explicit EDocumentDamaged(const std::string& problem)
        : std::runtime_error("The document is damaged: " + problem), problem_(problem) {}

    // What is wrong, without the leading words.
    const std::string& Problem() const { return problem_; }

private:
    std::string problem_;
};

}  // namespace qm::document
