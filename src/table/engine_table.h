#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "table/engine_db_dataset.h"
#include "table/index_defs.h"
#include "table/master_data_link.h"

namespace qm::table {

// One stored table of the engine seen as a dataset: its settings, creating
// it from field and index definitions, opening it on a chosen index,
// following a master dataset, and taking its image out or putting one in.
class TEngineTable : public TEngineDBDataSet {
public:
    static constexpr std::string_view kEngineVersion = "2.08";
    static constexpr std::size_t kMaxTableNameLength = 255;

    TEngineTable();
    ~TEngineTable() override;

    // Settings; those that change what is opened are refused while open.
    const std::string& TableName() const { return tableName_; }
    // A name with a directory keeps only its file-name part; the directory
    // becomes the database of a table that is not in memory.
    void SetTableName(std::string_view name);
    // Every assignment to an in-memory table's database stores "Memory".
    void SetDatabaseName(std::string name) override;
    bool InMemory() const { return inMemory_; }
    void SetInMemory(bool inMemory);
    bool Exclusive() const { return exclusive_; }
    void SetExclusive(bool exclusive);
    // After opening, whether the cursor could open the table for writing.
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    std::string_view EngineVersion() const { return kEngineVersion; }

    // The current order: an index by name, or by its key field names
    // ("A;B"). Reading the one not in use gives "". Empty is the primary index.
    std::string IndexName() const { return fieldsIndex_ ? std::string() : index_; }
    void SetIndexName(std::string name) { SetIndex(std::move(name), false); }
    std::string IndexFieldNames() const { return fieldsIndex_ ? index_ : std::string(); }
    void SetIndexFieldNames(std::string names) { SetIndex(std::move(names), true); }

    TIndexDefs& IndexDefs() { return indexDefs_; }
    // Fills IndexDefs from the stored table when it may differ.
    void UpdateIndexDefs();
    // Set whenever the definitions are changed from outside.
    bool StoreDefs() const { return storeDefs_; }
    void SetStoreDefs(bool storeDefs) { storeDefs_ = storeDefs; }

    // The master this table follows: it then shows only the records whose
    // leading key fields equal the master's MasterFields.
    TDataSource* MasterSource() const { return masterLink_.DataSource(); }
    // Refuses a source that leads back to this table.
    void SetMasterSource(TDataSource* source);
    const std::string& MasterFields() const { return masterLink_.FieldNames(); }
    void SetMasterFields(std::string names);
    TDataSource* MasterDataSource() const override { return MasterSource(); }

    // Creates the stored table from FieldDefs and IndexDefs; only while closed.
    void BuildTable();
    // Removes every record, open or not.
    void ClearRecords();
    // Appends the table's image to `stream` at its position.
    void WriteImage(TStream& stream);
    // Replaces the table's contents by the image `stream` holds from its
    // start; an empty stream empties the table.
    void ReadImage(TStream& stream);
    // The same for an image already in memory, which is taken from where it
    // lies rather than copied first.
    void ReadImage(std::span<const std::uint8_t> image);
    // The same with the contents of `source`, an open in-memory table of the
    // same layout, taken over without a copy; `source` gets this table's
    // former contents.
    void TakeContentsOf(engine::TDataTable& source);

protected:
    std::unique_ptr<engine::TDataCursor> CreateHandle() override;
    void DestroyHandle(std::unique_ptr<engine::TDataCursor> cursor) noexcept override;
    void OpenCursorComplete() override;
    void InternalInitFieldDefs() override;
    bool InMemoryDatabase() const override { return inMemory_; }
    void DoOnNewRecord() override;

private:
    // Runs the update with the definitions' change notices kept from
    // counting as changes made from outside.
    template <typename Update>
    void UpdateDefinitions(Update&& update);
    void DefinitionsChanged();
    // A cursor on this table with the component's options, not yet open.
    std::unique_ptr<engine::TDataCursor> NewCursor(bool exclusive, bool readOnly) const;
    std::unique_ptr<engine::TDataCursor> OpenTemporaryCursor();
    void FieldDefsFromFields();
    std::string ResolveIndex(const std::string& index, bool fieldsIndex);
    void SetIndex(std::string index, bool fieldsIndex);
    // Replaces the contents by `exchange`, which puts an image into the
    // table, keeping the current record where it can.
    template <typename Exchange>
    void ReplaceContents(Exchange&& exchange);

    void MasterChanged();
    void MasterDisabled();
    void CheckMasterRange();
    bool Linked() const { return masterLink_.Active() && !masterLink_.Fields().empty(); }

    std::string tableName_;
    bool inMemory_ = false;
    bool exclusive_ = false;
    bool readOnly_ = false;
    std::string index_;
    bool fieldsIndex_ = false;
    TIndexDefs indexDefs_;
    bool storeDefs_ = false;
    bool updatingDefs_ = false;
    TMasterDataLink masterLink_{*this};
};

}  // namespace qm::table
