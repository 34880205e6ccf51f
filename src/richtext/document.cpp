#include "richtext/document.h"

namespace qm::richtext {

std::vector<int> ListNumbers(const Document& document) {
    std::vector<int> numbers;
    numbers.reserve(document.paragraphs.size());
    int previous = 0;
    for (const auto& paragraph : document.paragraphs) {
        previous = paragraph.format.list == ListKind::kNumbered ? previous + 1 : 0;
        numbers.push_back(previous);
    }
    return numbers;
}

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
