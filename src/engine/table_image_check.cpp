#include "engine/table_image_check.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/blob_file.h"
#include "engine/data_file.h"
#include "engine/data_table.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/index_file.h"

namespace qm::engine {
namespace {

// The scratch files are only read and verified: no records, no changes.
class TScratchOwner final : public TDataFileOwner {
public:
    bool HasPrimaryIndex() const override { return true; }
    bool HoldingChanges() const override { return false; }
    bool AcceptsShortReads() const override { return false; }
    bool StrictChangeDetection() const override { return false; }
};

bool SameRecordLayout(const TDataFile& a, const TDataFile& b) {
    if (a.FieldCount() != b.FieldCount() || a.RecordSize() != b.RecordSize() ||
        a.BlobFieldCount() != b.BlobFieldCount() || a.Encrypted() != b.Encrypted()) {
        return false;
    }
    for (std::int32_t n = 1; n <= a.FieldCount(); ++n) {
        const FieldDescriptor& x = a.Descriptor(n);
        const FieldDescriptor& y = b.Descriptor(n);
        if (x.Type != y.Type || x.Subtype != y.Subtype || x.PhysicalSize != y.PhysicalSize ||
            x.Offset != y.Offset || x.NoStorage != y.NoStorage) {
            return false;
        }
    }
    return true;
}

// The parts of an image, as far as they have arrived, opened where they
// lie as scratch files named like the table's, so that what the checks
// raise names the table.
class TArrivedParts {
public:
    // `present`: what of each part known so far is in.
    TArrivedParts(const TableImageLayout& layout, std::span<const TPartBytes> present) {
        for (std::size_t part = 0; part < present.size(); ++part) {
            const int n = static_cast<int>(part);
            parts_.push_back({present[part], layout.PartLength(n), layout.PartAt(n)});
        }
    }

    // Files given whole, each where it lies.
    TArrivedParts(const TTableFileBytes& files, bool withBlob) {
        parts_.push_back(Whole(files.Data));
        parts_.push_back(Whole(files.Index));
        if (withBlob)
            parts_.push_back(Whole(files.Blob));
    }

    int Count() const { return static_cast<int>(parts_.size()); }

    void Load(TFileHandler& file, const std::string& name, int part) {
        const TPart& loaded = parts_[static_cast<std::size_t>(part)];
        present_ = static_cast<std::int64_t>(loaded.Present.size());
        partAt_ = loaded.At;
        wantedEnd_ = 0;
        if (const int result =
                scratch_.ListMemoryView(name, loaded.Present, loaded.Length, &wantedEnd_);
            result < 0)
            RaiseCode(static_cast<std::uint16_t>(-result));
        file.SetFileName(name);
        file.SetInMemory(true);
        file.OpenNamedFile();
    }

    // Where in the image the last part's reads wanted to end, when that is
    // beyond the bytes in: its checks then tell nothing yet.
    std::optional<std::int64_t> Wanted() const {
        if (wantedEnd_ <= present_)
            return std::nullopt;
        return partAt_ + wantedEnd_;
    }

    TFileList& Scratch() { return scratch_; }

private:
    // A part's bytes in so far, its full length and where it starts in the
    // image.
    struct TPart {
        std::span<const std::uint8_t> Present;
        std::int64_t Length = 0;
        std::int64_t At = 0;
    };

    static TPart Whole(std::span<const std::uint8_t> bytes) {
        return {bytes, static_cast<std::int64_t>(bytes.size()), 0};
    }

    std::vector<TPart> parts_;
    TFileList scratch_;
    std::int64_t partAt_ = 0;
    std::int64_t present_ = 0;
    std::int64_t wantedEnd_ = 0;
};

// What of each of the first `known` parts lies in the stream's first bytes.
std::vector<TPartBytes> PresentParts(const TableImageLayout& layout, int known,
                                     std::span<const std::uint8_t> received) {
    const auto count = static_cast<std::int64_t>(received.size());
    std::vector<TPartBytes> present;
    for (int part = 0; part < known; ++part) {
        const std::int64_t at = layout.PartAt(part);
        const std::int64_t in =
            std::clamp(count - at, std::int64_t{0}, std::int64_t{layout.PartLength(part)});
        present.push_back(
            received.subspan(static_cast<std::size_t>(at), static_cast<std::size_t>(in)));
    }
    return present;
}

// Checks the first `known` parts; nothing when they pass, or where in the
// image the bytes a check needs end.
std::optional<std::int64_t> CheckParts(const TDataTable& table, int known, TArrivedParts& parts) {
    TScratchOwner owner;
    TDataFile data(owner, parts.Scratch());
    if (known < 1)
        return std::nullopt;
    parts.Load(data, table.FileNames().Data, 0);
    data.OpenDataFile();
    data.VerifyDataFile();
    if (const auto wanted = parts.Wanted())
        return wanted;
    if (!SameRecordLayout(data, table.DataFile())) {
        RaiseRecorded(kHeaderCorrupt, table.TableName(), "", "", "");
    }

    if (known < 2)
        return std::nullopt;
    TIndexFile index(parts.Scratch());
    index.SetEnciphered(data.Encrypted());
    parts.Load(index, table.FileNames().Index, 1);
    index.ReadIndexHeader();
    index.VerifyIndexHeader(data.Descriptors());
    if (const auto wanted = parts.Wanted())
        return wanted;
    // Cursors on the table keep the key lengths and orders they built at
    // open, so the image must bring the very indexes the table has.
    if (!SameIndexDefinitions(index.Header(), table.IndexFile().Header()))
        RaiseRecorded(kHeaderCorrupt, table.TableName(), "", "", "");

    if (known < 3 || parts.Count() < 3)
        return std::nullopt;
    TBlobFile blob(parts.Scratch());
    blob.SetBlockSize(data.BlobBlockSize());
    parts.Load(blob, table.FileNames().Blob, 2);
    blob.ReadBlobHeader();
    blob.VerifyBlobFile();
    return parts.Wanted();
}

std::optional<std::int64_t> CheckArrivedParts(const TDataTable& table, int known,
                                              TArrivedParts& parts) {
    try {
        return CheckParts(table, known, parts);
    } catch (const EEngineError& error) {
        // A verdict on bytes still to come is no verdict.
        if (const auto wanted = parts.Wanted())
            return wanted;
        // A part too short for its own header reads short, and a blob block
        // size no block can have is refused; both are damage here.
        if (error.ErrorCode() != kReadError && error.ErrorCode() != kBlobSettings)
            throw;
        RaiseRecorded(kHeaderCorrupt, table.TableName(), "", "", "");
    }
}

}  // namespace

void CheckTableImage(const TDataTable& table, const TableImageLayout& layout,
                     std::span<const std::uint8_t> image) {
    // The whole image is in, so no check waits for more.
    const std::vector<TPartBytes> present = PresentParts(layout, layout.PartCount(), image);
    TArrivedParts parts(layout, present);
    CheckArrivedParts(table, parts.Count(), parts);
}

void CheckTableFiles(const TDataTable& table, const TTableFileBytes& files) {
    TArrivedParts parts(files, table.HasBlobFields());
    CheckArrivedParts(table, parts.Count(), parts);
}

void TImageArrivalCheck::Received(std::span<const std::uint8_t> received) {
    const auto count = static_cast<std::int64_t>(received.size());
    if (passed_ || count < needed_)
        return;
    TableImageLayout layout;
    const std::optional<int> known = layout.DecodeKnown(received, size_, table_.HasBlobFields());
    if (!known)
        RaiseLayout();
    ReceivedApart(layout, PresentParts(layout, *known, received), count);
}

void TImageArrivalCheck::ReceivedApart(const TableImageLayout& layout,
                                       std::span<const TPartBytes> present,
                                       std::int64_t received) {
    if (passed_ || received < needed_)
        return;
    const int known = static_cast<int>(present.size());
    TArrivedParts parts(layout, present);
    if (const auto wanted = CheckArrivedParts(table_, known, parts)) {
        needed_ = *wanted;
    } else if (known == layout.PartCount()) {
        passed_ = true;
    } else {
        needed_ = layout.PartAt(known);
    }
}

void TImageArrivalCheck::RaiseLayout() const {
    RaiseRecorded(kInvalidMemoryLength, table_.TableName(), "", "", "");
}

}  // namespace qm::engine
