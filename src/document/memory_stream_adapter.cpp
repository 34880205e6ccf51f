/*
 * Translates between the table component's signed 32-bit counts and its own seek origins and the
 * container stream's unsigned sizes and origins. The adapter keeps no position; that stays in the
 * wrapped stream, which must outlive it.
 */
#include "document/memory_stream_adapter.h"

namespace qm::document {

std::int32_t TMemoryStreamAdapter::Read(void* buffer, std::int32_t count) {
    // A negative count would turn into a huge size in the cast below.
    if (count <= 0)
        return 0;
    return static_cast<std::int32_t>(stream_.Read(buffer, static_cast<std::size_t>(count)));
}

std::int32_t TMemoryStreamAdapter::Write(const void* buffer, std::int32_t count) {
    if (count <= 0)
        return 0;
    stream_.Write(buffer, static_cast<std::size_t>(count));
    return count;
}

void TMemoryStreamAdapter::ExpectSize(std::int64_t size) {
    if (size > 0)
        stream_.Reserve(static_cast<std::size_t>(size));
}

std::int64_t TMemoryStreamAdapter::Seek(std::int64_t offset, table::TSeekOrigin origin) {
    using container::TSeekOrigin;
    // Whatever is neither beginning nor current counts as the end.
    const TSeekOrigin from = origin == table::TSeekOrigin::soBeginning ? TSeekOrigin::Beginning
                             : origin == table::TSeekOrigin::soCurrent ? TSeekOrigin::Current
                                                                       : TSeekOrigin::End;
    return static_cast<std::int64_t>(stream_.Seek(offset, from));
}

}  // namespace qm::document
