#pragma once

#include "engine/data_file.h"
#include "engine/record_buffer.h"

namespace qm::engine {

// A record buffer pinned in its data file's cache, released when the pin
// goes, also when an error passes.
class TRecordPin {
public:
    TRecordPin(TDataFile& file, TRecord& record) : file_(file), record_(record) {}
    ~TRecordPin() { file_.ReleaseRecord(record_); }
    TRecordPin(const TRecordPin&) = delete;
    TRecordPin& operator=(const TRecordPin&) = delete;

    TRecord& operator*() const { return record_; }
    TRecord* operator->() const { return &record_; }

private:
    TDataFile& file_;
    TRecord& record_;
};

}  // namespace qm::engine
