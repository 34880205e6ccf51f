#include <cstddef>
#include <cstdint>
#include <span>

#include "container/collection_format.h"
#include "container/corrupt_file.h"
#include "container/memory_stream.h"
#include "container/stream_collection.h"
#include "container/stream_error.h"
#include "container/stream_io.h"
#include "document/document_error.h"
#include "document/document_file.h"

using namespace qm;

namespace {

// A compressed payload states its expanded length up front and may claim
// gigabytes; such inputs are skipped so each run stays within the fuzzer's
// memory limit. The seeds are plain or compressed, never enciphered.
constexpr std::uint32_t kMaxStatedLength = 1u << 20;

bool ClaimsTooMuch(std::span<const std::uint8_t> file) {
    return file.size() >= 6 && file[0] == container::TContainerFlags::kCompressed &&
           container::LoadLittleEndian<std::uint32_t>(file.data() + 2) > kMaxStatedLength;
}

}  // namespace

// Any bytes go through what opening a document does: the container, both
// images applied to tables of their own and the structural check. A file
// the checker accepts must then read completely, every record and body;
// a file it refuses must be refused with the document's own error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (ClaimsTooMuch(bytes))
        return 0;
    container::TStreamCollection collection;
    container::TMemoryStream file(bytes);
    try {
        collection.ReadCollection(file);
    } catch (const container::ECorruptFile&) {
        return 0;
    } catch (const container::EStreamError&) {
        return 0;
    }
    try {
        document::ReadDocumentCollection(collection);
    } catch (const document::EDocumentDamaged&) {
        return 0;
    }
    return 0;
}
