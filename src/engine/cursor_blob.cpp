/*
 * Carries a cursor's blob calls to its TCursorBlobs. Each call first resolves its field through
 * BlobFieldFor and leaves through Returned, which records a nonzero code before handing it back.
 * An open value is found again through the slot in the caller's image, so the image given to
 * OpenBlob has to be used for the calls that follow.
 */
#include <string>

#include "engine/cursor_blobs.h"
#include "engine/data_cursor.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

// The cursor's blob operations on record images: the field and the image
// are checked here, the open values are kept by TCursorBlobs.

namespace qm::engine {

const FieldDescriptor* TDataCursor::BlobFieldFor(std::int32_t fieldNumber,
                                                 std::span<const std::uint8_t> image) const {
    RequireOpen();
    RequireImage(image);
    // A cursor without blob storage answers as if no field matched, so callers may use blobs_ once
    // they have a field.
    if (!blobs_)
        return nullptr;
    for (const FieldDescriptor& field : fields_) {
        // The type counts too: the number of a field of another type ends in kInvalidBlobField.
        if (field.FieldNumber == fieldNumber && field.Type == kFieldBlob)
            return &field;
    }
    return nullptr;
}

int TDataCursor::Returned(int code, std::string_view field) const {
    if (code != 0)
        RecordEngineError(static_cast<std::uint16_t>(code), tableName_, field, "", "");
    return code;
}

int TDataCursor::OpenBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image,
                          TBlobOpenMode mode) {
    const FieldDescriptor* field = BlobFieldFor(fieldNumber, image);
    if (field == nullptr)
        return Returned(kInvalidBlobField, std::to_string(fieldNumber));
    if (mode == TBlobOpenMode::Write && ReadOnly())
        return Returned(kAccessDenied, field->Name);
    // A value opened on another record's image is copied, not moved, when
    // that image is posted (TCursorBlobs::Post), so the number only has to
    // be right for the current record.
    SettlePosition();
    // Without a current record the value is opened under number 0. If it has no chain yet it can
    // still be stored from its own buffer, because TCursorBlobs::OwnsChain compares numbers only
    // where a chain exists.
    const std::int32_t number = OnRecord() ? entry_->RecordNumber : 0;
    return Returned(blobs_->Open(*field, image, number), field->Name);
}

int TDataCursor::CloseBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image) {
    const FieldDescriptor* field = BlobFieldFor(fieldNumber, image);
    if (field == nullptr)
        return Returned(kInvalidBlobField, std::to_string(fieldNumber));
    return Returned(blobs_->Close(*field, image), field->Name);
}

int TDataCursor::ReadBlob(std::int32_t fieldNumber, std::span<const std::uint8_t> image,
                          std::int64_t position, std::int64_t count, std::uint8_t* out,
                          std::int64_t& delivered) {
    // Cleared before the checks, so a failed call does not leave an old count behind.
    delivered = 0;
    const FieldDescriptor* field = BlobFieldFor(fieldNumber, image);
    if (field == nullptr)
        return Returned(kInvalidBlobField, std::to_string(fieldNumber));
    // A read past the end comes back as kEndOfBlob and is recorded like other codes, while
    // `delivered` still tells how much was copied.
    return Returned(blobs_->Read(*field, image, position, count, out, delivered), field->Name);
}

int TDataCursor::WriteBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image,
                           std::int64_t position, std::span<const std::uint8_t> bytes) {
    const FieldDescriptor* field = BlobFieldFor(fieldNumber, image);
    if (field == nullptr)
        return Returned(kInvalidBlobField, std::to_string(fieldNumber));
    return Returned(blobs_->Write(*field, image, position, bytes), field->Name);
}

int TDataCursor::TruncateBlob(std::int32_t fieldNumber, std::span<std::uint8_t> image,
                              std::int64_t length) {
    const FieldDescriptor* field = BlobFieldFor(fieldNumber, image);
    if (field == nullptr)
        return Returned(kInvalidBlobField, std::to_string(fieldNumber));
    return Returned(blobs_->Truncate(*field, image, length), field->Name);
}

int TDataCursor::BlobSize(std::int32_t fieldNumber, std::span<const std::uint8_t> image,
                          std::int64_t& size) {
    size = 0;
    const FieldDescriptor* field = BlobFieldFor(fieldNumber, image);
    if (field == nullptr)
        return Returned(kInvalidBlobField, std::to_string(fieldNumber));
    // The length comes from the open value; a field that was not opened on this image gives
    // kInvalidBlobHandle.
    return Returned(blobs_->Size(*field, image, size), field->Name);
}

}  // namespace qm::engine
