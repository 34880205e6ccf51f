/*
 * Compares cells by value and works out the numbers and marker texts of list paragraphs.
 */
#include "richtext/document.h"

namespace qm::richtext {

bool operator==(const Cell& a, const Cell& b) {
    return a.format == b.format && a.blocks == b.blocks;
}

// The result has one entry for each block. Anything but a numbered paragraph resets the count, so
// numbered, numbered, plain, numbered gives 1, 2, 0, 1.
std::vector<int> ListNumbers(const std::vector<Block>& blocks) {
    std::vector<int> numbers;
    numbers.reserve(blocks.size());
    int previous = 0;
    for (const Block& block : blocks) {
        const auto* paragraph = std::get_if<Paragraph>(&block);
        previous = paragraph != nullptr && paragraph->format.list == ListKind::kNumbered
                       ? previous + 1
                       : 0;
        numbers.push_back(previous);
    }
    return numbers;
}

// The number matters only for numbered lists, where 3 gives "3. ".
std::string ListMarker(ListKind list, int number) {
    switch (list) {
        case ListKind::kBullet:
            return "- ";
        case ListKind::kNumbered:
            return std::to_string(number) + ". ";
        case ListKind::kNone:
            break;
    }
    return {};
}

}  // namespace qm::richtext
