/*
 * Turns numeric engine codes into exceptions with readable messages. A failure's names are first
 * stored in one record shared by the whole process under a mutex; building an exception then looks
 * up the code's template and fills it from that record. Code that returns plain result codes can
 * therefore record the context early and have the code raised later. The context has to be
 * recorded before the exception is built, because the text is fixed at construction.
 */
#include "engine/engine_error.h"

#include <algorithm>
#include <initializer_list>
#include <mutex>

#include "engine/engine_error_codes.h"

namespace qm::engine {
namespace {

// Selects which string of the last-error record replaces a placeholder.
enum class Context { Table, Field, Index, Text };

// `fills` names the source of each %s in `text`, left to right, so both must change together. The
// list only refers to an array that lives as long as the entry it was written in, which is why
// entries are passed on by reference.
struct CodeText {
    std::uint16_t code;
    const char* text;
    std::initializer_list<Context> fills;
};

using enum Context;

// Searched from the front, so the order carries no meaning, but of two entries with the same code
// only the first would be found.
const CodeText kCodeTable[] = {
    {8705, "Beginning of file encountered in table '%s'", {Table}},
    {8706, "End of file encountered in table '%s'", {Table}},
    {8708,
     "Record has been changed or deleted by another user, session, or table cursor in table '%s'",
     {Table}},
    {8709, "No current record in table '%s'", {Table}},
    {8710, "Record not found in table '%s'", {Table}},
    {8711, "End of blob data in table '%s' reached prematurely", {Table}},
    {8961, "Header information corrupt in table '%s'", {Table}},
    {8962, "Data record buffers corrupt in table '%s'", {Table}},
    {8963, "BLOB block buffers corrupt in table '%s'", {Table}},
    {8965, "Index page buffers corrupt in table '%s'", {Table}},
    {9217, "Error reading from table '%s'", {Table}},
    {9218, "Error writing to table '%s'", {Table}},
    {9220, "Cannot delete table '%s'", {Table}},
    {9221, "Error accessing header information for table '%s'", {Table}},
    {9477, "Maximum record size exceeded in table '%s'", {Table}},
    {9479, "The table '%s' is full and cannot contain any more data", {Table}},
    {9482, "Too many filters defined for table '%s'", {Table}},
    {9487,
     "Maximum or minimum limits on number of indexes or fields in an index exceeded in table '%s'",
     {Table}},
    {9492,
     "Maximum or minimum limits on number of fields, auto-increment field value, or field size "
     "exceeded in table '%s'",
     {Table}},
    {9494, "Too many blobs opened in table '%s'", {Table}},
    {9498, "Too many blob fields or invalid blob block size specified for table '%s'", {Table}},
    {9729, "Duplicate key found in index '%s' of table '%s'", {Index, Table}},
    {9730, "The value for the field '%s' in table '%s' is below the minimum allowable value",
     {Field, Table}},
    {9731, "The value for the field '%s' in table '%s' is above the maximum allowable value",
     {Field, Table}},
    {9732, "A value must be provided for the field '%s' in table '%s'", {Field, Table}},
    {9985, "Invalid field number or name '%s' specified for table '%s'", {Field, Table}},
    {9993, "A primary index is already defined for table '%s' and cannot be added again", {Table}},
    {9998, "Invalid blob offset into table '%s' specified", {Table}},
    {10000, "Invalid field definition specified for the field '%s' in table '%s'", {Field, Table}},
    {10006, "Invalid default, min or max validity check, or expression specified for '%s' in table '%s'",
     {Field, Table}},
    {10010, "The secondary index name is missing or not specified for table '%s'", {Table}},
    {10015, "Password provided for table '%s' is invalid", {Table}},
    {10022, "Invalid secondary index name '%s' specified for table '%s'", {Index, Table}},
    {10023, "Invalid field number '%s' specified in index '%s' for table '%s'",
     {Field, Index, Table}},
    {10026, "Invalid key size specified in index '%s' for table '%s'", {Index, Table}},
    {10027, "The secondary index '%s' already exists for table '%s'", {Index, Table}},
    {10029, "Invalid blob length in table '%s'", {Table}},
    {10030, "Invalid blob handle for table '%s' specified", {Table}},
    {10031, "table '%s' is already in use", {Table}},
    {10038, "Invalid or duplicate field name '%s' specified for table '%s'", {Field, Table}},
    {10050, "Invalid filter handle specified for table '%s'", {Table}},
    {10051, "Filter error for table '%s' - %s", {Table, Text}},
    {10055, "The primary index cannot be removed from table '%s'", {Table}},
    {10241, "The table '%s' is already locked by another user", {Table}},
    {10242, "Cannot unlock table or record in table '%s'", {Table}},
    {10249, "General lock failure with table '%s'", {Table}},
    {10253, "table '%s' must be opened exclusively", {Table}},
    {10258, "Record in table '%s' is in use by another user", {Table}},
    {10498, "Insufficient rights to table '%s', a password is required", {Table}},
    {10753, "Invalid blob field '%s' specified for table '%s'", {Field, Table}},
    {10758, "Engine not initialized", {}},
    {11010, "Invalid path or file name for table '%s'", {Table}},
    {11012, "Too many files open while attempting to open table '%s'", {Table}},
    {11013, "Access denied to table '%s'", {Table}},
    {11014, "Invalid file handle for table '%s'", {Table}},
    {11016, "There is insufficient operating system memory available for the current operation",
     {}},
    {11017, "Invalid length for in-memory table '%s'", {Table}},
    {11023, "Access denied to logical operating system device for table '%s'", {Table}},
    {11025, "table '%s' has been moved", {Table}},
    {11047, "An unknown operating system error occurred with table '%s'", {Table}},
    {11949, "SQL error - %s", {Text}},
    {12035, "table '%s' is not the correct version", {Table}},
    {12292, "Invalid field type specified for index '%s' in table '%s'", {Index, Table}},
    {13060, "The table '%s' already exists", {Table}},
    {15878, "The language driver for table '%s' is not available or installed", {Table}},
};

// Stands in for codes absent from the table. Its own code 0 reaches nobody: the exception keeps
// the code it was raised with.
const CodeText kUnknownCode{0, "Unknown error occurred with table '%s'", {Table}};

// Limits one stored name, whereas the next constant limits the finished message; a name of full
// length can thus still be cut once it is in a message.
constexpr std::size_t kMaxContextLength = 255;
constexpr std::size_t kMaxTextLength = 254;

struct LastErrorRecord {
    std::uint16_t code = 0;
    std::string table;
    std::string field;
    std::string index;
    std::string text;

    const std::string& Get(Context which) const {
        switch (which) {
            case Table: return table;
            case Field: return field;
            case Index: return index;
            case Text: return text;
        }
        // No enumerator gets here; the line gives the function a result on the path after the
        // switch.
        return text;
    }
};

// A std::mutex is not recursive, so a function holding it must not call another that takes it,
// such as EngineErrorText or LastErrorCode.
std::mutex& RecordLock() {
    static std::mutex lock;
    return lock;
}

// The reference is handed out without locking; callers hold RecordLock for as long as they use it.
LastErrorRecord& Record() {
    static LastErrorRecord record;
    return record;
}

std::string Bounded(std::string_view s) {
    return std::string(s.substr(0, std::min(s.size(), kMaxContextLength)));
}

const CodeText& Lookup(std::uint16_t code) {
    const auto* found = std::find_if(std::begin(kCodeTable), std::end(kCodeTable),
                                     [code](const CodeText& entry) { return entry.code == code; });
    return found == std::end(kCodeTable) ? kUnknownCode : *found;
}

// Copies the template and swaps each %s for the next listed name. For 9729 with index ByName and
// table orders, the result is "Duplicate key found in index 'ByName' of table 'orders'". Inserted
// names are not scanned again, so a %s inside a name stays as it is, as does a placeholder with no
// fill left.
std::string Fill(const CodeText& entry, const LastErrorRecord& record) {
    std::string out;
    auto fill = entry.fills.begin();
    for (const char* p = entry.text; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's' && fill != entry.fills.end()) {
            out += record.Get(*fill++);
            // Steps over the '%'; the loop's own increment then passes the 's'.
            ++p;
        } else {
            out += *p;
        }
    }
    if (out.size() > kMaxTextLength) out.resize(kMaxTextLength);
    return out;
}

}  // namespace

std::string EngineErrorText(std::uint16_t code) {
    // Held until the text is complete, because Fill reads the record's strings in place.
    std::lock_guard guard(RecordLock());
    return Fill(Lookup(code), Record());
}

EEngineError::EEngineError(std::uint16_t code) : EEngineError(code, EngineErrorText(code)) {}

// The base class is built first and copies `text`; only then is it moved into the entry. The
// single entry made here is what lets ErrorCode read the front without checking. The "Engine Error
// # " prefix comes on top of the 254 characters, so what() can be longer than the entry's message.
EEngineError::EEngineError(std::uint16_t code, std::string text)
    : EDatabaseError("Engine Error # " + std::to_string(code) + " " + text),
      entries_{TEngineErrorEntry{code, std::move(text)}} {}

void RecordEngineError(std::uint16_t code, std::string_view tableName, std::string_view fieldName,
                       std::string_view extraText, std::string_view indexName) {
    std::lock_guard guard(RecordLock());
    // The whole record is replaced, so a name passed empty clears the one from an earlier failure.
    // The record holds index before text, while the parameters come the other way round.
    Record() = LastErrorRecord{code, Bounded(tableName), Bounded(fieldName), Bounded(indexName),
                               Bounded(extraText)};
}

void RaiseRecorded(std::uint16_t code, std::string_view tableName, std::string_view fieldName,
                   std::string_view extraText, std::string_view indexName) {
    // This call gives the lock back before the constructor below takes it again to fill the
    // message.
    RecordEngineError(code, tableName, fieldName, extraText, indexName);
    throw EEngineError(code);
}

// Leaves the record alone: the message uses the names recorded last, and LastErrorCode goes on
// reporting the recorded code, not this one.
void RaiseCode(std::uint16_t code) { throw EEngineError(code); }

void RaiseIfError(int code) {
    // Zero is tested on the full int before narrowing; -1, for example, is raised as 65535.
    if (code != 0) RaiseCode(static_cast<std::uint16_t>(code));
}

// Gives 0 until something is recorded. Later successes do not reset it, so it tells which failure
// was recorded last, not whether the latest call failed.
std::uint16_t LastErrorCode() {
    std::lock_guard guard(RecordLock());
    return Record().code;
}

}  // namespace qm::engine
