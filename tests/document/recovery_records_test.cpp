/*
 * Checks that recovery records survive a trip through bytes and that damaged bytes are refused.
 * SampleInfo supplies one filled record, and the tests encode it, change the bytes where needed
 * and hand them to Decode, which yields an empty optional on refusal.
 */
#include "document/recovery_records.h"

#include <gtest/gtest.h>

namespace qm::document {
namespace {

TRecoveryInfo SampleInfo() {
    TRecoveryInfo info;
    info.DocumentPath = "/home/ann/notes.qmr";
    info.Encrypted = true;
    info.DiskState.Exists = true;
    // The device number lies above the signed 64-bit range, and the times below need more than the
    // 53 bits a double holds exactly, so a narrowing encoder would show up.
    info.DiskState.Device = 0xFFFF'FFFF'FFFF'FFF0u;
    info.DiskState.Inode = 77;
    info.DiskState.Size = 1234;
    info.DiskState.ModifiedNanoseconds = 1'700'000'000'123'456'789;
    info.DiskState.TakenNanoseconds = 1'700'000'001'000'000'000;
    info.DiskState.Hash.fill(0xAB);
    return info;
}

// A new field must be added here too, or its loss in encoding goes unnoticed.
bool SameInfo(const TRecoveryInfo& a, const TRecoveryInfo& b) {
    const auto& x = a.DiskState;
    const auto& y = b.DiskState;
    return a.DocumentPath == b.DocumentPath && a.Encrypted == b.Encrypted && x.Exists == y.Exists &&
           x.Device == y.Device && x.Inode == y.Inode && x.Size == y.Size &&
           x.ModifiedNanoseconds == y.ModifiedNanoseconds &&
           x.TakenNanoseconds == y.TakenNanoseconds && x.Hash == y.Hash;
}

TEST(RecoveryRecordsTest, InfoComesBackAsWritten) {
    const TRecoveryInfo info = SampleInfo();
    const std::optional<TRecoveryInfo> read = TRecoveryInfo::Decode(info.Encode());
    ASSERT_TRUE(read);
    EXPECT_TRUE(SameInfo(*read, info));
}

TEST(RecoveryRecordsTest, PendingArticleComesBackAsWrittenWithOrWithoutBody) {
    // The second body holds a zero byte after its seventh character, so its length is given; a
    // plain C string would stop there.
    for (const std::optional<std::string>& body :
         {std::optional<std::string>(),
          std::optional<std::string>(std::string("{\\rtf1 \0x}", 11))}) {
        const TPendingArticle pending{{"Travel", "Atlas", "http://a", "Isl\xE9s", body, 42}};
        const std::optional<TPendingArticle> read = TPendingArticle::Decode(pending.Encode());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Article, pending.Article);
    }
}

TEST(RecoveryRecordsTest, CutOrPaddedOrForeignBytesAreRefused) {
    const std::vector<std::uint8_t> info = SampleInfo().Encode();
    const std::vector<std::uint8_t> pending =
        TPendingArticle{{"T", "", "", "x", std::string("body"), 1}}.Encode();
    // Tries each proper prefix, from no bytes to one byte short.
    for (std::size_t length = 0; length < info.size(); ++length)
        EXPECT_FALSE(TRecoveryInfo::Decode(std::span(info).first(length))) << length;
    for (std::size_t length = 0; length < pending.size(); ++length)
        EXPECT_FALSE(TPendingArticle::Decode(std::span(pending).first(length))) << length;

    std::vector<std::uint8_t> padded = info;
    // One extra byte is enough for refusal, even a zero.
    padded.push_back(0);
    EXPECT_FALSE(TRecoveryInfo::Decode(padded));
    // Each record is only ever read as its own kind.
    EXPECT_FALSE(TRecoveryInfo::Decode(pending));
    EXPECT_FALSE(TPendingArticle::Decode(info));
}

TEST(RecoveryRecordsTest, LengthBeyondTheBytesIsRefusedBeforeReading) {
    std::vector<std::uint8_t> info = SampleInfo().Encode();
    // The first field's length, made huge.
    info[3] = 0x7F;
    EXPECT_FALSE(TRecoveryInfo::Decode(info));
}

}  // namespace
}  // namespace qm::document
