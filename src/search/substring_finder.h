#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::search {

// Finds one byte string in long texts quickly: a vector scan compares two of
// its bytes, the rarest ones in ordinary text, at many places at once, and
// only where both agree are the whole bytes compared.
class TSubstringFinder {
public:
    // `needle` must not be empty.
    explicit TSubstringFinder(std::string needle);

    // The first occurrence in [begin, end), or nullptr.
    const char* Find(const char* begin, const char* end) const;
    std::size_t Size() const { return needle_.size(); }

private:
    const char* FindScalar(const char* begin, const char* end) const;

    std::string needle_;
    // The positions in the needle the scan compares.
    std::size_t first_ = 0;
    std::size_t second_ = 0;
};

}  // namespace qm::search
