#include "engine/table_image_check.h"

#include "engine/blob_file.h"
#include "engine/data_file.h"
#include "engine/data_table.h"
#include "engine/engine_error.h"
#include "engine/engine_error_codes.h"
#include "engine/index_file.h"
#include "engine/table_image.h"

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

// Opens the part's bytes, where they lie, as a scratch file named like the
// table's, so that what the checks raise names the table.
void Load(TFileList& scratch, TFileHandler& file, const std::string& name,
          std::span<const std::uint8_t> part) {
    if (const int result = scratch.ListMemoryView(name, part); result < 0)
        RaiseCode(static_cast<std::uint16_t>(-result));
    file.SetFileName(name);
    file.SetInMemory(true);
    file.OpenNamedFile();
}

void CheckParts(const TDataTable& table, const TTableFileBytes& files) {
    TFileList scratch;
    TScratchOwner owner;
    TDataFile data(owner, scratch);
    Load(scratch, data, table.FileNames().Data, files.Data);
    data.OpenDataFile();
    data.VerifyDataFile();
    if (!SameRecordLayout(data, table.DataFile())) {
        RaiseRecorded(kHeaderCorrupt, table.TableName(), "", "", "");
    }

    TIndexFile index(scratch);
    index.SetEnciphered(data.Encrypted());
    Load(scratch, index, table.FileNames().Index, files.Index);
    index.ReadIndexHeader();
    index.VerifyIndexHeader(data.Descriptors());
    // Cursors on the table keep the key lengths and orders they built at
    // open, so the image must bring the very indexes the table has.
    if (!SameIndexDefinitions(index.Header(), table.IndexFile().Header()))
        RaiseRecorded(kHeaderCorrupt, table.TableName(), "", "", "");

    if (!table.HasBlobFields())
        return;
    TBlobFile blob(scratch);
    blob.SetBlockSize(data.BlobBlockSize());
    Load(scratch, blob, table.FileNames().Blob, files.Blob);
    blob.ReadBlobHeader();
    blob.VerifyBlobFile();
}

}  // namespace

void CheckTableFiles(const TDataTable& table, const TTableFileBytes& files) {
    try {
        CheckParts(table, files);
    } catch (const EEngineError& error) {
        // A part too short for its own header reads short, and a blob block
        // size no block can have is refused; both are damage here.
        if (error.ErrorCode() != kReadError && error.ErrorCode() != kBlobSettings)
            throw;
        RaiseRecorded(kHeaderCorrupt, table.TableName(), "", "", "");
    }
}

void CheckTableImage(const TDataTable& table, const TableImageLayout& layout,
                     std::span<const std::uint8_t> image) {
    const auto part = [&](std::int64_t at, std::uint32_t length) {
        return image.subspan(static_cast<std::size_t>(at), length);
    };
    TTableFileBytes files{
        part(layout.DataAt(), layout.DataLength), part(layout.IndexAt(), layout.IndexLength), {}};
    if (layout.WithBlob)
        files.Blob = part(layout.BlobAt(), layout.BlobLength);
    CheckTableFiles(table, files);
}

}  // namespace qm::engine
