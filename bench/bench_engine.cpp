// Times the articles table of a document through the engine's cursor and
// the same workload on SQLite in memory: inserting N articles over 100
// topics with bodies of about 1 KB, counting each topic, scanning each
// topic in index order, changing 10% of the titles, deleting half of the
// articles and taking the table image. Each system runs three times, in
// turn with the other, and each phase reports its fastest run: the machine's
// own wandering then weighs on both sides alike rather than on whichever
// happened to run at a slow moment.

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/data_cursor.h"
#include "engine/data_directory.h"
#include "engine/data_session.h"
#include "engine/field_codec.h"
#include "engine/table_definition_check.h"
#include "peak_memory.h"

namespace {

using namespace qm::engine;

// MakeArticles draws topics below this number and the count and scan loops visit each of them, so
// together they cover all the articles.
constexpr int kTopics = 100;
constexpr std::size_t kBodySize = 1000;
// The position in this list is the phase number. kGoals and Timings::Milliseconds use the same
// numbering, and both Run methods store their results by literal index, so a new or moved phase
// has to be changed in all of these places.
const char* const kPhases[] = {"insert",      "count topics", "scan topics", "update 10% titles",
                               "delete half", "table image"};
constexpr int kPhaseCount = 6;
// Most engine time per SQLite time each phase may take; 0 where there is
// no goal (counting answers from the index alone, the image is a format
// SQLite does not share).
constexpr double kGoals[kPhaseCount] = {1.5, 0, 1.5, 1.5, 1.5, 0};

struct Article {
    std::string Category;
    std::string Source;
    std::string Url;
    std::string Title;
    std::string Body;
};

// The seed is fixed, so a given count always yields the same articles within one build.
std::vector<Article> MakeArticles(int count) {
    std::mt19937 random(42);
    std::vector<Article> articles;
    articles.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        Article a;
        a.Category = "Topic " + std::to_string(random() % kTopics);
        a.Source = "Source " + std::to_string(random() % 50);
        a.Url = "https://example.org/articles/" + std::to_string(i);
        // The random number comes first, so titles do not sort in the order of insertion and the
        // index receives its keys scattered. The running number at the end keeps each title
        // unique.
        a.Title =
            "Title " + std::to_string(random() % 1000000) + " of article " + std::to_string(i);
        // The body is one letter repeated, and the letter cycles with i: article 0 is all "a",
        // article 27 all "b".
        a.Body.assign(kBodySize, static_cast<char>('a' + i % 26));
        articles.push_back(std::move(a));
    }
    return articles;
}

// Must spell a topic exactly as MakeArticles does, or the counts and scans would find nothing.
std::string TopicName(int topic) {
    return "Topic " + std::to_string(topic);
}

// RunAlone sends this struct through a pipe as raw bytes, so it may hold only plain values, never
// a string, vector or pointer.
struct Timings {
    double Milliseconds[kPhaseCount] = {};
    long PeakKilobytes = 0;
    // Counted records and scanned title bytes, which both runs must agree on.
    std::int64_t Checksum = 0;
    std::int64_t ImageBytes = 0;
    // SQLite only: the scan answered from its covering index alone, a read
    // the engine has no counterpart for (its cursor delivers whole records).
    double IndexOnlyScanMilliseconds = 0;
};

// Returns the wall time of the action in milliseconds, read from a clock that never runs
// backwards. Results leave the action through what its lambda captures.
template <typename Action>
double Time(Action&& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The engine: the articles table as a document defines it, in memory,
// through one exclusive cursor on its index "index".
class EngineRun {
public:
    // Defines the table, creates it, activates the cursor and only then selects the index and
    // sizes the record buffer, since both of these depend on a table that exists.
    EngineRun() {
        TTableDefinition definition;
        const auto field = [](std::int16_t number, const char* name, std::uint8_t type,
                              std::uint8_t size, std::uint8_t subtype, bool required) {
            FieldDescriptor f;
            f.FieldNumber = number;
            f.Name = name;
            f.Type = type;
            f.DeclaredSize = size;
            f.Subtype = subtype;
            f.Required = required ? 1 : 0;
            return f;
        };
        // The first argument is the field number by which the rest of the class addresses a
        // column: F(2) is the category, F(6) the title, and the blob calls use 3.
        definition.Fields = {field(1, "ID", kFieldInteger, 0, kAutoIncSubtype, true),
                             field(2, "Category", kFieldString, 50, 0, true),
                             field(3, "Item", kFieldBlob, 0, 0, false),
                             field(4, "Source", kFieldString, 100, 0, false),
                             field(5, "SourceURL", kFieldString, 250, 0, false),
                             field(6, "Title", kFieldString, 250, 0, false)};
        definition.Primary.FieldNumbers = {1};
        definition.Primary.Unique = true;
        TIndexDefinition byCategory;
        byCategory.Name = "index";
        // Category, Source and Title, the same columns in the same order as the SQLite index.
        // Category has to come first for TopicRange to select a topic as one stretch of the index.
        byCategory.FieldNumbers = {2, 4, 6};
        definition.Secondary = {byCategory};
        cursor_.SetTableName("data.dat");
        TCursorOptions options;
        options.Exclusive = true;
        cursor_.SetOptions(options);
        cursor_.CreateTableFromDefinition(definition);
        cursor_.ActivateCursor();
        cursor_.SelectIndexByName("index");
        // This one buffer serves as the record image for all phases, and its size is also used for
        // the key buffers.
        image_.resize(static_cast<std::size_t>(cursor_.RecordSize()));
    }

    // The order of the phases is part of the workload. Counting and scanning come before the
    // updates and deletions, so their checksum covers the articles as inserted: the number of
    // articles plus the bytes of all their titles. SqliteRun follows the same order, which makes
    // the two checksums comparable.
    Timings Run(const std::vector<Article>& articles) {
        Timings t;
        t.Milliseconds[0] = Time([&] { Insert(articles); });
        t.Milliseconds[1] = Time([&] { t.Checksum += CountTopics(); });
        t.Milliseconds[2] = Time([&] { t.Checksum += ScanTopics(); });
        t.Milliseconds[3] = Time([&] { UpdateTitles(static_cast<std::int32_t>(articles.size())); });
        t.Milliseconds[4] = Time([&] { DeleteHalf(static_cast<std::int32_t>(articles.size())); });
        t.Milliseconds[5] = Time([&] { t.ImageBytes = TakeImage(); });
        // Read after the last phase, so that the peak includes taking the image.
        t.PeakKilobytes = PeakResidentKilobytes();
        return t;
    }

private:
    const FieldDescriptor& F(std::int32_t number) const { return cursor_.Field(number); }

    void Insert(const std::vector<Article>& articles) {
        for (const Article& a : articles) {
            cursor_.PrepareNewRecord(image_);
            WriteFieldValue(F(2), image_, a.Category);
            WriteFieldValue(F(4), image_, a.Source);
            WriteFieldValue(F(5), image_, a.Url);
            WriteFieldValue(F(6), image_, a.Title);
            const std::vector<std::uint8_t> body(a.Body.begin(), a.Body.end());
            // The body is written through the record image before the record is inserted, as the
            // record holds only a reference to its body.
            Check(cursor_.OpenBlob(3, image_, TBlobOpenMode::Write));
            Check(cursor_.WriteBlob(3, image_, 0, body));
            cursor_.InsertNewRecord(image_, false);
        }
    }

    // Limits the cursor to one topic by using the same bound as the lower and the upper end. It
    // works on the index selected at the time, so the index on Category has to be the current one.
    void TopicRange(int topic) {
        std::vector<std::uint8_t> bound(image_.size(), 0);
        WriteFieldValue(F(2), bound, TopicName(topic));
        const TRangeBound range{TKeySource{bound, false}, 1};
        cursor_.ApplyKeyRange(range, range);
    }

    std::int64_t CountTopics() {
        std::int64_t total = 0;
        for (int topic = 0; topic < kTopics; ++topic) {
            TopicRange(topic);
            total += cursor_.CountRecords();
        }
        // Without this the range of the last topic would stay in force for the phases that follow.
        cursor_.ClearKeyRange();
        return total;
    }

    std::int64_t ScanTopics() {
        std::int64_t titles = 0;
        for (int topic = 0; topic < kTopics; ++topic) {
            TopicRange(topic);
            // Applying a range is followed by a move to before its first record, so that the first
            // ReadNext delivers that record.
            cursor_.GoBeforeFirst();
            // Any code other than 0 ends the topic. The title is dereferenced without a test
            // because Insert gives each record one.
            while (cursor_.ReadNext(image_) == 0)
                titles += static_cast<std::int64_t>(
                    std::get<std::string>(*ReadFieldValue(F(6), image_)).size());
        }
        cursor_.ClearKeyRange();
        return titles;
    }

    // Stands on the article with this ID through the primary index.
    bool SeekId(std::int32_t id) {
        // Only the ID is filled in, as it is the sole field of the primary key. The primary index
        // must be selected before the call.
        std::vector<std::uint8_t> key(image_.size(), 0);
        WriteFieldValue(F(1), key, id);
        // The record is read into image_ after the seek. UpdateTitles relies on this: it changes
        // the title alone and hands the whole image back, so the other fields must hold that
        // article's values.
        return cursor_.SeekKey(TKeySource{key, false}, 1, 0, false) &&
               cursor_.ReadCurrent(image_, false) == 0;
    }

    void UpdateTitles(std::int32_t count) {
        // SeekId looks articles up by ID, so the primary index is current during the loop and the
        // index on Category is selected again afterwards. DeleteHalf does the same.
        cursor_.SelectIndexByName("");
        // Visits IDs 1, 11, 21 and so on, which is 1,000 of 10,000 articles. The SQLite run passes
        // the same start and step to ForIds.
        for (std::int32_t id = 1; id <= count; id += 10) {
            if (!SeekId(id))
                Fail("article to update not found");
            // The title is part of the secondary index, so each update changes a key there as well
            // as the record.
            WriteFieldValue(F(6), image_, "Changed title " + std::to_string(id));
            cursor_.UpdateCurrentRecord(image_, false, false);
        }
        cursor_.SelectIndexByName("index");
    }

    void DeleteHalf(std::int32_t count) {
        cursor_.SelectIndexByName("");
        // Removes the even IDs, 5,000 of 10,000. The updates touched only odd ones, so no changed
        // article is deleted.
        for (std::int32_t id = 2; id <= count; id += 2) {
            if (!SeekId(id))
                Fail("article to delete not found");
            cursor_.RemoveCurrentRecord(image_);
        }
        cursor_.SelectIndexByName("index");
    }

    // Flushes the table, then asks for the size and copies the bytes between BeginImageRead and
    // EndImageRead. The copy is dropped on return; only its length is reported.
    std::int64_t TakeImage() {
        TDataTable& table = cursor_.Table();
        table.FlushTableFiles(true, true, true);
        table.BeginImageRead();
        std::vector<std::uint8_t> image(static_cast<std::size_t>(table.ImageSize()));
        table.ReadImageBytes(image.data(), 0, table.ImageSize());
        table.EndImageRead();
        return static_cast<std::int64_t>(image.size());
    }

    static void Check(int code) {
        if (code != 0)
            Fail(("engine code " + std::to_string(code)).c_str());
    }

    // Ends the child process with code 1. RunAlone sees that code in the parent and stops the
    // whole benchmark.
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "engine: %s\n", what);
        std::exit(1);
    }

    // The order of these members matters: the session is built from the file list and the cursor
    // from the session, and they are destroyed in reverse. Moving one up would use a member before
    // it is constructed.
    TFileList files_;
    TDataSession session_{files_};
    TDataCursor cursor_{session_.OpenDirectory("Memory", "")};
    std::vector<std::uint8_t> image_;
};

// SQLite in memory: the same columns, primary key and index on (Category,
// Source, Title), every change inside one transaction.
class SqliteRun {
public:
    SqliteRun() {
        Expect(sqlite3_open(":memory:", &db_));
        Exec(
            "CREATE TABLE articles (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
            "Category TEXT NOT NULL, Item BLOB, Source TEXT, SourceURL TEXT, Title TEXT)");
        // SQLite ends each entry of this index with the row's ID, which is the primary key here.
        // The scans can therefore order by Category, Source, Title and ID straight from the index,
        // without a sort.
        Exec("CREATE INDEX article_index ON articles (Category, Source, Title)");
    }
    // sqlite3_close refuses to close a connection that still has open statements, so each method
    // finalizes the statement it prepared.
    ~SqliteRun() { sqlite3_close(db_); }
    // The object owns the connection, and a copy would close it a second time.
    SqliteRun(const SqliteRun&) = delete;
    SqliteRun& operator=(const SqliteRun&) = delete;

    Timings Run(const std::vector<Article>& articles) {
        Timings t;
        const auto count = static_cast<std::int32_t>(articles.size());
        // Without an open transaction each statement would commit on its own and the loops would
        // mostly measure that.
        Exec("BEGIN");
        t.Milliseconds[0] = Time([&] { Insert(articles); });
        t.Milliseconds[1] = Time([&] { t.Checksum += CountTopics(); });
        t.Milliseconds[2] = Time([&] { t.Checksum += ScanTopics(kRecordScan); });
        // The result of this extra scan stays out of the checksum. It would count the titles a
        // second time, and the engine's run has nothing to match it.
        t.IndexOnlyScanMilliseconds = Time([&] { ScanTopics(kIndexOnlyScan); });
        t.Milliseconds[3] = Time(
            [&] { ForIds("UPDATE articles SET Title = ?2 WHERE ID = ?1", 1, count, 10, true); });
        t.Milliseconds[4] =
            Time([&] { ForIds("DELETE FROM articles WHERE ID = ?1", 2, count, 2, false); });
        Exec("COMMIT");
        t.Milliseconds[5] = Time([&] { t.ImageBytes = TakeImage(); });
        t.PeakKilobytes = PeakResidentKilobytes();
        return t;
    }

private:
    // Accepts the three codes that mean success: SQLITE_OK from most calls, SQLITE_ROW and
    // SQLITE_DONE from a step. Anything else ends the child process with code 1, as Fail does in
    // the engine's run.
    void Expect(int rc) {
        if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
            std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db_));
            std::exit(1);
        }
    }

    void Exec(const char* sql) { Expect(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr)); }

    // The caller owns the statement and must finalize it.
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        Expect(sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr));
        return statement;
    }

    void Insert(const std::vector<Article>& articles) {
        // The ID is left out, so SQLite numbers the rows from 1 in the order of insertion. The
        // updates and deletions by ID rely on that.
        sqlite3_stmt* s = Prepare(
            "INSERT INTO articles (Category, Item, Source, SourceURL, Title) VALUES (?,?,?,?,?)");
        for (const Article& a : articles) {
            // SQLITE_STATIC tells SQLite to use the caller's memory without copying it. That holds
            // here because the articles outlive the statement.
            sqlite3_bind_text(s, 1, a.Category.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_blob(s, 2, a.Body.data(), static_cast<int>(a.Body.size()), SQLITE_STATIC);
            sqlite3_bind_text(s, 3, a.Source.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 4, a.Url.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 5, a.Title.c_str(), -1, SQLITE_STATIC);
            Expect(sqlite3_step(s));
            // A statement has to be reset after a step before new values can be bound to it.
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }

    std::int64_t CountTopics() {
        sqlite3_stmt* s = Prepare("SELECT COUNT(*) FROM articles WHERE Category = ?");
        std::int64_t total = 0;
        for (int topic = 0; topic < kTopics; ++topic) {
            const std::string name = TopicName(topic);
            // The name lives for one pass of the loop while the binding stays until the next one,
            // so SQLite is told to take its own copy.
            sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            Expect(sqlite3_step(s));
            // COUNT(*) without grouping always yields exactly one row, even for a topic with no
            // articles, so the column can be read right after the step.
            total += sqlite3_column_int64(s, 0);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        return total;
    }

    // The engine's cursor reads each whole record; the record scan asks
    // SQLite for every column such a record holds (the body stays out, as
    // the engine's record holds only a reference to it).
    static constexpr const char* kRecordScan =
        "SELECT ID, Category, Source, SourceURL, Title FROM articles WHERE Category = ? "
        "ORDER BY Category, Source, Title, ID";
    // Each of these columns is in the index, so the table itself need not be read. Adding
    // SourceURL would end that.
    static constexpr const char* kIndexOnlyScan =
        "SELECT ID, Source, Title FROM articles WHERE Category = ? "
        "ORDER BY Category, Source, Title, ID";

    // Sums the bytes of the titles, the last column of either scan.
    std::int64_t ScanTopics(const char* sql) {
        sqlite3_stmt* s = Prepare(sql);
        // The title's position follows from the column count: 4 in the record scan and 2 in the
        // index-only scan. Both statements must keep Title last.
        const int title = sqlite3_column_count(s) - 1;
        std::int64_t titles = 0;
        for (int topic = 0; topic < kTopics; ++topic) {
            const std::string name = TopicName(topic);
            sqlite3_bind_text(s, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            while (sqlite3_step(s) == SQLITE_ROW)
                titles += sqlite3_column_bytes(s, title);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        return titles;
    }

    // Runs one statement for each ID from first to last in the given step. Parameter 1 is the ID
    // and parameter 2, if the statement has one, the new title.
    void ForIds(const char* sql, std::int32_t first, std::int32_t last, std::int32_t step,
                bool withTitle) {
        sqlite3_stmt* s = Prepare(sql);
        for (std::int32_t id = first; id <= last; id += step) {
            sqlite3_bind_int(s, 1, id);
            const std::string title = "Changed title " + std::to_string(id);
            // The DELETE statement has no second parameter, and binding one would be an error.
            if (withTitle)
                sqlite3_bind_text(s, 2, title.c_str(), -1, SQLITE_TRANSIENT);
            Expect(sqlite3_step(s));
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
    }

    std::int64_t TakeImage() {
        sqlite3_int64 size = 0;
        // With flags of 0 SQLite returns a newly allocated copy of the database, which the caller
        // has to release with sqlite3_free.
        unsigned char* image = sqlite3_serialize(db_, "main", &size, 0);
        sqlite3_free(image);
        return size;
    }

    sqlite3* db_ = nullptr;
};

// Runs one system's workload in a child process of its own, so that each
// peak of resident memory is that system's alone.
template <typename System>
Timings RunAlone(const std::vector<Article>& articles) {
    int channel[2];
    if (pipe(channel) != 0)
        std::exit(1);
    // The child inherits the articles through the fork, so only the timings have to travel, and
    // those go back through the pipe.
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        Timings timings;
        {
            // The inner scope destroys the system before the result is sent. Its teardown lies
            // outside all timed phases.
            System system;
            timings = system.Run(articles);
        }
        // The struct is far smaller than a pipe's buffer, so a single write takes it whole and the
        // single read in the parent gets it whole.
        const bool sent =
            write(channel[1], &timings, sizeof timings) == static_cast<ssize_t>(sizeof timings);
        // _exit skips the flushing of stdio buffers. The child inherited whatever the parent had
        // printed but not yet flushed, and a normal exit would print it again.
        _exit(sent ? 0 : 1);
    }
    // The parent must give up its writing end before it reads. Otherwise a child that died without
    // writing would leave the read waiting forever instead of meeting the end of the pipe.
    close(channel[1]);
    Timings timings;
    const bool received =
        read(channel[0], &timings, sizeof timings) == static_cast<ssize_t>(sizeof timings);
    close(channel[0]);
    int status = 0;
    // Collects the exit code and keeps finished children from piling up as zombies.
    waitpid(child, &status, 0);
    // A failed fork ends here too: nobody holds the writing end then, so the read gets nothing.
    if (!received || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "a benchmark run failed\n");
        std::exit(1);
    }
    return timings;
}

constexpr int kRounds = 3;

// Each phase's fastest time; the largest peak of memory.
void KeepFastest(Timings& best, const Timings& run) {
    // Phases are kept one by one, so the best values may come from different runs. Two runs of 120
    // and 80 ms and of 100 and 90 ms give 100 and 80, a total of 180 that neither run reached. The
    // checksum and image size stay those of the first run.
    for (int phase = 0; phase < kPhaseCount; ++phase)
        best.Milliseconds[phase] = std::min(best.Milliseconds[phase], run.Milliseconds[phase]);
    best.IndexOnlyScanMilliseconds =
        std::min(best.IndexOnlyScanMilliseconds, run.IndexOnlyScanMilliseconds);
    best.PeakKilobytes = std::max(best.PeakKilobytes, run.PeakKilobytes);
}

void Report(int n, const Timings& engine, const Timings& sqlite) {
    std::printf("\nN = %d articles, %d topics, %zu-byte bodies\n", n, kTopics, kBodySize);
    std::printf("%-20s %12s %12s %10s  %s\n", "phase", "engine ms", "sqlite ms", "ratio", "goal");
    double engineTotal = 0;
    double sqliteTotal = 0;
    for (int phase = 0; phase < kPhaseCount; ++phase) {
        const double e = engine.Milliseconds[phase];
        const double s = sqlite.Milliseconds[phase];
        engineTotal += e;
        sqliteTotal += s;
        // A phase too short for the clock would give 0 ms; the test avoids dividing by it.
        const double ratio = s > 0 ? e / s : 0.0;
        std::printf("%-20s %12.1f %12.1f %9.2fx", kPhases[phase], e, s, ratio);
        // A goal of 0 marks a phase without one. With a goal of 1.5, 30 ms against 20 ms is a
        // ratio of 1.50 and still meets it.
        if (kGoals[phase] > 0)
            std::printf("  <= %.2f %s", kGoals[phase], ratio <= kGoals[phase] ? "met" : "MISSED");
        std::printf("\n");
    }
    // The totals add up all the phases, including those without a goal, but not SQLite's extra
    // index-only scan.
    std::printf("%-20s %12.1f %12.1f %9.2fx\n", "total", engineTotal, sqliteTotal,
                sqliteTotal > 0 ? engineTotal / sqliteTotal : 0.0);
    std::printf("%-20s %9ld KiB %8ld KiB %9.2fx\n", "peak memory", engine.PeakKilobytes,
                sqlite.PeakKilobytes,
                sqlite.PeakKilobytes > 0
                    ? static_cast<double>(engine.PeakKilobytes) / sqlite.PeakKilobytes
                    : 0.0);
    std::printf("%-20s %9lld KiB %8lld KiB\n", "image size",
                static_cast<long long>(engine.ImageBytes / 1024),
                static_cast<long long>(sqlite.ImageBytes / 1024));
    const double indexOnly = sqlite.IndexOnlyScanMilliseconds;
    // Phase 2 is the engine's topic scan, set here against SQLite's index-only scan.
    std::printf("%-20s %12s %12.1f %9.2fx  (SQLite from its covering index alone)\n",
                "scan, index only", "-", indexOnly,
                indexOnly > 0 ? engine.Milliseconds[2] / indexOnly : 0.0);
    // Differing checksums mean that the two systems did not count or scan the same data, so their
    // times cannot be compared. This only prints a warning and leaves the exit code at 0.
    if (engine.Checksum != sqlite.Checksum)
        std::printf("warning: the two runs saw different results\n");
}

}  // namespace

// With a count, runs only that many articles (for profiling one size).
int main(int argc, char** argv) {
    std::printf(
        "ratio = engine / SQLite (below 1: the engine is faster or smaller); each time\n"
        "is the fastest of %d runs; peak memory is the largest of a run's own process,\n"
        "articles included\n",
        kRounds);
    std::vector<int> sizes = {10'000, 100'000};
    // atoi gives 0 for text that is not a number, and the lower limit turns that, or a negative
    // count, into one article.
    if (argc > 1)
        sizes = {std::max(1, std::atoi(argv[1]))};
    for (const int n : sizes) {
        // Built once per size before any fork, so all the runs of both systems work on identical
        // articles.
        const std::vector<Article> articles = MakeArticles(n);
        Timings engine = RunAlone<EngineRun>(articles);
        Timings sqlite = RunAlone<SqliteRun>(articles);
        // Starts at 1 because the two calls above were the first round. The engine and SQLite take
        // turns within each round.
        for (int round = 1; round < kRounds; ++round) {
            KeepFastest(engine, RunAlone<EngineRun>(articles));
            KeepFastest(sqlite, RunAlone<SqliteRun>(articles));
        }
        Report(n, engine, sqlite);
    }
    return 0;
}
