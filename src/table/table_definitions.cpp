/*
 * Translates field and index definitions into the engine's form for a new table, and the engine's
 * descriptors back into definitions for an existing one. On the way in, key field names become
 * numbers by position. On the way back DeriveFieldDefs has to run before DeriveIndexDefs, which
 * finds the names through the field numbers recorded there.
 */
#include "table/table_definitions.h"

#include <algorithm>
#include <string>

#include "table/database_errors.h"
#include "table/engine_field_types.h"
#include "table/names.h"

namespace qm::table {
namespace {

engine::TIndexDefinition IndexDefinitionOf(const TIndexDef& def, const TFieldDefs& fieldDefs) {
    engine::TIndexDefinition index;
    // A name over the engine's limit is cut without an error.
    index.Name = def.Name.substr(0, engine::kMaxIndexNameLength);
    for (const std::string& name : SplitFieldNames(def.Fields)) {
        const int position = fieldDefs.IndexOf(name);
        if (position < 0) {
            DatabaseError(kFieldNotFound, {name});
        }
        // The limit is tested after the lookup, so an unknown name is refused even beyond it.
        // Numbers start at 1, in step with those TableDefinitionOf gives the field descriptors.
        if (index.FieldNumbers.size() < std::size_t(engine::kMaxKeyFields)) {
            index.FieldNumbers.push_back(static_cast<std::int16_t>(position + 1));
        }
    }
    index.Descending = (def.Options & ixDescending) != 0;
    index.CaseInsensitive = (def.Options & ixCaseInsensitive) != 0;
    index.Unique = (def.Options & ixUnique) != 0;
    return index;
}

std::string UniqueName(const std::string& name, const TFieldDefs& fieldDefs) {
    if (fieldDefs.IndexOf(name) < 0) {
        return name;
    }
    // The counter goes on the original name, not on the last candidate: with NAME and NAME_1
    // taken, the result is NAME_2.
    for (int counter = 1;; ++counter) {
        std::string candidate = name + "_" + std::to_string(counter);
        if (fieldDefs.IndexOf(candidate) < 0) {
            return candidate;
        }
    }
}

std::string KeyFieldNames(const engine::TIndexDescriptor& descriptor, const TFieldDefs& fieldDefs) {
    std::string names;
    const int count = std::min<int>(descriptor.FieldCount, engine::kMaxKeyFields);
    for (int i = 0; i < count; ++i) {
        // Goes by FieldNo, not by position, because the two differ once DeriveFieldDefs has left a
        // field out.
        const auto def = std::find_if(fieldDefs.begin(), fieldDefs.end(), [&](const TFieldDef& d) {
            return d.FieldNo == descriptor.FieldNumbers[std::size_t(i)];
        });
        if (def == fieldDefs.end()) {
            continue;
        }
        if (!names.empty()) {
            names += ';';
        }
        names += def->Name;
    }
    return names;
}

}  // namespace

std::vector<TIndexDef> PrimaryFirst(const std::vector<TIndexDef>& defs) {
    std::vector<TIndexDef> ordered = defs;
    // The search starts at the second entry, so a primary found there moves ahead even of a
    // primary front. An empty list needs the offset 0, as begin() + 1 would lie past its end.
    const auto primary =
        std::find_if(ordered.begin() + (ordered.empty() ? 0 : 1), ordered.end(),
                     [](const TIndexDef& def) { return (def.Options & ixPrimary) != 0; });
    if (primary != ordered.end()) {
        // Shifts the entries before it by one place: A, B, P, C becomes P, A, B, C.
        std::rotate(ordered.begin(), primary, primary + 1);
    }
    return ordered;
}

engine::TTableDefinition TableDefinitionOf(const TFieldDefs& fieldDefs,
                                           const std::vector<TIndexDef>& indexDefs) {
    engine::TTableDefinition definition;
    definition.BlobBlockSize = kTableBlobBlockSize;
    for (int i = 0; i < fieldDefs.Count(); ++i) {
        definition.Fields.push_back(DescriptorOf(fieldDefs[i], static_cast<std::int16_t>(i + 1)));
    }
    auto index = indexDefs.begin();
    // Only the front entry can become the primary index; one marked primary further back would
    // land among the secondary ones, so the list should go through PrimaryFirst beforehand.
    if (index != indexDefs.end() && (index->Options & ixPrimary) != 0) {
        definition.Primary = IndexDefinitionOf(*index++, fieldDefs);
    }
    for (; index != indexDefs.end(); ++index) {
        definition.Secondary.push_back(IndexDefinitionOf(*index, fieldDefs));
    }
    return definition;
}

void DeriveFieldDefs(std::span<const engine::FieldDescriptor> descriptors, TFieldDefs& fieldDefs) {
    fieldDefs.Clear();
    for (const engine::FieldDescriptor& descriptor : descriptors) {
        const TFieldDef stored = FieldDefOf(descriptor);
        if (stored.DataType == ftUnknown) {
            continue;
        }
        TFieldDef& def = fieldDefs.Add(UniqueName(stored.Name, fieldDefs), stored.DataType,
                                       stored.Size, stored.Required);
        def.Precision = stored.Precision;
        // Keeps the table's own number: if field 2 of three is left out, the definitions carry 1
        // and 3.
        def.FieldNo = stored.FieldNo;
    }
}

void DeriveIndexDefs(std::span<const engine::TIndexDescriptor> descriptors,
                     const TFieldDefs& fieldDefs, TIndexDefs& indexDefs) {
    std::vector<TIndexDef> defs;
    for (std::size_t number = 0; number < descriptors.size(); ++number) {
        const engine::TIndexDescriptor& descriptor = descriptors[number];
        // The skipped slot still counts, so the descriptor after it has number 1 and is not taken
        // for the primary.
        if (number == 0 && descriptor.FieldCount == 0) {
            continue;
        }
        TIndexOptions options = number == 0 ? ixPrimary : 0;
        options |= descriptor.Descending ? ixDescending : 0;
        options |= descriptor.CaseInsensitive ? ixCaseInsensitive : 0;
        options |= descriptor.Unique ? ixUnique : 0;
        defs.push_back(TIndexDef{descriptor.Name, KeyFieldNames(descriptor, fieldDefs), options});
    }
    indexDefs.Assign(std::move(defs));
    indexDefs.SetUpdated(true);
}

}  // namespace qm::table
