/*
 * Turns the info record and the pending article into bytes and back. Both are a signature followed
 * by fields in a fixed order without names or tags, so each Encode and its Decode must change
 * together. Encode collects the fields in a TFieldWriter; Decode reads them all through a
 * TFieldReader and accepts them only if every one was there and no bytes are left over.
 */
#include "document/recovery_records.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace qm::document {
namespace {

// Written as the first field, so bytes of another kind are refused before anything else is read.
constexpr std::string_view kInfoSignature = "Quillmere recovery copy 1";
constexpr std::string_view kPendingSignature = "Quillmere pending article 1";

// Fields one after the other, each behind its length (32 bits, little-endian).
class TFieldWriter {
public:
    // The length must fit in 32 bits. It is stored lowest byte first: 300 is 0x12C and becomes 2C
    // 01 00 00, followed by the 300 bytes of text.
    void Add(std::string_view text) {
        const auto length = static_cast<std::uint32_t>(text.size());
        // Sized first and copied in: GCC 12 warns falsely (-Wstringop-overflow)
        // about growing the vector byte by byte here.
        const std::size_t at = bytes_.size();
        bytes_.resize(at + 4 + text.size());
        for (int shift = 0; shift < 32; shift += 8)
            bytes_[at + static_cast<std::size_t>(shift / 8)] =
                static_cast<std::uint8_t>(length >> shift);
        if (!text.empty())
            std::memcpy(bytes_.data() + at + 4, text.data(), text.size());
    }
    template <typename Number>
    void AddNumber(Number number) {
        // Numbers are stored as decimal text, so -1 becomes a field of length 2 and their width
        // does not matter to the format.
        Add(std::string_view(std::to_string(number)));
    }
    void Add(std::span<const std::uint8_t> raw) {
        Add(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
    }
    // Leaves the writer without its bytes; call it once, at the end.
    std::vector<std::uint8_t> Take() { return std::move(bytes_); }

private:
    std::vector<std::uint8_t> bytes_;
};

// Reads what TFieldWriter wrote, checking every length against what is left.
class TFieldReader {
public:
    explicit TFieldReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::optional<std::string_view> Text() {
        if (bytes_.size() < 4)
            return std::nullopt;
        std::uint32_t length = 0;
        // Built from the last byte down, so 2C 01 00 00 gives 300 again.
        for (int i = 3; i >= 0; --i)
            length = (length << 8) | bytes_[static_cast<std::size_t>(i)];
        bytes_ = bytes_.subspan(4);
        if (length > bytes_.size())
            return std::nullopt;
        // A view into the caller's bytes, not a copy; it must not outlive them.
        const std::string_view text(reinterpret_cast<const char*>(bytes_.data()), length);
        bytes_ = bytes_.subspan(length);
        return text;
    }
    template <typename Number>
    std::optional<Number> Integer() {
        const std::optional<std::string_view> text = Text();
        Number number{};
        // The number must fill the whole field: "12" is taken, while "12x" and an empty field are
        // refused.
        if (!text || text->empty() ||
            std::from_chars(text->data(), text->data() + text->size(), number).ptr !=
                text->data() + text->size())
            return std::nullopt;
        return number;
    }
    // A failed read compares unequal to any signature, so bytes cut short are refused here as
    // well.
    bool Expect(std::string_view signature) { return Text() == signature; }
    bool AtEnd() const { return bytes_.empty(); }

private:
    std::span<const std::uint8_t> bytes_;
};

}  // namespace

std::vector<std::uint8_t> TRecoveryInfo::Encode() const {
    TFieldWriter writer;
    writer.Add(kInfoSignature);
    writer.Add(DocumentPath);
    writer.AddNumber(int{Encrypted});
    writer.AddNumber(int{DiskState.Exists});
    writer.AddNumber(DiskState.Device);
    writer.AddNumber(DiskState.Inode);
    writer.AddNumber(DiskState.Size);
    writer.AddNumber(DiskState.ModifiedNanoseconds);
    writer.AddNumber(DiskState.TakenNanoseconds);
    writer.Add(DiskState.Hash);
    return writer.Take();
}

std::optional<TRecoveryInfo> TRecoveryInfo::Decode(std::span<const std::uint8_t> bytes) {
    TFieldReader reader(bytes);
    if (!reader.Expect(kInfoSignature))
        return std::nullopt;
    TRecoveryInfo info;
    // Reading on after a failed field does no harm, since each read checks what is left; one test
    // below covers them all.
    const auto path = reader.Text();
    const auto encrypted = reader.Integer<int>();
    const auto exists = reader.Integer<int>();
    const auto device = reader.Integer<std::uint64_t>();
    const auto inode = reader.Integer<std::uint64_t>();
    const auto size = reader.Integer<std::int64_t>();
    const auto modified = reader.Integer<std::int64_t>();
    const auto taken = reader.Integer<std::int64_t>();
    const auto hash = reader.Text();
    // The hash must have exactly the size of its array, which the memcpy below relies on.
    if (!path || !encrypted || !exists || !device || !inode || !size || !modified || !taken ||
        !hash || hash->size() != info.DiskState.Hash.size() || !reader.AtEnd())
        return std::nullopt;
    info.DocumentPath = *path;
    info.Encrypted = *encrypted != 0;
    info.DiskState.Exists = *exists != 0;
    info.DiskState.Device = *device;
    info.DiskState.Inode = *inode;
    info.DiskState.Size = *size;
    info.DiskState.ModifiedNanoseconds = *modified;
    info.DiskState.TakenNanoseconds = *taken;
    std::memcpy(info.DiskState.Hash.data(), hash->data(), hash->size());
    return info;
}

std::vector<std::uint8_t> TPendingArticle::Encode() const {
    TFieldWriter writer;
    writer.Add(kPendingSignature);
    writer.AddNumber(Article.ID);
    writer.Add(Article.Category);
    writer.Add(Article.Source);
    writer.Add(Article.SourceURL);
    writer.Add(Article.Title);
    // The flag tells a null body from an empty one, as both write an empty text: null gives 0,
    // empty gives 1.
    writer.AddNumber(int{Article.Item.has_value()});
    writer.Add(Article.Item.value_or(std::string()));
    return writer.Take();
}

std::optional<TPendingArticle> TPendingArticle::Decode(std::span<const std::uint8_t> bytes) {
    TFieldReader reader(bytes);
    if (!reader.Expect(kPendingSignature))
        return std::nullopt;
    const auto id = reader.Integer<std::int32_t>();
    const auto category = reader.Text();
    const auto source = reader.Text();
    const auto url = reader.Text();
    const auto title = reader.Text();
    const auto hasBody = reader.Integer<int>();
    const auto body = reader.Text();
    // ID 0 passes, as it marks an article being added; negative IDs are refused.
    if (!id || *id < 0 || !category || !source || !url || !title || !hasBody || !body ||
        !reader.AtEnd())
        return std::nullopt;
    TPendingArticle pending;
    // The order is that of the members of ArticleValues, the ID last. The texts are copied because
    // the views end with the caller's bytes.
    pending.Article = {std::string(*category),
                       std::string(*source),
                       std::string(*url),
                       std::string(*title),
                       *hasBody != 0 ? std::optional<std::string>(*body) : std::nullopt,
                       *id};
    return pending;
}

}  // namespace qm::document
