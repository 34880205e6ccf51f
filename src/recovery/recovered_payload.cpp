#include "recovery/recovered_payload.h"

#include <algorithm>
#include <exception>

#include "container/corrupt_file.h"
#include "container/lzh_codec.h"
#include "container/memory_stream.h"
#include "container/stream_cipher.h"
#include "container/stream_error.h"
#include "container/stream_io.h"

namespace qm::recovery {
namespace {

constexpr std::size_t kFlagBytes = 2;
constexpr std::size_t kLengthBytes = 4;
// The codec's window: output is decoded this much at a time, so reading in
// such steps keeps every window that decoded whole.
constexpr std::size_t kStep = 8192;
// A damaged stated length may be too small; decoding then goes on to at
// most this multiple of the compressed size (zero-padded table images
// compress very well).
constexpr std::size_t kGenerousRatio = 1024;
constexpr std::size_t kGenerousSlack = std::size_t{1} << 20;

struct Expansion {
    std::vector<std::uint8_t> bytes;
    bool broke_off = false;
};

// Expands `compressed` (its stated length word included) as if it stated
// `length`, keeping every window that decodes.
Expansion ExpandStating(std::span<const std::uint8_t> compressed, std::uint32_t length) {
    container::TMemoryStream input(compressed);
    container::StoreLittleEndian(length, input.Bytes().data());
    input.SetPosition(0);
    Expansion expansion;
    container::TMemoryStream output;
    try {
        container::TLzhExpander expander(input);
        // The expander reserves just what each read asks for; room grown
        // by doubling keeps a window-at-a-time expansion from copying the
        // output over and over.
        std::size_t reserved = 0;
        while (expander.Remaining() > 0) {
            const std::size_t step = std::min(kStep, expander.Remaining());
            if (output.Position() + step > reserved) {
                reserved = std::max(2 * reserved, output.Position() + step);
                output.Reserve(reserved);
            }
            expander.ReadInto(output, step);
        }
    } catch (const std::exception&) {
        expansion.broke_off = true;
    }
    const std::span<const std::uint8_t> bytes = output.Bytes();
    expansion.bytes.assign(bytes.begin(), bytes.end());
    return expansion;
}

}  // namespace

RecoveredPayload RecoverPayload(std::span<const std::uint8_t> file, bool compressed,
                                bool enciphered, const std::optional<std::string>& key,
                                std::size_t max_bytes) {
    RecoveredPayload payload;
    payload.Compressed = compressed;
    payload.Enciphered = enciphered;
    const std::span<const std::uint8_t> stored =
        file.size() > kFlagBytes ? file.subspan(kFlagBytes) : std::span<const std::uint8_t>();
    container::TMemoryStream data(stored);
    if (enciphered && key) {
        try {
            container::DecipherStream(data, *key);
        } catch (const container::ECipherError&) {
            // Padding damaged: the blocks are deciphered all the same, and
            // what follows the payload is ignored below.
        }
    }
    const std::span<const std::uint8_t> bytes = data.Bytes();
    if (!compressed) {
        payload.Bytes.assign(bytes.begin(), bytes.begin() + std::min(bytes.size(), max_bytes));
        return payload;
    }
    if (bytes.size() < kLengthBytes) {
        payload.BrokeOff = true;
        return payload;
    }
    payload.StatedLength = container::LoadLittleEndian<std::uint32_t>(bytes.data());
    const auto cap = [max_bytes](std::size_t length) {
        return static_cast<std::uint32_t>(std::min({length, max_bytes, std::size_t{UINT32_MAX}}));
    };
    Expansion as_stated = ExpandStating(bytes, cap(payload.StatedLength));
    // Decoding on past the stated length recovers the rest when the length
    // itself was damaged; past a sound stream's end it breaks off within
    // the last window, so the longer result wins.
    if (!as_stated.broke_off) {
        Expansion further = ExpandStating(
            bytes, cap(std::max<std::size_t>(payload.StatedLength,
                                             kGenerousRatio * bytes.size() + kGenerousSlack)));
        if (further.bytes.size() > as_stated.bytes.size()) {
            as_stated.bytes = std::move(further.bytes);
        }
    }
    payload.BrokeOff = as_stated.broke_off;
    payload.Bytes = std::move(as_stated.bytes);
    return payload;
}

}  // namespace qm::recovery
