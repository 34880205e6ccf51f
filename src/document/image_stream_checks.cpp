/*
 * Both public factories work the same way: the returned function matches a stream's name against
 * the two table schemas and gives back an object for that stream, or null when the stream is not a
 * table image. The container then feeds the bytes in pieces, and each piece goes to an engine
 * object that judges it, or judges and applies it. Engine errors raised by a piece pass through
 * AsImageProblem, so callers see EDocumentDamaged.
 */
#include "document/image_stream_checks.h"

#include <memory>

#include "document/document_error.h"
#include "document/document_tables.h"
#include "engine/file_list.h"
#include "engine/table_image_arrival.h"
#include "engine/table_image_check.h"

namespace qm::document {
namespace {

// Runs an engine step on a table's image stream; the engine's refusal
// comes out as the document's damage, in the table's words.
template <typename TStep>
void AsImageProblem(const TableSchema& schema, TStep&& step) {
    try {
        // Exceptions other than EEngineError pass through unchanged.
        step();
    } catch (const engine::EEngineError& error) {
        throw EDocumentDamaged(ImageProblem(schema, error));
    }
}

class TImageStreamCheck final : public container::TEntryCheck {
public:
    TImageStreamCheck(const TableSchema& schema, const engine::TDataTable& table,
                      std::uint32_t length)
        : schema_(schema), check_(table, length) {}

    void Received(std::span<const std::uint8_t> bytes) override {
        AsImageProblem(schema_, [&] { check_.Received(bytes); });
    }

private:
    const TableSchema& schema_;
    engine::TImageArrivalCheck check_;
};

class TImageStreamTaker final : public container::TEntryTaker {
public:
    TImageStreamTaker(const TableSchema& schema, TDocumentTables& tables, std::uint32_t length)
        : schema_(schema), tables_(tables), arrival_(tables.CursorOf(schema).Table(), length) {
        // Runs only after arrival_ has been built, so a constructor that throws leaves the table
        // unannounced.
        tables.ExpectImage(schema);
    }

    void Take(std::span<const std::uint8_t> bytes) override {
        AsImageProblem(schema_, [&] { arrival_.Take(bytes); });
        // An image may come in many pieces, so this is asked after each one. A refused piece
        // throws above and never reaches ImageArrived.
        if (arrival_.Applied())
            tables_.ImageArrived(schema_);
    }

private:
    const TableSchema& schema_;
    TDocumentTables& tables_;
    engine::TImageArrival arrival_;
};

// The table whose image a stream of this name holds, if any.
const TableSchema* ImageSchemaOf(std::string_view name) {
    // The result points at the schema object itself, which the check or taker goes on to keep by
    // reference.
    for (const TableSchema* schema : {&TopicsSchema(), &ArticlesSchema()}) {
        if (engine::SameFileName(name, schema->StreamName))
            return schema;
    }
    return nullptr;
}

}  // namespace

container::TEntryChecks ImageStreamChecks(TDocumentTables& tables) {
    return [&tables](std::string_view name,
                     std::uint32_t length) -> std::unique_ptr<container::TEntryCheck> {
        const TableSchema* schema = ImageSchemaOf(name);
        if (schema == nullptr)
            return nullptr;
        return std::make_unique<TImageStreamCheck>(*schema, tables.CursorOf(*schema).Table(),
                                                   length);
    };
}

container::TEntryTakers ImageStreamTakers(TDocumentTables& tables) {
    return [&tables](std::string_view name,
                     std::uint32_t length) -> std::unique_ptr<container::TEntryTaker> {
        const TableSchema* schema = ImageSchemaOf(name);
        if (schema == nullptr)
            return nullptr;
        return std::make_unique<TImageStreamTaker>(*schema, tables, length);
    };
}

std::string ImageProblem(const TableSchema& schema, const engine::EEngineError& error) {
    return std::string(schema.TableName) + ": image refused: " + error.what();
}

}  // namespace qm::document
