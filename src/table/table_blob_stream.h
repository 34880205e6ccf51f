#pragma once

#include <cstdint>
#include <span>

#include "table/field.h"
#include "table/stream.h"

namespace qm::table {

class TEngineDataSet;

// A stream over one blob field of the record the dataset's state selects,
// reading and writing the value the cursor keeps open for that record until
// it is posted. Without a record the stream is inert: nothing to read, size 0.
class TTableBlobStream : public TStream {
public:
    // Opens the field's value for reading (bmRead) or writing; bmWrite
    // empties it at once. Write modes need the dataset in edit or insert and
    // a field that is not read-only, unless the field was written already.
    TTableBlobStream(TEngineDataSet& dataSet, TBlobField& field, TBlobStreamMode mode);
    // A stream that wrote marks the field modified and announces the change;
    // otherwise a field not modified gets its value released.
    ~TTableBlobStream() override;
    TTableBlobStream(const TTableBlobStream&) = delete;
    TTableBlobStream& operator=(const TTableBlobStream&) = delete;

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    std::int64_t Size() override;

private:
    TEngineDataSet& dataSet_;
    TBlobField& field_;
    std::int32_t fieldNo_;
    std::span<std::uint8_t> image_;  // empty: no record
    std::int64_t position_ = 0;
    bool opened_ = false;
    bool written_ = false;
};

}  // namespace qm::table
