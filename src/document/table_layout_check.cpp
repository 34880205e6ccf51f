/*
 * Decides whether a loaded table has the structure its schema would create. The schema is turned
 * into a checked engine definition, and the fields and the indexes are compared with it in two
 * separate passes. Each pass adds a message for the differences it finds and returns whether its
 * part fits.
 */
#include "document/table_layout_check.h"

#include <string>

#include "engine/file_list.h"
#include "engine/index_header.h"
#include "engine/index_key.h"

namespace qm::document {
namespace {

// Offset and physical size count as much as the type: a field of the right type at another offset
// would be decoded from the wrong bytes.
bool SameField(const engine::FieldDescriptor& stored, const engine::FieldDescriptor& expected) {
    return stored.FieldNumber == expected.FieldNumber &&
           engine::SameFileName(stored.Name, expected.Name) && stored.Type == expected.Type &&
           stored.Subtype == expected.Subtype && stored.DeclaredSize == expected.DeclaredSize &&
           stored.PhysicalSize == expected.PhysicalSize && stored.Offset == expected.Offset &&
           stored.Required == expected.Required && stored.NoStorage == expected.NoStorage;
}

bool CheckFields(const engine::TDataFile& data, const engine::TCheckedDefinition& expected,
                 TProblemList& problems) {
    const std::vector<engine::FieldDescriptor>& stored = data.Descriptors();
    // Unequal counts end the check at once, since the loop below uses one subscript for both
    // lists: with 8 stored and 6 expected fields it would read past the expected ones.
    if (stored.size() != expected.Fields.size()) {
        problems.Add("has " + std::to_string(stored.size()) + " fields instead of " +
                     std::to_string(expected.Fields.size()));
        return false;
    }
    bool fits = true;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (!SameField(stored[i], expected.Fields[i])) {
            problems.Add("field " + std::to_string(i + 1) + " is not the field " +
                         expected.Fields[i].Name + " the document defines");
            fits = false;
        }
    }
    // Worked out from the expected fields, so a table whose descriptors all match still fails when
    // the record size it states disagrees with them.
    if (data.RecordSize() != engine::RecordSizeOf(expected.Fields)) {
        problems.Add("record size " + std::to_string(data.RecordSize()) +
                     " does not fit its fields");
        fits = false;
    }
    if (!engine::LanguageSupported(data.Language())) {
        problems.Add("language " + std::to_string(data.Language()) + " is not supported");
        fits = false;
    }
    return fits;
}

bool CheckIndexes(const engine::TIndexFile& index, const engine::TCheckedDefinition& expected,
                  TProblemList& problems) {
    bool fits = true;
    // As with the fields, the loop below needs equal counts; otherwise it could ask for the
    // descriptor of an index the table does not have.
    if (index.SecondaryIndexCount() != static_cast<int>(expected.Secondary.size())) {
        problems.Add("has " + std::to_string(index.SecondaryIndexCount()) +
                     " secondary indexes instead of " + std::to_string(expected.Secondary.size()));
        return false;
    }
    // The absence test comes first so that the primary descriptor is only asked for when there is
    // a primary index.
    if (index.NoPrimaryIndex() ||
        !engine::SameIndexDefinition(index.Descriptor(engine::kPrimaryIndex), expected.Primary)) {
        problems.Add("primary index differs from the document's");
        fits = false;
    }
    // The table numbers its secondary indexes from 1, so expected.Secondary[0] is compared with
    // descriptor 1.
    for (std::size_t i = 0; i < expected.Secondary.size(); ++i) {
        if (!engine::SameIndexDefinition(index.Descriptor(static_cast<int>(i + 1)),
                                         expected.Secondary[i])) {
            problems.Add("index \"" + expected.Secondary[i].Name +
                         "\" differs from the document's");
            fits = false;
        }
    }
    // The expected definition is not used for this index; a freshly made header supplies the
    // descriptor to compare with.
    if (!engine::SameIndexDefinition(
            index.Descriptor(engine::kRecordStateIndex),
            engine::TIndexHeader::Fresh().Descriptors[engine::kRecordStateIndex])) {
        problems.Add("record-state index differs from the document's");
        fits = false;
    }
    return fits;
}

}  // namespace

bool CheckTableLayout(const engine::TDataTable& table, const TableSchema& schema,
                      TProblemList& problems) {
    const engine::TCheckedDefinition expected =
        engine::CheckTableDefinition(EngineDefinition(schema), schema.TableName);
    // Both passes run before their results are combined. Calling them inside the && would leave
    // out the index problems whenever the fields do not fit.
    const bool fieldsFit = CheckFields(table.DataFile(), expected, problems);
    const bool indexesFit = CheckIndexes(table.IndexFile(), expected, problems);
    return fieldsFit && indexesFit;
}

}  // namespace qm::document
