#include "document/document_outline.h"

#include <algorithm>
#include <limits>

#include "document/document_core.h"
#include "document/document_schema.h"
#include "engine/field_codec.h"

namespace qm::document {
namespace {

constexpr int kBlock = 64;

const std::string& Empty() {
    static const std::string empty;
    return empty;
}

const engine::FieldDescriptor& FieldNamed(const engine::TDataCursor& cursor,
                                          std::string_view name) {
    const auto& fields = cursor.Fields();
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [name](const auto& field) { return field.Name == name; });
    if (found == fields.end())
        throw std::logic_error("no field " + std::string(name));
    return *found;
}

std::string TextOf(const engine::FieldDescriptor& field, std::span<const std::uint8_t> record) {
    const std::optional<engine::FieldValue> value = engine::ReadFieldValue(field, record);
    if (const auto* text = value ? std::get_if<std::string>(&*value) : nullptr)
        return *text;
    return {};
}

int RowCount(engine::TDataCursor& cursor) {
    return static_cast<int>(
        std::min<std::int64_t>(cursor.CountRecords(), std::numeric_limits<int>::max()));
}

}  // namespace

const std::string& TDocumentOutline::TColumn::At(engine::TDataCursor& cursor, int row) {
    if (row < 0 || row >= Rows())
        return Empty();
    if (!values_[std::size_t(row)]) {
        const engine::FieldDescriptor& field = FieldNamed(cursor, field_);
        std::vector<std::uint8_t> record(std::size_t(cursor.RecordSize()));
        const int first = row - row % kBlock;
        const int end = std::min(Rows(), first + kBlock);
        int code = cursor.GoToPosition(first + 1, record);
        for (int at = first; at < end && code == 0; ++at) {
            values_[std::size_t(at)] = TextOf(field, record);
            code = at + 1 < end ? cursor.ReadNext(record) : 0;
        }
        // Rows the cursor could not reach read as empty rather than again.
        for (int at = first; at < end; ++at) {
            if (!values_[std::size_t(at)])
                values_[std::size_t(at)].emplace();
        }
    }
    return *values_[std::size_t(row)];
}

TDocumentOutline::TDocumentOutline(TDocumentCore& core) : core_(core) {}

TDocumentOutline::~TDocumentOutline() = default;

void TDocumentOutline::Reset() {
    // The cursors go too: a table that was loaded or emptied is found anew.
    topics_.reset();
    articles_.reset();
    topicNames_.reset();
    articleTitles_.clear();
    rangeTopic_.reset();
}

engine::TDataCursor* TDocumentOutline::Topics() {
    if (!topics_ && core_.TableIndex.Active())
        topics_ = core_.TableIndex.Cursor().CloneCursor();
    return topics_.get();
}

engine::TDataCursor* TDocumentOutline::Articles() {
    if (!articles_ && core_.TableMain.Active()) {
        articles_ = core_.TableMain.Cursor().CloneCursor();
        articles_->ClearKeyRange();
    }
    return articles_.get();
}

TDocumentOutline::TColumn* TDocumentOutline::TopicNames() {
    engine::TDataCursor* topics = Topics();
    if (!topics)
        return nullptr;
    if (!topicNames_)
        topicNames_.emplace(RowCount(*topics), kFieldCategory);
    return &*topicNames_;
}

int TDocumentOutline::TopicCount() {
    TColumn* names = TopicNames();
    return names ? names->Rows() : 0;
}

const std::string& TDocumentOutline::TopicName(int topic) {
    TColumn* names = TopicNames();
    return names ? names->At(*topics_, topic) : Empty();
}

void TDocumentOutline::RangeOn(const std::string& topic) {
    if (rangeTopic_ == topic)
        return;
    const engine::FieldDescriptor& category = FieldNamed(*articles_, kFieldCategory);
    std::vector<std::uint8_t> record(std::size_t(articles_->RecordSize()));
    articles_->PrepareNewRecord(record);
    engine::WriteFieldValue(category, record, topic);
    const engine::TRangeBound bound{{record, false}, 1};
    articles_->ApplyKeyRange(bound, bound);
    rangeTopic_ = topic;
}

TDocumentOutline::TColumn* TDocumentOutline::ArticleTitles(int topic) {
    if (topic < 0 || topic >= TopicCount() || !Articles())
        return nullptr;
    RangeOn(TopicName(topic));
    auto found = articleTitles_.find(topic);
    if (found == articleTitles_.end())
        found = articleTitles_.try_emplace(topic, RowCount(*articles_), kFieldTitle).first;
    return &found->second;
}

int TDocumentOutline::ArticleCount(int topic) {
    TColumn* titles = ArticleTitles(topic);
    return titles ? titles->Rows() : 0;
}

const std::string& TDocumentOutline::ArticleTitle(int topic, int article) {
    TColumn* titles = ArticleTitles(topic);
    return titles ? titles->At(*articles_, article) : Empty();
}

std::optional<int> TDocumentOutline::CurrentTopic() const {
    const table::TEngineTable& topics = core_.TableIndex;
    if (!topics.Active() || topics.RecNo() < 1)
        return std::nullopt;
    return topics.RecNo() - 1;
}

std::optional<int> TDocumentOutline::CurrentArticle() const {
    const table::TEngineTable& articles = core_.TableMain;
    if (!articles.Active() || articles.MasterSource() == nullptr || articles.RecNo() < 1 ||
        !CurrentTopic())
        return std::nullopt;
    return articles.RecNo() - 1;
}

void TDocumentOutline::GoToTopic(int topic) {
    if (CurrentTopic() != topic)
        core_.TableIndex.SetRecNo(topic + 1);
}

void TDocumentOutline::GoToArticle(int topic, int article) {
    GoToTopic(topic);
    if (CurrentArticle() != article)
        core_.TableMain.SetRecNo(article + 1);
}

}  // namespace qm::document
