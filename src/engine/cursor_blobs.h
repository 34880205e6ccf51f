#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/blob_buffer.h"
#include "engine/blob_file.h"
#include "engine/blob_slot.h"
#include "engine/field_descriptor.h"
#include "engine/record_buffer.h"

namespace qm::engine {

// The blob values a cursor has open. While a value is open, its record
// image's blob slot holds a negative handle in place of the stored chain's
// first block; the stored reference comes back when it is closed, and
// posting the record stores the changed values. The operations take a
// blob field of the table and a record image of the table's size, and
// return 0 or an engine code.
class TCursorBlobs {
public:
    static constexpr std::size_t kMaxOpen = 64;

    TCursorBlobs(TBlobFile& file, TChangeCheck* check) : file_(file), check_(check) {}

    // Reads the stored value of the field into a new buffer; a slot that
    // already holds the handle of an open value leaves it open. 9998 for
    // any other negative slot, 9494 with kMaxOpen values open.
    int Open(const FieldDescriptor& field, std::span<std::uint8_t> image,
             std::int32_t recordNumber);
    int Close(const FieldDescriptor& field, std::span<std::uint8_t> image);
    // Delivers what there is from `position` on; 8711 when the request
    // reaches past the end.
    int Read(const FieldDescriptor& field, std::span<const std::uint8_t> image,
             std::int64_t position, std::int64_t count, std::uint8_t* out, std::int64_t& delivered);
    int Write(const FieldDescriptor& field, std::span<std::uint8_t> image, std::int64_t position,
              std::span<const std::uint8_t> bytes);
    int Truncate(const FieldDescriptor& field, std::span<std::uint8_t> image, std::int64_t length);
    int Size(const FieldDescriptor& field, std::span<const std::uint8_t> image,
             std::int64_t& size) const;

    // Raises 10030 when a blob slot of the image holds a negative value
    // that is not the handle of a value open here.
    void CheckHandles(std::span<const FieldDescriptor> fields,
                      std::span<const std::uint8_t> image) const;

    // Stores the blob values of a record being posted into `stored`, whose
    // slots held `previous` (one per blob field, in field order) before the
    // image's field areas were copied in. Open values are written when
    // changed (each taking a stamp from `nextStamp`; an emptied one is
    // freed and keeps its stamp) and closed; a slot the image emptied
    // frees the stored chain; any other slot keeps the stored reference,
    // since a reference copied from elsewhere is not this record's. The
    // image gets the stored slots back. A post that fails leaves the open
    // values open and as they were.
    void Post(std::span<const FieldDescriptor> fields, std::span<std::uint8_t> image,
              TRecord& stored, std::span<const BlobSlot> previous,
              const std::function<std::int32_t()>& nextStamp);
    // Asks for the first blocks of the stored record's values to be on
    // their way, ahead of FreeStored after other work.
    void PrefetchStored(std::span<const FieldDescriptor> fields, const TRecord& stored);
    // Frees the chains of a record being deleted: each slot's first block
    // becomes 0, its presence byte and stamp stay. Values open on the
    // record are closed.
    void FreeStored(std::span<const FieldDescriptor> fields, TRecord& stored);
    void CloseAll() { open_.clear(); }
    std::size_t OpenCount() const { return open_.size(); }

private:
    struct TOpenBlob {
        std::int32_t Handle = 0;
        std::unique_ptr<TBlobBuffer> Buffer;
    };

    // The value whose handle the field's slot holds; nullptr when none.
    TOpenBlob* Find(const FieldDescriptor& field, std::span<const std::uint8_t> image);
    const TOpenBlob* Find(const FieldDescriptor& field, std::span<const std::uint8_t> image) const;
    std::int32_t NewHandle() const;
    void ShowPending(const FieldDescriptor& field, std::span<std::uint8_t> image,
                     const TOpenBlob& blob) const;
    // Whether an open value belongs to the stored chain of the record, so
    // that storing it may rewrite that chain.
    static bool OwnsChain(const TBlobBuffer& buffer, std::int32_t recordNumber,
                          const BlobSlot& slot);
    void Remove(std::int32_t handle);

    TBlobFile& file_;
    TChangeCheck* check_;
    std::vector<TOpenBlob> open_;
};

}  // namespace qm::engine
