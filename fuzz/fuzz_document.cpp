#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "container/collection_format.h"
#include "container/stream_io.h"
#include "document/document_error.h"
#include "document/document_file.h"

using namespace qm;

namespace {

// A compressed payload states its expanded length up front and may claim
// gigabytes. The images are checked as they are expanded, so a claim costs
// only what their structure backs, but a stream of another name is read in
// full: claims above this are skipped so that each run stays fast and
// within the fuzzer's memory limit. The seeds are plain or compressed,
// never enciphered.
constexpr std::uint32_t kMaxStatedLength = 1u << 26;

bool ClaimsTooMuch(std::span<const std::uint8_t> file) {
    return file.size() >= 6 && file[0] == container::TContainerFlags::kCompressed &&
           container::LoadLittleEndian<std::uint32_t>(file.data() + 2) > kMaxStatedLength;
}

}  // namespace

// Any bytes go through opening a document as the program opens it: the
// container, both images applied to tables of their own and the structural
// check, then the document's own tables. A file that opens must then read
// completely, every record and body; one that does not must be refused with
// the document's own error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    if (ClaimsTooMuch(bytes))
        return 0;
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("qm-fuzz-document-" + std::to_string(getpid()) + ".qmr");
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    try {
        document::ReadDocumentContents(path);
    } catch (const document::EDocumentDamaged&) {
    }
    return 0;
}
