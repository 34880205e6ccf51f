#include "recovery/document_recovery.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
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
#include "engine/data_header.h"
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

// A saved table carries the time it was written; one fixed time makes every
// run damage the same bytes.
Bytes Plain() {
    Bytes file = SoundFile(false);
    const Bytes payload(file.begin() + 2, file.end());
    for (const document::TableSchema* schema :
         {&document::TopicsSchema(), &document::ArticlesSchema()}) {
        const auto at =
            static_cast<std::size_t>(2 + EntryData(payload, std::string(schema->StreamName)) + 4);
        engine::DataHeader header;
        if (!header.DecodeFrom(std::span(file).subspan(at))) {
            throw std::logic_error("no header for " + std::string(schema->TableName));
        }
        header.WriteTime = 46000.5;
        header.EncodeTo(std::span(file).subspan(at).first<engine::DataHeader::kSize>());
    }
    return file;
}

Bytes Compressed() {
    const Bytes plain = Plain();
    container::TMemoryStream payload(std::span<const std::uint8_t>(plain).subspan(2));
    payload.SetPosition(0);
    container::TMemoryStream compressed;
    container::CompressStream(payload, compressed);
    Bytes file{container::TContainerFlags::kCompressed, plain[1]};
    file.insert(file.end(), compressed.Bytes().begin(), compressed.Bytes().end());
    return file;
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

// A stretch of the sound payload that recovery saw as it was stored: in
// place, shifted by damage before it (recovery must say its records are
// uncertain), or after damage whose effect recovery may or may not see.
enum class Seen { InPlace, Shifted, AfterDamage };

struct Kept {
    Range range;
    Seen seen;
};

const Kept* KeptWhole(const Range& range, const std::vector<Kept>& kept) {
    const auto it = std::find_if(kept.begin(), kept.end(), [&range](const Kept& k) {
        return k.range.begin <= range.begin && range.end <= k.range.end;
    });
    return it == kept.end() ? nullptr : &*it;
}

// The stretches of `size` bytes that `damage` leaves alone, in place.
std::vector<Kept> AllBut(const Range& damage, std::int64_t size) {
    return {{{0, damage.begin}, Seen::InPlace}, {{damage.end, size}, Seen::InPlace}};
}

template <typename Values>
std::map<std::int32_t, Values> ById(const std::vector<Values>& values) {
    std::map<std::int32_t, Values> by_id;
    for (const Values& value : values) {
        by_id[value.ID] = value;
    }
    return by_id;
}

bool Lists(const std::vector<std::int32_t>& ids, std::int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Whether a record read from `places` must be, may be, or must not be
// called uncertain.
void ExpectCertainty(const std::vector<std::int32_t>& uncertain, std::int32_t id,
                     const std::vector<const Kept*>& places, const std::string& what) {
    const auto seen = [&places](Seen s) {
        return std::any_of(places.begin(), places.end(),
                           [s](const Kept* k) { return k->seen == s; });
    };
    if (seen(Seen::Shifted)) {
        EXPECT_TRUE(Lists(uncertain, id)) << what << " was found shifted";
    } else if (!seen(Seen::AfterDamage)) {
        EXPECT_FALSE(Lists(uncertain, id)) << what << " lay in place before any damage";
    }
}

// Every record whose slot lies in what recovery saw as stored comes back as
// it was, and with its body when the body's blocks lie there too; it is
// called uncertain when and only when recovery found it shifted. Returns
// how many articles came back whole.
int ExpectKeptRecovered(const RecoveredDocument& recovered, const Bytes& sound_file,
                        const Bytes& sound_payload, const std::vector<Kept>& kept) {
    const document::DocumentContents original = Read(sound_file);
    const auto topics = ById(recovered.Contents.Topics);
    const auto articles = ById(recovered.Contents.Articles);
    const RecordPlaces topic_places = Places(sound_payload, document::TopicsSchema());
    for (const document::TopicValues& topic : original.Topics) {
        const Kept* slot = KeptWhole(topic_places.slots.at(topic.ID), kept);
        if (slot == nullptr) {
            continue;
        }
        const std::string what = "topic " + std::to_string(topic.ID);
        EXPECT_TRUE(topics.count(topic.ID)) << what;
        if (topics.count(topic.ID) != 0) {
            EXPECT_EQ(topics.at(topic.ID), topic) << what;
            ExpectCertainty(recovered.Report.UncertainTopics, topic.ID, {slot}, what);
        }
    }
    const RecordPlaces article_places = Places(sound_payload, document::ArticlesSchema());
    int whole = 0;
    for (const document::ArticleValues& article : original.Articles) {
        const Kept* slot = KeptWhole(article_places.slots.at(article.ID), kept);
        if (slot == nullptr) {
            continue;
        }
        const std::string what = "article " + std::to_string(article.ID);
        EXPECT_TRUE(articles.count(article.ID)) << what;
        if (articles.count(article.ID) == 0) {
            continue;
        }
        document::ArticleValues back = articles.at(article.ID);
        std::vector<const Kept*> places{slot};
        const auto found_blocks = article_places.blocks.find(article.ID);
        if (found_blocks != article_places.blocks.end()) {
            for (const Range& block : found_blocks->second) {
                places.push_back(KeptWhole(block, kept));
            }
        }
        if (std::find(places.begin(), places.end(), nullptr) == places.end()) {
            EXPECT_EQ(back, article) << what;
            ExpectCertainty(recovered.Report.UncertainArticles, article.ID, places, what);
            ++whole;
        } else {
            back.Item = article.Item;
            EXPECT_EQ(back, article) << what;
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
    EXPECT_GT(ExpectKeptRecovered(recovered, sound, payload,
                                  AllBut({range.begin - 2, range.end - 2},
                                         static_cast<std::int64_t>(payload.size()))),
              0);
}

INSTANTIATE_TEST_SUITE_P(Cases, PlainDocument, kDamage,
                         [](const auto& info) { return std::string(info.param.name); });

// Where the end of a damaged stream's expansion repeats the sound payload
// shifted (damage often leaves the rest decoded whole but moved, or back in
// place after a garbled stretch): the longest such stretch found from a
// varied window near the end.
std::optional<Kept> RepeatedTail(const Bytes& sound, const Bytes& expanded, std::int64_t intact) {
    constexpr std::int64_t kWindow = 64;
    const auto size = static_cast<std::int64_t>(expanded.size());
    std::int64_t window = size - kWindow;
    const auto varied = [&expanded](std::int64_t at) {
        return std::set<std::uint8_t>(expanded.begin() + at, expanded.begin() + at + kWindow)
                   .size() >= 16;
    };
    while (window >= intact && !varied(window)) {
        window -= kWindow;
    }
    if (window < intact) {
        return std::nullopt;
    }
    std::optional<Kept> longest;
    for (auto at = sound.begin();
         (at = std::search(at, sound.end(), expanded.begin() + window,
                           expanded.begin() + window + kWindow)) != sound.end();
         ++at) {
        const std::int64_t shift = (at - sound.begin()) - window;
        std::int64_t begin = window;
        while (begin > intact && begin + shift > 0 &&
               expanded[begin - 1] == sound[begin - 1 + shift]) {
            --begin;
        }
        std::int64_t end = window + kWindow;
        while (end < size && end + shift < static_cast<std::int64_t>(sound.size()) &&
               expanded[end] == sound[end + shift]) {
            ++end;
        }
        if (!longest || end - begin > longest->range.end - longest->range.begin) {
            longest =
                Kept{{begin + shift, end + shift}, shift == 0 ? Seen::AfterDamage : Seen::Shifted};
        }
    }
    return longest;
}

// Recovery sees a shift only within one run (a table's slots, the blob
// file's blocks) that has items in place before the damage and more than
// one in the shifted stretch: damage ahead of a run's first item shifts the
// whole run unseen.
bool ShiftMeasurable(const Bytes& payload, std::int64_t intact, const Range& shifted) {
    std::vector<std::vector<Range>> runs;
    for (const document::TableSchema* schema :
         {&document::TopicsSchema(), &document::ArticlesSchema()}) {
        const RecordPlaces places = Places(payload, *schema);
        runs.emplace_back();
        for (const auto& [id, slot] : places.slots) {
            runs.back().push_back(slot);
        }
        if (!places.blocks.empty()) {
            runs.emplace_back();
            for (const auto& [id, blocks] : places.blocks) {
                runs.back().insert(runs.back().end(), blocks.begin(), blocks.end());
            }
        }
    }
    return std::any_of(runs.begin(), runs.end(), [&](const std::vector<Range>& run) {
        const auto before = std::count_if(run.begin(), run.end(),
                                          [intact](const Range& r) { return r.end <= intact; });
        const auto after = std::count_if(run.begin(), run.end(), [&shifted](const Range& r) {
            return shifted.begin <= r.begin && r.end <= shifted.end;
        });
        return before > 0 && after > 1;
    });
}

class CompressedDocument : public ::testing::TestWithParam<DamageCase> {};

// Damage in the compressed data spoils what is expanded after it: every
// record that lies in what still expands as it was comes back as it was,
// and so does every one that lies in a stretch decoded whole after the
// damage, then called uncertain when it was shifted.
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
    std::vector<Kept> kept{{{0, intact}, Seen::InPlace}};
    if (std::optional<Kept> tail = RepeatedTail(payload, expanded.Bytes, intact)) {
        if (!ShiftMeasurable(payload, intact, tail->range)) {
            tail->seen = Seen::AfterDamage;
        }
        kept.push_back(*tail);
    }
    const RecoveredDocument recovered = RecoverDocument(damaged, std::nullopt);
    ExpectKeptRecovered(recovered, sound, payload, kept);
    if (intact < static_cast<std::int64_t>(payload.size())) {
        EXPECT_FALSE(recovered.Report.Complete());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CompressedDocument, kDamage,
                         [](const auto& info) { return std::string(info.param.name); });

struct ShiftCase {
    const char* name;
    // The table whose records the shift starts in, and the record whose
    // slot (or first body block) it starts in.
    bool in_body;
    std::int32_t id;
    // Bytes lost there (negative: bytes put in).
    std::int64_t lost;
};

void PrintTo(const ShiftCase& c, std::ostream* os) {
    *os << c.name;
}

class ShiftedData : public ::testing::TestWithParam<ShiftCase> {};

// Bytes lost or put in early in a table or the blob file leave most of it
// shifted: what lies before comes back as certain, what lies after comes
// back too but is called uncertain.
TEST_P(ShiftedData, KeepsBothSidesAndDoubtsTheShiftedOne) {
    const ShiftCase& shift = GetParam();
    const Bytes sound = Plain();
    const Bytes payload(sound.begin() + 2, sound.end());
    const RecordPlaces places = Places(payload, document::ArticlesSchema());
    const std::int64_t at =
        (shift.in_body ? places.blocks.at(shift.id).front() : places.slots.at(shift.id)).begin + 7;
    Bytes damaged = sound;
    if (shift.lost > 0) {
        damaged.erase(damaged.begin() + at + 2, damaged.begin() + at + 2 + shift.lost);
    } else {
        damaged.insert(damaged.begin() + at + 2, static_cast<std::size_t>(-shift.lost), 0x5A);
    }
    const RecoveredDocument recovered = RecoverDocument(damaged, std::nullopt);
    const auto size = static_cast<std::int64_t>(payload.size());
    const int whole =
        ExpectKeptRecovered(recovered, sound, payload,
                            {{{0, at}, Seen::InPlace},
                             {{at + std::max<std::int64_t>(shift.lost, 0), size}, Seen::Shifted}});
    EXPECT_GT(whole, 200);
    EXPECT_FALSE(recovered.Report.UncertainArticles.empty());
    EXPECT_FALSE(recovered.Report.Complete());
}

INSTANTIATE_TEST_SUITE_P(Cases, ShiftedData,
                         ::testing::Values(ShiftCase{"ByteLostInASlot", false, 30, 1},
                                           ShiftCase{"BytesPutInASlot", false, 30, -5},
                                           ShiftCase{"ByteLostInABody", true, 40, 1},
                                           ShiftCase{"BytesPutInABody", true, 40, -3}),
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
