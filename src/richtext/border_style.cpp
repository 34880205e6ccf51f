/*
 * Translates between border styles and their RTF control words by searching small constant tables.
 * Reading tries kWords first and then two lists of words that fold into no border or a single
 * line. Writing uses kWords alone, so a folded word is not written back as it was read.
 */
#include "richtext/border_style.h"

#include <utility>

namespace qm::richtext {
namespace {

// Serves both directions, so each style and each word stands here once; a second row for a style
// would never be written.
constexpr std::pair<BorderStyle, std::string_view> kWords[] = {
    {BorderStyle::kNone, "brdrnone"},        {BorderStyle::kSingle, "brdrs"},
    {BorderStyle::kThick, "brdrth"},         {BorderStyle::kDouble, "brdrdb"},
    {BorderStyle::kShadowed, "brdrsh"},      {BorderStyle::kDotted, "brdrdot"},
    {BorderStyle::kDashed, "brdrdash"},      {BorderStyle::kSmallDashed, "brdrdashsm"},
    {BorderStyle::kDotDashed, "brdrdashd"},  {BorderStyle::kDotDotDashed, "brdrdashdd"},
    {BorderStyle::kHairline, "brdrhair"},    {BorderStyle::kTriple, "brdrtriple"},
    {BorderStyle::kWavy, "brdrwavy"},        {BorderStyle::kEmbossed, "brdremboss"},
    {BorderStyle::kEngraved, "brdrengrave"}, {BorderStyle::kInset, "brdrinset"},
    {BorderStyle::kOutset, "brdroutset"},
};

// Words that also mean no border, and the styles read as a plain line.
constexpr std::string_view kAlsoNone[] = {"brdrnil", "brdrtbl"};
// For example, "brdrtnthsg" reads as kSingle and is then written as "brdrs".
constexpr std::string_view kReadAsSingle[] = {
    "brdrdashdotstr", "brdrframe",  "brdrtnthsg",   "brdrthtnsg", "brdrtnthtnsg",
    "brdrtnthmg",     "brdrthtnmg", "brdrtnthtnmg", "brdrtnthlg", "brdrthtnlg",
    "brdrtnthtnlg",   "brdrwavydb", "brdrart",
};

}  // namespace

// The match is exact and takes the word without its backslash; an unknown word gives nothing,
// leaving the choice to the caller.
std::optional<BorderStyle> BorderStyleFromWord(std::string_view word) {
    for (const auto& [style, name] : kWords) {
        if (name == word) {
            return style;
        }
    }
    for (const std::string_view name : kAlsoNone) {
        if (name == word) {
            return BorderStyle::kNone;
        }
    }
    for (const std::string_view name : kReadAsSingle) {
        if (name == word) {
            return BorderStyle::kSingle;
        }
    }
    return std::nullopt;
}

std::string_view BorderStyleWord(BorderStyle style) {
    for (const auto& [known, name] : kWords) {
        if (known == style) {
            return name;
        }
    }
    // Reached by a style without a row in kWords, so that a usable word still comes out.
    return "brdrs";
}

}  // namespace qm::richtext
