#include "exchange/located_json.h"

#include <algorithm>
#include <iterator>

namespace qm::exchange {
namespace {

// Walks the text for the parser and keeps, where the parser can see it
// from its callback, how far it has read.
class ReadingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    ReadingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}

    reference operator*() const { return *at_; }
    ReadingIterator& operator++() {
        *furthest_ = ++at_;
        return *this;
    }
    ReadingIterator operator++(int) {
        ReadingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const ReadingIterator& other) const { return at_ == other.at_; }

private:
    const char* at_;
    const char** furthest_;
};

}  // namespace

LocatedJson ParseLocatedJson(std::string_view text) {
    LocatedJson located;
    const char* furthest = text.data();
    std::string array_name;
    std::vector<std::size_t>* offsets = nullptr;
    // Depth 0 is the top-level value, 1 its members, 2 their elements.
    const Json::parser_callback_t note = [&](int depth, Json::parse_event_t event, Json& parsed) {
        if (depth == 1 && event == Json::parse_event_t::key) {
            array_name = parsed.get<std::string>();
        } else if (depth == 1 && event == Json::parse_event_t::array_start) {
            offsets = &located.element_offsets[array_name];
        } else if (depth == 1 && event == Json::parse_event_t::array_end) {
            offsets = nullptr;
        } else if (depth == 2 && offsets != nullptr &&
                   (event == Json::parse_event_t::object_start ||
                    event == Json::parse_event_t::array_start ||
                    event == Json::parse_event_t::value)) {
            // The parser has just read the element's first token; an
            // offset on its line is all a reader needs.
            offsets->push_back(static_cast<std::size_t>(furthest - text.data()) - 1);
        }
        return true;
    };
    located.root = Json::parse(ReadingIterator(text.data(), &furthest),
                               ReadingIterator(text.data() + text.size(), &furthest), note);
    return located;
}

TextPlaces::TextPlaces(std::string_view text) : line_starts_{0} {
    for (std::size_t at = text.find('\n'); at != std::string_view::npos;
         at = text.find('\n', at + 1)) {
        line_starts_.push_back(at + 1);
    }
}

std::string TextPlaces::Describe(std::size_t offset) const {
    const auto line = std::upper_bound(line_starts_.begin(), line_starts_.end(), offset) - 1;
    return "line " + std::to_string(line - line_starts_.begin() + 1) + ", column " +
           std::to_string(offset - *line + 1);
}

}  // namespace qm::exchange
