#pragma once

namespace qm::engine {

class TDataTable;

// One change to a table's records (an insert, update or delete through a
// cursor) made whole or not at all: until Commit, the data, index and blob
// files keep what the change found, and leaving the scope without Commit,
// as an error does, puts headers and cached records, pages and blocks back
// as they were. Changes do not nest.
class TTableChange {
public:
    explicit TTableChange(TDataTable& table);
    ~TTableChange();
    TTableChange(const TTableChange&) = delete;
    TTableChange& operator=(const TTableChange&) = delete;

    void Commit();

private:
    TDataTable& table_;
    bool committed_ = false;
};

}  // namespace qm::engine
