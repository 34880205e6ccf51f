#include <cstddef>
#include <cstdint>
#include <exception>
#include <span>
#include <vector>

#include "container/corrupt_file.h"
#include "container/memory_stream.h"
#include "container/stream_cipher.h"
#include "container/stream_collection.h"
#include "container/stream_error.h"
#include "container/stream_io.h"

using namespace qm::container;

namespace {

// The seed corpus's enciphered files use this key.
constexpr const char* kKey = "fuzz key";
constexpr std::uint32_t kMaxStatedLength = 1u << 18;

// A compressed payload may legitimately claim gigabytes; such inputs are
// skipped so that each run stays within the fuzzer's memory limit.
bool ClaimsTooMuch(std::span<const std::uint8_t> file) {
    if (file.size() < 2 || file[0] != 0x26) {
        return false;
    }
    TMemoryStream payload(file.subspan(2));
    if (file[1] == 0x2A) {
        try {
            DecipherStream(payload, kKey);
        } catch (const ECipherError&) {
            return false;
        }
    }
    return payload.Size() >= 4 &&
           LoadLittleEndian<std::uint32_t>(payload.Bytes().data()) > kMaxStatedLength;
}

std::vector<std::uint8_t> Written(const TStreamCollection& collection) {
    TMemoryStream file;
    collection.WriteCollection(file);
    return {file.Bytes().begin(), file.Bytes().end()};
}

}  // namespace

// A file that loads must store and load back to the same collection; a file
// that does not must fail with the container's own errors, corrupt files
// after the notification.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (ClaimsTooMuch(bytes)) {
        return 0;
    }
    TStreamCollection collection;
    collection.Key = kKey;
    bool notified = false;
    collection.OnCorrupt = [&](TStreamCollection&) { notified = true; };
    TMemoryStream file(bytes);
    try {
        collection.ReadCollection(file);
    } catch (const ECorruptFile&) {
        if (!notified) {
            __builtin_trap();
        }
        return 0;
    } catch (const EStreamError&) {
        return 0;
    }

    const auto first = Written(collection);
    TMemoryStream stored(first);
    TStreamCollection reloaded;
    reloaded.Key = collection.Key;
    reloaded.ReadCollection(stored);
    if (Written(reloaded) != first) {
        __builtin_trap();
    }
    return 0;
}
