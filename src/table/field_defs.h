#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "table/field_type.h"

namespace qm::table {

// One field as the storage defines it.
struct TFieldDef {
    std::string Name;
    TFieldType DataType = ftUnknown;
    std::int32_t Size = 0;
    std::int32_t Precision = 0;
    bool Required = false;
    std::int32_t FieldNo = 0;  // 1-based position in the storage's record
};

// The field definitions of a dataset, in record order.
class TFieldDefs {
public:
    // Appends a definition numbered after the last one.
    TFieldDef& Add(std::string name, TFieldType type, std::int32_t size = 0, bool required = false);
    void Clear();

    int Count() const { return static_cast<int>(items_.size()); }
    const TFieldDef& operator[](int index) const { return items_[std::size_t(index)]; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Position of the named definition, or -1; names compare without regard to case.
    int IndexOf(std::string_view name) const;
    // The named definition; refuses a name that is not there with "Field '%s' not found".
    const TFieldDef& Find(std::string_view name) const;

    // Runs after every Add and Clear, so that an owner can follow the list.
    std::function<void()> OnChange;

private:
    void Changed() const;

    std::vector<TFieldDef> items_;
};

}  // namespace qm::table
