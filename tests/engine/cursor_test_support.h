#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "data_test_support.h"
#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/field_codec.h"
#include "engine/index_checker.h"
#include "engine/table_definition_check.h"

namespace qm::engine::testing {

// The articles table of a document: ID (auto-increment, primary key),
// Category, Item (the body, a blob), Source, SourceURL and Title, with the
// index "index" on Category, Source and Title.
inline TTableDefinition ArticlesDefinition() {
    TTableDefinition definition;
    definition.Fields = {MakeField(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
                         MakeField(2, "Category", kFieldString, 50, 0, true),
                         MakeField(3, "Item", kFieldBlob),
                         MakeField(4, "Source", kFieldString, 100),
                         MakeField(5, "SourceURL", kFieldString, 250),
                         MakeField(6, "Title", kFieldString, 250)};
    definition.Primary.FieldNumbers = {1};
    definition.Primary.Unique = true;
    TIndexDefinition byCategory;
    byCategory.Name = "index";
    byCategory.FieldNumbers = {2, 4, 6};
    definition.Secondary = {byCategory};
    return definition;
}

inline constexpr std::int32_t kIdField = 1;
inline constexpr std::int32_t kCategoryField = 2;
inline constexpr std::int32_t kItemField = 3;
inline constexpr std::int32_t kSourceField = 4;
inline constexpr std::int32_t kTitleField = 6;

struct Article {
    std::string Category;
    std::string Source;
    std::string Title;
    std::int32_t Id = 0;

    // The order of the index "index": category, source, title, then ID.
    auto OrderKey() const { return std::tie(Category, Source, Title, Id); }
    friend bool operator==(const Article& a, const Article& b) {
        return a.OrderKey() == b.OrderKey();
    }
    friend bool operator<(const Article& a, const Article& b) {
        return a.OrderKey() < b.OrderKey();
    }
};

inline std::ostream& operator<<(std::ostream& out, const Article& a) {
    return out << '{' << a.Id << ' ' << a.Category << '/' << a.Source << '/' << a.Title << '}';
}

// A session over a file list of its own with the articles table created in
// its in-memory database and open through a cursor on the index "index".
class CursorFixture : public ::testing::Test {
protected:
    static constexpr const char* kTableName = "data.dat";

    CursorFixture() {
        cursor_ = NewCursor(true);
        cursor_->CreateTableFromDefinition(ArticlesDefinition());
        cursor_->ActivateCursor();
        cursor_->SelectIndexByName("index");
    }

    std::unique_ptr<TDataCursor> NewCursor(bool exclusive, bool readOnly = false) {
        auto cursor = std::make_unique<TDataCursor>(directory_);
        cursor->SetTableName(kTableName);
        TCursorOptions options;
        options.Exclusive = exclusive;
        options.ReadOnly = readOnly;
        cursor->SetOptions(options);
        return cursor;
    }

    std::vector<std::uint8_t> NewImage() const {
        return std::vector<std::uint8_t>(static_cast<std::size_t>(cursor_->RecordSize()), 0);
    }

    const FieldDescriptor& Field(std::int32_t number) const { return cursor_->Field(number); }

    std::vector<std::uint8_t> ImageOf(const Article& article) const {
        std::vector<std::uint8_t> image = NewImage();
        cursor_->PrepareNewRecord(image);
        WriteFieldValue(Field(kCategoryField), image, article.Category);
        WriteFieldValue(Field(kSourceField), image, article.Source);
        WriteFieldValue(Field(kTitleField), image, article.Title);
        return image;
    }

    Article ArticleOf(std::span<const std::uint8_t> image) const {
        const auto text = [&](std::int32_t number) {
            const auto value = ReadFieldValue(Field(number), image);
            return value ? std::get<std::string>(*value) : std::string();
        };
        Article article{text(kCategoryField), text(kSourceField), text(kTitleField), 0};
        article.Id = std::get<std::int32_t>(*ReadFieldValue(Field(kIdField), image));
        return article;
    }

    // Inserts the article and returns it with its ID.
    Article Insert(Article article, bool reposition = true) {
        std::vector<std::uint8_t> image = ImageOf(article);
        cursor_->InsertNewRecord(image, reposition);
        return ArticleOf(image);
    }

    // The current record, or nothing with the read's code.
    std::optional<Article> Current() {
        std::vector<std::uint8_t> image = NewImage();
        if (cursor_->ReadCurrent(image, false) != 0)
            return std::nullopt;
        return ArticleOf(image);
    }

    // Every record from before the first to the end.
    std::vector<Article> ReadAll() {
        std::vector<Article> articles;
        std::vector<std::uint8_t> image = NewImage();
        cursor_->GoBeforeFirst();
        while (cursor_->ReadNext(image) == 0)
            articles.push_back(ArticleOf(image));
        return articles;
    }

    // The body of the article in `image`, read through a blob opened on it.
    std::string BodyOf(std::vector<std::uint8_t> image) {
        EXPECT_EQ(cursor_->OpenBlob(kItemField, image, TBlobOpenMode::Read), 0);
        std::int64_t size = -1;
        EXPECT_EQ(cursor_->BlobSize(kItemField, image, size), 0);
        std::string body(static_cast<std::size_t>(size), '\0');
        std::int64_t delivered = 0;
        EXPECT_EQ(cursor_->ReadBlob(kItemField, image, 0, size,
                                    reinterpret_cast<std::uint8_t*>(body.data()), delivered),
                  0);
        EXPECT_EQ(delivered, size);
        EXPECT_EQ(cursor_->CloseBlob(kItemField, image), 0);
        return body;
    }

    // The table's three files as the cursor's changes leave them once
    // flushed. Headers are written only when changed, so that a flush after
    // no change leaves the change counters as they were.
    std::vector<std::vector<std::uint8_t>> FlushedFiles() {
        TDataTable& table = cursor_->Table();
        table.FlushTableFiles(false, false, false);
        std::vector<std::vector<std::uint8_t>> contents;
        for (TFileHandler* file :
             std::vector<TFileHandler*>{&table.DataFile(), &table.IndexFile(), &table.BlobFile()}) {
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(file->FileLength()));
            file->ReadAt(0, bytes.data(), static_cast<std::int32_t>(bytes.size()), false);
            contents.push_back(std::move(bytes));
        }
        return contents;
    }

    // The table's image as saving takes it.
    std::vector<std::uint8_t> TakeImage() {
        TDataTable& table = cursor_->Table();
        table.FlushTableFiles(false, true, true);
        table.BeginImageRead();
        std::vector<std::uint8_t> image(static_cast<std::size_t>(table.ImageSize()));
        table.ReadImageBytes(image.data(), 0, table.ImageSize());
        table.EndImageRead();
        return image;
    }

    // Replaces the table's files by those of `image`, as opening does.
    void PutImage(const std::vector<std::uint8_t>& image) {
        TDataTable& table = cursor_->Table();
        table.BeginImageWrite();
        table.WriteImageBytes(image.data(), 0, static_cast<std::int64_t>(image.size()));
        table.EndImageWrite();
    }

    void ExpectSoundIndexes() {
        const TIndexCheckResult check = CheckIndexFile(cursor_->Table().IndexFile());
        EXPECT_TRUE(check.Sound()) << ::testing::PrintToString(check.Problems);
    }

    // A master-detail range on one category.
    void ApplyCategoryRange(const std::string& category) {
        std::vector<std::uint8_t> image = NewImage();
        WriteFieldValue(Field(kCategoryField), image, category);
        const TRangeBound bound{TKeySource{image, false}, 1};
        cursor_->ApplyKeyRange(bound, bound);
    }

    TFileList files_;
    TDataSession session_{files_};
    TDataDirectory& directory_ = session_.OpenDirectory("Memory", "");
    std::unique_ptr<TDataCursor> cursor_;
};

}  // namespace qm::engine::testing
