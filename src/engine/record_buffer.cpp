/*
 * Holds the bytes of one record slot and recycles spare buffers. Header changes decode the first
 * bytes of the image, alter a value and encode them back, so the image stays the only copy of
 * status and auto-increment value. Take hands out a buffer numbered 0; its image counts only once
 * LoadFromFile, InitAsNew or Clear has replaced what an earlier record left there.
 */
#include "engine/record_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/data_file.h"

namespace qm::engine {

void TRecord::Unpin() {
    // An Unpin with no pin left, as after ClearPins, keeps the count at 0 instead of going
    // negative.
    if (pinCount_ > 0)
        --pinCount_;
}

std::span<std::uint8_t> TRecord::Image() {
    return {image_.Data(), static_cast<std::size_t>(owner_.RecordSize())};
}

std::span<const std::uint8_t> TRecord::Image() const {
    return {image_.Data(), static_cast<std::size_t>(owner_.RecordSize())};
}

void TRecord::Reset(std::int32_t number) {
    image_.Grow(std::max<std::int64_t>(owner_.RecordSize(), RecordHeader::kSize));
    dirty_ = false;
    pinCount_ = 0;
    recordNumber_ = 0;
    // The status tested inside is the one left in the buffer: a stale deleted image keeps its old
    // link, an active one gets the new number.
    SetRecordNumber(number);
}

void TRecord::Clear() {
    // Covers the full capacity, which may exceed the record size that Image shows.
    std::memset(image_.Data(), 0, static_cast<std::size_t>(image_.Capacity()));
}

void TRecord::InitAsNew(bool takeAutoIncValue) {
    std::fill(Image().begin(), Image().end(), 0);
    RecordHeader header;
    header.Link = recordNumber_;
    if (takeAutoIncValue)
        header.AutoIncValue = owner_.NextAutoIncValue();
    SetHeader(header);
    dirty_ = false;
}

void ImageFromSlot(std::span<const std::uint8_t> slot, std::int32_t number,
                   std::span<std::uint8_t> image) {
    std::copy_n(slot.begin(), std::min(slot.size(), image.size()), image.begin());
    SlotIntoImage(number, image);
}

void SlotIntoImage(std::int32_t number, std::span<std::uint8_t> image) {
    if (image.size() < RecordHeader::kSize)
        return;
    RecordHeader header;
    header.DecodeFrom(image);
    // A deleted record's link leads to the next slot of the chain and must survive: in slot 7, an
    // active record gets link 7, a deleted one linked to 3 keeps 3.
    if (header.Status != kRecordDeleted) {
        header.Link = number;
        header.EncodeTo(image.first<RecordHeader::kSize>());
    }
}

void TRecord::LoadFromFile(std::span<const std::uint8_t> slot) {
    ImageFromSlot(slot, recordNumber_, Image());
    dirty_ = false;
}

void TRecord::StoreToFile(std::span<std::uint8_t> slot) const {
    std::copy_n(Image().begin(), std::min(slot.size(), Image().size()), slot.begin());
}

RecordHeader TRecord::Header() const {
    RecordHeader header;
    header.DecodeFrom(Image());
    return header;
}

void TRecord::SetHeader(const RecordHeader& header) {
    header.EncodeTo(Image().first<RecordHeader::kSize>());
}

void TRecord::MarkDeleted() {
    RecordHeader header = Header();
    header.Status = kRecordDeleted;
    SetHeader(header);
    dirty_ = true;
}

std::int32_t TRecord::ChainLink() const {
    const RecordHeader header = Header();
    return header.Status == kRecordDeleted ? header.Link : 0;
}

void TRecord::SetChainLink(std::int32_t link) {
    RecordHeader header = Header();
    header.Link = link;
    SetHeader(header);
}

void TRecord::SetAutoIncValue(std::int32_t value) {
    RecordHeader header = Header();
    header.AutoIncValue = value;
    SetHeader(header);
}

void TRecord::SetRecordNumber(std::int32_t number) {
    recordNumber_ = number;
    if (!IsDeleted())
        SetChainLink(number);
}

void TRecord::CopyFieldAreasFrom(std::span<const std::uint8_t> image) {
    if (image.size() > RecordHeader::kSize) {
        // The header stays the buffer's own, so number, status and auto-increment value survive
        // the copy.
        const auto areas = Image().subspan(RecordHeader::kSize);
        const auto source = image.subspan(RecordHeader::kSize);
        std::copy_n(source.begin(), std::min(areas.size(), source.size()), areas.begin());
    }
    dirty_ = true;
}

bool TRecord::SameImage(std::span<const std::uint8_t> image) const {
    // A longer image matches when its first record-size bytes do; a shorter one never matches.
    return image.size() >= Image().size() &&
           std::equal(Image().begin(), Image().end(), image.begin());
}

std::unique_ptr<TRecord> TRecordStack::Take() {
    std::unique_ptr<TRecord> record;
    if (spares_.empty()) {
        record = std::make_unique<TRecord>(owner_);
    } else {
        record = std::move(spares_.back());
        spares_.pop_back();
    }
    record->Reset(0);
    return record;
}

void TRecordStack::Give(std::unique_ptr<TRecord> record) {
    spares_.push_back(std::move(record));
}

}  // namespace qm::engine
