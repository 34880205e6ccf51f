/*
 * Changes the case of single bytes by fixed distances: 0x20 for ASCII and accented letters, 0x10
 * for the three caron-range pairs. Ÿ and ÿ fit neither distance and are mapped by name. The string
 * versions apply this byte by byte, so a text keeps its length.
 */
#include "engine/ansi_case.h"

namespace qm::engine {
namespace {

constexpr std::uint8_t kMultiplicationSign = 0xD7;
constexpr std::uint8_t kDivisionSign = 0xF7;
constexpr std::uint8_t kCapitalYDiaeresis = 0x9F;
constexpr std::uint8_t kSmallYDiaeresis = 0xFF;

// Š, Œ and Ž sit 0x10 below their small letters.
bool IsCapitalWithCaronPair(std::uint8_t c) {
    return c == 0x8A || c == 0x8C || c == 0x8E;
}

}  // namespace

std::uint8_t UpperAnsi(std::uint8_t c) {
    // The range stops at 0xFE because 0xFF less 0x20 would be 0xDF, which is ß and not the capital
    // of ÿ.
    if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != kDivisionSign)) {
        return static_cast<std::uint8_t>(c - 0x20);
    }
    // 0x9A gives 0x8A and matches. For bytes below 0x10 the subtraction wraps, 0x05 to 0xF5 for
    // instance, which is none of the three capitals.
    if (IsCapitalWithCaronPair(static_cast<std::uint8_t>(c - 0x10))) {
        return static_cast<std::uint8_t>(c - 0x10);
    }
    if (c == kSmallYDiaeresis)
        return kCapitalYDiaeresis;
    return c;
}

std::uint8_t LowerAnsi(std::uint8_t c) {
    // Without the exception, the multiplication sign 0xD7 would turn into the division sign 0xF7.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != kMultiplicationSign)) {
        return static_cast<std::uint8_t>(c + 0x20);
    }
    if (IsCapitalWithCaronPair(c))
        return static_cast<std::uint8_t>(c + 0x10);
    if (c == kCapitalYDiaeresis)
        return kSmallYDiaeresis;
    return c;
}

void UpperAnsiInPlace(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(UpperAnsi(static_cast<std::uint8_t>(c)));
}

void LowerAnsiInPlace(std::string& text) {
    for (char& c : text)
        c = static_cast<char>(LowerAnsi(static_cast<std::uint8_t>(c)));
}

}  // namespace qm::engine
