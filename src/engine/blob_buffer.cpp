/*
 * Moves a whole blob value between memory and its chain of blocks in the blob file. Reading
 * follows the chain and starts over when a fetch reports changes by others; writing reuses the old
 * blocks in order, allocates more when they run out and frees those left over. A trail checks each
 * link before it is followed, and blocks read or rewritten must carry the value's stamp. Edits
 * touch only the memory copy and set the dirty mark, by which PostBlobBuffers later picks the
 * values to store.
 */
#include "engine/blob_buffer.h"

#include <algorithm>
#include <cstring>

#include "engine/blob_chain.h"
#include "engine/blob_file.h"
#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

// No value can be longer than the blob file can grow.
constexpr std::int64_t kMaxLength = TBlobFile::kMaxEndOffset;
// A reader that keeps being told of changes by others gives up after this
// many starts rather than trying for ever.
constexpr int kReadAttempts = 64;

}  // namespace

TBlobBuffer::TBlobBuffer(TBlobFile& file, TChangeCheck* cursor, std::int32_t fieldNumber,
                         std::int32_t recordNumber, std::int32_t firstBlock, std::int32_t stamp)
    : file_(file),
      cursor_(cursor),
      fieldNumber_(fieldNumber),
      recordNumber_(recordNumber),
      firstBlock_(firstBlock),
      stamp_(stamp) {}

std::span<const std::uint8_t> TBlobBuffer::Bytes() const {
    return {bytes_.Data(), static_cast<std::size_t>(length_)};
}

// Leaves the dirty mark alone because loading uses it too; callers that edit set the mark
// themselves. Shrinking from 100 to 40 clears bytes 40 to 99.
void TBlobBuffer::SetLength(std::int64_t length) {
    if (length > length_) {
        bytes_.Grow(length);
    } else {
        // Bytes past the end must read as zero should the value grow again.
        std::fill(bytes_.Data() + length, bytes_.Data() + length_, std::uint8_t{0});
    }
    length_ = length;
}

// Restores only what the buffer knows of its place; the bytes stay, and no block in the file is
// touched.
void TBlobBuffer::ReturnTo(const TPlace& place) {
    firstBlock_ = place.FirstBlock;
    stamp_ = place.Stamp;
    recordNumber_ = place.RecordNumber;
    dirty_ = place.Dirty;
}

void TBlobBuffer::ReadBlob() {
    // A value without a chain has nothing to load, so bytes, length and dirty mark stay as they
    // are.
    if (firstBlock_ == 0)
        return;
    // Only a false result leads to another attempt; errors raised on the way leave at once.
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        if (TryReadBlob()) {
            dirty_ = false;
            return;
        }
    }
    file_.Fail(kRecordChanged);
}

bool TBlobBuffer::TryReadBlob() {
    const BlobGeometry& geometry = file_.Geometry();
    const auto expected = static_cast<std::uint32_t>(stamp_);
    // Each attempt needs a new trail, as both the chain and the end of the file may have changed
    // since the last one.
    TBlobChainTrail trail(geometry, file_.Header().EndOffset);
    if (trail.Follow(static_cast<std::uint32_t>(firstBlock_)) != TBlobLink::Inside)
        file_.Fail(kBlobCorrupt);
    TBlockPin block = file_.FetchBlock(cursor_, firstBlock_, 1, false);
    if (!block)
        return false;
    if (block->Stamp() != expected)
        file_.Fail(kRecordChanged);
    // With 10 blocks of 46 data bytes in the file, a stored length above 460 is refused below.
    const std::int64_t total = block->TotalLength();
    // A length no chain in this file could hold ends early for certain;
    // saying so before allocating keeps a damaged length from taking memory.
    if (total > geometry.BlockCount(file_.Header().EndOffset) * geometry.Payload())
        file_.Fail(kEndOfBlob);
    // Room for the whole value comes first, so each block is read straight into its place; a
    // repeated attempt overwrites what the one before left.
    SetLength(total);
    std::int64_t read = 0;
    while (read < total) {
        if (block->Stamp() != expected)
            file_.Fail(kRecordChanged);
        // Every block but the last must be full: 100 bytes at 46 a block are asked for as 46, 46
        // and 8. A shorter answer ends the loop and fails the length check after it.
        const auto wanted =
            static_cast<std::int32_t>(std::min<std::int64_t>(geometry.Payload(), total - read));
        const std::int32_t got = block->ReadBlockData(0, wanted, bytes_.Data() + read);
        read += got;
        if (got < wanted || read == total)
            break;
        const TBlobLink link = trail.Follow(block->Next());
        if (link == TBlobLink::End)
            break;
        if (link != TBlobLink::Inside)
            file_.Fail(kBlobCorrupt);
        TBlockPin next = file_.FetchBlock(cursor_, static_cast<std::int32_t>(block->Next()),
                                          geometry.BlocksFor(total - read), true);
        if (!next)
            return false;
        block = std::move(next);
    }
    if (read != total)
        file_.Fail(kEndOfBlob);
    return true;
}

void TBlobBuffer::WriteBlob(std::int32_t stamp) {
    if (length_ == 0) {
        FreeBlob();
        return;
    }
    const BlobGeometry& geometry = file_.Geometry();
    const auto newStamp = static_cast<std::uint32_t>(stamp);
    TBlobChainTrail trail(geometry, file_.Header().EndOffset);
    TBlockPin block;
    std::int64_t oldLength = 0;
    if (firstBlock_ != 0) {
        if (trail.Follow(static_cast<std::uint32_t>(firstBlock_)) != TBlobLink::Inside)
            file_.Fail(kBlobCorrupt);
        block = file_.FetchBlock(nullptr, firstBlock_, 1, false);
        // Rewriting a chain that is not this value's would destroy another.
        if (block->Stamp() != static_cast<std::uint32_t>(stamp_))
            file_.Fail(kRecordChanged);
        oldLength = block->TotalLength();
    } else {
        block = file_.AllocateBlock();
        if (!trail.Adopt(block->Offset()))
            file_.Fail(kBlobCorrupt);
    }
    // Blocks further along the chain still carry this stamp while those already rewritten carry
    // the new one, so it is needed until the rest has been checked or freed.
    const std::uint32_t oldStamp = static_cast<std::uint32_t>(stamp_);
    const std::int32_t first = block->Offset();
    block->SetStamp(newStamp);
    block->SetTotalLength(static_cast<std::uint32_t>(length_));
    std::int64_t written = 0;
    // At 46 bytes a block, a value going from 50 to 100 bytes reuses its two blocks and allocates
    // a third; one going from 150 to 100 fills three of its four and leaves the fourth to be freed
    // below.
    for (;;) {
        const auto count = static_cast<std::int32_t>(
            std::min<std::int64_t>(geometry.Payload(), length_ - written));
        written += block->WriteBlockData(0, count, bytes_.Data() + written);
        if (written == length_)
            break;
        TBlockPin next;
        switch (trail.Follow(block->Next())) {
            case TBlobLink::Inside:
                next = file_.FetchBlock(nullptr, static_cast<std::int32_t>(block->Next()),
                                        geometry.BlocksFor(oldLength - written), true);
                // The link may lead into another value's chain, which writing on would destroy.
                if (next->Stamp() != oldStamp)
                    file_.Fail(kBlobCorrupt);
                break;
            case TBlobLink::End:
                next = file_.AllocateBlock();
                if (!trail.Adopt(next->Offset()))
                    file_.Fail(kBlobCorrupt);
                break;
            default:
                file_.Fail(kBlobCorrupt);
        }
        // Joins the two blocks in both directions, which a newly allocated block needs; only the
        // first block of a chain carries the total length.
        block->SetNext(static_cast<std::uint32_t>(next->Offset()));
        next->SetPrevious(static_cast<std::uint32_t>(block->Offset()));
        next->SetStamp(newStamp);
        next->SetTotalLength(0);
        block = std::move(next);
    }
    // Whatever still follows belongs to the old, longer value. The same trail goes along, so
    // freeing continues the checks where writing stopped.
    const std::uint32_t rest = block->Next();
    if (rest != 0) {
        if (trail.Follow(rest) != TBlobLink::Inside)
            file_.Fail(kBlobCorrupt);
        FreeChainFrom(file_, static_cast<std::int32_t>(rest), oldStamp, trail);
        block->SetNext(0);
    }
    // Set only once the whole chain is written: an error on the way leaves the buffer naming its
    // old place and still dirty if it was.
    firstBlock_ = first;
    stamp_ = stamp;
    dirty_ = false;
}

// Only the stored chain goes; the bytes in memory, their length and the stamp stay.
void TBlobBuffer::FreeBlob() {
    TChainFreeOptions options;
    options.TolerateStamps = true;
    firstBlock_ = FreeBlobChain(file_, firstBlock_, stamp_, recordNumber_, options);
    dirty_ = false;
}

void TBlobBuffer::ResizeBlob(std::int64_t length) {
    const std::int64_t wanted = std::max<std::int64_t>(length, 0);
    if (wanted > kMaxLength)
        file_.Fail(kInvalidBlobLength);
    // An unchanged length does not make the value dirty, so posting has no reason to rewrite it.
    if (wanted == length_)
        return;
    SetLength(wanted);
    if (wanted == 0)
        bytes_.Grow(0);
    dirty_ = true;
}

std::int64_t TBlobBuffer::CopyOut(std::int64_t position, std::int64_t count,
                                  std::uint8_t* out) const {
    if (position < 0 || count <= 0 || position >= length_)
        return 0;
    // With 100 bytes held, asking for 20 from position 90 copies 10.
    const std::int64_t copied = std::min(count, length_ - position);
    std::memcpy(out, bytes_.Data() + position, static_cast<std::size_t>(copied));
    return copied;
}

void TBlobBuffer::CopyIn(std::int64_t position, std::span<const std::uint8_t> bytes) {
    const auto size = static_cast<std::int64_t>(bytes.size());
    // Subtracting the position, rather than adding it to the size, keeps a huge position from
    // overflowing the test.
    if (position < 0 || size > kMaxLength - position)
        file_.Fail(kInvalidBlobLength);
    // A gap before the position reads as zero: 5 bytes put at 20 into a value of 10 make it 25
    // long, with bytes 10 to 19 zero.
    if (position + size > length_)
        SetLength(position + size);
    std::copy(bytes.begin(), bytes.end(), bytes_.Data() + position);
    dirty_ = true;
}

void PostBlobBuffers(TBlobFile& file, std::span<TBlobBuffer* const> buffers,
                     const std::function<std::int32_t()>& nextStamp) {
    // The first buffer is looked at only inside the loop, so an empty span is allowed and does
    // nothing.
    for (const TBlobBuffer* buffer : buffers)
        if (buffer->RecordNumber() != buffers.front()->RecordNumber())
            file.Fail(kBlobCorrupt);
    for (TBlobBuffer* buffer : buffers) {
        if (!buffer->IsDirty())
            continue;
        // WriteBlob would free an empty value too, but only after nextStamp had been called;
        // testing here keeps an emptied value from using up a stamp.
        if (buffer->Length() == 0) {
            buffer->FreeBlob();
        } else {
            buffer->WriteBlob(nextStamp());
        }
    }
}

}  // namespace qm::engine
