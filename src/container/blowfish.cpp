/*
 * Implements the Blowfish key schedule and its block operations. The constructor mixes the key
 * into the P-array, then replaces both tables with the cipher's own output.
 */
#include "container/blowfish.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "container/blowfish_tables.h"

namespace qm::container {

TBlowfish::TBlowfish(std::span<const std::uint8_t> key)
    : p_(kBlowfishInitialP), s_(kBlowfishInitialS) {
    if (key.empty()) {
        throw std::invalid_argument("Blowfish key is empty");
    }
    std::size_t next = 0;
    for (auto& word : p_) {
        std::uint32_t mixed = 0;
        for (int i = 0; i < 4; ++i) {
            // The key bytes 01 02 03 give the words 01020301, 02030102 and so on.
            mixed = (mixed << 8) | key[next];
            next = (next + 1) % key.size();
        }
        word ^= mixed;
    }
    // The halves carry over from one step to the next, and each call uses the entries already
    // replaced, so the order of these loops is fixed.
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    for (std::size_t i = 0; i < p_.size(); i += 2) {
        Encipher(left, right);
        p_[i] = left;
        p_[i + 1] = right;
    }
    for (auto& box : s_) {
        for (std::size_t i = 0; i < box.size(); i += 2) {
            Encipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

bool TBlowfish::HasWeakSBox() const {
    // Sorts a copy, as the order of the real box matters; equal words become neighbours.
    for (auto box : s_) {
        std::sort(box.begin(), box.end());
        if (std::adjacent_find(box.begin(), box.end()) != box.end()) {
            return true;
        }
    }
    return false;
}

void TBlowfish::Encipher(std::uint32_t& left, std::uint32_t& right) const {
    for (std::size_t round = 0; round < 16; ++round) {
        left ^= p_[round];
        right ^= F(left);
        std::swap(left, right);
    }
    // Undoes the swap of the last round before the final two subkeys are applied.
    std::swap(left, right);
    right ^= p_[16];
    left ^= p_[17];
}

void TBlowfish::Decipher(std::uint32_t& left, std::uint32_t& right) const {
    // The same rounds with the subkeys in reverse order, from 17 down to 0.
    for (std::size_t round = 17; round > 1; --round) {
        left ^= p_[round];
        right ^= F(left);
        std::swap(left, right);
    }
    std::swap(left, right);
    right ^= p_[1];
    left ^= p_[0];
}

}  // namespace qm::container
