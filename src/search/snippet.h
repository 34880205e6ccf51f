#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qm::search {

// One line of text around a match, for a list of results: blanks of every
// kind become single spaces, and an ellipsis stands where text was left out.
struct TSnippet {
    std::string Before;
    std::string Match;
    std::string After;

    friend bool operator==(const TSnippet&, const TSnippet&) = default;
};

// The match is the bytes [begin, end) of `utf8`, on character boundaries.
// About `context` characters are kept before it (starting at a word where
// one starts close enough) and twice as many after it.
TSnippet MakeSnippet(std::string_view utf8, std::size_t begin, std::size_t end,
                     std::size_t context = 40);

}  // namespace qm::search
