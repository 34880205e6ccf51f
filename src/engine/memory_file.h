#pragma once

#include "engine/abstract_file.h"
#include "engine/grow_buffer.h"

namespace qm::engine {

// A file that lives only in this process: its contents are what a table
// image copies out and overwrites.
class TMemoryFile final : public TAbstractFile {
public:
    explicit TMemoryFile(std::string name) : TAbstractFile(std::move(name)) {}

    int RemoveFile() override { return 0; }
    bool IsMemoryFile() const override { return true; }
    std::int64_t Size() const override { return size_; }
    std::int64_t Capacity() const { return contents_.Capacity(); }
    // The bytes in use, for whole-file copies.
    const std::uint8_t* Contents() const { return contents_.Data(); }
    // Trades contents with `other` without copying a byte; the caller holds
    // both files' locks.
    void SwapContents(TMemoryFile& other) noexcept;

protected:
    void Truncate() override;
    std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
    std::int32_t WriteAt(std::int64_t position, const void* buffer, std::int32_t count) override;
    void CutAt(std::int64_t position) override;
    void PrefetchAt(std::int64_t position) override;

private:
    TGrowBuffer contents_{kFileContentsStep};
    std::int64_t size_ = 0;
};

}  // namespace qm::engine
