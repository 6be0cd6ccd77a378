/*
 * Covers the output streams: CBinOutStream writes raw values, CStrOutStream writes readable text
 * to a file or into memory. In the file tests the stream lives in an inner block, so that it is
 * destroyed before the result is read back. Failed opens and writes show up as reports caught by
 * ReportCatcher, and the stream object stays usable.
 */
#include "olk/COutStream.h"

#include "olk/Alloc.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

using olk::CBinOutStream;
using olk::CStrOutStream;

TEST(COutStream, BinaryValuesAreLittleEndianWithoutSeparators)
{
    ScratchFolder folder;
    olk::CVirtualFileSystem fs;
    {
        CBinOutStream out(&fs, "bin.dat", false);
        ASSERT_TRUE(out.IsOpen());
        // The forms of text differ: "ab" is written with its closing zero, while happystring and
        // the wide string are written without one. The wide literal is the single unit 0x0102,
        // stored as 02 01.
        out << olk::happystring("hs") << u"\x0102" << "ab" << 'c' << 1.0f << uint32_t(0xA1B2C3D4) << int32_t(-2)
            << int16_t(-3);
        EXPECT_EQ(out.WriteBytes("\x01\x02", 2), 2);
    }
    // The length of 24 is given because the data holds zero bytes, at which a plain literal would
    // end.
    EXPECT_EQ(ReadHostFile("bin.dat"), std::string("hs\x02\x01" "ab\0c\x00\x00\x80\x3f\xd4\xc3\xb2\xa1"
                                                   "\xfe\xff\xff\xff\xfd\xff\x01\x02",
                                                   24));
    {
        CBinOutStream out(&fs, "bin.dat", true);   // appends
        out.WriteChar('z');
    }
    EXPECT_EQ(ReadHostFile("bin.dat").back(), 'z');
}

TEST(COutStream, TextValues)
{
    ScratchFolder folder;
    olk::CVirtualFileSystem fs;
    {
        CStrOutStream out(&fs, "text.txt", false);
        // The '\0' character leaves no byte between -1 and the bar, whereas a zero byte does
        // follow the A.
        out << 0.5f << ' ' << (1.0f / 3.0f) << ' ' << 1e20f << ' ' << uint32_t(4000000000u) << ' ' << int32_t(-12)
            << ' ' << int16_t(-1) << '\0' << "|" << u"A";
        // Seventeen bytes are one more than a row of the dump holds, so 16 * 15 = 0xF0 starts a
        // second row.
        uint8_t bytes[17];
        for (int i = 0; i < 17; ++i)
            bytes[i] = uint8_t(i * 15);
        EXPECT_EQ(out.WriteBytes(bytes, 17), 17);
    }
    EXPECT_EQ(ReadHostFile("text.txt"),
              std::string("0.5 0.3333333 1e+20 4000000000 -12 -1|A\0", 40)
                  + "\n0x00 0x0F 0x1E 0x2D 0x3C 0x4B 0x5A 0x69 0x78 0x87 0x96 0xA5 0xB4 0xC3 0xD2 0xE1\n0xF0");
}

TEST(COutStream, CompressedStreamsInsideAnArchive)
{
    ScratchFolder folder;
    olk::CFatVirtualFileSystem fs("s.vfs", 7);
    {
        CStrOutStream out(true, &fs, "deep.txt", false);
        out << "packed " << int32_t(42);
    }
    EXPECT_EQ(fs.IsCompressed("deep.txt"), 8);
    int handle = fs.Open("deep.txt", 1);
    // Reading at most 15 bytes into 16 zeroed ones keeps the text terminated. Read counts unpacked
    // bytes, 9 for "packed 42".
    char text[16] = {};
    EXPECT_EQ(fs.Read(handle, text, 15), 9);
    fs.Close(handle);
    EXPECT_STREQ(text, "packed 42");
}

TEST(COutStream, FailuresAreReportedAndTheStreamGoesOn)
{
    ScratchFolder folder;
    ReportCatcher reports;
    olk::CVirtualFileSystem fs;
    CBinOutStream out(&fs, "no/such/folder/x.bin", false);
    EXPECT_FALSE(out.IsOpen());
    EXPECT_TRUE(reports.Saw("ErrorOpenFile: no/such/folder/x.bin"));
    out.WriteInt(1);
    EXPECT_TRUE(reports.Saw("ErrorWriteFile: no/such/folder/x.bin"));
    // The base class has no destination, so it accepts no bytes and returns 0.
    olk::COutStream nothing;
    EXPECT_EQ(nothing.WriteBytes("x", 1), 0);
    EXPECT_STREQ(out.GetClassName(), "CBinOutStream");
    EXPECT_EQ(out.GetClassInfo()->parent, &olk::CFileOutStream::classInfo);
    EXPECT_EQ(olk::CFileOutStream::classInfo.parent, &olk::COutStream::classInfo);
}

TEST(COutStream, MemoryTextGrowsInSteps)
{
    CStrOutStream memory(false);
    EXPECT_TRUE(memory.IsMemory());
    EXPECT_STREQ(memory.GetClassName(), "CStrOutStream");
    memory << "x=" << int32_t(5);
    EXPECT_STREQ(memory.GetText(), "x=5");
    // With the three characters of "x=5" this makes exactly 70000, which no longer fits into
    // 65536, so the capacity becomes 2 * 65536. The 200000 characters below need 4 * 65536, as 3 *
    // 65536 is 196608.
    std::string block(70000 - 3, 'a');
    memory.WriteText(block.c_str());
    EXPECT_EQ(memory.GetUsed(), 70000);
    EXPECT_EQ(memory.GetCapacity(), 131072);
    CStrOutStream larger(false);
    larger.WriteText(std::string(200000, 'b').c_str());
    EXPECT_EQ(larger.GetCapacity(), 262144);
    EXPECT_EQ(larger.GetText()[200000], '\0');
    char* kept;
    {
        // Constructed with true, the stream leaves its buffer behind when it is destroyed, and the
        // caller has to free it with olk::Release.
        CStrOutStream keep(true);
        keep << "kept";
        kept = const_cast<char*>(keep.GetText());
    }
    EXPECT_STREQ(kept, "kept");
    olk::Release(kept);
}
