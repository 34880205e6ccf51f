#include "richtext/document_builder.h"

namespace qm::richtext {

void PrintTo(const Document& document, std::ostream* out) {
    for (const Paragraph& p : document.paragraphs) {
        const ParagraphFormat& f = p.format;
        *out << "\n  paragraph align=" << static_cast<int>(f.alignment) << " li=" << f.left_indent
             << " fi=" << f.first_line_indent << " ri=" << f.right_indent
             << " sb=" << f.space_before << " sa=" << f.space_after
             << " list=" << static_cast<int>(f.list) << " tabs=" << f.tab_stops.size();
        for (const Run& r : p.runs) {
            const CharacterFormat& c = r.format;
            *out << "\n    run \"" << r.text << "\" b=" << c.bold << " i=" << c.italic
                 << " u=" << c.underline << " s=" << c.strike << " font='" << c.font
                 << "' size=" << c.size;
            if (c.colour) {
                *out << " colour=" << int{c.colour->red} << "," << int{c.colour->green} << ","
                     << int{c.colour->blue};
            }
            if (r.link) {
                *out << " link=" << *r.link;
            }
        }
    }
}

}  // namespace qm::richtext
