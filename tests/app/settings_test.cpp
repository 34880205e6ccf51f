/*
 * Tests the settings file at two levels: the store with its keys and named values, and the program
 * settings built on it for tree fonts and history. Each test works on its own temporary file,
 * writing through a key that is closed or through raw text, then reading it through a new key.
 * Changes reach the file on Close, so a test has to close the writing key before it checks the
 * result. Damaged, oversized or unreadable input must fall back to empty or default values.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/program_settings.h"
#include "app/settings_store.h"
#include "main_form_fixture.h"

namespace qm::app {
namespace {

using testing::ReadFile;
using testing::WriteFile;

constexpr const char* kKey = TProgramSettings::kKey;

class SettingsStore : public ::testing::Test {
protected:
    std::filesystem::path File() const { return directory.File("config/quillmere/settings"); }
    // Gives a new store over the same path on each call, so a value read through a second store
    // has made the trip through the file.
    TSettingsStore Store() const { return TSettingsStore(File()); }

    document::testing::TempDirectory directory;
};

// No value is written, so the section line alone must be enough to make the file appear.
TEST_F(SettingsStore, OpeningAKeyCreatesIt) {
    TSettingsKey key(Store(), kKey);
    key.Close();
    const std::string text = ReadFile(File());
    EXPECT_NE(text.find("[Software\\Tamberlow\\Quillmere]"), std::string::npos) << text;
}

TEST_F(SettingsStore, KeepsValuesInWrittenOrderWithAnyBytes) {
    // The names are out of alphabetical order on purpose of the check: sorting them would put "/a"
    // before "/z". They also hold quotes, backslashes, a tab, a line break, a delete character and
    // UTF-8 bytes, which need escaping or must pass through whole.
    const std::vector<std::string> names{
        "/z/last.qmr", "/a/first \"quoted\".qmr", "C:\\old\\doc.qmr",
        std::string("/tab\there\nnewline\x7f.qmr"), "/\xc3\xa9t\xc3\xa9.qmr"};
    {
        TSettingsKey key(Store(), kKey);
        for (const std::string& name : names)
            key.WriteText("History", name, "");
        key.WriteText("Options", "CatFont", "Courier \\ New");
        key.Close();
    }
    const TSettingsKey key(Store(), kKey);
    EXPECT_EQ(key.ValueNames("History"), names);
    EXPECT_EQ(key.ReadText("options", "catfont"), "Courier \\ New") << "names ignore case";
    // A value that was never written reads as nullopt, which differs from a value stored as empty
    // text.
    EXPECT_EQ(key.ReadText("Options", "ArtFont"), std::nullopt);
}

TEST_F(SettingsStore, DeletingASubKeyTakesItsValuesAndSubKeys) {
    {
        TSettingsKey key(Store(), kKey);
        key.WriteText("History", "/a.qmr", "");
        key.WriteText("History\\Old", "x", "1");
        // Shares its first letters with "History" but is not below it. Deletion must match the
        // whole name or the name followed by a backslash, not a bare prefix.
        key.WriteText("HistoryOther", "y", "2");
        key.DeleteSubKey("History");
        key.Close();
    }
    const TSettingsKey key(Store(), kKey);
    EXPECT_TRUE(key.ValueNames("History").empty());
    EXPECT_TRUE(key.ValueNames("History\\Old").empty());
    EXPECT_EQ(key.ReadText("HistoryOther", "y"), "2") << "a key that only starts alike stays";
}

TEST_F(SettingsStore, DamagedLinesAreSkippedAndTheRestIsRead) {
    // Two names survive. In the unterminated line the quote after the equals sign closes the name,
    // and another quote follows where the equals sign should be. The unknown escape spoils its
    // line, while a carriage return before the line break does no harm. The repeated "/kept.qmr"
    // adds no second name and keeps its first place.
    WriteFile(File(),
              "garbage before any key\n"
              "[Software\\Tamberlow\\Quillmere\\History]\n"
              "\"/kept.qmr\"=\"\"\n"
              "\"unterminated=\"\"\n"
              "\"bad escape \\q\"=\"\"\n"
              "\"/also kept.qmr\"=\"\"\r\n"
              "\"/kept.qmr\"=\"again\"\n"
              "[broken\n"
              "\xff\xfe\x00\x01\n");
    const TSettingsKey key(Store(), kKey);
    EXPECT_EQ(key.ValueNames("History"), (std::vector<std::string>{"/kept.qmr", "/also kept.qmr"}));
}

TEST_F(SettingsStore, AnUnreadableOrHugeFileReadsAsEmpty) {
    // This is 2 MiB of opening brackets, 2,097,152 bytes.
    WriteFile(File(), std::string(2 << 20, '['));
    EXPECT_TRUE(TSettingsKey(Store(), kKey).ValueNames("History").empty());
    std::filesystem::remove(File());
    // A folder now stands where the file should be, so it cannot be read as one. Opening the key
    // must still give an empty result and not throw.
    std::filesystem::create_directories(File());
    EXPECT_TRUE(TSettingsKey(Store(), kKey).ValueNames("History").empty());
}

TEST_F(SettingsStore, AFailedWriteLeavesTheOldFileWhole) {
    {
        TSettingsKey key(Store(), kKey);
        key.WriteText("Options", "CatSize", "12");
        key.Close();
    }
    const std::string before = ReadFile(File());
    // The temporary file cannot be made where a folder of its name stands.
    std::filesystem::create_directories(File().string() + ".new-" + std::to_string(::getpid()));
    TSettingsKey key(Store(), kKey);
    key.WriteText("Options", "CatSize", "14");
    // WriteText only changes the key in memory; the failure shows when Close tries to write.
    EXPECT_THROW(key.Close(), std::system_error);
    EXPECT_EQ(ReadFile(File()), before);
}

TEST_F(SettingsStore, ClosingWithoutChangesWritesNothing) {
    WriteFile(File(), "[Software\\Tamberlow\\Quillmere]\n; a comment kept as it is\n");
    TSettingsKey key(Store(), kKey);
    // Asking for a subkey that does not exist must not count as a change, or Close would write the
    // file.
    key.ValueNames("History");
    key.Close();
    EXPECT_EQ(ReadFile(File()), "[Software\\Tamberlow\\Quillmere]\n; a comment kept as it is\n");
}

// A text as it may stand in the file and the number it should read as, with 8 as the fallback.
struct IntegerCase {
    const char* Text;
    int Value;
};

class SettingsIntegers : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(SettingsIntegers, ReadDecimalIntegersOrTheFallback) {
    EXPECT_EQ(SettingsInteger(GetParam().Text, 8), GetParam().Value);
}

// The whole text must be one number: "12pt" and a leading blank both give 8 and not 12. A lone
// sign has no digits, and 99999999999 does not fit an int, so these give 8 as well.
INSTANTIATE_TEST_SUITE_P(Texts, SettingsIntegers,
                         ::testing::Values(IntegerCase{"14", 14}, IntegerCase{"-3", -3},
                                           IntegerCase{"+2", 2}, IntegerCase{"", 8},
                                           IntegerCase{"abc", 8}, IntegerCase{"12pt", 8},
                                           IntegerCase{" 12", 8}, IntegerCase{"99999999999", 8},
                                           IntegerCase{"+", 8}));

// Builds on the store's fixture, so raw text written to File() is what the program settings read.
class ProgramSettings : public SettingsStore {
protected:
    TProgramSettings Settings() const { return TProgramSettings(Store()); }
};

TEST_F(ProgramSettings, TreeFontsReadTheirDefaultsAndTheReadingRules) {
    WriteFile(File(),
              "[Software\\Tamberlow\\Quillmere\\Options]\n"
              "\"CatSize\"=\"big\"\n"
              "\"CatBold\"=\"2\"\n"
              "\"CatFont\"=\"Courier New\"\n"
              "\"ArtItalic\"=\"\"\n"
              "\"ArtStrike\"=\"1\"\n");
    // Only fields that should differ from the defaults are set. The size "big" is no number and
    // leaves the default size, while "2" for bold counts as true. For the article level, the empty
    // italic text and the missing font name leave their defaults.
    TreeFontSetting category;
    category.Name = "Courier New";
    category.Bold = true;
    EXPECT_EQ(Settings().ReadTreeFont(TTreeLevel::Category), category);
    TreeFontSetting article;
    article.StrikeOut = true;
    EXPECT_EQ(Settings().ReadTreeFont(TTreeLevel::Article), article);
}

TEST_F(ProgramSettings, FontWritesTwelveTextValuesForItsLevel) {
    TreeFontSetting font{"Courier New", 14, true, true, false, false};
    Settings().WriteTreeFont(TTreeLevel::Category, font);
    const TSettingsKey key(Store(), kKey);
    // One call writes six values, all for the category level and in this order. The article level
    // gets none, which is why it still reads as the defaults below.
    EXPECT_EQ(key.ValueNames("Options"),
              (std::vector<std::string>{"CatFont", "CatSize", "CatBold", "CatItalic", "CatStrike",
                                        "CatUnder"}));
    EXPECT_EQ(key.ReadText("Options", "CatSize"), "14");
    EXPECT_EQ(key.ReadText("Options", "CatBold"), "1");
    EXPECT_EQ(key.ReadText("Options", "CatUnder"), "0");
    EXPECT_EQ(Settings().ReadTreeFont(TTreeLevel::Category), font);
    EXPECT_EQ(Settings().ReadTreeFont(TTreeLevel::Article), TreeFontSetting{});
}

TEST_F(ProgramSettings, HistoryWritesAtMostSixInOrderAndReplacesTheOld) {
    std::vector<std::string> paths;
    for (int i = 0; i < 9; ++i)
        paths.push_back("/docs/" + std::to_string(i) + ".qmr");
    Settings().WriteHistory({"/old.qmr"});
    Settings().WriteHistory(paths);
    // Of the nine paths numbered 0 to 8, the first six, 0 to 5, are kept in the given order.
    // "/old.qmr" is gone because a write replaces the list and does not add to it.
    EXPECT_EQ(Settings().ReadHistory(), std::vector<std::string>(paths.begin(), paths.begin() + 6));
}

}  // namespace
}  // namespace qm::app
