#pragma once

#include <span>

#include "engine/abstract_file.h"

namespace qm::engine {

// A read-only memory file over bytes that someone else owns and keeps alive
// while it is listed: a received table image's parts are checked through
// it where they lie. Writes are refused.
//
// The bytes may be only the first ones of a longer file still arriving: the
// view then reads as long as the whole file, reads reach only the bytes
// present, and `wantedEnd` (when given) learns where the furthest read
// wanted to end, so that a check can tell a verdict of the bytes present
// from one that needs more of them.
class TMemoryView final : public TAbstractFile {
public:
    TMemoryView(std::string name, std::span<const std::uint8_t> bytes, std::int64_t size,
                std::int64_t* wantedEnd)
        : TAbstractFile(std::move(name)), bytes_(bytes), size_(size), wantedEnd_(wantedEnd) {}

    int RemoveFile() override { return 0; }
    bool IsMemoryFile() const override { return true; }
    std::int64_t Size() const override { return size_; }

protected:
    void Truncate() override {}
    std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
    std::int32_t WriteAt(std::int64_t, const void*, std::int32_t) override { return 0; }
    void CutAt(std::int64_t) override {}

private:
    std::span<const std::uint8_t> bytes_;
    std::int64_t size_;
    std::int64_t* wantedEnd_;
};

}  // namespace qm::engine
