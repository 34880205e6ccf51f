#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "container/corrupt_file.h"
#include "container/lzh_codec.h"
#include "container/memory_stream.h"
#include "container/stream_io.h"

using namespace qm::container;

namespace {

// A few bytes may legitimately claim gigabytes of output; capping the claim
// keeps each run within the fuzzer's memory limit without hiding any code
// path of the decoder.
constexpr std::uint32_t kMaxStatedLength = 1u << 17;

}  // namespace

// Whatever expands must expand to exactly the stated length, and compressing
// that output must expand back to it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> input(data, data + size);
    if (input.size() < 4) {
        return 0;
    }
    const auto stated = LoadLittleEndian<std::uint32_t>(input.data()) % (kMaxStatedLength + 1);
    StoreLittleEndian(stated, input.data());

    TMemoryStream compressed(input);
    TMemoryStream expanded;
    try {
        ExpandStream(compressed, expanded);
    } catch (const ECorruptFile&) {
        return 0;
    }
    if (expanded.Size() != stated) {
        __builtin_trap();
    }

    expanded.SetPosition(0);
    TMemoryStream recompressed;
    CompressStream(expanded, recompressed);
    recompressed.SetPosition(0);
    TMemoryStream again;
    ExpandStream(recompressed, again);
    if (again.Size() != expanded.Size() ||
        !std::equal(again.Bytes().begin(), again.Bytes().end(), expanded.Bytes().begin())) {
        __builtin_trap();
    }
    return 0;
}
