#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/document_contents.h"

namespace qm::recovery {

struct RecoveryLimits {
    // Expansion stops here: a damaged length or crafted stream claims no
    // more memory than this.
    std::size_t MaxPayloadBytes = std::size_t{1} << 30;
};

// What one table gave back, and what of it was lost.
struct TableRecovery {
    bool Found = false;
    std::int64_t Recovered = 0;
    // Slots (as far as the payload reaches) that are neither sound nor
    // deleted.
    std::int64_t Unreadable = 0;
    // Record slots, active and deleted, that the table's header counts;
    // nothing when the header is damaged.
    std::optional<std::int64_t> HeaderSlots;
};

struct RecoveryReport {
    bool Compressed = false;
    bool Enciphered = false;
    std::size_t PayloadBytes = 0;
    // The compressed data broke off before the length it states (0 when
    // not compressed).
    bool BrokeOff = false;
    std::uint32_t StatedLength = 0;
    TableRecovery Topics;
    TableRecovery Articles;
    // Articles recovered without the body they had, its chain being
    // damaged or lost.
    std::vector<std::int32_t> ArticlesWithoutBody;
    // Records found shifted from their place, or lying past something that
    // was: damage before them moved the data, and may have changed them
    // unseen as well.
    std::vector<std::int32_t> UncertainTopics;
    std::vector<std::int32_t> UncertainArticles;
    // Topics made again from the name their articles give, their own
    // records being lost.
    std::vector<std::string> RebuiltTopics;

    // Whether everything the document held came back.
    bool Complete() const;
};

struct RecoveredDocument {
    // Topics and articles in the order of their index "index", ids as
    // stored (0 for a rebuilt topic).
    document::DocumentContents Contents;
    RecoveryReport Report;
};

// Salvages what a damaged document file still holds, trusting no count,
// offset or chain it has not checked: the payload is deciphered (with
// `key`) and expanded as far as it goes, every record whose slot is sound
// is taken, with its body when the body's chain is whole. Records that
// damage shifted are taken too but reported as uncertain. Only the form of
// what is found can be checked (the format keeps no checksums): a byte
// changed inside a value that keeps it well formed goes unseen. Flag bytes
// that hold neither of their values are tried both ways. Never fails on
// any input.
RecoveredDocument RecoverDocument(std::span<const std::uint8_t> file,
                                  const std::optional<std::string>& key,
                                  const RecoveryLimits& limits = {});

}  // namespace qm::recovery
