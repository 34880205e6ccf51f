#include "cli/case_fold.h"

#include "engine/ansi_case.h"
#include "richtext/cp1252.h"
#include "richtext/utf8.h"

namespace qm::cli {

std::string FoldCase(std::string_view utf8) {
    std::string folded;
    folded.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::size_t start = pos;
        const std::optional<char32_t> code_point = richtext::NextUtf8(utf8, pos);
        const std::optional<unsigned char> byte =
            code_point ? richtext::CodePointToCp1252(*code_point) : std::nullopt;
        if (byte) {
            richtext::AppendUtf8(folded, richtext::Cp1252ToCodePoint(engine::LowerAnsi(*byte)));
        } else {
            folded.append(utf8.substr(start, pos - start));
        }
    }
    return folded;
}

}  // namespace qm::cli
