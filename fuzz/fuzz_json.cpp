#include <cstddef>
#include <cstdint>
#include <string_view>

#include "exchange/json_exchange.h"

// Any text goes through the import. What it accepts must export and import
// back to the same contents; what it refuses must be refused with the
// exchange's own error.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto contents = qm::exchange::ImportJson(text);
        if (qm::exchange::ImportJson(qm::exchange::ExportJson(contents)) != contents)
            __builtin_trap();
    } catch (const qm::exchange::ExchangeError&) {
    }
    return 0;
}
