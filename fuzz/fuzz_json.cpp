#include <cstddef>
#include <cstdint>
#include <string_view>

#include "document/json.h"

// Anything the parser accepts must write out and parse back to the same text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto value = qm::document::ParseJson(text);
        const std::string written = qm::document::WriteJson(value);
        if (qm::document::WriteJson(qm::document::ParseJson(written)) != written) __builtin_trap();
    } catch (const qm::document::JsonError&) {
    }
    return 0;
}
