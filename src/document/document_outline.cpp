/*
 * Serves topic names and article titles by zero-based row, reading them from the tables on demand
 * through cloned cursors and caching the text. Each list is a TColumn whose row count is fixed
 * when it is made and whose text is filled a block at a time. Nothing here notices a change in the
 * tables, so Reset has to follow one before new rows or names show. The current and go-to methods
 * work on the core's own tables, whose record numbers start at 1.
 */
#include "document/document_outline.h"

#include <algorithm>
#include <limits>

#include "document/document_core.h"
#include "document/document_schema.h"
#include "document/record_text.h"
#include "engine/field_codec.h"

namespace qm::document {
namespace {

constexpr int kBlock = 64;

// Lets methods that return a reference answer for missing rows without referring to a temporary.
const std::string& Empty() {
    static const std::string empty;
    return empty;
}

int RowCount(engine::TDataCursor& cursor) {
    return static_cast<int>(
        std::min<std::int64_t>(cursor.CountRecords(), std::numeric_limits<int>::max()));
}

}  // namespace

template <typename Reader>
const std::string& TDocumentOutline::TColumn::At(int row, Reader&& reader) {
    // The reader is called just for a row not yet cached, so cached text needs no cursor. If it
    // gives none, the row stays unread and a later call tries again.
    if (row < 0 || row >= Rows())
        return Empty();
    if (!values_[std::size_t(row)]) {
        engine::TDataCursor* cursor = reader();
        if (!cursor)
            return Empty();
        ReadBlock(*cursor, row);
    }
    return *values_[std::size_t(row)];
}

void TDocumentOutline::TColumn::ReadBlock(engine::TDataCursor& cursor, int row) {
    const engine::FieldDescriptor& field = FieldNamed(cursor, field_);
    std::vector<std::uint8_t> record(std::size_t(cursor.RecordSize()));
    // Blocks start at multiples of kBlock: row 130 of 150 gives first 128 and end 150. Positions
    // count from 1, so the cursor goes to 129.
    const int first = row - row % kBlock;
    const int end = std::min(Rows(), first + kBlock);
    int code = cursor.GoToPosition(first + 1, record);
    for (int at = first; at < end && code == 0; ++at) {
        values_[std::size_t(at)] = TextOf(field, record);
        // The last row of the block is not followed by another read; a nonzero code ends the loop
        // early.
        code = at + 1 < end ? cursor.ReadNext(record) : 0;
    }
    // Rows the cursor could not reach read as empty rather than again.
    for (int at = first; at < end; ++at) {
        if (!values_[std::size_t(at)])
            values_[std::size_t(at)].emplace();
    }
}

TDocumentOutline::TDocumentOutline(TDocumentCore& core) : core_(core) {}

TDocumentOutline::~TDocumentOutline() = default;

void TDocumentOutline::Reset() {
    // The cursors go too: a table that was loaded or emptied is found anew.
    topics_.reset();
    articles_.reset();
    topicNames_.reset();
    articleTitles_.clear();
    // A new articles cursor starts without a range, so a remembered name would make ArticlesOf
    // skip setting it.
    rangeTopic_.reset();
}

engine::TDataCursor* TDocumentOutline::Topics() {
    // While frozen, even an existing clone is withheld: cached text is still served, and unread
    // rows come back empty without being stored as such.
    if (frozen_)
        return nullptr;
    if (!topics_ && core_.TableIndex.Active())
        topics_ = core_.TableIndex.Cursor().CloneCursor();
    return topics_.get();
}

engine::TDataCursor* TDocumentOutline::Articles() {
    if (frozen_)
        return nullptr;
    if (!articles_ && core_.TableMain.Active()) {
        articles_ = core_.TableMain.Cursor().CloneCursor();
        // ArticlesOf sets the range this clone needs, so none is to be carried over from the
        // table's cursor.
        articles_->ClearKeyRange();
    }
    return articles_.get();
}

TDocumentOutline::TColumn* TDocumentOutline::TopicNames() {
    if (!topicNames_) {
        engine::TDataCursor* topics = Topics();
        if (!topics)
            return nullptr;
        topicNames_.emplace(RowCount(*topics), kFieldCategory);
    }
    return &*topicNames_;
}

int TDocumentOutline::TopicCount() {
    TColumn* names = TopicNames();
    return names ? names->Rows() : 0;
}

const std::string& TDocumentOutline::TopicName(int topic) {
    TColumn* names = TopicNames();
    return names ? names->At(topic, [this] { return Topics(); }) : Empty();
}

// Articles() must have returned a cursor just before this call, as articles_ is used unchecked.
// The range stays on the shared cursor until another topic's name is asked for.
engine::TDataCursor& TDocumentOutline::ArticlesOf(int topic) {
    const std::string& name = TopicName(topic);
    if (rangeTopic_ != name) {
        const engine::FieldDescriptor& category = FieldNamed(*articles_, kFieldCategory);
        std::vector<std::uint8_t> record(std::size_t(articles_->RecordSize()));
        articles_->PrepareNewRecord(record);
        engine::WriteFieldValue(category, record, name);
        // One bound serves as both ends, built from a new record with the topic's name in its
        // category field.
        const engine::TRangeBound bound{{record, false}, 1};
        articles_->ApplyKeyRange(bound, bound);
        rangeTopic_ = name;
    }
    return *articles_;
}

TDocumentOutline::TColumn* TDocumentOutline::ArticleTitles(int topic) {
    if (const auto found = articleTitles_.find(topic); found != articleTitles_.end())
        return &found->second;
    if (topic < 0 || topic >= TopicCount() || !Articles())
        return nullptr;
    // The range is applied before counting, so the column is sized for this topic alone.
    const int count = RowCount(ArticlesOf(topic));
    return &articleTitles_.try_emplace(topic, count, kFieldTitle).first->second;
}

int TDocumentOutline::ArticleCount(int topic) {
    TColumn* titles = ArticleTitles(topic);
    return titles ? titles->Rows() : 0;
}

const std::string& TDocumentOutline::ArticleTitle(int topic, int article) {
    TColumn* titles = ArticleTitles(topic);
    if (!titles)
        return Empty();
    // The range is set again at reading time, because another topic's titles may have been read
    // since this column was made.
    return titles->At(article, [this, topic] { return Articles() ? &ArticlesOf(topic) : nullptr; });
}

std::optional<int> TDocumentOutline::CurrentTopic() const {
    const table::TEngineTable& topics = core_.TableIndex;
    if (!topics.Active() || topics.RecNo() < 1)
        return std::nullopt;
    return topics.RecNo() - 1;
}

std::optional<int> TDocumentOutline::CurrentArticle() const {
    const table::TEngineTable& articles = core_.TableMain;
    // Without a master source the record number would not be a row within the current topic.
    if (!articles.Active() || articles.MasterSource() == nullptr || articles.RecNo() < 1 ||
        !CurrentTopic())
        return std::nullopt;
    return articles.RecNo() - 1;
}

void TDocumentOutline::GoToTopic(int topic) {
    // Having no current topic also compares as different, so the move is made then too.
    if (CurrentTopic() != topic)
        core_.TableIndex.SetRecNo(topic + 1);
}

void TDocumentOutline::GoToArticle(int topic, int article) {
    // The topic moves first, since the article's row is counted within it. Row 0 becomes record 1.
    GoToTopic(topic);
    if (CurrentArticle() != article)
        core_.TableMain.SetRecNo(article + 1);
}

}  // namespace qm::document
