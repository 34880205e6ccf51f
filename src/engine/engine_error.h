#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/database_error.h"

namespace qm::engine {

struct TEngineErrorEntry {
    std::uint16_t Code = 0;
    std::string Message;
};

// An engine failure: its code plus a message filled from the process-wide
// last-error record at the moment it was built.
class EEngineError : public EDatabaseError {
public:
    explicit EEngineError(std::uint16_t code);

    std::uint16_t ErrorCode() const { return entries_.front().Code; }
    const std::vector<TEngineErrorEntry>& Entries() const { return entries_; }

private:
    EEngineError(std::uint16_t code, std::string text);
    std::vector<TEngineErrorEntry> entries_;
};

// Message text for a code (without the "Engine Error # " prefix), cut to 254
// characters, with its context taken from the last-error record.
std::string EngineErrorText(std::uint16_t code);

// Records a failure's context without raising it: for results that are
// returned as codes and raised later by whoever checks them.
void RecordEngineError(std::uint16_t code, std::string_view tableName, std::string_view fieldName,
                       std::string_view extraText, std::string_view indexName);
[[noreturn]] void RaiseRecorded(std::uint16_t code, std::string_view tableName,
                                std::string_view fieldName, std::string_view extraText,
                                std::string_view indexName);
[[noreturn]] void RaiseCode(std::uint16_t code);
// Accepts the engine's plain int result codes: 0 is success, anything else
// is raised as its 16-bit code.
void RaiseIfError(int code);
std::uint16_t LastErrorCode();

}  // namespace qm::engine
