#include <cstddef>
#include <cstdint>
#include <span>

#include "exchange/json_exchange.h"
#include "recovery/document_recovery.h"

// Any bytes go through recovery, which must neither crash nor hang, and
// whatever it recovers must make a document again: every value fits its
// field and survives the exchange form.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qm::recovery::RecoveryLimits limits;
    // Within the fuzzer's memory limit whatever length a stream states.
    limits.MaxPayloadBytes = std::size_t{1} << 24;
    const qm::recovery::RecoveredDocument recovered =
        qm::recovery::RecoverDocument(std::span(data, size), std::nullopt, limits);
    try {
        qm::exchange::ImportJson(qm::exchange::ExportJson(recovered.Contents));
    } catch (const qm::exchange::ExchangeError&) {
        __builtin_trap();
    }
    return 0;
}
