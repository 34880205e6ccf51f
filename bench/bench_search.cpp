// Find in all articles on a document of 100,000 articles with bodies of
// about 1 KB of rich text: builds the search index from the document's
// tables as opening a document does and times queries of every kind,
// against the same texts in SQLite in memory, searched with LIKE and through
// an FTS5 trigram index (the substring index SQLite offers).

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "document/contents_transfer.h"
#include "document/recovery_copy.h"
#include "document/search_entries.h"
#include "document/search_follower.h"
#include "document/standalone_document.h"
#include "richtext/cp1252.h"
#include "richtext/document.h"
#include "richtext/writer.h"

namespace {

constexpr int kDefaultArticles = 100'000;
constexpr int kTopics = 100;
constexpr std::size_t kBodySize = 1000;
constexpr std::size_t kShownHits = 200;
// The goal column in main spells out "100 ms" in its text, so a change here needs the same change
// there.
constexpr double kGoalMilliseconds = 100.0;
constexpr int kRepeats = 5;

// Words of two to four syllables; a few with accents, as Windows-1252 holds
// them. Drawn with a skew so that some words are everywhere and most rare.
class WordSource {
public:
    // The fixed seed gives the same vocabulary and the same documents on each run, which keeps
    // timings comparable.
    WordSource() : random_(7) {
        const char* const syllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",   "sa",  "ti",
                                         "vo",  "zen", "qua", "bri", "dor",  "fel", "gan",
                                         "hul", "jor", "ské", "ça",  "über", "ñor"};
        for (int i = 0; i < 20000; ++i) {
            std::string word;
            const int length = 2 + static_cast<int>(random_() % 3);
            for (int s = 0; s < length; ++s)
                word += syllables[random_() % std::size(syllables)];
            words_.push_back(word);
        }
    }

    // Cubing a uniform number pushes the draws towards the front of the list. With 20,000 words, u
    // = 0.5 gives index 2,500, so half of the draws fall on the first eighth of the words, and the
    // very first word alone gets about 3.7% of them. The reference stays valid because words_ does
    // not change after construction.
    const std::string& Next() {
        const double u = std::uniform_real_distribution<double>(0, 1)(random_);
        return words_[static_cast<std::size_t>(u * u * u * static_cast<double>(words_.size()))];
    }

    // Hands out the generator that Next() also draws from, so an added or moved draw changes all
    // the text generated after it.
    std::mt19937& Random() { return random_; }

private:
    std::mt19937 random_;
    std::vector<std::string> words_;
};

// Builds the topics first and then articles whose Category repeats one of those topic names
// exactly. Sizes are counted on the plain text, before the RTF markup is added.
qm::document::DocumentContents MakeDocument(int count) {
    WordSource words;
    qm::document::DocumentContents contents;
    for (int topic = 0; topic < kTopics; ++topic)
        contents.Topics.push_back({"Topic " + std::to_string(topic), ""});
    std::vector<qm::document::ArticleValues>& articles = contents.Articles;
    articles.reserve(static_cast<std::size_t>(count));
    for (int i = 1; i <= count; ++i) {
        qm::document::ArticleValues article;
        article.Category = "Topic " + std::to_string(words.Random()() % kTopics);
        article.Source = "Source " + std::to_string(words.Random()() % 500);
        article.SourceURL = "https://example.org/articles/" + std::to_string(i);
        std::string title;
        for (int w = 0; w < 5; ++w)
            title += (w ? " " : "") + words.Next();
        title[0] = static_cast<char>(std::toupper(title[0]));
        // A marker in the titles of a few articles, for a rare match.
        if (i % 10'000 == 0 || i == count)
            title += " Zephyrine";
        // Titles are stored as Windows-1252, whereas the text runs of the body are handed to
        // WriteRtf as UTF-8.
        article.Title = qm::richtext::Utf8ToCp1252(title).value();
        qm::richtext::Document body;
        std::size_t size = 0;
        // Paragraphs of up to 30 words are added until the text reaches kBodySize. The length is
        // checked before each word, so a body overshoots by less than one word and its space: with
        // words of at most 20 bytes it ends between 1,000 and 1,020 bytes.
        while (size < kBodySize) {
            qm::richtext::Paragraph paragraph;
            std::string text;
            for (int w = 0; w < 30 && size + text.size() < kBodySize; ++w)
                text += (w ? " " : "") + words.Next();
            size += text.size();
            paragraph.runs.push_back({text, {}, std::nullopt});
            body.blocks.push_back(std::move(paragraph));
        }
        article.Item = qm::richtext::WriteRtf(body);
        articles.push_back(std::move(article));
    }
    return contents;
}

template <typename Action>
double Milliseconds(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The fastest of a few runs; the count it found goes to `found`.
template <typename Query>
double Best(Query&& query, std::size_t& found) {
    // A start value that any real timing undercuts. Taking the minimum leaves out runs slowed by
    // cold caches or other work on the machine.
    double best = 1e300;
    for (int r = 0; r < kRepeats; ++r)
        best = std::min(best, Milliseconds([&] { found = query(); }));
    return best;
}

// Holds the same entries twice, in an ordinary table for LIKE and in an FTS5 table for the trigram
// index, and keeps one prepared query for each. It owns the connection and both statements, so it
// must not be copied. Any SQLite error ends the program, so a timing is never printed for a failed
// query.
class Sqlite {
public:
    explicit Sqlite(const std::vector<qm::search::TSearchEntry>& entries) {
        Check(sqlite3_open(":memory:", &db_));
        Execute(
            "CREATE TABLE articles(id INTEGER PRIMARY KEY, topic TEXT, title TEXT, source TEXT, "
            "url TEXT, body TEXT)");
        Execute(
            "CREATE VIRTUAL TABLE trigrams USING fts5(title, source, url, body, "
            "tokenize='trigram')");
        // One transaction around all inserts; otherwise SQLite would commit after each row.
        Execute("BEGIN");
        sqlite3_stmt* insert = Prepare("INSERT INTO articles VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
        sqlite3_stmt* insertTrigrams = Prepare(
            "INSERT INTO trigrams(rowid, title, source, url, body) VALUES(?1, ?2, ?3, ?4, ?5)");
        for (const qm::search::TSearchEntry& e : entries) {
            sqlite3_bind_int(insert, 1, e.ID);
            // SQLITE_STATIC means SQLite keeps the pointer and does not copy the text. That holds
            // here because the entries outlive the loop and each parameter is bound anew before
            // the next Step.
            sqlite3_bind_text(insert, 2, e.Topic.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, e.Title.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, e.Source.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 5, e.URL.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 6, e.Body.c_str(), -1, SQLITE_STATIC);
            Step(insert);
            // The article's ID becomes the rowid, which the trigram query joins on to reach the
            // topic and the sort columns.
            sqlite3_bind_int(insertTrigrams, 1, e.ID);
            // Parameter 1 is the rowid, so column 0 (title) goes to ?2 and column 3 (body) to ?5.
            // `text` has to refer to the entry's own string: a temporary would be gone by the time
            // Step reads it.
            for (int column = 0; column < 4; ++column) {
                const std::string& text = column == 0   ? e.Title
                                          : column == 1 ? e.Source
                                          : column == 2 ? e.URL
                                                        : e.Body;
                sqlite3_bind_text(insertTrigrams, column + 2, text.c_str(), -1, SQLITE_STATIC);
            }
            Step(insertTrigrams);
        }
        sqlite3_finalize(insert);
        sqlite3_finalize(insertTrigrams);
        Execute("COMMIT");
        // ?1 stands in four places but is bound once. Both queries sort by the same columns, so
        // both pay for ordering their hits as well as finding them.
        like_ = Prepare(
            "SELECT id FROM articles WHERE title LIKE ?1 OR source LIKE ?1 OR url LIKE ?1 OR "
            "body LIKE ?1 ORDER BY topic, source, title, id");
        // Trigram passes the query in double quotes, which makes FTS5 take it as one phrase; the
        // slash in "articles/4242" would otherwise be read as query syntax.
        trigram_ = Prepare(
            "SELECT a.id FROM trigrams JOIN articles a ON a.id = trigrams.rowid WHERE trigrams "
            "MATCH ?1 ORDER BY a.topic, a.source, a.title, a.id");
    }
    // Statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    ~Sqlite() {
        sqlite3_finalize(like_);
        sqlite3_finalize(trigram_);
        sqlite3_close(db_);
    }

    // The percent signs make LIKE match anywhere in the text. A % or _ within the query would act
    // as a wildcard too; the queries in main have neither.
    std::size_t Like(const std::string& query) { return Count(like_, "%" + query + "%"); }
    // The trigram index needs at least three characters.
    std::size_t Trigram(const std::string& query) { return Count(trigram_, "\"" + query + "\""); }

private:
    std::size_t Count(sqlite3_stmt* statement, const std::string& pattern) {
        // A statement that has been stepped must be reset before it takes a new binding. The
        // pattern is copied (SQLITE_TRANSIENT) because the binding outlives the caller's temporary
        // string.
        sqlite3_reset(statement);
        sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        std::size_t rows = 0;
        int code = 0;
        // Stepping through the rows makes SQLite produce the whole result. The loop ends on an
        // error as well as at the last row, so the code is checked after it.
        while ((code = sqlite3_step(statement)) == SQLITE_ROW)
            ++rows;
        if (code != SQLITE_DONE)
            Fail();
        return rows;
    }
    void Check(int code) {
        if (code != SQLITE_OK)
            Fail();
    }
    [[noreturn]] void Fail() {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db_));
        std::exit(1);
    }
    void Execute(const char* sql) { Check(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }
    // The caller has to finalize the statement it gets.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        Check(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr));
        return statement;
    }
    // For statements that return no rows: anything but SQLITE_DONE is an error. The reset makes
    // the statement ready for the next row's bindings.
    void Step(sqlite3_stmt* statement) {
        if (sqlite3_step(statement) != SQLITE_DONE)
            Fail();
        sqlite3_reset(statement);
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* like_ = nullptr;
    sqlite3_stmt* trigram_ = nullptr;
};

// What else the document's thread spends on this document: keeping the
// index current when an article is posted, and the snapshot a recovery copy
// is made from (its compression and writing run on a worker).
void ReportEditingCosts(qm::document::TDocumentCore& core) {
    qm::table::TEngineTable& articles = core.TableMain;
    core.TableIndex.First();
    articles.First();
    const double post = Milliseconds([&] {
        articles.Edit();
        articles.FieldByName("Title").SetAsString("Edited title");
        articles.Post();
    });
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("qm-bench-search-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    double take = 0;
    double write = 0;
    {
        qm::document::TRecoveryWriter writer(folder);
        // The snapshot is taken with an edit still open, as when someone is typing. Cancel then
        // drops the edit, so "Being typed" is not posted.
        articles.Edit();
        articles.FieldByName("Title").SetAsString("Being typed");
        qm::document::TRecoverySnapshot snapshot;
        // Take and Write are timed apart because only Take costs the document's thread time. The
        // snapshot is moved into Write and is spent afterwards.
        take = Milliseconds([&] { snapshot = writer.Take(core); });
        write = Milliseconds([&] { writer.Write(std::move(snapshot)); });
        articles.Cancel();
        writer.Discard();
    }
    // The block above has ended, so the writer is gone before its folder is deleted.
    std::filesystem::remove_all(folder);
    std::printf(
        "\non the document's thread: an edited article posted and indexed %.1f ms;\n"
        "recovery snapshot of the tables %.0f ms (compressed and written on a worker "
        "in %.0f ms)\n",
        post, take, write);
}

}  // namespace

// An argument other than the default number of articles: bench_search 10000.
int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : kDefaultArticles;
    qm::document::TStandaloneDocument document;
    {
        // The block frees the generated contents once the tables have been filled, so they do not
        // take up memory during the measurements.
        const qm::document::DocumentContents contents = MakeDocument(count);
        qm::document::WriteContents(contents, document.Core());
    }
    // Declared outside the lambda because building the index is the constructor's work and is what
    // gets timed, while the follower is needed to the end of main. Coming after `document`, it is
    // destroyed before it.
    std::unique_ptr<qm::document::TSearchFollower> follower;
    const double build = Milliseconds(
        [&] { follower = std::make_unique<qm::document::TSearchFollower>(document.Core()); });
    // SQLite is filled from the document's own tables, so both sides search the same texts.
    const std::vector<qm::search::TSearchEntry> entries =
        qm::document::ReadSearchEntries(document.Core().TableMain);
    std::size_t textBytes = 0;
    for (const qm::search::TSearchEntry& entry : entries)
        textBytes += entry.Body.size();
    Sqlite sqlite(entries);

    // Shifting by 20 gives whole units of 1,048,576 bytes, rounded down: 100,000,000 bytes print
    // as 95.
    std::printf(
        "%d articles, %zu MB of body text; index %zu MB, built from the tables in %.0f ms\n\n",
        count, textBytes >> 20, follower->Index().MemoryUse() >> 20, build);
    std::printf("best of %d; ours shows the first %zu hits with snippets and counts all\n",
                kRepeats, kShownHits);
    std::printf("%-22s %8s %9s %9s %9s %8s %8s  %s\n", "query", "matches", "ours ms", "LIKE ms",
                "FTS5 ms", "vs LIKE", "vs FTS5", "goal");
    struct Query {
        const char* Label;
        std::string Text;
    };
    // The first word of the second entry's title, so the document needs at least two articles.
    const std::string common = entries[1].Title.substr(0, entries[1].Title.find(' '));
    // With 100,000 articles the rare word is in 10 titles, and "articles/4242" matches 11
    // addresses: 4242 itself and 42420 to 42429. The accented query is in capitals to test case
    // folding beyond A to Z.
    for (const Query& q :
         {Query{"rare (title)", "zephyrine"}, Query{"common word", common},
          Query{"two letters", "qu"}, Query{"absent", "xylophone"},
          Query{"URL digits", "articles/4242"}, Query{"accented, capitals", "ÇASKÉ"}}) {
        std::size_t ours = 0;
        std::size_t like = 0;
        std::size_t trigram = 0;
        // Only kShownHits hits are asked for, but Total counts all matches, which makes it
        // comparable with SQLite's row counts.
        const double oursMs =
            Best([&] { return follower->Search(q.Text, kShownHits).Total; }, ours);
        const double likeMs = Best([&] { return sqlite.Like(q.Text); }, like);
        // size() counts bytes; of the queries above only "qu" is too short. Its FTS5 columns stay
        // "-", and the 0.0 below is not printed.
        const bool trigramApplies = q.Text.size() >= 3;
        const double trigramMs =
            trigramApplies ? Best([&] { return sqlite.Trigram(q.Text); }, trigram) : 0.0;
        std::string trigramColumn = "-";
        std::string trigramRatio = "-";
        if (trigramApplies) {
            char text[32];
            std::snprintf(text, sizeof text, "%.2f", trigramMs);
            trigramColumn = text;
            std::snprintf(text, sizeof text, "%.3fx", oursMs / trigramMs);
            trigramRatio = text;
        }
        std::printf("%-22s %8zu %9.2f %9.2f %9s %7.3fx %8s  %s\n", q.Label, ours, oursMs, likeMs,
                    trigramColumn.c_str(), oursMs / likeMs, trigramRatio.c_str(),
                    oursMs <= kGoalMilliseconds ? "<= 100 ms: met" : "<= 100 ms: MISSED");
        // The trigram count is compared only when that query ran, as its initial 0 would otherwise
        // look like a difference.
        if (like != ours || (trigramApplies && trigram != ours))
            std::printf("  (matches differ: LIKE %zu, FTS5 %zu; SQLite folds only A to Z)\n", like,
                        trigram);
    }
    std::printf("\nratio = ours / SQLite (below 1: ours is faster)\n");
    ReportEditingCosts(document.Core());
    return 0;
}
