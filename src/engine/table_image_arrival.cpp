/*
 * Splits a stream of image bytes, cut at arbitrary points, into length prefixes, part contents and
 * padding; the count of bytes received so far decides which comes next. A completed prefix creates
 * the memory file that the bytes after it fill. After each piece the checks run over what has
 * arrived, until they have passed, and the stream's last byte hands the files to the table.
 */
#include "engine/table_image_arrival.h"

#include <algorithm>
#include <cstring>

#include "engine/byte_order.h"
#include "engine/data_table.h"
#include "engine/memory_file.h"

namespace qm::engine {

TImageArrival::TImageArrival(TDataTable& table, std::int64_t size)
    : table_(table), size_(size), check_(table, size) {
    layout_.WithBlob = table.HasBlobFields();
}

TImageArrival::~TImageArrival() = default;

void TImageArrival::Take(std::span<const std::uint8_t> bytes) {
    // Tested before anything is stored, so a piece that overruns the stream, or comes after the
    // files were handed over, leaves the arrival unchanged.
    if (applied_ || static_cast<std::int64_t>(bytes.size()) > size_ - received_)
        check_.RaiseLayout();
    while (!bytes.empty()) {
        std::size_t taken = bytes.size();
        // A part of length 0 ends where it begins, so the loop goes straight on to the next prefix
        // or the padding.
        if (known_ > 0 && received_ < PartEnd(known_ - 1))
            taken = TakePart(bytes);
        else if (known_ < layout_.PartCount())
            taken = TakePrefix(bytes);
        // Past the last part lies padding, which readers ignore.
        received_ += static_cast<std::int64_t>(taken);
        bytes = bytes.subspan(taken);
    }
    Check();
    if (received_ == size_)
        Finish();
}

std::int64_t TImageArrival::PartEnd(int part) const {
    return layout_.PartAt(part) + layout_.PartLength(part);
}

std::size_t TImageArrival::TakePrefix(std::span<const std::uint8_t> bytes) {
    // A prefix may be split between pieces. With a data part of 10 bytes, the index part begins at
    // 18 and its prefix at 14; at 16 bytes received, 2 are filled and at most 2 more are taken.
    const std::int64_t prefixAt = layout_.PartAt(known_) - TableImageLayout::kLengthSize;
    const auto filled = static_cast<std::size_t>(received_ - prefixAt);
    const std::size_t taken = std::min(bytes.size(), prefix_.size() - filled);
    std::memcpy(prefix_.data() + filled, bytes.data(), taken);
    if (filled + taken == prefix_.size()) {
        if (!layout_.Know(known_, GetLittleEndian<std::uint32_t>(prefix_.data()), size_))
            check_.RaiseLayout();
        ++known_;
        TPartFile part{std::make_unique<TMemoryFile>(""), 0};
        part.Handle = part.File->CreateFileHandle();
        files_.push_back(std::move(part));
    }
    return taken;
}

std::size_t TImageArrival::TakePart(std::span<const std::uint8_t> bytes) {
    const int part = known_ - 1;
    // A part is no longer than a file can be, so this fits a write.
    const auto taken = static_cast<std::int32_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(bytes.size()), PartEnd(part) - received_));
    TPartFile& file = files_[static_cast<std::size_t>(part)];
    if (file.File->WriteAtHandle(file.Handle, bytes.data(), taken) != taken)
        check_.RaiseLayout();
    return static_cast<std::size_t>(taken);
}

void TImageArrival::Check() {
    if (check_.Passed())
        return;
    std::vector<TPartBytes> present;
    for (const TPartFile& part : files_)
        present.emplace_back(part.File->Contents(), static_cast<std::size_t>(part.File->Size()));
    check_.ReceivedApart(layout_, present, received_);
}

void TImageArrival::Finish() {
    // A stream can be complete while a check still waits for bytes beyond what came; that is
    // refused before the table is touched.
    if (!check_.Passed())
        check_.RaiseLayout();
    std::vector<TMemoryFile*> files;
    for (const TPartFile& part : files_)
        files.push_back(part.File.get());
    table_.TakeArrivedFiles(files);
    applied_ = true;
}

}  // namespace qm::engine
