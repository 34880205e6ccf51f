#include "richtext/plain_text.h"

namespace qm::richtext {

std::string RenderPlainText(const Document& document) {
    const std::vector<int> numbers = ListNumbers(document);
    std::string out;
    for (std::size_t i = 0; i < document.paragraphs.size(); ++i) {
        const Paragraph& paragraph = document.paragraphs[i];
        out += ListMarker(paragraph.format.list, numbers[i]);
        for (const Run& run : paragraph.runs) {
            out += run.text;
        }
        out += '\n';
    }
    return out;
}

}  // namespace qm::richtext
