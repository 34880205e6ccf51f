#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/table_image.h"
#include "engine/table_image_check.h"

namespace qm::engine {

class TDataTable;
class TMemoryFile;

// A table image put back as it arrives a piece at a time, for an open
// in-memory table: each part's bytes go straight into a memory file of the
// arrival's own, the checks of TImageArrivalCheck are made as the bytes they
// read come in, and once the stream's last byte is in, the files are traded
// for the table's without a copy. The table does not change before then,
// so a refused image (raising what TImageArrivalCheck raises) leaves it as
// it was; so does a stream that never completes.
class TImageArrival {
public:
    // `size`: the stream's length, image and padding.
    TImageArrival(TDataTable& table, std::int64_t size);
    ~TImageArrival();
    TImageArrival(const TImageArrival&) = delete;
    TImageArrival& operator=(const TImageArrival&) = delete;

    // The stream's next bytes, no more than its size in all.
    void Take(std::span<const std::uint8_t> bytes);
    // Whether the whole stream is in and the table holds its files.
    bool Applied() const { return applied_; }

private:
    // Each takes what it can of `bytes` at the stream's position and says
    // how much: of the length prefix before the first part not known yet,
    // or of the last known part.
    std::size_t TakePrefix(std::span<const std::uint8_t> bytes);
    std::size_t TakePart(std::span<const std::uint8_t> bytes);
    std::int64_t PartEnd(int part) const;
    void Check();
    void Finish();

    TDataTable& table_;
    std::int64_t size_;
    TImageArrivalCheck check_;
    TableImageLayout layout_;
    // Parts whose length is known; each has its file.
    int known_ = 0;
    std::array<std::uint8_t, TableImageLayout::kLengthSize> prefix_{};
    std::int64_t received_ = 0;
    struct TPartFile {
        std::unique_ptr<TMemoryFile> File;
        int Handle = 0;
    };
    std::vector<TPartFile> files_;
    bool applied_ = false;
};

}  // namespace qm::engine
