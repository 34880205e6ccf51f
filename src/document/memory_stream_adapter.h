#pragma once

#include "container/memory_stream.h"
#include "table/stream.h"

namespace qm::document {

// Lets the table component read and write a table image in one of the
// collection's memory streams.
class TMemoryStreamAdapter final : public table::TStream {
public:
    explicit TMemoryStreamAdapter(container::TMemoryStream& stream) : stream_(stream) {}

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, table::TSeekOrigin origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(stream_.Size()); }
    void ExpectSize(std::int64_t size) override;

private:
    container::TMemoryStream& stream_;
};

}  // namespace qm::document
