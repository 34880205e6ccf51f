#pragma once

#include <span>

#include "engine/abstract_file.h"

namespace qm::engine {

// A read-only memory file over bytes that someone else owns and keeps alive
// while it is listed: a received table image's parts are checked through
// it where they lie. Writes are refused.
class TMemoryView final : public TAbstractFile {
public:
    TMemoryView(std::string name, std::span<const std::uint8_t> bytes)
        : TAbstractFile(std::move(name)), bytes_(bytes) {}

    int RemoveFile() override { return 0; }
    bool IsMemoryFile() const override { return true; }
    std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

protected:
    void Truncate() override {}
    std::int32_t ReadAt(std::int64_t position, void* buffer, std::int32_t count) override;
    std::int32_t WriteAt(std::int64_t, const void*, std::int32_t) override { return 0; }
    void CutAt(std::int64_t) override {}

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace qm::engine
