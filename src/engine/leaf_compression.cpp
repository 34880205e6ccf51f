/*
 * Packs the sorted entries of a leaf into bytes and unpacks them again. Each entry is a two-byte
 * count field, the key bytes that were not left out, and the record reference. ShapeOf decides
 * what is left out, and the size functions and the encoder both go by it, so a computed size
 * matches what is written. The decoder takes the counts from the bytes instead, checks them
 * against the key length and the input left, and rebuilds each key with the help of the one before
 * it.
 */
#include "engine/leaf_compression.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"

namespace qm::engine {
namespace {

constexpr std::size_t kReferenceSize = 4;
// One u16 count, or the two u8 counts of the both-ends mode.
constexpr std::size_t kCountFieldSize = 2;
// The both-ends mode keeps its two counts in single bytes.
constexpr std::size_t kByteCountLimit = 255;
// The both-ends mode only drops trailing zeros when this much is left after
// the shared leading bytes.
constexpr std::size_t kMinRestForTrailing = 5;

// Key bytes an entry leaves out: those shared with the previous key, and
// zeros just before the tail.
struct TEntryShape {
    std::size_t Leading = 0;
    std::size_t Trailing = 0;
};

std::size_t SharedPrefix(const std::uint8_t* a, const std::uint8_t* b, std::size_t length) {
    std::size_t n = 0;
    while (n < length && a[n] == b[n])
        ++n;
    return n;
}

std::size_t TrailingZeros(const std::uint8_t* key, std::size_t from, std::size_t to) {
    std::size_t n = 0;
    // The bound stops the count at `from`, and gives 0 when `from` is already past `to`.
    while (to > from + n && key[to - n - 1] == 0)
        ++n;
    return n;
}

// Take a non-unique 10-byte key in Both mode that shares 2 bytes with the previous key and has
// zeros in bytes 4 and 5, counted from 0. The tail starts at 6, so Leading is 2, Trailing is 2 and
// 6 bytes are stored: 2 from the middle and the 4 of the tail.
TEntryShape ShapeOf(const TLeafFormat& f, const std::uint8_t* previous, const std::uint8_t* key) {
    const std::size_t k = f.KeyLength;
    const std::size_t tailStart = k - f.TailLength();
    TEntryShape shape;
    switch (f.Mode) {
        case TKeyCompression::Leading:
            // The shared part may run into the tail or cover the whole key, in which case no key
            // bytes are stored.
            shape.Leading = previous ? SharedPrefix(previous, key, k) : 0;
            break;
        case TKeyCompression::Trailing:
            shape.Trailing = TrailingZeros(key, 0, tailStart);
            break;
        case TKeyCompression::Both:
            shape.Leading =
                previous ? std::min(kByteCountLimit, SharedPrefix(previous, key, k)) : 0;
            // Zeros are counted only from the end of the shared part, so no byte is left out
            // twice.
            if (k - shape.Leading >= kMinRestForTrailing) {
                shape.Trailing =
                    std::min(kByteCountLimit, TrailingZeros(key, shape.Leading, tailStart));
            }
            break;
        case TKeyCompression::None:
            break;
    }
    return shape;
}

std::size_t StoredKeyBytes(const TLeafFormat& f, const TEntryShape& shape) {
    return f.KeyLength - shape.Leading - shape.Trailing;
}

}  // namespace

// For an entry that stores 6 key bytes this gives 2 + 6 + 4 = 12.
std::size_t CompressedEntrySize(const TLeafFormat& format, const std::uint8_t* previous,
                                const std::uint8_t* key) {
    return kCountFieldSize + StoredKeyBytes(format, ShapeOf(format, previous, key)) +
           kReferenceSize;
}

// An entry's size depends on the key before it, so the sum holds only for this order and with the
// first key at the start of a page.
std::size_t CompressedEntriesSize(const TLeafFormat& format, const std::uint8_t* keys, int count) {
    std::size_t total = 0;
    const std::uint8_t* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* key = keys + i * format.KeyLength;
        total += CompressedEntrySize(format, previous, key);
        previous = key;
    }
    return total;
}

bool EncodeCompressedEntries(const TLeafFormat& format, const std::uint8_t* keys,
                             const std::int32_t* references, int count,
                             std::span<std::uint8_t> out) {
    const std::size_t k = format.KeyLength;
    const std::size_t tail = format.TailLength();
    std::size_t at = 0;
    const std::uint8_t* previous = nullptr;
    for (int i = 0; i < count; ++i) {
        const std::uint8_t* key = keys + i * k;
        const TEntryShape shape = ShapeOf(format, previous, key);
        // Checked before the entry is written, so `out` is not overrun. On false the entries
        // before it have already been written.
        if (at + CompressedEntrySize(format, previous, key) > out.size())
            return false;
        std::uint8_t* p = out.data() + at;
        switch (format.Mode) {
            case TKeyCompression::Leading:
                PutLittleEndian(p, static_cast<std::uint16_t>(shape.Leading));
                break;
            case TKeyCompression::Trailing:
                PutLittleEndian(p, static_cast<std::uint16_t>(shape.Trailing));
                break;
            // Mode None also comes here and writes two zero counts ahead of the full key.
            default:
                p[0] = static_cast<std::uint8_t>(shape.Leading);
                p[1] = static_cast<std::uint8_t>(shape.Trailing);
                break;
        }
        p += kCountFieldSize;
        // Without trailing zeros the rest is copied in one piece. Leading may then reach into the
        // tail, where the subtraction for `middle` below would wrap around.
        if (shape.Trailing == 0) {
            std::memcpy(p, key + shape.Leading, k - shape.Leading);
            p += k - shape.Leading;
        } else {
            const std::size_t middle = k - tail - shape.Trailing - shape.Leading;
            std::memcpy(p, key + shape.Leading, middle);
            std::memcpy(p + middle, key + k - tail, tail);
            p += middle + tail;
        }
        PutLittleEndian(p, references[i]);
        at += CompressedEntrySize(format, previous, key);
        previous = key;
    }
    return true;
}

// On false, `keys` and `references` may already hold the entries decoded so far.
bool DecodeCompressedEntries(const TLeafFormat& format, std::span<const std::uint8_t> in, int count,
                             std::uint8_t* keys, std::int32_t* references) {
    const std::size_t k = format.KeyLength;
    const std::size_t tail = format.TailLength();
        std::size_t at = 0;
    for (int i = 0; i < count; ++i) {
        if (in.size() - at < kCountFieldSize)
            return false;
        const std::uint8_t* p = in.data() + at;
        TEntryShape shape;
        switch (format.Mode) {
            case TKeyCompression::Leading:
                shape.Leading = GetLittleEndian<std::uint16_t>(p);
                // The first entry has no previous key to take bytes from. Leading mode refuses
                // such a count, while Both mode ignores the byte.
                if (i == 0 && shape.Leading != 0)
                    return false;
                break;
            case TKeyCompression::Trailing:
                shape.Trailing = GetLittleEndian<std::uint16_t>(p);
                break;
            default:
                shape.Leading = i == 0 ? 0 : p[0];
                shape.Trailing = p[1];
                break;
        }
        if (shape.Leading > k)
            return false;
        // With trailing zeros, the shared part, the zeros and the tail must fit side by side. In a
        // 10-byte key with a 4-byte tail, 3 and 3 pass and 4 and 3 do not. This and the check
        // above also keep the unsigned sizes below from wrapping.
        if (shape.Trailing > 0 && shape.Leading + shape.Trailing + tail > k)
            return false;
        const std::size_t stored = StoredKeyBytes(format, shape);
        // Covers the key bytes and the reference together, before either is read.
        if (in.size() - at - kCountFieldSize < stored + kReferenceSize)
            return false;
        p += kCountFieldSize;
        std::uint8_t* key = keys + i * k;
        // The previous key lies just before this one in the output, so entries must be decoded in
        // order. Leading is 0 for the first entry, so nothing before `keys` is read.
        if (shape.Leading > 0)
            std::memcpy(key, key - k, shape.Leading);
        if (shape.Trailing == 0) {
            std::memcpy(key + shape.Leading, p, k - shape.Leading);
        } else {
            const std::size_t middle = k - tail - shape.Trailing - shape.Leading;
            std::memcpy(key + shape.Leading, p, middle);
            std::memset(key + shape.Leading + middle, 0, shape.Trailing);
            std::memcpy(key + k - tail, p + middle, tail);
        }
        references[i] = GetLittleEndian<std::int32_t>(p + stored);
        at += kCountFieldSize + stored + kReferenceSize;
    }
    // Bytes left over after the last entry count as failure, so a `count` of 0 accepts only empty
    // input.
    return at == in.size();
}

}  // namespace qm::engine
