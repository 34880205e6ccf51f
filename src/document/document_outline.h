#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/data_cursor.h"

namespace qm::document {

class TDocumentCore;

// The two levels a view of the document lists: the topics in the topics
// table's order, and under each topic its articles' titles in the articles
// table's order (Source, then Title). Everything is read through cursors of
// the outline's own, so listing another topic's articles never moves the
// tables; names and titles are read in blocks as they are first asked for
// and kept until Reset(), and counts come from the index, so a large
// document costs only what is shown. Rows are 0-based.
class TDocumentOutline {
public:
    explicit TDocumentOutline(TDocumentCore& core);
    ~TDocumentOutline();
    TDocumentOutline(const TDocumentOutline&) = delete;
    TDocumentOutline& operator=(const TDocumentOutline&) = delete;

    // Forgets everything read, after any change to the tables' contents.
    void Reset();
    // While frozen the outline answers only from what it has read (a row
    // not read yet is empty, a count not read yet 0) and touches no table:
    // work elsewhere has them.
    void SetFrozen(bool frozen) { frozen_ = frozen; }
    bool Frozen() const { return frozen_; }

    int TopicCount();
    // The stored Category; empty for a row outside the list. Valid until
    // the next Reset().
    const std::string& TopicName(int topic);
    int ArticleCount(int topic);
    // The stored Title; empty for a row outside the list. Valid until the
    // next Reset().
    const std::string& ArticleTitle(int topic, int article);

    // The rows the tables stand on: none while the topics table is empty or
    // inserting, or while the articles table is inserting or not following
    // its topic.
    std::optional<int> CurrentTopic() const;
    std::optional<int> CurrentArticle() const;
    // Moves the topics table (and so the articles table follows), then the
    // articles table; a table already there does not move.
    void GoToTopic(int topic);
    void GoToArticle(int topic, int article);

private:
    // Values of one field over the rows of a cursor's range, read a block
    // at a time.
    class TColumn {
    public:
        TColumn(int rows, std::string_view field) : values_(std::size_t(rows)), field_(field) {}
        int Rows() const { return static_cast<int>(values_.size()); }
        // A row not read yet is read with the block around it from the
        // cursor `reader` gives; without one it reads as empty.
        template <typename Reader>
        const std::string& At(int row, Reader&& reader);

    private:
        void ReadBlock(engine::TDataCursor& cursor, int row);

        std::vector<std::optional<std::string>> values_;
        std::string_view field_;
    };

    engine::TDataCursor* Topics();
    engine::TDataCursor* Articles();
    TColumn* TopicNames();
    TColumn* ArticleTitles(int topic);
    // The articles cursor limited to one topic's articles.
    engine::TDataCursor& ArticlesOf(int topic);

    TDocumentCore& core_;
    std::unique_ptr<engine::TDataCursor> topics_;
    std::unique_ptr<engine::TDataCursor> articles_;
    std::optional<TColumn> topicNames_;
    std::unordered_map<int, TColumn> articleTitles_;
    std::optional<std::string> rangeTopic_;
    bool frozen_ = false;
};

}  // namespace qm::document
