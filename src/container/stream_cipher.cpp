#include "container/stream_cipher.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "container/blowfish.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

constexpr std::size_t kBlockSize = 8;
constexpr std::uint8_t kPadByte = 0x01;

// The key is used up to its length modulo 256, so a key of 256 bytes is as
// unusable as an empty one. Weak keys give no cipher.
std::optional<TBlowfish> Schedule(std::string_view key) {
    const std::size_t cycle = key.size() % 256;
    if (cycle == 0) {
        throw ECipherError("The key cannot be used for enciphering");
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(key.data());
    TBlowfish cipher(std::span<const std::uint8_t>(bytes, cycle));
    if (cipher.HasWeakSBox()) {
        return std::nullopt;
    }
    return cipher;
}

// Halves are little-endian words, unlike the published form of the cipher.
template <typename TTransform>
void TransformBlocks(std::span<std::uint8_t> bytes, TTransform transform) {
    for (std::size_t at = 0; at + kBlockSize <= bytes.size(); at += kBlockSize) {
        std::uint32_t left = LoadLittleEndian<std::uint32_t>(&bytes[at]);
        std::uint32_t right = LoadLittleEndian<std::uint32_t>(&bytes[at + 4]);
        transform(left, right);
        StoreLittleEndian(left, &bytes[at]);
        StoreLittleEndian(right, &bytes[at + 4]);
    }
}

}  // namespace

bool KeyEnciphers(std::string_view key) {
    return key.size() % 256 != 0 && Schedule(key).has_value();
}

void EncipherStream(TMemoryStream& stream, std::string_view key) {
    const auto cipher = Schedule(key);
    if (stream.Size() == 0 || !cipher) {
        return;
    }
    // n pad bytes and then n itself, 1 <= n <= 8, to a whole number of blocks.
    const std::size_t count = kBlockSize - (stream.Size() + 1) % kBlockSize;
    std::vector<std::uint8_t> padding(count, kPadByte);
    padding.push_back(static_cast<std::uint8_t>(count));
    const std::size_t position = stream.Position();
    stream.SetPosition(stream.Size());
    stream.Write(padding);
    stream.SetPosition(position);
    TransformBlocks(stream.Bytes(),
                    [&](std::uint32_t& l, std::uint32_t& r) { cipher->Encipher(l, r); });
}

void DecipherStream(TMemoryStream& stream, std::string_view key) {
    const auto cipher = Schedule(key);
    if (stream.Size() == 0 || !cipher) {
        return;
    }
    TransformBlocks(stream.Bytes(),
                    [&](std::uint32_t& l, std::uint32_t& r) { cipher->Decipher(l, r); });
    const std::size_t strip = std::size_t{stream.Bytes().back()} + 1;
    if (strip > stream.Size()) {
        throw ECipherError("The enciphered data is shorter than its padding");
    }
    stream.SetSize(stream.Size() - strip);
}

}  // namespace qm::container
