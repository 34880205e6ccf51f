#pragma once

#include <cstdint>
#include <span>

#include "engine/data_cursor.h"
#include "table/stream.h"

namespace qm::table {

// A stream over the image the engine builds of a cursor's table (reading it
// out, to save) or receives for it (writing it in, to load). The table's
// files stay locked from creation to the end of the exchange.
class TTableImageStream : public TStream {
public:
    enum class TDirection { ReadOut, WriteIn };

    // Reading out builds the image at once; writing in starts an empty one.
    TTableImageStream(engine::TDataCursor& cursor, TDirection direction);
    // Ends the exchange. An image written in is replaced into the table only
    // by Commit(); one that never got there is dropped and the table is left
    // as it was.
    ~TTableImageStream() override;
    TTableImageStream(const TTableImageStream&) = delete;
    TTableImageStream& operator=(const TTableImageStream&) = delete;

    // Writing in: replaces the table's files by the image received (an empty
    // image empties the table) and puts the cursor before the first record
    // with no range. Raises the engine's error for an image that is cut
    // short or damaged, and the table then keeps its contents.
    void Commit();

    std::int32_t Read(void* buffer, std::int32_t count) override;
    std::int32_t Write(const void* buffer, std::int32_t count) override;
    std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
    // Reading out: the image rounded up to the engine's growth step.
    std::int64_t Size() override;
    void ExpectSize(std::int64_t size) override;

private:
    engine::TDataCursor& cursor_;
    engine::TDataTable& table_;
    TDirection direction_;
    std::int64_t position_ = 0;
    bool ended_ = false;
};

// Replaces the cursor's table by an image already in memory, as a stream
// written in and committed does, without copying the image first.
void ApplyImageBytes(engine::TDataCursor& cursor, std::span<const std::uint8_t> image);

// The same with the files of `source` traded for the table's own.
void TakeTableFiles(engine::TDataCursor& cursor, engine::TDataTable& source);

// Copies the whole of `source`, from its start, to `target` at its position,
// in pieces. A source that delivers less than its size raises
// "Stream read error"; a target that takes less, "Stream write error".
void CopyWholeStream(TStream& target, TStream& source);

}  // namespace qm::table
