#pragma once

#include <cstdint>
#include <span>

#include "engine/table_image.h"

namespace qm::engine {

class TDataTable;

using TPartBytes = std::span<const std::uint8_t>;

// The bytes of a table's three files, wherever they lie; Blob is unused for
// a table without blob fields.
struct TTableFileBytes {
    std::span<const std::uint8_t> Data;
    std::span<const std::uint8_t> Index;
    std::span<const std::uint8_t> Blob;
};

// Checks a received image before it replaces anything: its three files
// must pass the checks a table makes when it is first opened, its records
// must be laid out as the table's are (same fields, sizes, offsets and blob
// fields) and its indexes defined as the table's are, since cursors on the
// table keep using the definitions they have. Raises, in the table's name, what opening such
// files would raise (12035, 15878) or else 8961.
void CheckTableImage(const TDataTable& table, const TableImageLayout& layout,
                     std::span<const std::uint8_t> image);

// The same checks for files about to replace the table's, given apart.
void CheckTableFiles(const TDataTable& table, const TTableFileBytes& files);

// The same checks on an image while it arrives as a stream of a known size,
// image and padding: each is made once the bytes it reads are in, so a
// damaged or crafted stream is refused having cost no more than its bytes
// up to the first header, length or part that does not hold. A stream the
// layout cannot fit (TableImageLayout::DecodeKnown) raises 11017.
class TImageArrivalCheck {
public:
    TImageArrivalCheck(const TDataTable& table, std::int64_t size) : table_(table), size_(size) {}

    // `received`: the stream's first bytes, more at each call.
    void Received(std::span<const std::uint8_t> received);
    // The same for a stream whose parts' bytes are kept apart as they
    // arrive: `layout` knows the lengths of as many parts as `present`
    // holds, each holding what of its part is in, and `received` counts the
    // stream's bytes in.
    void ReceivedApart(const TableImageLayout& layout, std::span<const TPartBytes> present,
                       std::int64_t received);
    // Whether every part has passed.
    bool Passed() const { return passed_; }
    // Refuses a stream whose layout cannot be (11017), in the table's name.
    [[noreturn]] void RaiseLayout() const;

private:
    const TDataTable& table_;
    std::int64_t size_;
    // How many bytes must be in before a check can tell more.
    std::int64_t needed_ = TableImageLayout::kLengthSize;
    bool passed_ = false;
};

}  // namespace qm::engine
