/*
 * Runs qmr recover on whole, cut, shifted and meaningless files, and on the standard streams.
 * Damage is made by editing the bytes of a valid document, and the saved JSON is then compared
 * with an export, searched or imported again. Exit code 0 means that nothing was lost, 1 that a
 * damaged document was saved in part or with shifted data, 2 that the command refused.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "container/memory_stream.h"
#include "container/stream_collection.h"
#include "document/document_file.h"
#include "qmr_fixture.h"

namespace qm::cli {
namespace {

using ::testing::HasSubstr;
using testing::Qmr;
using testing::Result;

TEST_F(Qmr, RecoverGivesBackASoundDocumentWhole) {
    const Result recovered = Run({"recover", Path("doc.qmr"), Path("saved.json")});
    EXPECT_EQ(recovered.code, 0) << recovered.err;
    EXPECT_THAT(recovered.err, HasSubstr("recovered 2 topics and 3 articles"));
    EXPECT_THAT(recovered.err, HasSubstr("nothing was lost"));
    EXPECT_EQ(ReadFile("saved.json"), Run({"export", Path("doc.qmr")}).out);
}

TEST_F(Qmr, RecoverSavesWhatADamagedDocumentHolds) {
    std::string bytes = ReadFile("doc.qmr");
    // The compressed data breaks off near its end: the last article's
    // body and the tables' tails go.
    bytes.resize(bytes.size() - bytes.size() / 20);
    WriteFile("damaged.qmr", bytes);
    const Result refused = Run({"list", Path("damaged.qmr")});
    EXPECT_EQ(refused.code, 2);
    EXPECT_THAT(refused.err, HasSubstr("'qmr recover' saves what it still holds"));

    const Result recovered = Run({"recover", Path("damaged.qmr"), Path("saved.json")});
    EXPECT_EQ(recovered.code, 1) << recovered.err;
    EXPECT_THAT(recovered.err, HasSubstr("the compressed data broke off"));
    EXPECT_THAT(recovered.err, HasSubstr("'qmr import'"));
    // What recover saves must be valid input for import even after a loss, and the new document
    // must pass check.
    const Result imported = Run({"import", Path("saved.json"), Path("new.qmr")});
    ASSERT_EQ(imported.code, 0) << imported.err;
    EXPECT_EQ(Run({"check", Path("new.qmr")}).code, 0);
}

TEST_F(Qmr, RecoverNamesWhatItFoundShifted) {
    document::DocumentContents contents;
    contents.Topics.push_back({"Notes", ""});
    for (int i = 0; i < 30; ++i) {
        // The number is followed by \par, which lets the search below tell body 2 from bodies 20
        // to 29.
        contents.Articles.push_back({"Notes", "", "", "Title " + std::to_string(i),
                                     "{\\rtf1 body number " + std::to_string(i) + "\\par}"});
    }
    container::TMemoryStream compressed = document::DocumentFileBytes(contents);
    compressed.SetPosition(0);
    container::TStreamCollection collection;
    collection.ReadCollection(compressed);
    // Stored uncompressed, the bodies stand as readable text, so a single chosen byte can be taken
    // out without upsetting the decoding of the rest.
    collection.Compressed = false;
    container::TMemoryStream plain;
    collection.WriteCollection(plain);
    std::string bytes(plain.Bytes().begin(), plain.Bytes().end());
    // A byte lost inside the third body changes it and shifts every body
    // stored after it.
    bytes.erase(bytes.find("body number 2\\par"), 1);
    WriteFile("shifted.qmr", bytes);

    const Result recovered = Run({"recover", Path("shifted.qmr"), Path("saved.json")});
    EXPECT_EQ(recovered.code, 1) << recovered.err;
    EXPECT_THAT(recovered.err, HasSubstr("recovered 1 topic and 30 articles"));
    // Bodies 0 and 1 lie before the lost byte; 2 to 29 make 28, the damaged body included.
    EXPECT_THAT(recovered.err, HasSubstr("28 articles found where damage had shifted the data"));
    EXPECT_THAT(ReadFile("saved.json"), HasSubstr("body number 29"));
}

TEST_F(Qmr, RecoverRefusesWhatHoldsNothingAndKeepsFiles) {
    WriteFile("notes.txt", std::string(2000, 'x'));
    const Result nothing = Run({"recover", Path("notes.txt"), Path("saved.json")});
    EXPECT_EQ(nothing.code, 2);
    EXPECT_THAT(nothing.err, HasSubstr("nothing could be recovered"));
    // A failed recovery must not leave an empty file that looks like a result.
    EXPECT_FALSE(std::filesystem::exists(Path("saved.json")));

    // SetUp has already written sample.json, and the source is sound, so only the target can cause
    // the refusal.
    const Result existing = Run({"recover", Path("doc.qmr"), Path("sample.json")});
    EXPECT_EQ(existing.code, 2);
    EXPECT_THAT(existing.err, HasSubstr("give --force"));
}

TEST_F(Qmr, RecoverReadsAndWritesTheStandardStreams) {
    input_ = ReadFile("doc.qmr");
    const Result recovered = Run({"recover", "-", "-"});
    EXPECT_EQ(recovered.code, 0) << recovered.err;
    // Equal output shows that the report goes to the error stream and does not mix with the JSON.
    EXPECT_EQ(recovered.out, Run({"export", Path("doc.qmr")}).out);
}

}  // namespace
}  // namespace qm::cli
