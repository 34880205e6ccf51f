/*
 * Checks Blowfish enciphering of whole streams against published vectors, then the rules added
 * around the block cipher: padding, key length and refused keys. Most tests encipher a stream in
 * place, inspect its bytes and decipher it again with the same key. The block cipher is also
 * driven directly, to compare single blocks, to look at padding before it is removed and to forge
 * a damaged block. A stream is a row of independent 8-byte blocks, each held as two little-endian
 * 32-bit halves.
 */
#include "container/stream_cipher.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "codec_test_data.h"
#include "container/blowfish.h"
#include "container/stream_io.h"

namespace qm::container {
namespace {

using testing::Bytes;
using testing::Contents;
using testing::RandomBytes;

// Two digits make one byte, and an odd last digit is dropped. Comparing i + 1 with the size,
// instead of subtracting from it, keeps an empty string from wrapping around.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The iterator pair carries the length, so zero bytes inside a key such as 3000000000000000 are
// kept and all eight bytes reach the cipher.
std::string AsKey(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Reverses each 4-byte half: the published vectors store halves big-endian,
// the stream cipher little-endian.
std::vector<std::uint8_t> SwapHalves(std::vector<std::uint8_t> block) {
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    std::swap(block[4], block[7]);
    std::swap(block[5], block[6]);
    return block;
}

// All three are hex strings. Plain and Cipher are one 8-byte block, while keys run from 1 to 24
// bytes.
struct TVector {
    const char* Key;
    const char* Plain;
    const char* Cipher;
};

class PublishedVectors : public ::testing::TestWithParam<TVector> {};

TEST_P(PublishedVectors, BlockCipherMatches) {
    const auto key = FromHex(GetParam().Key);
    const auto plain = FromHex(GetParam().Plain);
    const auto expected = FromHex(GetParam().Cipher);
    TBlowfish cipher(key);
    // Published halves are big-endian words.
    const auto swapped = SwapHalves(plain);
    // Published bytes 01 23 45 67 become 67 45 23 01 after the swap, and loading those
    // little-endian gives 0x01234567, the word the vector means.
    auto left = LoadLittleEndian<std::uint32_t>(&swapped[0]);
    auto right = LoadLittleEndian<std::uint32_t>(&swapped[4]);
    cipher.Encipher(left, right);
    std::vector<std::uint8_t> result(8);
    StoreLittleEndian(left, &result[0]);
    StoreLittleEndian(right, &result[4]);
    EXPECT_EQ(SwapHalves(result), expected);
}

TEST_P(PublishedVectors, StreamCipherMatchesWithHalvesReversed) {
    const auto key = AsKey(FromHex(GetParam().Key));
    TMemoryStream stream(SwapHalves(FromHex(GetParam().Plain)));
    EncipherStream(stream, key);
    // Eight plain bytes grow to sixteen because padding is added even to a full block. Only the
    // first block can be compared with the vector; the second holds nothing but padding.
    ASSERT_EQ(stream.Size(), 16u);
    const std::vector<std::uint8_t> first(stream.Bytes().begin(), stream.Bytes().begin() + 8);
    EXPECT_EQ(SwapHalves(first), FromHex(GetParam().Cipher));

    // Nothing rewinds the stream between the two calls, so deciphering must cope with the position
    // that enciphering leaves.
    DecipherStream(stream, key);
    EXPECT_EQ(Contents(stream), SwapHalves(FromHex(GetParam().Plain)));
}

INSTANTIATE_TEST_SUITE_P(
    Blowfish, PublishedVectors,
    ::testing::Values(TVector{"0000000000000000", "0000000000000000", "4EF997456198DD78"},
                      TVector{"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
                      TVector{"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
                      TVector{"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
                      TVector{"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
                      TVector{"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
                      TVector{"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
                      TVector{"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
                      // keys of other lengths, used cyclically
                      TVector{"F0", "FEDCBA9876543210", "F9AD597C49DB005E"},
                      TVector{"F0E1D2", "FEDCBA9876543210", "E9C2B70A1BC65CF3"},
                      TVector{"F0E1D2C3B4A59687", "FEDCBA9876543210", "E87A244E2CC85E82"},
                      TVector{"F0E1D2C3B4A5968778695A4B3C2D1E0F0011223344556677",
                              "FEDCBA9876543210", "05044B62FA52D080"}));

// PaddedLength is Length + Count + 1, as the count itself takes the last byte. At least one filler
// byte is needed too, so 6 bytes fit into 8 with a Count of 1, but 7 bytes need 16 with a Count of
// 8.
struct TPaddingCase {
    std::size_t Length;
    std::size_t PaddedLength;
    std::uint8_t Count;
};

class Padding : public ::testing::TestWithParam<TPaddingCase> {};

TEST_P(Padding, AppendsCountOnesAndTheCount) {
    const auto& c = GetParam();
    const std::string key = "padding key";
    TMemoryStream stream(std::vector<std::uint8_t>(c.Length, 0xAB));
    EncipherStream(stream, key);
    ASSERT_EQ(stream.Size(), c.PaddedLength);

    // Undo the blocks without removing the padding, to look at it.
    TBlowfish cipher(Bytes(key));
    auto bytes = Contents(stream);
    // Blocks are not chained, so each can be deciphered alone with the same cipher object.
    for (std::size_t at = 0; at < bytes.size(); at += 8) {
        auto left = LoadLittleEndian<std::uint32_t>(&bytes[at]);
        auto right = LoadLittleEndian<std::uint32_t>(&bytes[at + 4]);
        cipher.Decipher(left, right);
        StoreLittleEndian(left, &bytes[at]);
        StoreLittleEndian(right, &bytes[at + 4]);
    }
    std::vector<std::uint8_t> expected(c.Length, 0xAB);
    expected.insert(expected.end(), c.Count, 0x01);
    expected.push_back(c.Count);
    EXPECT_EQ(bytes, expected);
}

INSTANTIATE_TEST_SUITE_P(Lengths, Padding,
                         ::testing::Values(TPaddingCase{1, 8, 6}, TPaddingCase{6, 8, 1},
                                           TPaddingCase{7, 16, 8}, TPaddingCase{8, 16, 7},
                                           TPaddingCase{15, 24, 8}));

// Lengths 1 to 70 cover every remainder modulo 8 several times, including the ones where padding
// spills into a further block.
TEST(StreamCipher, DecipherRestoresEveryLength) {
    const std::string key = "a modest key";
    for (std::size_t length = 1; length <= 70; ++length) {
        const auto original = RandomBytes(length, static_cast<std::uint32_t>(length));
        TMemoryStream stream(original);
        EncipherStream(stream, key);
        EXPECT_EQ(stream.Size() % 8, 0u);
        EXPECT_NE(Contents(stream), original);
        DecipherStream(stream, key);
        ASSERT_EQ(Contents(stream), original) << "length " << length;
    }
}

// Zero length is the exception to the padding rule: no block is added, so there is also nothing to
// remove.
TEST(StreamCipher, EmptyStreamStaysEmpty) {
    TMemoryStream stream;
    EncipherStream(stream, "key");
    EXPECT_EQ(stream.Size(), 0u);
    DecipherStream(stream, "key");
    EXPECT_EQ(stream.Size(), 0u);
}

std::vector<std::uint8_t> Enciphered(const std::string& key) {
    TMemoryStream stream(Bytes("the same plain text for both keys"));
    EncipherStream(stream, key);
    return Contents(stream);
}

// Blowfish mixes the key into 18 words of 4 bytes, which makes 72. The second check changes only
// byte 72 itself, to show that the last of them still counts.
TEST(StreamCipher, OnlyTheFirst72KeyBytesCount) {
    const std::string first72(72, 'k');
    EXPECT_EQ(Enciphered(first72 + "tail one"), Enciphered(first72 + "other tail"));
    EXPECT_NE(Enciphered(std::string(71, 'k') + "x"), Enciphered(first72));
}

TEST(StreamCipher, KeyLengthIsTakenModulo256) {
    std::string key;
    for (int i = 0; i < 300; ++i) {
        key.push_back(static_cast<char>('A' + i % 26));
    }
    // 300 modulo 256 is 44, so the first 44 characters must act as the whole key.
    EXPECT_EQ(Enciphered(key), Enciphered(key.substr(0, 44)));
}

TEST(StreamCipher, KeyWithoutUsableBytesIsRefused) {
    // Lengths 0, 256 and 512 all reduce to zero usable bytes. The refusal has to come before the
    // stream is touched, which the last check confirms.
    for (const std::string& key : {std::string(), std::string(256, 'z'), std::string(512, 'z')}) {
        TMemoryStream stream(Bytes("data"));
        EXPECT_THROW(EncipherStream(stream, key), ECipherError);
        EXPECT_THROW(DecipherStream(stream, key), ECipherError);
        EXPECT_EQ(Contents(stream), Bytes("data"));
    }
}

// Unlike an unusable key, a weak one raises no error: both calls return normally and neither
// enciphers, pads nor strips anything.
TEST(StreamCipher, WeakKeyLeavesTheStreamAsItWas) {
    // One of this key's S-boxes holds a word twice.
    const std::string weak = "key2031";
    ASSERT_TRUE(TBlowfish(Bytes(weak)).HasWeakSBox());
    EXPECT_FALSE(TBlowfish(Bytes("key2030")).HasWeakSBox());
    TMemoryStream stream(Bytes("unchanged"));
    EncipherStream(stream, weak);
    EXPECT_EQ(Contents(stream), Bytes("unchanged"));
    DecipherStream(stream, weak);
    EXPECT_EQ(Contents(stream), Bytes("unchanged"));
}

TEST(StreamCipher, PaddingCountBeyondTheStreamIsAnError) {
    // A block whose deciphered last byte claims 255 bytes of padding.
    TBlowfish cipher(Bytes("key"));
    std::uint32_t left = 0x11111111;
    // The top byte of the right half is stored last, so the block ends in 0xFF. Removing 255
    // filler bytes and the count from an 8-byte stream is impossible.
    std::uint32_t right = 0xFF000000;  // byte 7 of the block, little-endian
    cipher.Encipher(left, right);
    std::vector<std::uint8_t> block(8);
    StoreLittleEndian(left, &block[0]);
    StoreLittleEndian(right, &block[4]);
    TMemoryStream stream(block);
    EXPECT_THROW(DecipherStream(stream, "key"), ECipherError);
}

}  // namespace
}  // namespace qm::container
