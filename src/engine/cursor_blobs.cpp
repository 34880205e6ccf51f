/*
 * Keeps the blob values a cursor has open and stores them with their record. Open loads a value
 * into a buffer and puts a negative handle into the image's slot, through which the other
 * single-value calls find the buffer again. Post replaces the handles by the chains of the stored
 * record, and FreeStored gives a record's chains back. Single-value calls return a code for an
 * unknown handle, whereas CheckHandles and Post report it through file_.Fail.
 */
#include "engine/cursor_blobs.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "engine/engine_error_codes.h"
#include "engine/field_codec.h"

namespace qm::engine {
namespace {

// Puts a slot into a record without touching its presence byte.
void SetSlotKeepingPresence(const FieldDescriptor& field, std::span<std::uint8_t> image,
                            const BlobSlot& slot) {
    // Put back after the write, so that whatever WriteBlobSlot makes of the length 0 does not show
    // in this byte.
    const std::uint8_t presence = image[field.Offset];
    WriteBlobSlot(field, image, slot, 0);
    image[field.Offset] = presence;
}

}  // namespace

TCursorBlobs::TOpenBlob* TCursorBlobs::Find(const FieldDescriptor& field,
                                            std::span<const std::uint8_t> image) {
    // Takes off only the constness that as_const added, so both overloads share one search.
    return const_cast<TOpenBlob*>(std::as_const(*this).Find(field, image));
}

const TCursorBlobs::TOpenBlob* TCursorBlobs::Find(const FieldDescriptor& field,
                                                  std::span<const std::uint8_t> image) const {
    const BlobSlot slot = ReadBlobSlot(field, image);
    if (!slot.IsPendingHandle())
        return nullptr;
    for (const TOpenBlob& blob : open_) {
        // The field number must match as well, so a slot copied into another blob field does not
        // reach this value.
        if (blob.Handle == slot.FirstBlock && blob.Buffer->FieldNumber() == field.FieldNumber)
            return &blob;
    }
    return nullptr;
}

// Finds the free handle nearest to zero: with -1 and -3 open it gives -2. A number comes back into
// use once its value is removed.
std::int32_t TCursorBlobs::NewHandle() const {
    std::int32_t handle = -1;
    while (std::any_of(open_.begin(), open_.end(),
                       [handle](const TOpenBlob& blob) { return blob.Handle == handle; })) {
        --handle;
    }
    return handle;
}

// Has to follow each change to a buffer, since the image is written from the stamp and length of
// that moment.
void TCursorBlobs::ShowPending(const FieldDescriptor& field, std::span<std::uint8_t> image,
                               const TOpenBlob& blob) const {
    WriteBlobSlot(field, image, BlobSlot{blob.Handle, blob.Buffer->Stamp()}, blob.Buffer->Length());
}

void TCursorBlobs::Remove(std::int32_t handle) {
    std::erase_if(open_, [handle](const TOpenBlob& blob) { return blob.Handle == handle; });
}

int TCursorBlobs::Open(const FieldDescriptor& field, std::span<std::uint8_t> image,
                       std::int32_t recordNumber) {
    const BlobSlot slot = ReadBlobSlot(field, image);
    // Opening a field twice on one image succeeds without a second buffer, and does not count
    // against kMaxOpen.
    if (slot.IsPendingHandle())
        return Find(field, image) != nullptr ? 0 : kInvalidBlobOffset;
    if (open_.size() >= kMaxOpen)
        return kTooManyBlobs;
    auto buffer = std::make_unique<TBlobBuffer>(file_, check_, field.FieldNumber, recordNumber,
                                                slot.FirstBlock, slot.Stamp);
    // Loaded before open_ and the image are touched, so a throw here leaves both as they were.
    buffer->ReadBlob();
    open_.push_back(TOpenBlob{NewHandle(), std::move(buffer)});
    ShowPending(field, image, open_.back());
    return 0;
}

int TCursorBlobs::Close(const FieldDescriptor& field, std::span<std::uint8_t> image) {
    const TOpenBlob* blob = Find(field, image);
    if (blob == nullptr)
        return kInvalidBlobHandle;
    // Comes before Remove, which destroys the buffer these values are taken from.
    WriteBlobSlot(field, image, BlobSlot{blob->Buffer->FirstBlock(), blob->Buffer->Stamp()}, 0);
    Remove(blob->Handle);
    return 0;
}

int TCursorBlobs::Read(const FieldDescriptor& field, std::span<const std::uint8_t> image,
                       std::int64_t position, std::int64_t count, std::uint8_t* out,
                       std::int64_t& delivered) {
    delivered = 0;
    const TOpenBlob* blob = Find(field, image);
    if (blob == nullptr)
        return kInvalidBlobHandle;
    delivered = blob->Buffer->CopyOut(position, count, out);
    const std::int64_t length = blob->Buffer->Length();
    // Compares with length - position because position + count could overflow. With length 10 and
    // position 8, a count of 2 is whole and a count of 3 gives kEndOfBlob; position 10 with count
    // 0 is still whole.
    const bool whole =
        position >= 0 && count >= 0 && position <= length && count <= length - position;
    return whole ? 0 : kEndOfBlob;
}

int TCursorBlobs::Write(const FieldDescriptor& field, std::span<std::uint8_t> image,
                        std::int64_t position, std::span<const std::uint8_t> bytes) {
    TOpenBlob* blob = Find(field, image);
    if (blob == nullptr)
        return kInvalidBlobHandle;
    blob->Buffer->CopyIn(position, bytes);
    ShowPending(field, image, *blob);
    return 0;
}

int TCursorBlobs::Truncate(const FieldDescriptor& field, std::span<std::uint8_t> image,
                           std::int64_t length) {
    TOpenBlob* blob = Find(field, image);
    if (blob == nullptr)
        return kInvalidBlobHandle;
    blob->Buffer->ResizeBlob(length);
    ShowPending(field, image, *blob);
    return 0;
}

int TCursorBlobs::Size(const FieldDescriptor& field, std::span<const std::uint8_t> image,
                       std::int64_t& size) const {
    size = 0;
    const TOpenBlob* blob = Find(field, image);
    if (blob == nullptr)
        return kInvalidBlobHandle;
    size = blob->Buffer->Length();
    return 0;
}

// Changes nothing, so it can run before a post. Post makes the same test field by field, when
// chains of earlier fields may already have been freed.
void TCursorBlobs::CheckHandles(std::span<const FieldDescriptor> fields,
                                std::span<const std::uint8_t> image) const {
    for (const FieldDescriptor& field : fields) {
        if (field.Type == kFieldBlob && ReadBlobSlot(field, image).IsPendingHandle() &&
            Find(field, image) == nullptr) {
            file_.Fail(kInvalidBlobHandle);
        }
    }
}

// Tells whether a buffer may be stored over the chain in `slot`. Both must start at the same block
// and, where there is a chain, belong to the same record. If neither has a chain there is nothing
// to overwrite, and the record number does not matter.
bool TCursorBlobs::OwnsChain(const TBlobBuffer& buffer, std::int32_t recordNumber,
                             const BlobSlot& slot) {
    return buffer.FirstBlock() == slot.FirstBlock &&
           (slot.FirstBlock == 0 || buffer.RecordNumber() == recordNumber);
}

// Works in three passes: sort the fields into values to store, to free and to keep; store the open
// values in one PostBlobBuffers call; then write the resulting slots to the record and the image.
// `previous` holds the record's slots before the post, one for each blob field in field order;
// missing ones count as empty.
void TCursorBlobs::Post(std::span<const FieldDescriptor> fields, std::span<std::uint8_t> image,
                        TRecord& stored, std::span<const BlobSlot> previous,
                        const std::function<std::int32_t()>& nextStamp) {
    struct TPosting {
        const FieldDescriptor* Field = nullptr;
        // A number rather than a pointer into open_, because Remove erases elements while the
        // postings are still being walked.
        std::int32_t Handle = 0;
        TBlobBuffer* Buffer = nullptr;
        // The open buffer's place before the post, when it is stored itself.
        std::optional<TBlobBuffer::TPlace> Before;
        // Rewriting another record's chain would destroy that record's
        // value, so a value opened elsewhere is stored from a copy.
        std::unique_ptr<TBlobBuffer> Copy;
    };
    const std::int32_t number = stored.RecordNumber();
    const std::span<std::uint8_t> record = stored.Image();
    std::vector<TPosting> postings;
    std::size_t blobIndex = 0;
    for (const FieldDescriptor& field : fields) {
        if (field.Type != kFieldBlob)
            continue;
        // Indexed by blob fields alone: for a number, a blob, a text and a blob, the last one
        // takes previous[1].
        const BlobSlot before = blobIndex < previous.size() ? previous[blobIndex] : BlobSlot{};
        ++blobIndex;
        const BlobSlot slot = ReadBlobSlot(field, image);
        if (slot.IsPendingHandle()) {
            TOpenBlob* blob = Find(field, image);
            if (blob == nullptr)
                file_.Fail(kInvalidBlobHandle);
            TPosting& posting = postings.emplace_back();
            posting.Field = &field;
            posting.Handle = blob->Handle;
            if (OwnsChain(*blob->Buffer, number, before)) {
                posting.Before = blob->Buffer->Place();
                posting.Buffer = blob->Buffer.get();
            } else {
                // Built on this record's own previous chain, so storing the copy replaces that
                // value and leaves the source chain alone. The bytes come from the open buffer, so
                // the old value is not read.
                posting.Copy = std::make_unique<TBlobBuffer>(
                    file_, check_, field.FieldNumber, number, before.FirstBlock, before.Stamp);
                posting.Copy->CopyIn(0, blob->Buffer->Bytes());
                posting.Buffer = posting.Copy.get();
            }
        } else if (slot.FirstBlock == 0 && before.FirstBlock > 0) {
            // An empty slot over a stored chain means the value was taken out: its blocks are
            // freed and the stamp stays.
            TBlobBuffer emptied(file_, check_, field.FieldNumber, number, before.FirstBlock,
                                before.Stamp);
            emptied.FreeBlob();
            WriteBlobSlot(field, record, BlobSlot{0, before.Stamp}, 0);
        } else {
            // The record's previous slot wins over a chain start in the image, so an image from
            // elsewhere cannot tie two records to one chain.
            WriteBlobSlot(field, record, before, 0);
        }
    }
    std::vector<TBlobBuffer*> buffers;
    for (TPosting& posting : postings) {
        buffers.push_back(posting.Buffer);
        // A value without a chain may have been opened under another number, such as 0.
        posting.Buffer->SetRecordNumber(number);
    }
    try {
        if (!buffers.empty())
            PostBlobBuffers(file_, buffers, nextStamp);
    } catch (...) {
        // Open buffers outlive a failed post and go back to their earlier place; copies have no
        // Before and vanish with the postings. The image still holds its handles, as it is not
        // written until the store has succeeded.
        for (const TPosting& posting : postings) {
            if (posting.Before)
                posting.Buffer->ReturnTo(*posting.Before);
        }
        throw;
    }
    for (const TPosting& posting : postings) {
        // Read out before Remove, which destroys an open buffer.
        WriteBlobSlot(*posting.Field, record,
                      BlobSlot{posting.Buffer->FirstBlock(), posting.Buffer->Stamp()}, 0);
        Remove(posting.Handle);
    }
    for (const FieldDescriptor& field : fields) {
        if (field.Type == kFieldBlob) {
            // Presence byte and slot together, 1 + 8 bytes, so the caller's image no longer shows
            // the handles just removed.
            const auto area = record.subspan(field.Offset, BlobSlot::kSize + 1);
            std::copy(area.begin(), area.end(), image.begin() + field.Offset);
        }
    }
    stored.MarkDirty();
}

void TCursorBlobs::PrefetchStored(std::span<const FieldDescriptor> fields, const TRecord& stored) {
    const std::span<const std::uint8_t> record = stored.Image();
    for (const FieldDescriptor& field : fields) {
        if (field.Type != kFieldBlob)
            continue;
        const BlobSlot slot = ReadBlobSlot(field, record);
        // Zero and negative slots name no block in the file, so there is nothing to fetch.
        if (slot.HasStoredValue())
            file_.PrefetchChain(slot.FirstBlock);
    }
}

void TCursorBlobs::FreeStored(std::span<const FieldDescriptor> fields, TRecord& stored) {
    const std::int32_t number = stored.RecordNumber();
    const std::span<std::uint8_t> record = stored.Image();
    for (const FieldDescriptor& field : fields) {
        if (field.Type != kFieldBlob)
            continue;
        const BlobSlot slot = ReadBlobSlot(field, record);
        if (slot.FirstBlock == 0)
            continue;
        // A negative slot has no chain to free and is only cleared below.
        if (slot.HasStoredValue()) {
            TBlobBuffer chain(file_, check_, field.FieldNumber, number, slot.FirstBlock,
                              slot.Stamp);
            chain.FreeBlob();
        }
        // Cleared so that the record does not point at freed blocks.
        SetSlotKeepingPresence(field, record, BlobSlot{0, slot.Stamp});
    }
    // Values opened on this record go too, as their buffers may name a freed chain. A handle left
    // in an image then no longer finds its value.
    std::erase_if(
        open_, [number](const TOpenBlob& blob) { return blob.Buffer->RecordNumber() == number; });
    stored.MarkDirty();
}

}  // namespace qm::engine
