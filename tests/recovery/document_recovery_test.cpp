#include "recovery/document_recovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "container/collection_format.h"
#include "container/file_io.h"
#include "container/lzh_codec.h"
#include "container/memory_stream.h"
#include "container/stream_collection.h"
#include "container/stream_io.h"
#include "document/all_articles.h"
#include "document/contents_transfer.h"
#include "document/document_file.h"
#include "document/document_schema.h"
#include "document/standalone_document.h"
#include "engine/blob_block.h"
#include "engine/blob_slot.h"
#include "engine/record_header.h"
#include "recovery/recovered_payload.h"
#include "recovery/slot_reading.h"
#include "table/field.h"

namespace qm::recovery {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 12 topics, 240 articles: bodies of one to five blocks, some without one.
document::DocumentContents Contents() {
    document::DocumentContents contents;
    for (int topic = 0; topic < 12; ++topic) {
        contents.Topics.push_back({"Topic " + std::to_string(topic), topic % 3 == 0 ? "en" : ""});
    }
    for (int article = 0; article < 240; ++article) {
        std::optional<std::string> body;
        if (article % 7 != 0) {
            body = "{\\rtf1\\ansi Article " + std::to_string(article) + ' ' +
                   std::string(static_cast<std::size_t>(article * 37 % 2400), 'a' + article % 26) +
                   "\\par}";
        }
        contents.Articles.push_back(
            {"Topic " + std::to_string(article % 12),
             article % 5 == 0 ? "" : "Source " + std::to_string(article % 9),
             "http://example.org/" + std::to_string(article), "Title " + std::to_string(article),
             body});
    }
    return contents;
}

// The document as a user's would be after some work: every eleventh
// article deleted (its slot and blocks freed), then two more added, which
// take freed slots.
Bytes SoundFile(bool compressed) {
    document::TStandaloneDocument document;
    document::TDocumentCore& core = document.Core();
    document::WriteContents(Contents(), core);
    {
        const document::TAllArticles all(core);
        table::TEngineTable& articles = core.TableMain;
        articles.First();
        while (!articles.Eof()) {
            if (articles.FieldByName(document::kFieldID).AsInteger() % 11 == 0) {
                articles.Delete();
            } else {
                articles.Next();
            }
        }
    }
    document::DocumentContents later;
    later.Articles = {{"Topic 1", "Late", "", "Added later", std::string("{\\rtf1 later\\par}")},
                      {"Topic 2", "Late", "", "Added last", std::nullopt}};
    document::WriteContents(later, core);
    core.StreamCollection1.Compressed = compressed;
    container::TMemoryStream file;
    core.SaveToStream(file);
    return {file.Bytes().begin(), file.Bytes().end()};
}

Bytes Compressed() {
    return SoundFile(true);
}

Bytes Plain() {
    return SoundFile(false);
}

document::DocumentContents Read(const Bytes& file) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qm-recovery-" + std::to_string(::getpid()));
    container::ReplaceFileContents(path, file);
    document::DocumentContents contents = document::ReadDocumentContents(path);
    std::filesystem::remove(path);
    return contents;
}

Bytes ExpandedPayload(const Bytes& compressed) {
    container::TMemoryStream input(std::span<const std::uint8_t>(compressed).subspan(2));
    container::TMemoryStream output;
    container::ExpandStream(input, output);
    return {output.Bytes().begin(), output.Bytes().end()};
}

struct Range {
    std::int64_t begin;
    std::int64_t end;
};

// Where each record's bytes lie in a sound payload: its slot and the blocks
// of its body, found by the stated lengths and links a sound document has.
struct RecordPlaces {
    std::map<std::int32_t, Range> slots;
    std::map<std::int32_t, std::vector<Range>> blocks;
};

std::int64_t EntryData(const Bytes& payload, const std::string& name) {
    std::size_t at = 12;
    while (at < payload.size()) {
        const auto name_length = container::LoadLittleEndian<std::uint16_t>(&payload[at]);
        const std::string entry(payload.begin() + at + 2, payload.begin() + at + 2 + name_length);
        const auto length =
            container::LoadLittleEndian<std::uint32_t>(&payload[at + 2 + name_length]);
        const std::size_t data = at + 2 + name_length + 4;
        if (entry == name) {
            return static_cast<std::int64_t>(data);
        }
        at = data + length;
    }
    throw std::logic_error("no entry " + name);
}

RecordPlaces Places(const Bytes& payload, const document::TableSchema& schema) {
    const TableLayout layout = LayoutOf(schema);
    const std::int64_t image = EntryData(payload, std::string(schema.StreamName));
    const std::int64_t data = image + 4;
    const auto data_length = container::LoadLittleEndian<std::uint32_t>(&payload[image]);
    const auto index_length =
        container::LoadLittleEndian<std::uint32_t>(&payload[data + data_length]);
    const std::int64_t blob = data + data_length + 4 + index_length + 4;
    RecordPlaces places;
    for (std::int64_t slot = data + layout.FirstSlot; slot < data + data_length;
         slot += layout.RecordSize) {
        SoundRecord record;
        if (ReadSlot(layout, std::span(payload).subspan(slot, layout.RecordSize), record) !=
            SlotState::Sound) {
            continue;
        }
        places.slots[record.ID] = {slot, slot + layout.RecordSize};
        for (std::int64_t block = record.Blob ? record.Blob->FirstBlock : 0; block != 0;) {
            places.blocks[record.ID].push_back({blob + block, blob + block + 512});
            engine::BlockHeader header;
            header.DecodeFrom(std::span(payload).subspan(blob + block).first<18>());
            block = header.Next;
        }
    }
    return places;
}

bool Untouched(const Range& range, const std::vector<Range>& damage) {
    return std::none_of(damage.begin(), damage.end(), [&range](const Range& d) {
        return d.begin < range.end && range.begin < d.end;
    });
}

template <typename Values>
std::map<std::int32_t, Values> ById(const std::vector<Values>& values) {
    std::map<std::int32_t, Values> by_id;
    for (const Values& value : values) {
        by_id[value.ID] = value;
    }
    return by_id;
}

// Every record whose slot the damage left alone comes back as it was, and
// with its body when the body's blocks were left alone too. Returns how
// many articles came back whole.
int ExpectUntouchedRecovered(const RecoveredDocument& recovered, const Bytes& sound_file,
                             const Bytes& sound_payload, const std::vector<Range>& damage) {
    const document::DocumentContents original = Read(sound_file);
    const auto topics = ById(recovered.Contents.Topics);
    const auto articles = ById(recovered.Contents.Articles);
    const RecordPlaces topic_places = Places(sound_payload, document::TopicsSchema());
    for (const document::TopicValues& topic : original.Topics) {
        if (Untouched(topic_places.slots.at(topic.ID), damage)) {
            EXPECT_TRUE(topics.count(topic.ID)) << "topic " << topic.ID;
            if (topics.count(topic.ID) == 0) {
                continue;
            }
            EXPECT_EQ(topics.at(topic.ID), topic);
        }
    }
    const RecordPlaces article_places = Places(sound_payload, document::ArticlesSchema());
    int whole = 0;
    for (const document::ArticleValues& article : original.Articles) {
        if (!Untouched(article_places.slots.at(article.ID), damage)) {
            continue;
        }
        EXPECT_TRUE(articles.count(article.ID)) << "article " << article.ID;
        if (articles.count(article.ID) == 0) {
            continue;
        }
        document::ArticleValues back = articles.at(article.ID);
        const auto found_blocks = article_places.blocks.find(article.ID);
        const std::vector<Range> blocks = found_blocks == article_places.blocks.end()
                                              ? std::vector<Range>()
                                              : found_blocks->second;
        if (std::all_of(blocks.begin(), blocks.end(),
                        [&damage](const Range& block) { return Untouched(block, damage); })) {
            EXPECT_EQ(back, article) << "article " << article.ID;
            ++whole;
        } else {
            back.Item = article.Item;
            EXPECT_EQ(back, article) << "article " << article.ID;
        }
    }
    return whole;
}

TEST(RecoverDocument, GivesBackASoundDocumentWhole) {
    for (const Bytes& file : {Compressed(), Plain()}) {
        const RecoveredDocument recovered = RecoverDocument(file, std::nullopt);
        EXPECT_TRUE(recovered.Report.Complete());
        EXPECT_EQ(recovered.Report.Articles.Recovered, 221);
        EXPECT_EQ(recovered.Contents, Read(file));
    }
}

struct DamageCase {
    const char* name;
    // Where, as a share of the file, and how many bytes; a negative length
    // cuts the file there.
    double at;
    std::int64_t length;
    // What the bytes become: zeros, or each byte flipped.
    bool zero;
};

void PrintTo(const DamageCase& c, std::ostream* os) {
    *os << c.name;
}

Bytes Damaged(Bytes file, const DamageCase& damage, Range& range) {
    const auto at = static_cast<std::int64_t>(damage.at * static_cast<double>(file.size()));
    if (damage.length < 0) {
        range = {at, static_cast<std::int64_t>(file.size())};
        file.resize(static_cast<std::size_t>(at));
        return file;
    }
    range = {at,
             std::min<std::int64_t>(at + damage.length, static_cast<std::int64_t>(file.size()))};
    for (std::int64_t i = range.begin; i < range.end; ++i) {
        file[static_cast<std::size_t>(i)] =
            damage.zero ? 0 : static_cast<std::uint8_t>(~file[static_cast<std::size_t>(i)]);
    }
    return file;
}

const auto kDamage = ::testing::Values(
    DamageCase{"FlagByte", 0.0, 1, false}, DamageCase{"CollectionHeader", 0.00001, 12, false},
    DamageCase{"EarlyByte", 0.02, 1, false}, DamageCase{"FourBytesAFifthIn", 0.2, 4, false},
    DamageCase{"FourBytesHalfway", 0.5, 4, false}, DamageCase{"FourBytesLate", 0.8, 4, false},
    DamageCase{"ZeroRun", 0.35, 3000, true}, DamageCase{"LongFlippedRun", 0.6, 20000, false},
    DamageCase{"LastBytes", 0.999, 100, false}, DamageCase{"CutAtAThird", 0.33, -1, false},
    DamageCase{"CutNearTheEnd", 0.9, -1, false});

class PlainDocument : public ::testing::TestWithParam<DamageCase> {};

TEST_P(PlainDocument, KeepsEveryRecordTheDamageLeftAlone) {
    const Bytes sound = Plain();
    Range range{};
    const Bytes damaged = Damaged(sound, GetParam(), range);
    const RecoveredDocument recovered = RecoverDocument(damaged, std::nullopt);
    // Payload offsets are two bytes behind file offsets.
    const Bytes payload(sound.begin() + 2, sound.end());
    EXPECT_GT(
        ExpectUntouchedRecovered(recovered, sound, payload, {{range.begin - 2, range.end - 2}}), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainDocument, kDamage,
                         [](const auto& info) { return std::string(info.param.name); });

class CompressedDocument : public ::testing::TestWithParam<DamageCase> {};

// Damage in the compressed data spoils what is expanded after it; every
// record that lies in what still expands as it was comes back.
TEST_P(CompressedDocument, KeepsEveryRecordThatStillExpands) {
    const Bytes sound = Compressed();
    Range range{};
    const Bytes damaged = Damaged(sound, GetParam(), range);
    const Bytes payload = ExpandedPayload(sound);
    const RecoveredPayload expanded =
        RecoverPayload(damaged, true, false, std::nullopt, std::size_t{1} << 30);
    const auto intact = static_cast<std::int64_t>(
        std::mismatch(payload.begin(), payload.end(), expanded.Bytes.begin(), expanded.Bytes.end())
            .first -
        payload.begin());
    const RecoveredDocument recovered = RecoverDocument(damaged, std::nullopt);
    ExpectUntouchedRecovered(recovered, sound, payload,
                             {{intact, static_cast<std::int64_t>(payload.size())}});
    if (intact < static_cast<std::int64_t>(payload.size())) {
        EXPECT_FALSE(recovered.Report.Complete());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressedDocument, kDamage,
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecoverDocument, SaysWhatWasLost) {
    Bytes file = Plain();
    const Bytes payload(file.begin() + 2, file.end());
    const RecordPlaces places = Places(payload, document::ArticlesSchema());
    // The slot of article 20 and the second block of article 30's body.
    file[static_cast<std::size_t>(places.slots.at(20).begin + 2 + 30)] = 0xFF;
    file[static_cast<std::size_t>(places.blocks.at(30).at(1).begin + 2 + 9)] ^= 0x40;
    const RecoveredDocument recovered = RecoverDocument(file, std::nullopt);
    EXPECT_FALSE(recovered.Report.Complete());
    EXPECT_EQ(recovered.Report.Articles.Recovered, 220);
    EXPECT_EQ(recovered.Report.Articles.Unreadable, 1);
    EXPECT_EQ(recovered.Report.Articles.HeaderSlots, 240);
    EXPECT_EQ(recovered.Report.ArticlesWithoutBody, std::vector<std::int32_t>{30});
    EXPECT_TRUE(recovered.Report.RebuiltTopics.empty());
}

// Headers, descriptors and the lengths in front of each table image are
// what a reader would trust first; without any of them every record is
// still found by its slot.
TEST(RecoverDocument, FindsEveryRecordWithoutHeadersOrLengths) {
    Bytes file = Plain();
    const Bytes payload(file.begin() + 2, file.end());
    std::vector<Range> damage;
    for (const document::TableSchema* schema :
         {&document::TopicsSchema(), &document::ArticlesSchema()}) {
        const std::int64_t image = EntryData(payload, std::string(schema->StreamName));
        const std::int64_t first_slot = Places(payload, *schema).slots.begin()->second.begin;
        damage.push_back({image - 4, first_slot});
    }
    for (const Range& range : damage) {
        std::fill(file.begin() + range.begin + 2, file.begin() + range.end + 2, std::uint8_t{0xA5});
    }
    const RecoveredDocument recovered = RecoverDocument(file, std::nullopt);
    EXPECT_EQ(recovered.Contents, Read(Plain()));
    EXPECT_FALSE(recovered.Report.Articles.HeaderSlots.has_value());
}

TEST(RecoverDocument, RebuildsTopicsFromTheirArticles) {
    Bytes file = Plain();
    const Bytes payload(file.begin() + 2, file.end());
    const RecordPlaces places = Places(payload, document::TopicsSchema());
    // Topic 5 ("Topic 4") loses its record.
    file[static_cast<std::size_t>(places.slots.at(5).begin + 2)] = 7;
    const RecoveredDocument recovered = RecoverDocument(file, std::nullopt);
    EXPECT_EQ(recovered.Report.RebuiltTopics, std::vector<std::string>{"Topic 4"});
    EXPECT_EQ(recovered.Contents.Topics.size(), 12u);
}

TEST(RecoverDocument, OpensAnEncipheredDocumentWithItsPassword) {
    const container::TMemoryStream file = document::DocumentFileBytes(Contents(), "secret");
    const Bytes bytes(file.Bytes().begin(), file.Bytes().end());
    ASSERT_EQ(bytes[1], container::TContainerFlags::kEnciphered);
    EXPECT_TRUE(RecoverDocument(bytes, "secret").Report.Complete());
    const RecoveredDocument wrong = RecoverDocument(bytes, "wrong");
    EXPECT_TRUE(wrong.Contents.Articles.empty());
    EXPECT_FALSE(wrong.Report.Complete());
}

TEST(RecoverDocument, FindsNothingInWhatIsNoDocument) {
    for (const Bytes& file : {Bytes{}, Bytes{0x26}, Bytes(5000, 0), Bytes(5000, 0xFF)}) {
        const RecoveredDocument recovered = RecoverDocument(file, std::nullopt);
        EXPECT_TRUE(recovered.Contents.Topics.empty());
        EXPECT_TRUE(recovered.Contents.Articles.empty());
        EXPECT_FALSE(recovered.Report.Complete());
    }
}

}  // namespace
}  // namespace qm::recovery
