#pragma once

#include <functional>
#include <string>
#include <vector>

#include "table/data_link.h"

namespace qm::table {

class TDataSet;
class TField;

// The link through which a detail dataset follows its master: it resolves
// the master's link fields and tells the detail when to re-range (the
// master moved or a link field changed) and when to stop following.
class TMasterDataLink : public TDataLink {
public:
    explicit TMasterDataLink(TDataSet& detail) : detail_(detail) {}

    // Names separated by ";".
    const std::string& FieldNames() const { return fieldNames_; }
    // Stores the names and resolves them anew.
    void SetFieldNames(std::string names);
    // The master's link fields, in the order named; only while active.
    const std::vector<TField*>& Fields() const { return fields_; }
    // Changes the source; the fields are resolved anew even when the link
    // was and stays active.
    void SetSource(TDataSource* source);

    std::function<void()> OnMasterChange;
    std::function<void()> OnMasterDisable;

protected:
    void ActiveChanged() override;
    void LayoutChanged() override { ActiveChanged(); }
    void RecordChanged(TField* field) override;
    void CheckBrowseMode() override;

private:
    TDataSet& detail_;
    std::string fieldNames_;
    std::vector<TField*> fields_;
};

}  // namespace qm::table
