#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "engine/field_codec.h"
#include "engine/field_descriptor.h"
#include "engine/local_clock.h"

namespace qm::engine {

// The value a default, minimum or maximum text stands for at `moment`. The
// keywords DATE, TIME and NOW (any case) stand for that moment in date,
// time and timestamp fields. Nothing when the text does not convert or the
// field cannot take a value from text (blob fields).
std::optional<FieldValue> FieldTextValue(const FieldDescriptor& field, std::string_view text,
                                         const TLocalMoment& moment);

// Stores every field's default value into a record image. A default that
// does not convert raises EDatabaseError with the conversion's message
// ("'%s' is not a valid boolean value" and the like).
void ApplyDefaultValues(std::span<const FieldDescriptor> fields, std::span<std::uint8_t> record,
                        TLazyMoment moment);

}  // namespace qm::engine
