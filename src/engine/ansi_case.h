#pragma once

#include <cstdint>
#include <string>

namespace qm::engine {

// Letter case in the 8-bit Western code page (1252) as US English maps it:
// ASCII letters, the accented letters of 0xC0-0xFE (not the multiplication
// and division signs), and the pairs Š/š, Œ/œ, Ž/ž and Ÿ/ÿ. Other bytes,
// ß and µ among them, have no counterpart and stay as they are.
std::uint8_t UpperAnsi(std::uint8_t c);
std::uint8_t LowerAnsi(std::uint8_t c);

void UpperAnsiInPlace(std::string& text);
void LowerAnsiInPlace(std::string& text);

}  // namespace qm::engine
