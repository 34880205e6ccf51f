/*
 * Rebuilds a KeyDefinition from an index's stored descriptor and the table's fields, reporting a
 * mismatch between them as a corrupt header.
 */
#include "engine/index_keys.h"

#include <vector>

#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/index_descriptor.h"

namespace qm::engine {

KeyDefinition KeyDefinitionFor(const TIndexDescriptor& descriptor,
                               std::span<const FieldDescriptor> fields, std::size_t recordSize,
                               const std::string& tableName) {
    std::vector<FieldDescriptor> keyFields;
    std::vector<std::uint8_t> fieldDescending;
    for (int i = 0; i < descriptor.FieldCount && i < kMaxKeyFields; ++i) {
        const FieldDescriptor* field = FieldNumbered(fields, descriptor.FieldNumbers[i]);
        if (field == nullptr)
            RaiseRecorded(kHeaderCorrupt, tableName, "", "", descriptor.Name);
        keyFields.push_back(*field);
        fieldDescending.push_back(descriptor.FieldDescending[i] ? 1 : 0);
    }
    KeyDefinition definition;
    // MakeKeyDefinition raises other codes for a blob field or a bad key size. Here the descriptor
    // is already stored, so they all become the one header error that names the index.
    try {
        definition = MakeKeyDefinition(tableName, descriptor.Name, std::move(keyFields),
                                       std::move(fieldDescending), descriptor.Descending,
                                       descriptor.CaseInsensitive, descriptor.Unique, recordSize);
    } catch (const EEngineError&) {
        RaiseRecorded(kHeaderCorrupt, tableName, "", "", descriptor.Name);
    }
    // Keys are built with the derived length while TIndexOrder reads and compares them by the
    // stored one, so the two must be equal.
    if (definition.KeyLength != descriptor.KeyLength)
        RaiseRecorded(kHeaderCorrupt, tableName, "", "", descriptor.Name);
    return definition;
}

}  // namespace qm::engine
