/*
 * Supplies the key images, descriptors and base fixture that the index tests share. The fixture
 * creates an empty index file before a test; derived fixtures call its SetUp first and then define
 * their indexes, which Tree opens by number.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/byte_order.h"
#include "engine/file_list.h"
#include "engine/index_checker.h"
#include "engine/index_file.h"
#include "engine/index_tree.h"

namespace qm::engine::testing {

// Key images as the topics and articles tables build them: a present
// integer is 01 then its value big-endian with the sign bit flipped.
inline std::vector<std::uint8_t> IntegerKey(std::int32_t value) {
    std::vector<std::uint8_t> key(5);
    key[0] = 1;
    // Flipping the sign bit makes byte order follow signed order: -1 gives 7F FF FF FF, which
    // sorts before 80 00 00 01 for 1.
    PutBigEndian(key.data() + 1, static_cast<std::uint32_t>(value) ^ 0x80000000u);
    return key;
}

inline std::vector<std::uint8_t> RecordStateKey(std::uint8_t state, std::int32_t autoInc) {
    std::vector<std::uint8_t> key = IntegerKey(autoInc);
    // The state takes the place of the leading 01, so keys sort by state first and then by
    // auto-increment value.
    key[0] = state;
    return key;
}

inline TIndexDescriptor MakeDescriptor(std::uint16_t keyLength, bool unique, std::string name = "",
                                       TKeyCompression compression = TKeyCompression::None) {
    TIndexDescriptor d;
    d.Name = std::move(name);
    d.KeyLength = keyLength;
    d.Unique = unique;
    // Describes a key of one field, number 1; a caller with more fields overwrites these
    // afterwards.
    d.FieldCount = 1;
    d.FieldNumbers[0] = 1;
    d.Compression = static_cast<std::uint8_t>(compression);
    return d;
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// An index file in a file list of its own.
class IndexFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        file_.SetFileName("test.IDX");
        file_.CreateIndexFile();
    }

    TIndexTree Tree(int index) {
        // The descriptor supplies the key order, so the index must be defined before this call.
        return TIndexTree(file_, index, KeyOrderFor(file_.Descriptor(index)));
    }

    std::vector<std::uint8_t> FileBytes() {
        // Reads the file itself, so a test flushes its pages, and the header if it looks at that,
        // beforehand.
        const auto length = static_cast<std::int32_t>(file_.FileLength());
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        file_.ReadAt(0, bytes.data(), length, false);
        return bytes;
    }

    void ExpectSound() {
        const TIndexCheckResult check = CheckIndexFile(file_);
        EXPECT_TRUE(check.Sound()) << Joined(check.Problems);
    }

    TFileList list_;
    // Declared after list_ because it is built from it; members are initialized in this order and
    // destroyed in reverse.
    TIndexFile file_{list_};
};

}  // namespace qm::engine::testing
