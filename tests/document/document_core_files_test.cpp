/*
 * Exercises opening, saving, closing and quitting with document files, checking both the core's
 * state and what ends up on disk. Tests write sample files without going through the core, drive
 * the core with prepared answers to its prompts, and read the files back independently. The
 * counters saveQuestions and saveDialogs tell whether the core asked about unsaved changes or for
 * a name. Damage is produced by truncating, flipping bits, storing unrelated streams or making a
 * table change throw part way; a refused file must leave the open document, its name and its way
 * of saving untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <thread>

#include "container/stream_collection.h"
#include "document/contents_transfer.h"
#include "document/document_file.h"
#include "document_core_fixture.h"
#include "engine/data_table.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"

namespace qm::document {
namespace {

using testing::DocumentCoreFixture;

class DocumentCoreFiles : public DocumentCoreFixture {
protected:
    // Writes the file without touching the core, so the current name, the recent files and the
    // modified flag stay as they were.
    std::string Sample(const std::string& name) {
        const std::string path = directory.File(name).string();
        WriteDocumentContents(testing::SampleContents(), path);
        return path;
    }

    std::vector<char> Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // The temporary stream is closed at the end of the statement, so the new bytes are in the file
    // before a test opens it.
    void Overwrite(const std::string& path, const std::vector<char>& bytes) {
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    std::vector<std::string> corruptReports_;
};

TEST_F(DocumentCoreFiles, OpenLoadsTheDocumentAndRemembersIt) {
    const std::string path = Sample("sample.qmr");
    EXPECT_EQ(core.Open(path), TOpenResult::Opened);
    EXPECT_EQ(core.CurrentFileName, path);
    EXPECT_EQ(core.HistoryList.Paths(), std::vector<std::string>{path});
    EXPECT_FALSE(core.DocumentModified) << "opening is no change";
    // Three topics give two names: Travel and travel differ in case alone and share one entry.
    EXPECT_EQ(core.StrHolder1.Names(), (std::vector<std::string>{"Cooking", "Travel"}));
    // The first topic is current and the articles follow it.
    EXPECT_EQ(core.TableIndex.FieldByName("Category").AsString(), "Cooking");
    EXPECT_EQ(Titles(), std::vector<std::string>{"Bread"});
    GoToTopic("Travel");
    EXPECT_EQ(Titles(), (std::vector<std::string>{"Deserts", "Islands", "Islands"}));
}

TEST_F(DocumentCoreFiles, OpenTakesThePendingNameBeforeAnyDialog) {
    const std::string path = Sample("pending.qmr");
    core.PendingFileName = path;
    EXPECT_EQ(core.Open(std::nullopt), TOpenResult::Opened);
    // The pending name is used up by one open. After that, an open with no path and no pending
    // name comes back as Cancelled, and the document already loaded keeps its name.
    EXPECT_TRUE(core.PendingFileName.empty());
    EXPECT_EQ(core.Open(std::nullopt), TOpenResult::Cancelled) << "the next open asks again";
    EXPECT_EQ(core.CurrentFileName, path);
}

TEST_F(DocumentCoreFiles, OpenOfAMissingFileKeepsItsNameForSaving) {
    core.AddTopic("Kept");
    const std::string path = directory.File("new.qmr").string();
    EXPECT_EQ(core.Open(path), TOpenResult::NoSuchFile);
    EXPECT_EQ(core.CurrentFileName, path);
    EXPECT_EQ(Topics(), std::vector<std::string>{"Kept"});
    EXPECT_TRUE(core.HistoryList.Paths().empty());
    // Answers(true) brings no file name, so this save succeeds because the core took the missing
    // file's path as its own.
    ASSERT_TRUE(core.Save(Answers(true)));
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_EQ(ReadDocumentContents(path).Topics.size(), 1u);
}

TEST_F(DocumentCoreFiles, DamagedFileChangesNothing) {
    const std::string good = Sample("good.qmr");
    ASSERT_EQ(core.Open(good), TOpenResult::Opened);
    core.AddTopic("Unsaved");
    core.OnCorrupt = [this](const std::string& reason) { corruptReports_.push_back(reason); };

    const std::string bad = Sample("bad.qmr");
    std::vector<char> bytes = Bytes(bad);
    // Cuts off the last third, so 900 bytes would become 600: the beginning is intact and the end
    // is missing.
    bytes.resize(bytes.size() * 2 / 3);
    Overwrite(bad, bytes);
    EXPECT_EQ(core.Open(bad), TOpenResult::Refused);
    EXPECT_EQ(corruptReports_.size(), 1u);
    EXPECT_EQ(core.CurrentFileName, good) << "a later save must not replace the damaged file";
    EXPECT_EQ(core.HistoryList.Paths(), std::vector<std::string>{good});
    EXPECT_EQ(Topics(), (std::vector<std::string>{"Cooking", "Travel", "Unsaved", "travel"}));
    EXPECT_TRUE(core.DocumentModified);
}

// Open hands the tables it checked to the document; what the document then
// holds must be the file's, whatever it held before, and take edits as any
// loaded table does.
TEST_F(DocumentCoreFiles, OpenedDocumentHoldsTheFileOverItsFormerContentsAndTakesEdits) {
    ASSERT_EQ(core.Open(Sample("first.qmr")), TOpenResult::Opened);
    GoToTopic("Travel");
    // Leaves an article in the document that the second file lacks, so a leftover surviving the
    // next open shows up in the comparison.
    AddArticle("Notebook", "Unsaved");
    const std::string second = Sample("second.qmr");
    const DocumentContents inFile = ReadDocumentContents(second);

    ASSERT_EQ(core.Open(second, Answers(TSaveChangesAnswer::No)), TOpenResult::Opened);
    EXPECT_EQ(ReadContents(core), inFile);

    GoToTopic("Travel");
    AddArticle("Atlas", "Mountains");
    const std::vector<std::string> titles = Titles();
    // Travel has three articles in the file, and Mountains makes four; a leftover Unsaved would
    // make five.
    EXPECT_EQ(titles.size(), 4u);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Mountains"), 1);
    ASSERT_TRUE(core.Save({}));
    EXPECT_EQ(ReadDocumentContents(second).Articles.size(), inFile.Articles.size() + 1);
}

TEST_F(DocumentCoreFiles, RandomlyDamagedFilesOpenSoundOrLeaveTheDocumentAlone) {
    const std::string good = Sample("good.qmr");
    ASSERT_EQ(core.Open(good), TOpenResult::Opened);
    const DocumentContents before = ReadDocumentContents(good);
    const std::vector<char> sound = Bytes(good);
    const std::string damaged = directory.File("damaged.qmr").string();
    std::mt19937 random(5);
    std::uniform_int_distribution<std::size_t> byteAt(0, sound.size() - 1);
    core.OnCorrupt = [this](const std::string& reason) { corruptReports_.push_back(reason); };
    for (int round = 0; round < 40; ++round) {
        std::vector<char> bytes = sound;
        // One bit changes per round: the byte is random, while the bit runs through 0 to 7 and
        // starts over, so round 10 flips bit 2.
        bytes[byteAt(random)] ^= static_cast<char>(1 << (round % 8));
        Overwrite(damaged, bytes);
        SCOPED_TRACE("round " + std::to_string(round));
        const TOpenResult result = core.Open(damaged);
        ASSERT_TRUE(result == TOpenResult::Opened || result == TOpenResult::Refused);
        if (result == TOpenResult::Refused) {
            EXPECT_EQ(core.CurrentFileName, good);
            ASSERT_TRUE(core.SaveAs(directory.File("copy.qmr").string(), Answers(false)));
            EXPECT_EQ(ReadDocumentContents(directory.File("copy.qmr")), before);
        } else {
            ASSERT_TRUE(core.SaveAs(directory.File("copy.qmr").string(), Answers(false)));
            EXPECT_TRUE(CheckDocumentFile(directory.File("copy.qmr")).empty());
        }
        // The next round checks a refusal against the name and contents of good.qmr, so both are
        // put back whatever this round opened or saved.
        core.CurrentFileName = good;
        ASSERT_EQ(core.Open(good), TOpenResult::Opened);
    }
    // Ensures that the refusing branch ran at least once; otherwise the loop would have proved
    // nothing about it.
    EXPECT_FALSE(corruptReports_.empty());
}

// A container the collection reads without complaint whose tables are no
// document: stored plain or under a key of its own.
struct StrangerFile {
    const char* Name;
    bool Compressed;
    const char* Key;
};

class RefusedStranger : public DocumentCoreFiles,
                        public ::testing::WithParamInterface<StrangerFile> {};

TEST_P(RefusedStranger, LeavesHowTheOpenDocumentIsSaved) {
    const std::string good = Sample("good.qmr");
    ASSERT_EQ(core.Open(good), TOpenResult::Opened);
    ASSERT_EQ(Bytes(good)[0], '&') << "the program saves compressed";

    const StrangerFile& stranger = GetParam();
    container::TStreamCollection collection;
    collection.Compressed = stranger.Compressed;
    collection.Encrypted = *stranger.Key != '\0';
    collection.Key = stranger.Key;
    container::TMemoryStream junk(std::vector<std::uint8_t>(100, 7));
    collection.PutStream("index", junk);
    collection.PutStream("main", junk);
    const std::string strange = directory.File("strange.qmr").string();
    collection.StoreCollectionFile(strange);
    // Hands over the matching key, so the enciphered file is not turned away merely for want of
    // one.
    core.StreamCollection1.OnAskForKey = [&](container::TStreamCollection&) {
        return std::string(stranger.Key);
    };
    EXPECT_EQ(core.Open(strange), TOpenResult::Refused);

    core.AddTopic("Added");
    // Had the refused file's settings stuck to the core, this save would come out plain in one
    // case and enciphered in the other.
    ASSERT_TRUE(core.Save(Answers(true)));
    const std::vector<char> saved = Bytes(good);
    EXPECT_EQ(saved[0], '&') << "still compressed";
    EXPECT_EQ(saved[1], ' ') << "not enciphered";
    EXPECT_EQ(ReadDocumentContents(good).Topics.size(), 4u) << "opens without any key";
}

INSTANTIATE_TEST_SUITE_P(Files, RefusedStranger,
                         ::testing::Values(StrangerFile{"Plain", false, ""},
                                           StrangerFile{"Enciphered", true, "stranger"}),
                         [](const auto& info) { return std::string(info.param.Name); });

// An article post that the engine cuts short at any step it takes (reading
// a damaged page, running out of room) leaves nothing of itself: cancelled
// and saved, the document checks clean and holds what it held, and the same
// post gets through afterwards.
class CutShortArticlePost;

// Edit takes a reference to a class that is declared but not yet defined, which is enough for
// std::function's signature; the class itself needs this struct as its parameter type.
struct CutShortPost {
    const char* Name;
    std::function<void(CutShortArticlePost&)> Edit;
};

class CutShortArticlePost : public DocumentCoreFiles,
                            public ::testing::WithParamInterface<CutShortPost> {
public:
    using DocumentCoreFixture::AddArticle;
    using DocumentCoreFixture::core;
};

TEST_P(CutShortArticlePost, CancelledAndSavedLeavesTheDocumentAsItWas) {
    const std::string good = Sample("good.qmr");
    ASSERT_EQ(core.Open(good), TOpenResult::Opened);
    const DocumentContents before = ReadDocumentContents(good);
    const std::string saved = directory.File("saved.qmr").string();
    GoToTopic("Travel");
    engine::TDataTable& articles = core.TableMain.Cursor().Table();

    int failures = 0;
    // Each attempt fails one step later than the one before, until the edit finishes before its
    // failing step comes up. A post of five steps fails for failAt 1 to 5 and goes through at 6,
    // which gives five failures.
    for (int failAt = 1;; ++failAt) {
        SCOPED_TRACE("failing at step " + std::to_string(failAt));
        int step = 0;
        articles.SetChangeStep([&] {
            // Equality makes a single step throw; steps taken afterwards, such as those of a
            // rollback, are counted but let through.
            if (++step == failAt)
                throw engine::EEngineError(engine::kTableFull);
        });
        try {
            GetParam().Edit(*this);
            break;
        } catch (const std::exception&) {
            // The hook goes first so that cancelling and saving cannot be interrupted by it.
            articles.SetChangeStep({});
            core.TableMain.Cancel();
        }
        ++failures;
        ASSERT_TRUE(core.SaveAs(saved, Answers(false)));
        const std::vector<std::string> problems = CheckDocumentFile(saved);
        ASSERT_TRUE(problems.empty()) << problems[0];
        ASSERT_EQ(ReadDocumentContents(saved), before);
    }
    // After the break the hook still refers to step and must go before the table is used again,
    // because that variable ended with the loop body.
    articles.SetChangeStep({});
    EXPECT_GT(failures, 2) << "the post takes several steps";

    ASSERT_TRUE(core.SaveAs(saved, Answers(false)));
    EXPECT_TRUE(CheckDocumentFile(saved).empty());
    EXPECT_NE(ReadDocumentContents(saved), before) << "the post got through";
}

INSTANTIATE_TEST_SUITE_P(
    Posts, CutShortArticlePost,
    ::testing::Values(
        CutShortPost{"Insert", [](CutShortArticlePost& t) { t.AddArticle("Atlas", "Harbours"); }},
        CutShortPost{"UpdateMovingItsKey",
                     [](CutShortArticlePost& t) {
                         // Deserts, the first article of Travel, is renamed, so the post has to
                         // move its key as well as change the record.
                         t.core.TableMain.First();
                         t.core.TableMain.Edit();
                         t.core.TableMain.FieldByName("Title").SetAsString("Zebras");
                         t.core.TableMain.Post();
                     }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(DocumentCoreFiles, SaveAsksForANameOnceAndClearsModified) {
    core.AddTopic("Travel");
    const std::string path = directory.File("saved.qmr").string();
    ASSERT_TRUE(core.Save(Answers(true, path)));
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_FALSE(core.DocumentModified);
    EXPECT_TRUE(core.HistoryList.Paths().empty()) << "saving does not add to the history";
    core.AddTopic("More");
    ASSERT_TRUE(core.Save(Answers(true, "elsewhere.qmr")));
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(ReadDocumentContents(path).Topics.size(), 2u);
}

TEST_F(DocumentCoreFiles, SaveWithoutANameWritesNothingAndStaysModified) {
    core.AddTopic("Travel");
    EXPECT_FALSE(core.Save(Answers(true)));
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_TRUE(core.CurrentFileName.empty());
}

TEST_F(DocumentCoreFiles, SaveAsCancelledSavesUnderTheCurrentName) {
    const std::string path = Sample("sample.qmr");
    ASSERT_EQ(core.Open(path), TOpenResult::Opened);
    core.AddTopic("Added");
    // A missing path stands for a cancelled name choice: the core saves under the name it has and
    // opens no dialog of its own.
    ASSERT_TRUE(core.SaveAs(std::nullopt, Answers(true)));
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_EQ(ReadDocumentContents(path).Topics.size(), 4u);
}

TEST_F(DocumentCoreFiles, NewEmptiesButKeepsTheFileAndTheFlag) {
    const std::string path = Sample("sample.qmr");
    ASSERT_EQ(core.Open(path), TOpenResult::Opened);
    core.AddTopic("Added");
    // New asks once because of Added, and the answer is no, so the file keeps its three topics for
    // now. The name and the flag outlive the emptying, which is why the Save below overwrites that
    // same file with an empty document.
    ASSERT_TRUE(core.New(Answers(false)));
    EXPECT_EQ(saveQuestions, 1);
    EXPECT_EQ(core.TableIndex.RecordCount(), 0);
    EXPECT_EQ(core.CurrentFileName, path);
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_TRUE(core.StrHolder1.Names().empty());
    ASSERT_TRUE(core.Save(Answers(true)));
    EXPECT_EQ(ReadDocumentContents(path), DocumentContents{});
}

TEST_F(DocumentCoreFiles, UnmodifiedDocumentIsEmptiedWithoutAsking) {
    ASSERT_EQ(core.Open(Sample("sample.qmr")), TOpenResult::Opened);
    // Close also clears the file name, which New keeps. The prepared answer would have allowed a
    // save, yet an unmodified document raises no question.
    ASSERT_TRUE(core.Close(Answers(true)));
    EXPECT_EQ(saveQuestions, 0);
    EXPECT_TRUE(core.CurrentFileName.empty());
    EXPECT_EQ(core.TableIndex.RecordCount(), 0);
}

TEST_F(DocumentCoreFiles, CloseAnsweredNoThenQuitAsksAgainAndSavesUnderAChosenName) {
    core.AddTopic("Travel");
    // Answering no empties the document without clearing the flag, so quitting asks a second time.
    // By then there is no topic left, and the file chosen in the dialog receives an empty
    // document.
    ASSERT_TRUE(core.Close(Answers(false)));
    EXPECT_TRUE(core.DocumentModified);
    const std::string path = directory.File("at-quit.qmr").string();
    EXPECT_TRUE(core.ReadyToQuit(Answers(true, path)));
    EXPECT_EQ(saveQuestions, 2);
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_EQ(ReadDocumentContents(path), DocumentContents{});
}

TEST_F(DocumentCoreFiles, QuitStaysWhenTheWantedSaveGetsNoName) {
    core.AddTopic("Travel");
    // A wanted save that gets no name counts as not done, so quitting and closing both stop before
    // anything is emptied.
    EXPECT_FALSE(core.ReadyToQuit(Answers(true)));
    EXPECT_FALSE(core.Close(Answers(true)));
    EXPECT_EQ(core.TableIndex.RecordCount(), 1) << "nothing emptied";
}

TEST_F(DocumentCoreFiles, HistoryKeepsEachPathOnceMostRecentFirst) {
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i)
        paths.push_back(Sample("doc" + std::to_string(i) + ".qmr"));
    for (const std::string& path : paths)
        ASSERT_EQ(core.Open(path), TOpenResult::Opened);
    // Opening doc2 again moves it to the front instead of adding it twice: 2, 6, 5, 4, 3, 1, 0.
    // Seven paths are kept in memory, of which the first five are shown and the first six stored.
    ASSERT_EQ(core.Open(paths[2]), TOpenResult::Opened);
    const std::vector<std::string> expected{paths[2], paths[6], paths[5], paths[4],
                                            paths[3], paths[1], paths[0]};
    EXPECT_EQ(core.HistoryList.Paths(), expected);
    EXPECT_EQ(core.HistoryList.Shown(),
              std::vector<std::string>(expected.begin(), expected.begin() + 5));
    EXPECT_EQ(core.HistoryList.Stored(),
              std::vector<std::string>(expected.begin(), expected.begin() + 6));
}

TEST_F(DocumentCoreFiles, CancelledSaveQuestionAbandonsTheCommand) {
    const std::string path = Sample("sample.qmr");
    ASSERT_EQ(core.Open(path), TOpenResult::Opened);
    core.AddTopic("Unsaved");
    const std::vector<char> onDisk = Bytes(path);
    // The path goes unused: cancelling at the question must end the command before a name is asked
    // for.
    const TDocumentPrompts cancel = Answers(TSaveChangesAnswer::Cancel, path);
    EXPECT_FALSE(core.New(cancel));
    EXPECT_FALSE(core.Close(cancel));
    EXPECT_FALSE(core.ReadyToQuit(cancel));
    EXPECT_EQ(saveQuestions, 3);
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_EQ(core.CurrentFileName, path);
    EXPECT_TRUE(core.DocumentModified);
    EXPECT_EQ(core.TableIndex.RecordCount(), 4) << "nothing emptied";
    EXPECT_EQ(Bytes(path), onDisk) << "nothing saved";
}

TEST_F(DocumentCoreFiles, OpenAsksAboutUnsavedChangesOnlyOnceTheFileProvesSound) {
    const std::string first = Sample("first.qmr");
    ASSERT_EQ(core.Open(first), TOpenResult::Opened);
    core.AddTopic("Unsaved");
    const std::string second = Sample("second.qmr");
    const std::string bad = directory.File("bad.qmr").string();
    Overwrite(bad, {'x'});
    core.OnCorrupt = [this](const std::string& reason) { corruptReports_.push_back(reason); };
    // Yes would cause a save, but the file is checked first and refused, so the question is not
    // reached.
    EXPECT_EQ(core.Open(bad, Answers(TSaveChangesAnswer::Yes)), TOpenResult::Refused);
    EXPECT_EQ(saveQuestions, 0);

    EXPECT_EQ(core.Open(second, Answers(TSaveChangesAnswer::Cancel)), TOpenResult::Cancelled);
    EXPECT_EQ(core.CurrentFileName, first);
    EXPECT_EQ(Topics().size(), 4u) << "the open document stays";

    EXPECT_EQ(core.Open(second, Answers(TSaveChangesAnswer::Yes)), TOpenResult::Opened);
    EXPECT_EQ(saveQuestions, 2);
    EXPECT_EQ(core.CurrentFileName, second);
    EXPECT_EQ(ReadDocumentContents(first).Topics.size(), 4u) << "saved before it was replaced";
}

TEST_F(DocumentCoreFiles, FileWorkRunsElsewhereWithTheTablesQuietAndItsFailuresComeBack) {
    std::vector<std::pair<TFileWork, std::string>> runs;
    core.FileWorkRunner = [&](TFileWork kind, const std::string& path,
                              const std::function<void()>& work) {
        runs.emplace_back(kind, path);
        // These checks run on the calling thread before the work starts: edits must be posted and
        // the controls disabled while another thread uses the tables.
        EXPECT_EQ(core.TableMain.State(), table::TDataSetState::dsBrowse);
        EXPECT_TRUE(core.TableMain.ControlsDisabled());
        EXPECT_TRUE(core.TableIndex.ControlsDisabled());
        std::exception_ptr failure;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                // An exception leaving a thread's function would end the program, so it is carried
                // over and rethrown on the calling thread, where Open turns it into a refusal. The
                // join comes before failure is read, so no lock is needed.
                failure = std::current_exception();
            }
        });
        worker.join();
        if (failure)
            std::rethrow_exception(failure);
    };
    const std::string good = Sample("good.qmr");
    ASSERT_EQ(core.Open(good), TOpenResult::Opened);
    // An article left in edit is posted here before the save reads the tables.
    core.TableMain.Edit();
    core.TableMain.FieldByName("Title").SetAsString("Edited");
    const std::string copy = directory.File("copy.qmr").string();
    ASSERT_TRUE(core.SaveAs(copy, Answers(false)));
    EXPECT_FALSE(core.TableMain.ControlsDisabled());
    const std::string bad = directory.File("bad.qmr").string();
    Overwrite(bad, {'n', 'o', 't', ' ', 'a', ' ', 'd', 'o', 'c'});
    core.OnCorrupt = [this](const std::string& reason) { corruptReports_.push_back(reason); };
    EXPECT_EQ(core.Open(bad), TOpenResult::Refused);
    EXPECT_EQ(corruptReports_.size(), 1u);
    // Reading checks the file; loading the tables comes after any question.
    const std::vector<std::pair<TFileWork, std::string>> expected{{TFileWork::Reading, good},
                                                                  {TFileWork::Reading, good},
                                                                  {TFileWork::Writing, copy},
                                                                  {TFileWork::Reading, bad}};
    // The damaged file stops at the check, so it has one reading where good.qmr has two.
    EXPECT_EQ(runs, expected);
    DocumentContents edited = ReadDocumentContents(good);
    // Opening made Bread current, the first article in the file, so the edit landed on the front
    // element.
    edited.Articles.front().Title = "Edited";
    EXPECT_EQ(ReadDocumentContents(copy), edited);
}

TEST_F(DocumentCoreFiles, AFailedWriteLeavesTheDocumentModified) {
    core.AddTopic("Travel");
    const std::string path = directory.File("no-such-folder/doc.qmr").string();
    // The exception reaches the caller and the flag stays set, so the changes still count as
    // unsaved.
    EXPECT_ANY_THROW(core.Save(Answers(true, path)));
    EXPECT_TRUE(core.DocumentModified);
}

TEST(RecentFiles, PathDifferingInCaseReplacesItsEntry) {
    TRecentFiles history;
    history.Assign({"/docs/a.qmr", "/docs/B.qmr"});
    // Compared without regard to case, B.qmr is the same file; its entry goes and the new spelling
    // takes the front.
    history.Remember("/docs/b.qmr");
    EXPECT_EQ(history.Paths(), (std::vector<std::string>{"/docs/b.qmr", "/docs/a.qmr"}));
}

}  // namespace
}  // namespace qm::document
