/*
 * Turns a password into the fixed-size area kept in a table's data header, and checks a password
 * against such an area. Both ways run the same salted, repeated SHA-256: sealing draws a new salt,
 * checking takes the salt from the front of the stored area.
 */
#include "engine/table_password.h"

#include <algorithm>
#include <random>
#include <vector>

#include "engine/sha256.h"
#include "engine/table_definition_check.h"

namespace qm::engine {
namespace {

constexpr std::size_t kSaltSize = 4;
// Rounds of the digest, to make guessing passwords from a file slow.
constexpr int kDigestRounds = 4096;

TPasswordArea SealWithSalt(std::span<const std::uint8_t, kSaltSize> salt,
                           std::string_view password) {
    const std::string trimmed = TrimmedPassword(password);
    std::vector<std::uint8_t> input(salt.begin(), salt.end());
    input.insert(input.end(), trimmed.begin(), trimmed.end());
    auto digest = Sha256(input);
    // Counting starts at 1 because the digest above is the first round. A change to the count, the
    // trimming or the input order makes areas already stored fail to match.
    for (int round = 1; round < kDigestRounds; ++round) {
        std::vector<std::uint8_t> next(digest.begin(), digest.end());
        next.insert(next.end(), input.begin(), input.end());
        digest = Sha256(next);
    }
    TPasswordArea area{};
    std::copy(salt.begin(), salt.end(), area.begin());
    // The digest is cut to the room left after the 4 salt bytes.
    std::copy_n(digest.begin(), area.size() - kSaltSize, area.begin() + kSaltSize);
    return area;
}

}  // namespace

TPasswordArea SealPassword(std::string_view password) {
    std::random_device source;
    std::array<std::uint8_t, kSaltSize> salt{};
    for (std::uint8_t& byte : salt)
        byte = static_cast<std::uint8_t>(source());
    return SealWithSalt(salt, password);
}

bool PasswordOpens(const TPasswordArea& area, std::string_view password) {
    const std::span<const std::uint8_t, kSaltSize> salt(area.data(), kSaltSize);
    return SealWithSalt(salt, password) == area;
}

}  // namespace qm::engine
