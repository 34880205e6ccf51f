#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>

namespace qm::container {

// Looks at one entry's bytes while a collection is read, before the entry
// is complete, so that a reader who knows what an entry must hold can
// refuse a damaged or crafted one having read no more of it than decides
// the matter, however long it claims to be.
class TEntryCheck {
public:
    virtual ~TEntryCheck() = default;

    // The entry's first bytes, in one piece, more at each call; the last
    // call has all of them. What it raises ends the read.
    virtual void Received(std::span<const std::uint8_t> bytes) = 0;
};

// The check for an entry of this name and stated length, or nullptr when
// there is nothing to check.
using TEntryChecks =
    std::function<std::unique_ptr<TEntryCheck>(std::string_view name, std::uint32_t length)>;

// Takes one entry's bytes over while a collection is read, a piece at a
// time as they arrive, for a reader that has a home of its own for them:
// the collection then keeps the entry without its bytes, and the bytes are
// not held twice.
class TEntryTaker {
public:
    virtual ~TEntryTaker() = default;

    // The entry's next bytes, in order; they are not kept after the call.
    // What it raises ends the read.
    virtual void Take(std::span<const std::uint8_t> bytes) = 0;
};

// The taker for an entry of this name and stated length, or nullptr when
// the collection is to keep the entry's bytes.
using TEntryTakers =
    std::function<std::unique_ptr<TEntryTaker>(std::string_view name, std::uint32_t length)>;

// What a reader of a collection does with each entry as it arrives: a
// taker, when it gives one, in place of the check.
struct TEntryReaders {
    TEntryChecks Check;
    TEntryTakers Take;
};

}  // namespace qm::container
