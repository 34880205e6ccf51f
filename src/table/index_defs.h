#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::table {

// Index option bits, as the storage's index descriptors carry them.
enum TIndexOption : std::uint8_t {
    ixPrimary = 1 << 0,
    ixUnique = 1 << 1,
    ixDescending = 1 << 2,
    ixCaseInsensitive = 1 << 3,
};
using TIndexOptions = std::uint8_t;

struct TIndexDef {
    std::string Name;
    std::string Fields;  // key field names joined with ";"
    TIndexOptions Options = 0;
};

// The index definitions of a table.
class TIndexDefs {
public:
    TIndexDef& Add(std::string name, std::string fields, TIndexOptions options = 0);
    void Clear();
    // Replaces the whole list, for a new order of the same definitions.
    void Assign(std::vector<TIndexDef> items);

    int Count() const { return static_cast<int>(items_.size()); }
    const TIndexDef& operator[](int index) const { return items_[std::size_t(index)]; }
    const std::vector<TIndexDef>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

    // Position of the named definition, or -1; names compare without regard to case.
    int IndexOf(std::string_view name) const;
    // The named definition; refuses a name that is not there with "Index '%s' not found".
    const TIndexDef& Find(std::string_view name) const;
    // The definition whose key fields are exactly the listed ones, or nullptr.
    const TIndexDef* FindForFields(std::string_view fields) const;

    // False while the list may differ from the storage's indexes.
    bool Updated() const { return updated_; }
    void SetUpdated(bool updated) { updated_ = updated; }

    // Runs after every Add, Clear and Assign, so that an owner can follow the list.
    std::function<void()> OnChange;

private:
    void Changed() const;

    std::vector<TIndexDef> items_;
    bool updated_ = false;
};

}  // namespace qm::table
