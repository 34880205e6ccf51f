#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/document_contents.h"
#include "filesafety/file_fingerprint.h"

namespace qm::document {

// What a recovery copy was made for, kept in a small file beside it
// ("X.qmr.info") so that it can be matched to its document without reading
// the copy, which may be enciphered.
struct TRecoveryInfo {
    // Empty for a document that had no file yet.
    std::string DocumentPath;
    bool Encrypted = false;
    // The document's file as the program that wrote the copy last read or
    // wrote it, so that a restored document still tells an outside change.
    filesafety::TFileFingerprint DiskState;

    std::vector<std::uint8_t> Encode() const;
    // Nothing for bytes that are not such a record, cut short or too long.
    static std::optional<TRecoveryInfo> Decode(std::span<const std::uint8_t> bytes);
};

// The article that was being edited (or added, with ID 0) when the copy was
// taken, with the changes not yet posted; kept in the copy's stream
// "pending".
struct TPendingArticle {
    static constexpr std::string_view kStreamName = "pending";

    ArticleValues Article;

    std::vector<std::uint8_t> Encode() const;
    static std::optional<TPendingArticle> Decode(std::span<const std::uint8_t> bytes);
};

}  // namespace qm::document
