/*
 * Writes values through a ByteWriter and reads them back through a ByteReader, then drives the
 * reader past its limits. A failed read, seek or sub-reader leaves the reader in a failed state
 * that later reads respect, so a caller can chain reads and check once at the end. Counts are
 * compared with the remaining bytes before anything relies on them.
 */
#include "olk/ByteIO.h"

#include <gtest/gtest.h>

#include <limits>

using olk::ByteReader;
using olk::ByteWriter;

TEST(ByteIO, WriterAndReaderRoundTripEveryWidthLittleEndian)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    out.WriteU8(0xAB);
    out.WriteU16(0x1234);
    out.WriteU32(0xDEADBEEF);
    out.WriteU64(0x0102030405060708ull);
    out.WriteI16(-2);
    out.WriteI32(std::numeric_limits<int32_t>::min());
    out.WriteI64(-3);
    out.WriteF32(1.5f);
    out.WriteF64(-0.25);
    // The sum is 41, so values are packed without padding or alignment.
    ASSERT_EQ(bytes.size(), 1u + 2 + 4 + 8 + 2 + 4 + 8 + 4 + 8);
    // Offset 1 follows the single U8, and offset 3 follows the U8 and the U16.
    EXPECT_EQ(bytes[1], 0x34);   // low byte first
    EXPECT_EQ(bytes[3], 0xEF);

    ByteReader in(bytes.data(), bytes.size());
    uint8_t u8;
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    int16_t i16;
    int32_t i32;
    int64_t i64;
    float f32;
    double f64;
    // The chain must keep the order of the writes, because the bytes carry no type marks; && stops
    // at the first failure.
    EXPECT_TRUE(in.ReadU8(u8) && in.ReadU16(u16) && in.ReadU32(u32) && in.ReadU64(u64) && in.ReadI16(i16) &&
                in.ReadI32(i32) && in.ReadI64(i64) && in.ReadF32(f32) && in.ReadF64(f64));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(u32, 0xDEADBEEFu);
    EXPECT_EQ(u64, 0x0102030405060708ull);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(i32, std::numeric_limits<int32_t>::min());
    EXPECT_EQ(i64, -3);
    EXPECT_EQ(f32, 1.5f);
    EXPECT_EQ(f64, -0.25);
    EXPECT_TRUE(in.AtEnd());
    EXPECT_TRUE(in.Ok());
}

TEST(ByteIO, ShortReadFailsAndLaterReadsRespectIt)
{
    const uint8_t bytes[] = {1, 2, 3};
    ByteReader in(bytes, sizeof bytes);
    uint16_t a = 7;
    uint32_t b = 7;
    EXPECT_TRUE(in.ReadU16(a));
    // Only one of the four bytes needed is left. The output is set to 0, so the earlier 7 does not
    // survive the failure.
    EXPECT_FALSE(in.ReadU32(b));
    EXPECT_EQ(b, 0u);
    EXPECT_TRUE(in.Failed());
    uint8_t c = 9;
    EXPECT_FALSE(in.ReadU8(c));   // one byte was left, but the reader has failed
    EXPECT_EQ(in.BytesLeft(), 0u);
}

TEST(ByteIO, CountsAreCheckedAgainstTheBytesLeftWithoutOverflow)
{
    std::vector<uint8_t> bytes;
    ByteWriter out(bytes);
    out.WriteU32(3);
    for (int i = 0; i < 3; ++i)
        out.WriteU32(i);
    out.WriteU32(0xFFFFFFFFu);

    ByteReader in(bytes.data(), bytes.size());
    uint32_t count = 0;
    // The buffer holds 4 + 12 + 4 = 20 bytes. After the count 16 remain, and 3 elements of 4 bytes
    // need 12, so the count is accepted.
    EXPECT_TRUE(in.ReadCount(count, 4));
    EXPECT_EQ(count, 3u);
    // 2^62 * 8 is 2^65, which wraps to 0 in 64 bits and would seem to fit.
    EXPECT_FALSE(in.Fits(uint64_t(1) << 62, 8));   // would overflow if multiplied
    // Sub also moves the parent past the 12 bytes, so the next ReadCount meets 0xFFFFFFFF and not
    // the first element.
    ByteReader tail = in.Sub(12);
    EXPECT_EQ(tail.BytesLeft(), 12u);
    EXPECT_FALSE(in.ReadCount(count, 4));            // 0xFFFFFFFF elements do not follow
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(in.Failed());
}

TEST(ByteIO, SeekSkipAndSubReadersStayInsideTheSpan)
{
    const uint8_t bytes[] = {10, 20, 30, 40};
    ByteReader in(bytes, sizeof bytes);
    EXPECT_TRUE(in.Skip(3));
    // Seek counts from the start of the span, not from the current position, so the next byte read
    // is 20.
    EXPECT_TRUE(in.Seek(1));
    uint8_t v = 0;
    EXPECT_TRUE(in.ReadU8(v));
    EXPECT_EQ(v, 20);
    EXPECT_FALSE(in.Seek(5));
    EXPECT_TRUE(in.Failed());

    ByteReader again(bytes, sizeof bytes);
    ByteReader sub = again.Sub(8);
    // An oversized request fails both the new reader and the one it was taken from.
    EXPECT_TRUE(sub.Failed());
    EXPECT_TRUE(again.Failed());

    // A null pointer counts as an empty span whatever length is passed.
    ByteReader empty(nullptr, 10);
    EXPECT_EQ(empty.BytesLeft(), 0u);
    EXPECT_FALSE(empty.ReadU8(v));
}
