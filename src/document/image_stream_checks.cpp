#include "document/image_stream_checks.h"

#include <memory>

#include "document/document_error.h"
#include "document/document_tables.h"
#include "engine/file_list.h"
#include "engine/table_image_check.h"

namespace qm::document {
namespace {

class TImageStreamCheck final : public container::TEntryCheck {
public:
    TImageStreamCheck(const TableSchema& schema, const engine::TDataTable& table,
                      std::uint32_t length)
        : schema_(schema), check_(table, length) {}

    void Received(std::span<const std::uint8_t> bytes) override {
        try {
            check_.Received(bytes);
        } catch (const engine::EEngineError& error) {
            throw EDocumentDamaged(ImageProblem(schema_, error));
        }
    }

private:
    const TableSchema& schema_;
    engine::TImageArrivalCheck check_;
};

}  // namespace

container::TEntryChecks ImageStreamChecks(TDocumentTables& tables) {
    return [&tables](std::string_view name,
                     std::uint32_t length) -> std::unique_ptr<container::TEntryCheck> {
        for (const TableSchema* schema : {&TopicsSchema(), &ArticlesSchema()}) {
            if (engine::SameFileName(name, schema->StreamName))
                return std::make_unique<TImageStreamCheck>(
                    *schema, tables.CursorOf(*schema).Table(), length);
        }
        return nullptr;
    };
}

std::string ImageProblem(const TableSchema& schema, const engine::EEngineError& error) {
    return std::string(schema.TableName) + ": image refused: " + error.what();
}

}  // namespace qm::document
