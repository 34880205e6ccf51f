/*
 * Rebuilds a document's topics and articles from a damaged file. RecoverDocument tries each
 * reading of the two flag bytes that the file allows, has the payload recovered for it, and passes
 * the bytes to FromPayload, which finds both tables, then the article bodies through the slots in
 * the article records. The reading that yields the most records wins. Missing topics are then
 * added and everything is sorted, on the winner alone. Along the way the report gathers what was
 * lost or is doubtful, and Complete judges it.
 */
#include "recovery/document_recovery.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "container/collection_format.h"
#include "engine/blob_block.h"
#include "recovery/body_search.h"
#include "recovery/recovered_payload.h"
#include "recovery/table_search.h"

namespace qm::recovery {
namespace {

// A flag byte holding neither of its values could have held either.
std::vector<bool> FlagReadings(std::span<const std::uint8_t> file, std::size_t at,
                               std::uint8_t yes) {
    // A file too short to hold the byte is read as if the flag were set, so there is one reading
    // to try and the list is never empty.
    if (file.size() <= at || file[at] == yes) {
        return {true};
    }
    if (file[at] == container::TContainerFlags::kNeither) {
        return {false};
    }
    // With both flag bytes damaged this makes up to 2 * 2 = 4 readings for RecoverDocument to try.
    return {true, false};
}

std::size_t FieldIndex(const TableLayout& layout, std::string_view name) {
    for (std::size_t i = 0; i < layout.Fields.size(); ++i) {
        if (layout.Fields[i].Name == name) {
            return i;
        }
    }
    // The size stands for a name that is not there. FromPayload indexes with the result unchecked,
    // so the names it passes must belong to the layout.
    return layout.Fields.size();
}

TableRecovery Summary(const FoundTable& found) {
    TableRecovery summary;
    summary.Found = found.DataStart.has_value();
    summary.Recovered = static_cast<std::int64_t>(found.Records.size());
    summary.Unreadable = found.Unreadable;
    if (found.Header) {
        // The header states the next number to give out, so a value of 41 means 40 slots so far.
        // Without a header HeaderSlots stays unset.
        summary.HeaderSlots = found.Header->NextRecordNumber - 1;
    }
    return summary;
}

std::uint32_t BlockSize(const FoundTable& articles) {
    const std::uint32_t stated = articles.Header ? articles.Header->EffectiveBlobBlockSize()
                                                 : engine::DataHeader::kDefaultBlobBlockSize;
    // The header may itself be damaged, so a size that the blob geometry rejects gives way to the
    // default rather than reaching the chain reader.
    return engine::BlobGeometry::IsValidBlockSize(stated)
               ? stated
               : engine::DataHeader::kDefaultBlobBlockSize;
}

// The value slots of the records that have a body, in record order.
std::vector<engine::BlobSlot> BodySlots(const FoundTable& articles) {
    std::vector<engine::BlobSlot> slots;
    // FromPayload pairs the bodies with their records by counting through the records in this same
    // order, so the test for a blob must be the same in both places.
    for (const FoundRecord& found : articles.Records) {
        if (found.Record.Blob) {
            slots.push_back(*found.Record.Blob);
        }
    }
    return slots;
}

// Damage that shifted what follows it may have changed what follows it as
// well, unseen: from the first thing found shifted on, nothing is certain.
std::int64_t SuspectFrom(std::span<const std::uint8_t> payload,
                         std::initializer_list<const FoundTable*> tables,
                         const FoundBodies& bodies) {
    // Starting at the payload's end means that nothing is suspect when nothing was displaced, as
    // records begin before it and bodies end no later than it.
    auto from = static_cast<std::int64_t>(payload.size());
    for (const FoundTable* table : tables) {
        for (const FoundRecord& found : table->Records) {
            if (found.Displaced) {
                from = std::min(from, found.Offset);
            }
        }
    }
    for (const std::optional<FoundBody>& body : bodies.Bodies) {
        if (body && body->Displaced) {
            // A body's earliest block counts here, not its first in the chain, since the blocks
            // may lie in any order.
            from = std::min(from, body->Begin);
        }
    }
    return from;
}

RecoveredDocument FromPayload(std::span<const std::uint8_t> payload) {
    RecoveredDocument recovered;
    const TableLayout topics_layout = LayoutOf(document::TopicsSchema());
    const TableLayout articles_layout = LayoutOf(document::ArticlesSchema());
    const FoundTable topics = FindTable(payload, topics_layout);
    const FoundTable articles = FindTable(payload, articles_layout);
    recovered.Report.Topics = Summary(topics);
    recovered.Report.Articles = Summary(articles);

    const auto text = [](const TableLayout& layout, const SoundRecord& record,
                         std::string_view name) {
        // Relies on a record's Strings running parallel to the layout's Fields.
        return record.Strings[FieldIndex(layout, name)];
    };
    // The articles have to be found first: their records supply the slots, and their header the
    // block size.
    const FoundBodies bodies = FindBodies(payload, BodySlots(articles), BlockSize(articles));
    const std::int64_t suspect_from = SuspectFrom(payload, {&topics, &articles}, bodies);
    for (const FoundRecord& found : topics.Records) {
        const SoundRecord& record = found.Record;
        recovered.Contents.Topics.push_back({text(topics_layout, record, document::kFieldCategory),
                                             text(topics_layout, record, document::kFieldLanguage),
                                             record.ID});
        // With suspicion starting at 5000, a record at 4800 that lies in place is certain and one
        // at 5200 is not, even if it is in place too.
        if (found.Displaced || found.Offset >= suspect_from) {
            recovered.Report.UncertainTopics.push_back(record.ID);
        }
    }
    std::size_t next_body = 0;
    for (const FoundRecord& found : articles.Records) {
        const SoundRecord& record = found.Record;
        document::ArticleValues article{text(articles_layout, record, document::kFieldCategory),
                                        text(articles_layout, record, document::kFieldSource),
                                        text(articles_layout, record, document::kFieldSourceURL),
                                        text(articles_layout, record, document::kFieldTitle),
                                        std::nullopt,
                                        record.ID};
        bool uncertain = found.Displaced || found.Offset >= suspect_from;
        if (record.Blob) {
            // The count moves on for each record with a blob, whether its body was found or not;
            // skipping the missing ones would hand later articles the wrong text.
            const std::optional<FoundBody>& body = bodies.Bodies[next_body++];
            if (body) {
                article.Item = body->Text;
                // The body's end is compared, not its beginning, so a body running from 4000 to
                // 5100 is uncertain when suspicion starts at 5000.
                uncertain = uncertain || body->Displaced || body->End > suspect_from;
            } else {
                // The article is still recovered, with its other fields and no text.
                recovered.Report.ArticlesWithoutBody.push_back(record.ID);
            }
        }
        if (uncertain) {
            recovered.Report.UncertainArticles.push_back(record.ID);
        }
        recovered.Contents.Articles.push_back(std::move(article));
    }
    return recovered;
}

// A topic for each name articles give that no recovered topic has, so that
// the articles show in the program's tree again.
void RebuildTopics(RecoveredDocument& recovered) {
    std::set<std::string> named;
    for (const document::TopicValues& topic : recovered.Contents.Topics) {
        named.insert(topic.Category);
    }
    for (const document::ArticleValues& article : recovered.Contents.Articles) {
        // The insertion both tests the name and records it, so three articles in one category
        // without a topic bring back a single topic.
        if (named.insert(article.Category).second) {
            recovered.Contents.Topics.push_back({article.Category, "", 0});
            recovered.Report.RebuiltTopics.push_back(article.Category);
        }
    }
}

// As the tables' index "index" orders them.
void SortAsIndexed(document::DocumentContents& contents) {
    std::stable_sort(contents.Topics.begin(), contents.Topics.end(),
                     [](const document::TopicValues& a, const document::TopicValues& b) {
                         // The ID comes last to settle the order of topics alike in category and
                         // language; the stable sort keeps those alike in all three as they were
                         // found.
                         return std::tie(a.Category, a.Language, a.ID) <
                                std::tie(b.Category, b.Language, b.ID);
                     });
    std::stable_sort(contents.Articles.begin(), contents.Articles.end(),
                     [](const document::ArticleValues& a, const document::ArticleValues& b) {
                         return std::tie(a.Category, a.Source, a.Title, a.ID) <
                                std::tie(b.Category, b.Source, b.Title, b.ID);
                     });
}

std::size_t RecordsOf(const RecoveredDocument& recovered) {
    return recovered.Contents.Topics.size() + recovered.Contents.Articles.size();
}

}  // namespace

// A header that counts more slots than there are records does not spoil completeness, but one that
// counts fewer contradicts what was found: 40 slots with 38 records pass, 40 with 41 do not. A
// table without a readable header is not held to this.
bool RecoveryReport::Complete() const {
    const auto whole = [](const TableRecovery& table) {
        return table.Found && table.Unreadable == 0 &&
               (!table.HeaderSlots || *table.HeaderSlots >= table.Recovered);
    };
    return !BrokeOff && whole(Topics) && whole(Articles) && ArticlesWithoutBody.empty() &&
           RebuiltTopics.empty() && UncertainTopics.empty() && UncertainArticles.empty();
}

RecoveredDocument RecoverDocument(std::span<const std::uint8_t> file,
                                  const std::optional<std::string>& key,
                                  const RecoveryLimits& limits) {
    std::optional<RecoveredDocument> best;
    for (const bool compressed : FlagReadings(file, 0, container::TContainerFlags::kCompressed)) {
        for (const bool enciphered :
             FlagReadings(file, 1, container::TContainerFlags::kEnciphered)) {
            // Without a key, the enciphered reading of a doubtful byte is not tried. It goes ahead
            // when the byte plainly says enciphered or the file is too short to have one, as there
            // is then no other reading.
            if (enciphered && !key && file.size() > 1 &&
                file[1] != container::TContainerFlags::kEnciphered) {
                continue;
            }
            const RecoveredPayload payload =
                RecoverPayload(file, compressed, enciphered, key, limits.MaxPayloadBytes);
            RecoveredDocument recovered = FromPayload(payload.Bytes);
            recovered.Report.Compressed = compressed;
            recovered.Report.Enciphered = enciphered;
            recovered.Report.PayloadBytes = payload.Bytes.size();
            recovered.Report.BrokeOff = payload.BrokeOff;
            recovered.Report.StatedLength = payload.StatedLength;
            // A tie keeps the earlier reading, and the set value of each flag is tried before the
            // other. Rebuilt topics must not exist yet at this point, or a reading could win by
            // the topics it lacks.
            if (!best || RecordsOf(recovered) > RecordsOf(*best)) {
                best = std::move(recovered);
            }
        }
    }
    // There is a best reading by now, since a doubtful cipher flag also gives the plain reading,
    // which is not skipped. Rebuilding comes before sorting, so that the added topics fall into
    // their places.
    RebuildTopics(*best);
    SortAsIndexed(best->Contents);
    return std::move(*best);
}

}  // namespace qm::recovery
