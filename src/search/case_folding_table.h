#pragma once

#include <array>
#include <cstdint>

namespace qm::search {

// Code points First, First + Stride, ... up to Last fold to themselves plus
// Delta.
struct TFoldRange {
    char32_t First;
    char32_t Last;
    std::uint8_t Stride;
    std::int32_t Delta;
};

// A code point that folds to two or three (the unused places hold 0).
struct TFullFold {
    char32_t CodePoint;
    std::array<char32_t, 3> Folded;
};

// Both sorted by code point.
extern const std::array<TFoldRange, 195> kFoldRanges;
extern const std::array<TFullFold, 104> kFullFolds;

}  // namespace qm::search
