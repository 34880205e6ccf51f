/*
 * Reads articles from raw record images through an engine cursor, either the whole table in index
 * order or a single one by its ID. Both paths build a reader that looks up the field descriptors
 * once and then decodes each image into ArticleValues. The body is a blob, so it is fetched
 * through the same cursor that delivered the record.
 */
#include "document/stored_articles.h"

#include <stdexcept>
#include <string_view>
#include <vector>

#include "document/document_schema.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/field_codec.h"

namespace qm::document {
namespace {

class TArticleReader {
public:
    // The descriptors are kept by reference, so the reader must not outlive the cursor. A name
    // missing from the table throws here, before a record is read. cursor_ has to stay the first
    // member, because Field uses it while the others are initialised.
    explicit TArticleReader(engine::TDataCursor& cursor)
        : cursor_(cursor),
          id_(Field(kFieldID)),
          category_(Field(kFieldCategory)),
          item_(Field(kFieldItem)),
          source_(Field(kFieldSource)),
          url_(Field(kFieldSourceURL)),
          title_(Field(kFieldTitle)) {}

    ArticleValues Read(std::span<std::uint8_t> record) {
        const auto id = engine::ReadFieldValue(id_, record);
        return {Text(category_, record), Text(source_, record), Text(url_, record),
                Text(title_, record),    Body(record),          std::get<std::int32_t>(*id)};
    }

    // A record image holding only this ID, to seek it by.
    std::vector<std::uint8_t> KeyOf(std::int32_t id) {
        std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor_.RecordSize()));
        cursor_.PrepareNewRecord(record);
        engine::WriteFieldValue(id_, record, id);
        return record;
    }

private:
    const engine::FieldDescriptor& Field(std::string_view name) const {
        for (const engine::FieldDescriptor& field : cursor_.Fields()) {
            if (field.Name == name)
                return field;
        }
        throw std::logic_error("field missing from the document schema");
    }

    // A null field becomes an empty string, so the two look alike to the caller; only Body keeps
    // them apart.
    static std::string Text(const engine::FieldDescriptor& field,
                            std::span<const std::uint8_t> record) {
        const auto value = engine::ReadFieldValue(field, record);
        return value ? std::get<std::string>(*value) : std::string();
    }

    // Null gives nullopt, while a blob that is present but has no bytes gives an empty string.
    std::optional<std::string> Body(std::span<std::uint8_t> record) {
        if (engine::IsFieldNull(item_, record))
            return std::nullopt;
        engine::RaiseIfError(
            cursor_.OpenBlob(item_.FieldNumber, record, engine::TBlobOpenMode::Read));
        std::int64_t size = 0;
        engine::RaiseIfError(cursor_.BlobSize(item_.FieldNumber, record, size));
        std::string body(static_cast<std::size_t>(size), '\0');
        std::int64_t delivered = 0;
        const int code = cursor_.ReadBlob(item_.FieldNumber, record, 0, size,
                                          reinterpret_cast<std::uint8_t*>(body.data()), delivered);
        // Closed before the read's code is looked at, so that a failed read does not leave the
        // blob open.
        cursor_.CloseBlob(item_.FieldNumber, record);
        // Reaching the end of the blob is not an error. The body is then cut to what arrived: a
        // size of 100 with 80 bytes delivered leaves 80 characters.
        if (code != 0 && code != engine::kEndOfBlob)
            engine::RaiseIfError(code);
        body.resize(static_cast<std::size_t>(delivered));
        return body;
    }

    engine::TDataCursor& cursor_;
    const engine::FieldDescriptor& id_;
    const engine::FieldDescriptor& category_;
    const engine::FieldDescriptor& item_;
    const engine::FieldDescriptor& source_;
    const engine::FieldDescriptor& url_;
    const engine::FieldDescriptor& title_;
};

}  // namespace

void ForEachStoredArticle(engine::TDataCursor& cursor,
                          const std::function<void(ArticleValues&&)>& take) {
    TArticleReader reader(cursor);
    std::vector<std::uint8_t> record(static_cast<std::size_t>(cursor.RecordSize()));
    // A range left on the cursor would hide the articles outside it, and starting before the first
    // record makes the first ReadNext deliver it.
    cursor.ClearKeyRange();
    cursor.GoBeforeFirst();
    for (int code = cursor.ReadNext(record); code != engine::kEndOfFile;
         code = cursor.ReadNext(record)) {
        // The loop condition has already taken out the end of the table, so a code that raises
        // here is a real failure and ends the walk with the remaining articles unread.
        engine::RaiseIfError(code);
        take(reader.Read(record));
    }
}

std::optional<ArticleValues> FindStoredArticle(const engine::TDataCursor& articles,
                                               std::int32_t id) {
    const std::unique_ptr<engine::TDataCursor> cursor = articles.CloneCursor();
    cursor->SelectIndex(0);
    TArticleReader reader(*cursor);
    // One buffer serves twice: first as the key to seek by, then as the place for the record
    // found.
    std::vector<std::uint8_t> record = reader.KeyOf(id);
    if (!cursor->SeekKey(engine::TKeySource{record, false}, 1, 0, false))
        return std::nullopt;
    // The seek only positions the cursor; until this read the buffer holds nothing of the stored
    // article but its ID.
    engine::RaiseIfError(cursor->ReadCurrent(record, false));
    return reader.Read(record);
}

}  // namespace qm::document
