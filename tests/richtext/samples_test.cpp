#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "richtext/document_builder.h"
#include "richtext/plain_text.h"
#include "richtext/reader.h"
#include "richtext/writer.h"

namespace qm::richtext {
namespace {

// Bodies as the Windows rich-edit control writes them; the same files seed
// the RTF fuzz target.
std::string Sample(const std::string& name) {
    std::ifstream in(std::string(QM_RTF_SAMPLES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "missing sample " << name;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct SampleCase {
    const char* file;
    const char* plain_text;
};

class Samples : public ::testing::TestWithParam<SampleCase> {};

TEST_P(Samples, ReadAsTheirPlainText) {
    EXPECT_EQ(RenderPlainText(ReadRtf(Sample(GetParam().file))), GetParam().plain_text);
}

TEST_P(Samples, SurviveWriteAndReadBack) {
    const Document document = ReadRtf(Sample(GetParam().file));
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document) << WriteRtf(document);
}

INSTANTIATE_TEST_SUITE_P(
    Files, Samples,
    ::testing::Values(
        SampleCase{"plain_paragraph.rtf", "The quick brown fox jumps over the lazy dog.\n"},
        SampleCase{"mixed_styles.rtf",
                   "Plain, bold, italic, underlined, struck and both.\n"
                   "Second line of the same paragraph.\n"},
        SampleCase{"fonts.rtf", "Arial 10, Times 14, Courier 8\n"},
        SampleCase{"colours.rtf", "Black red green blue\n"},
        SampleCase{"bullets.rtf", "Shopping:\n- Bread\n- Milk\nDone.\n"},
        SampleCase{"numbered.rtf", "Steps:\n1. Open the file\n2. Read it\n\n"},
        SampleCase{"centred.rtf",
                   "A Centred Title\nJustified body text follows the title.\nRight\n"},
        SampleCase{"tabs.rtf", "Name\tSize\tDate\nreport.doc\t12 KB\t2001-03-04\n"},
        SampleCase{"accents.rtf", "Café crème brûlée, naïve “quotes” € 5 – © 2001\n"},
        SampleCase{"unicode.rtf",
                   "Greek αβγ, Cyrillic Ж, CJK 日本, arrow →\n"
                   "skip two € done, negative Ａ, pair 😀\n"},
        SampleCase{"hyperlink.rtf", "See the article for details.\n"},
        SampleCase{"picture.rtf", "Before the picture.\n\nAfter the picture.\n"},
        SampleCase{"skipped_groups.rtf", "Kept\nAlso kept still kept\nafter binary\n"},
        SampleCase{"damaged.rtf", "Unclosed bold deeper \n"},
        SampleCase{"not_rtf.txt", "First line\nSecond\tline café\n"}),
    [](const auto& info) {
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

// What the plain text does not show.
const Look kArial10 = Look().Font("Arial").Size(20);

TEST(SampleContent, MixedStyles) {
    const Document document = ReadRtf(Sample("mixed_styles.rtf"));
    ASSERT_EQ(document.paragraphs.size(), 1u);
    EXPECT_EQ(document.paragraphs[0].runs,
              (std::vector<richtext::Run>{
                  MakeRun("Plain, ", kArial10), MakeRun("bold", kArial10.Bold()),
                  MakeRun(", ", kArial10), MakeRun("italic", kArial10.Italic()),
                  MakeRun(", ", kArial10), MakeRun("underlined", kArial10.Underline()),
                  MakeRun(", ", kArial10), MakeRun("struck", kArial10.Strike()),
                  MakeRun(" and ", kArial10), MakeRun("both", kArial10.Bold().Italic()),
                  MakeRun(".\nSecond line of the same paragraph.", kArial10)}));
}

TEST(SampleContent, FontsAndColours) {
    const Document fonts = ReadRtf(Sample("fonts.rtf"));
    ASSERT_EQ(fonts.paragraphs.size(), 1u);
    EXPECT_EQ(
        fonts.paragraphs[0].runs,
        (std::vector<richtext::Run>{MakeRun("Arial 10, ", kArial10),
                                    MakeRun("Times 14", Look().Font("Times New Roman").Size(28)),
                                    MakeRun(", ", kArial10),
                                    MakeRun("Courier 8", Look().Font("Courier New").Size(16))}));
    const Document colours = ReadRtf(Sample("colours.rtf"));
    ASSERT_EQ(colours.paragraphs.size(), 1u);
    EXPECT_EQ(colours.paragraphs[0].runs,
              (std::vector<richtext::Run>{
                  MakeRun("Black ", kArial10), MakeRun("red", kArial10.Colour(255, 0, 0)),
                  MakeRun(" ", kArial10), MakeRun("green", kArial10.Colour(0, 128, 0)),
                  MakeRun(" blue", kArial10.Colour(0, 0, 255))}));
}

TEST(SampleContent, ParagraphLayout) {
    const Document bullets = ReadRtf(Sample("bullets.rtf"));
    ASSERT_EQ(bullets.paragraphs.size(), 4u);
    EXPECT_EQ(bullets.paragraphs[1].format,
              ParagraphFormat(Layout().List(ListKind::kBullet).Indents(720, -720, 0)));
    EXPECT_EQ(bullets.paragraphs[2].format, bullets.paragraphs[1].format);
    EXPECT_EQ(bullets.paragraphs[3].format, ParagraphFormat{});
    const Document centred = ReadRtf(Sample("centred.rtf"));
    ASSERT_EQ(centred.paragraphs.size(), 3u);
    EXPECT_EQ(centred.paragraphs[0].format,
              ParagraphFormat(Layout().Align(Alignment::kCentre).Spacing(240, 120)));
    EXPECT_EQ(centred.paragraphs[1].format,
              ParagraphFormat(Layout().Align(Alignment::kJustify).Indents(360, 0, 360)));
    EXPECT_EQ(centred.paragraphs[2].format, ParagraphFormat(Layout().Align(Alignment::kRight)));
    const Document tabs = ReadRtf(Sample("tabs.rtf"));
    ASSERT_EQ(tabs.paragraphs.size(), 2u);
    EXPECT_EQ(tabs.paragraphs[1].format.tab_stops, (std::vector<int>{1440, 2880}));
}

TEST(SampleContent, Hyperlink) {
    const Document document = ReadRtf(Sample("hyperlink.rtf"));
    ASSERT_EQ(document.paragraphs.size(), 1u);
    EXPECT_EQ(
        document.paragraphs[0].runs,
        (std::vector<richtext::Run>{MakeRun("See ", kArial10),
                                    MakeRun("the article", kArial10.Underline().Colour(0, 0, 255),
                                            "http://www.example.com/articles?id=7"),
                                    MakeRun(" for details.", kArial10)}));
}

// 8-bit bytes in the instruction (0x9B 0xA3 after a backslash) once left
// half a character in the target, which the writer could not write back.
TEST(SampleContent, LinkTargetFromEightBitBytesReadsBackEqual) {
    const Document document = ReadRtf(Sample("link_raw_bytes.rtf"));
    ASSERT_EQ(document.paragraphs.size(), 1u);
    const auto& runs = document.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), 3u);
    ASSERT_TRUE(runs[2].link);
    EXPECT_EQ(runs[2].link->substr(0, 4), "\u00a3\\\\");
    EXPECT_EQ(ReadRtf(WriteRtf(document)), document);
}

}  // namespace
}  // namespace qm::richtext
