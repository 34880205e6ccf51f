// Taking a table's image out, putting one in, and emptying the table.
#include "table/engine_table.h"
#include "table/table_image_stream.h"

namespace qm::table {

void TEngineTable::WriteImage(TStream& stream) {
    CheckBrowseMode();
    engine::TDataTable& table = Cursor().Table();
    if (table.Exclusive() && !table.HoldingChanges()) {
        table.FlushTableFiles(false, true, true);
    }
    TTableImageStream image(Cursor(), TTableImageStream::TDirection::ReadOut);
    // The target comes first: here the image is the source, while in ReadImage it is the target.
    CopyWholeStream(stream, image);
}

// The filter, its handler and the range are removed before the exchange and not put back, so
// callers that need them must set them again.
template <typename Exchange>
void TEngineTable::ReplaceContents(Exchange&& exchange) {
    CheckBrowseMode();
    SetFiltered(false);
    OnFilterRecord = nullptr;
    CheckBrowseMode();
    UpdateCursorPos();
    if (ResetRange()) {
        Resync(false);
    }
    // Taken before the exchange, because afterwards the cursor's position refers to records that
    // are gone. An empty bookmark means there is no record to look for again.
    const TBookmark former = Bookmark();
    exchange();
    CursorPosChanged();
    if (!former.empty()) {
        Cursor().SeekBookmark(former, false);
    }
    Resync(false);
    NotifyRecordsReplaced();
}

void TEngineTable::ReadImage(TStream& stream) {
    ReplaceContents([&] {
        TTableImageStream image(Cursor(), TTableImageStream::TDirection::WriteIn);
        CopyWholeStream(image, stream);
        // Reached only when the whole stream has been copied; a copy that throws never commits.
        image.Commit();
    });
}

void TEngineTable::ReadImage(std::span<const std::uint8_t> image) {
    ReplaceContents([&] { ApplyImageBytes(Cursor(), image); });
}

void TEngineTable::TakeContentsOf(engine::TDataTable& source) {
    ReplaceContents([&] { TakeTableFiles(Cursor(), source); });
}

void TEngineTable::ClearRecords() {
    TDatabaseUse use(*this);
    if (Active()) {
        CheckBrowseMode();
        Cursor().EraseAllRecords();
        Resync(false);
        NotifyRecordsReplaced();
        return;
    }
    // A closed table is emptied through its own exclusive, writable cursor, regardless of the
    // component's settings.
    const auto cursor = NewCursor(true, false);
    cursor->ActivateCursor();
    cursor->EraseAllRecords();
    NotifyRecordsReplaced();
}

}  // namespace qm::table
