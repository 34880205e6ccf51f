/*
 * Checks one table's files against one another and collects the disagreements as lines of text.
 * Layout and headers come first, because the later steps size their buffers and find their pages
 * from them; if either fails, the walk ends there. One pass over the record slots then notes each
 * slot's status, the keys its record should have and the blob values it names. The deleted chain,
 * the auto-increment values, the index leaves and the blob file are held against those notes. An
 * engine error ends the check but keeps the lines found before it.
 */
#include "document/document_checker.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <optional>
#include <utility>

#include "document/problem_list.h"
#include "document/table_layout_check.h"
#include "engine/blob_checker.h"
#include "engine/blob_slot.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/index_checker.h"
#include "engine/index_header.h"
#include "engine/index_key.h"
#include "engine/index_tree.h"
#include "engine/record_header.h"

namespace qm::document {
namespace {

using engine::TDataTable;

// A slot starts as kUnread and stays so when its header holds neither known status; the index
// check then treats it as no record slot.
enum SlotStatus : std::uint8_t { kUnread, kActive, kDeleted };

// What the walk keeps of a slot's header once it has read the slot.
struct TSlot {
    SlotStatus Status = kUnread;
    std::int32_t AutoIncValue = 0;
    // In an active record this is its own number; in a deleted one it is the next deleted slot,
    // with 0 at the end of the chain.
    std::int32_t Link = 0;
};

// The key an index should hold for each active record, built from the
// record as the slots are walked, by record number.
struct TExpectedKeys {
    int Index;
    engine::KeyDefinition Definition;
    std::vector<std::uint8_t> Bytes;

    // The keys lie end to end, so key N starts at N * KeyLength: with 8-byte keys record 3 owns
    // bytes 24 to 31. Every index's keys can thus be found by record number without a lookup
    // table.
    std::span<std::uint8_t> Of(std::int32_t number) {
        return std::span(Bytes).subspan(static_cast<std::size_t>(number) * Definition.KeyLength,
                                        Definition.KeyLength);
    }
    std::span<const std::uint8_t> Of(std::int32_t number) const {
        return std::span(Bytes).subspan(static_cast<std::size_t>(number) * Definition.KeyLength,
                                        Definition.KeyLength);
    }
};

// Serves a single Run over one table. The counts and lists below only grow and are not reset, so a
// second Run on the same object would add its findings to those of the first.
class TTableWalk {
public:
    TTableWalk(TDataTable& table, const TableSchema& schema, TProblemList& problems)
        : table_(table), schema_(schema), problems_(problems) {}

    void Run() {
        if (!CheckTableLayout(table_, schema_, problems_) || !VerifyHeaders())
            return;
        // The order from here on is fixed: the key buffers are sized from the slot count that
        // VerifyHeaders has passed, WalkSlots fills them, and the later steps compare against what
        // WalkSlots stored.
        PrepareKeys();
        // The tree walk reads the index file alone and the blob check the
        // blob file alone, so each runs on a thread of its own beside the
        // steps that read the other files; their problems are listed in the
        // order a walk on one thread would find them.
        std::future<engine::TIndexCheckResult> walk = std::async(
            std::launch::async, [this] { return engine::CheckIndexFile(table_.IndexFile()); });
        WalkSlots();
        WalkDeletedChain();
        CheckAutoIncValues();
        // A future from std::async waits for its thread when destroyed. Should a step below throw,
        // both threads have therefore ended before Run is left, and neither goes on using the
        // table or blobValues_ afterwards.
        std::future<std::vector<engine::TBlobProblem>> blobs;
        if (table_.HasBlobFields()) {
            // Starts only after WalkSlots, since the check reads blobValues_: the list must be
            // complete by now and must not change while the thread runs.
            blobs = std::async(std::launch::async, [this] {
                return engine::CheckBlobFile(table_.BlobFile(), blobValues_);
            });
        }
        // Waits for the tree walk and raises here what it raised. It also ends that thread's use
        // of the index file before CheckIndexKeys loads pages from it on this thread.
        const engine::TIndexCheckResult trees = walk.get();
        for (const std::string& line : trees.Problems)
            problems_.Add(line);
        // CheckIndexKeys follows the leaf links until it meets 0 and does not look for loops
        // itself, so it runs only on trees the walk found sound.
        if (trees.Sound()) {
            for (const TExpectedKeys& keys : expected_)
                CheckIndexKeys(keys.Index, &keys);
            CheckIndexKeys(engine::kRecordStateIndex, nullptr);
        }
        // Only active records count here, although the record-state index names deleted slots too:
        // a file of 10 slots with 2 deleted needs a header count of 8.
        if (table_.IndexFile().IndexRecordCount() != activeCount_) {
            problems_.Add("index header counts " +
                          std::to_string(table_.IndexFile().IndexRecordCount()) +
                          " records, the data file holds " + std::to_string(activeCount_));
        }
        // The future is valid only if the table has blob fields and a check was started; calling
        // get() on an empty one is not allowed.
        if (blobs.valid())
            ListBlobProblems(blobs.get());
    }

private:
    engine::TDataFile& Data() { return table_.DataFile(); }

    // Record `number`'s image, read past the cache: the walk reads every
    // slot once, and a cache would only be stirred. Valid until the next
    // record is read.
    std::span<const std::uint8_t> Record(std::int32_t number) {
        record_.resize(static_cast<std::size_t>(Data().RecordSize()));
        Data().ReadRecordImage(number, record_);
        return record_;
    }

    engine::RecordHeader HeaderOf(std::span<const std::uint8_t> image) const {
        engine::RecordHeader header;
        header.DecodeFrom(image);
        return header;
    }

    // Turns an engine error into one problem line and false, so that Run ends normally. The data
    // file goes first because the index header is checked against its descriptors; the first
    // failure leaves the remaining files unchecked.
    bool VerifyHeaders() {
        try {
            Data().VerifyDataFile();
            table_.IndexFile().VerifyIndexHeader(Data().Descriptors());
            if (table_.HasBlobFields())
                table_.BlobFile().VerifyBlobFile();
            return true;
        } catch (const engine::EEngineError& error) {
            problems_.Add(std::string("headers do not hold up: ") + error.what());
            return false;
        }
    }

    // The keys every index should hold, one builder per index but the
    // record-state one, whose keys come from the slot headers.
    void PrepareKeys() {
        const auto add = [&](int index) {
            TExpectedKeys keys{index, KeyDefinitionOf(table_.IndexFile().Descriptor(index)), {}};
            // One key more than there are slots, since record numbers start at 1: 5 slots with
            // 8-byte keys take 48 bytes, of which the first 8 stay unused.
            keys.Bytes.resize(keys.Definition.KeyLength *
                              (static_cast<std::size_t>(Data().SlotCount()) + 1));
            expected_.push_back(std::move(keys));
        };
        add(engine::kPrimaryIndex);
        for (int i = 1; i <= table_.IndexFile().SecondaryIndexCount(); ++i)
            add(i);
    }

    // Reads every slot once and keeps what the later steps need of it: its
    // header and the key each index should hold for it.
    void WalkSlots() {
        const std::int32_t slots = Data().SlotCount();
        slots_.assign(static_cast<std::size_t>(slots) + 1, TSlot{});
        for (std::int32_t number = 1; number <= slots; ++number) {
            const std::span<const std::uint8_t> record = Record(number);
            const engine::RecordHeader header = HeaderOf(record);
            TSlot& slot = slots_[number];
            slot.AutoIncValue = header.AutoIncValue;
            slot.Link = header.Link;
            autoIncValues_.emplace_back(header.AutoIncValue, number);
            if (header.Status == engine::kRecordActive) {
                slot.Status = kActive;
                ++activeCount_;
                if (header.Link != number)
                    problems_.Add("record " + std::to_string(number) + " names itself " +
                                  std::to_string(header.Link));
                CollectBlobValues(number, record);
                // The keys must be built now, while the image is still in the shared buffer; the
                // next call of Record overwrites it.
                for (TExpectedKeys& keys : expected_)
                    engine::BuildKey(keys.Definition, record, keys.Of(number));
            } else if (header.Status == engine::kRecordDeleted) {
                slot.Status = kDeleted;
                ++deletedCount_;
                // A deleted record gets no expected key and adds nothing to blobValues_, so the
                // index and blob checks see only what active records hold.
                CheckDeletedBlobs(number, record);
            } else {
                problems_.Add("record " + std::to_string(number) + " has status " +
                              std::to_string(header.Status));
            }
        }
    }

    // Every slot holds a value of its own, which the record-state index
    // needs to tell records apart, and the header's last value is at least
    // the largest, since inserts count on from it.
    void CheckAutoIncValues() {
        // Pairs sort by value and then by record number, which puts equal values side by side.
        // From (7, 4), (5, 1), (7, 2) come (5, 1), (7, 2), (7, 4), and records 2 and 4 are
        // reported. Three records with one value give two lines.
        std::sort(autoIncValues_.begin(), autoIncValues_.end());
        for (std::size_t i = 1; i < autoIncValues_.size(); ++i) {
            const auto& [value, number] = autoIncValues_[i];
            if (value == autoIncValues_[i - 1].first)
                problems_.Add("records " + std::to_string(autoIncValues_[i - 1].second) + " and " +
                              std::to_string(number) + " hold one auto-increment value " +
                              std::to_string(value));
        }
        const std::int32_t last = Data().Header().LastAutoIncValue;
        // After the sort the last pair holds the largest value. A header value of 9 with a stored
        // 12 is a problem, while 12 with 12 is not. The test for an empty list must come first, as
        // back() needs an element.
        if (!autoIncValues_.empty() && autoIncValues_.back().first > last)
            problems_.Add("last auto-increment value " + std::to_string(last) +
                          " is below the stored value " +
                          std::to_string(autoIncValues_.back().first));
    }

    std::optional<engine::BlobSlot> BlobSlotOf(const engine::FieldDescriptor& field,
                                               std::span<const std::uint8_t> image) const {
        engine::BlobSlot slot;
        // The type is tested first, so that only blob fields are decoded. No value comes back for
        // other fields or for a slot DecodeFrom turns down, and both callers pass over such a
        // field without a report.
        if (field.Type != engine::kFieldBlob || !slot.DecodeFrom(image.subspan(field.Offset + 1u)))
            return std::nullopt;
        return slot;
    }

    void CollectBlobValues(std::int32_t number, std::span<const std::uint8_t> image) {
        for (const engine::FieldDescriptor& field : Data().Descriptors()) {
            const std::optional<engine::BlobSlot> slot = BlobSlotOf(field, image);
            if (!slot)
                continue;
            // A pending handle is reported and kept out of blobValues_, so the blob check is given
            // stored values only. A slot that is neither pending nor stored is passed over.
            if (slot->IsPendingHandle())
                problems_.Add("record " + std::to_string(number) + " field " + field.Name +
                              " names an unsaved value");
            else if (slot->HasStoredValue())
                blobValues_.push_back({number, slot->FirstBlock, slot->Stamp});
        }
    }

    void CheckDeletedBlobs(std::int32_t number, std::span<const std::uint8_t> image) {
        for (const engine::FieldDescriptor& field : Data().Descriptors()) {
            const std::optional<engine::BlobSlot> slot = BlobSlotOf(field, image);
            if (slot && slot->FirstBlock != 0)
                problems_.Add("deleted record " + std::to_string(number) + " field " + field.Name +
                              " still names blob blocks");
        }
    }

    // Follows the links from the header's chain head to 0 and gives up at the first break, without
    // comparing the counts. With head 4, links 4 to 2 to 0 and three deleted slots, `reached` ends
    // at 2 and the last test reports 2 of 3.
    void WalkDeletedChain() {
        std::int64_t reached = 0;
        std::vector<bool> met(slots_.size(), false);
        for (std::int32_t number = Data().Header().DeletedChainHead; number != 0;) {
            // The range test has to come before `met` and `slots_` are indexed, because the number
            // comes straight from the file.
            if (number < 0 || number >= static_cast<std::int32_t>(slots_.size())) {
                problems_.Add("deleted-slot chain leaves the file at " + std::to_string(number));
                return;
            }
            // Marking each slot met bounds the walk: a damaged chain can visit no slot twice, so
            // the loop ends after at most one step per slot.
            if (met[number]) {
                problems_.Add("deleted-slot chain loops at record " + std::to_string(number));
                return;
            }
            met[number] = true;
            if (slots_[number].Status != kDeleted) {
                problems_.Add("deleted-slot chain reaches record " + std::to_string(number) +
                              ", which is not deleted");
                return;
            }
            ++reached;
            number = slots_[number].Link;
        }
        if (reached != deletedCount_)
            problems_.Add("deleted-slot chain reaches " + std::to_string(reached) + " of " +
                          std::to_string(deletedCount_) + " deleted records");
    }

    // Must run after VerifyHeaders, which holds the index header against the data file's
    // descriptors; the field numbers are looked up here on the strength of that. Fields are
    // gathered in the descriptor's order, with each direction flag at the same position as its
    // field.
    engine::KeyDefinition KeyDefinitionOf(const engine::TIndexDescriptor& descriptor) {
        std::vector<engine::FieldDescriptor> fields;
        std::vector<std::uint8_t> descending;
        for (int i = 0; i < descriptor.FieldCount; ++i) {
            fields.push_back(*Data().DescriptorByNumber(descriptor.FieldNumbers[i]));
            descending.push_back(descriptor.FieldDescending[i] ? 1 : 0);
        }
        return engine::MakeKeyDefinition(table_.TableName(), descriptor.Name, std::move(fields),
                                         std::move(descending), descriptor.Descending,
                                         descriptor.CaseInsensitive, descriptor.Unique,
                                         static_cast<std::size_t>(Data().RecordSize()));
    }

    // Every leaf entry, in leaf order, against the key its record gives
    // (`keys`, or for the record-state index the slot's header). The tree
    // walk already proved the leaves linked and the levels sound.
    void CheckIndexKeys(int index, const TExpectedKeys* keys) {
        const bool recordState = keys == nullptr;
        const engine::TIndexDescriptor& descriptor = table_.IndexFile().Descriptor(index);
        const std::string name = recordState ? "record-state index"
                                 : index == engine::kPrimaryIndex
                                     ? "primary index"
                                     : "index \"" + descriptor.Name + "\"";
        std::vector<std::uint8_t> reached(slots_.size(), 0);
        for (std::int32_t offset = FirstLeaf(index); offset != 0;) {
            const engine::TPageRef leaf = table_.IndexFile().LoadStoredPage(index, offset);
            for (int position = 1; position <= leaf->Count(); ++position) {
                const std::int32_t number = leaf->Reference(position);
                // The range test guards the access to slots_ that follows it. A slot whose status
                // was not recognized is reported like a number outside the file, as there is no
                // key to compare.
                if (number < 1 || number >= static_cast<std::int32_t>(slots_.size()) ||
                    slots_[number].Status == kUnread) {
                    problems_.Add(name + " names record " + std::to_string(number) +
                                  ", which is no record slot");
                    continue;
                }
                const TSlot& slot = slots_[number];
                // Only active records belong in the primary and secondary indexes. The
                // record-state index keeps deleted slots as well, under a key that carries their
                // status.
                if (!recordState && slot.Status != kActive) {
                    problems_.Add(name + " names deleted record " + std::to_string(number));
                    continue;
                }
                if (++reached[number] > 1)
                    problems_.Add(name + " names record " + std::to_string(number) + " twice");
                // Kept in a variable of its own because `key` may point into it and is read until
                // the comparison below is done.
                const auto stateKey = engine::RecordStateKey(
                    slot.Status == kActive ? engine::kRecordActive : engine::kRecordDeleted,
                    slot.AutoIncValue);
                const std::span<const std::uint8_t> key =
                    recordState ? std::span<const std::uint8_t>(stateKey) : keys->Of(number);
                if (std::memcmp(key.data(), leaf->Key(position), key.size()) != 0)
                    problems_.Add(name + " key of record " + std::to_string(number) +
                                  " differs from the record");
            }
            offset = leaf->Next();
        }
        for (std::size_t number = 1; number < slots_.size(); ++number) {
            // Completes the check in the other direction: the loop above finds entries too many,
            // this one records without an entry. With record 1 active and record 2 deleted, the
            // primary index must name 1 alone and the record-state index both.
            const bool expected =
                recordState ? slots_[number].Status != kUnread : slots_[number].Status == kActive;
            if (expected && reached[number] == 0)
                problems_.Add(name + " misses record " + std::to_string(number));
        }
    }

    // Goes down from the root by the first reference of each page until it meets a leaf, where the
    // chain of Next links begins. The result is 0 when the root is 0, when an inner page has no
    // entries or when kMaxTreeDepth pages held no leaf. The caller then visits no leaf and reports
    // each record it expected as missing.
    std::int32_t FirstLeaf(int index) {
        std::int32_t offset = table_.IndexFile().RootPage(index);
        for (int depth = 0; offset != 0 && depth < engine::kMaxTreeDepth; ++depth) {
            const engine::TPageRef page = table_.IndexFile().LoadStoredPage(index, offset);
            if (page->IsLeaf())
                return offset;
            offset = page->Count() > 0 ? page->Reference(1) : 0;
        }
        return 0;
    }

    void ListBlobProblems(const std::vector<engine::TBlobProblem>& found) {
        using Kind = engine::TBlobProblemKind;
        for (const engine::TBlobProblem& problem : found) {
            std::string what;
            switch (problem.Kind) {
                case Kind::Header:
                    what = "blob header does not hold up";
                    break;
                case Kind::FreeChain:
                    what = "free-block chain is damaged";
                    break;
                case Kind::Chain:
                    what = "blob chain is damaged";
                    break;
                case Kind::SharedBlock:
                    what = "blob block lies on two chains";
                    break;
                case Kind::BlockLayout:
                    what = "blob block disagrees with its place in the chain";
                    break;
                case Kind::UnreachedBlock:
                    what = "blob block is neither free nor in use";
                    break;
            }
            // An offset or record number of 0 means there is none to name, and that part is left
            // out. A shared block at offset 7 for record 3 reads "blob block lies on two chains at
            // block 7 (record 3)".
            if (problem.Offset != 0)
                what += " at block " + std::to_string(problem.Offset);
            if (problem.RecordNumber != 0)
                what += " (record " + std::to_string(problem.RecordNumber) + ")";
            problems_.Add(what);
        }
    }

    TDataTable& table_;
    const TableSchema& schema_;
    TProblemList& problems_;
    // By record number; slot 0 is unused.
    std::vector<TSlot> slots_;
    std::vector<TExpectedKeys> expected_;
    // (auto-increment value, record number) of every slot read.
    std::vector<std::pair<std::int32_t, std::int32_t>> autoIncValues_;
    std::int32_t activeCount_ = 0;
    std::int64_t deletedCount_ = 0;
    std::vector<engine::TBlobValueRef> blobValues_;
    // The one buffer behind the spans Record returns, reused so that the walk does not allocate
    // memory for each slot.
    std::vector<std::uint8_t> record_;
};

}  // namespace

std::vector<std::string> CheckDocumentTable(TDataTable& table, const TableSchema& schema) {
    TProblemList problems(std::string(schema.TableName));
    // The list lives outside the try block, so the lines found before an engine error are returned
    // with the "check stopped" line after them. Errors raised on the two threads arrive here
    // through get(). Exceptions of other types go on to the caller.
    try {
        TTableWalk(table, schema, problems).Run();
    } catch (const engine::EEngineError& error) {
        problems.Add(std::string("check stopped: ") + error.what());
    }
    return problems.Lines();
}

}  // namespace qm::document
