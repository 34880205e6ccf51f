#include "search/body_text.h"

#include "richtext/reader.h"

namespace qm::search {

std::string BodyText(std::string_view storedBody) {
    const richtext::Document document = richtext::ReadRtf(storedBody);
    std::string text;
    for (const richtext::Paragraph& paragraph : document.paragraphs) {
        if (&paragraph != &document.paragraphs.front())
            text += '\n';
        for (const richtext::Run& run : paragraph.runs)
            text += run.text;
    }
    return text;
}

}  // namespace qm::search
