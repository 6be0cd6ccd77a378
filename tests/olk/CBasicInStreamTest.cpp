/*
 * Reads from a string and from a file through the same stream calls, and checks the end of data,
 * the class information and the ownership of a file handle. A stream on an open file returns 0 or
 * a short count at the end, while one that failed to open returns -1.
 */
#include "olk/CBasicInStream.h"

#include "olk/CVirtualFileSystem.h"
#include "tests/olk/ArchiveTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <string>

TEST(CBasicInStream, StringStreamReadsSkipsAndEnds)
{
    olk::CStringInStream in("abc");
    char buffer[4] = {};
    EXPECT_EQ(in.Read(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    EXPECT_EQ(in.Remaining(), 1);
    // Skipping 5 with 1 left stops at the end.
    in.Skip(5);
    EXPECT_TRUE(in.Eof());
    EXPECT_EQ(in.Read(buffer, 2), 0);
    EXPECT_STREQ(in.GetClassName(), "CStringInStream");
    EXPECT_EQ(in.GetClassInfo()->parent, &olk::CBasicInStream::classInfo);
    EXPECT_EQ(olk::CBasicInStream::classInfo.parent, &olk::CObject::classInfo);
}

TEST(CBasicInStream, FileStreamReadsThroughTheFileSystem)
{
    ScratchFolder folder;
    WriteHostFile("in.txt", "0123456789");
    olk::CVirtualFileSystem fs;
    {
        // The name differs from the file's in case, and opening must still succeed.
        olk::CFileInStream in(&fs, "IN.TXT");
        ASSERT_TRUE(in.IsOpen());
        char buffer[4];
        EXPECT_EQ(in.Read(buffer, 3), 3);
        in.Skip(4);
        // 3 read and 4 skipped leave 3 of 10, so the request for 4 below comes back short.
        EXPECT_EQ(in.Remaining(), 3);
        EXPECT_EQ(in.Read(buffer, 4), 3);
        EXPECT_EQ(std::string(buffer, 3), "789");
        EXPECT_TRUE(in.Eof());
    }
    int handle = fs.Open("in.txt", 1);
    {
        olk::CFileInStream in(&fs, handle);
        EXPECT_EQ(in.Remaining(), 10);
    }
    EXPECT_EQ(fs.Close(handle), -1);   // the stream closed it
    // Created before the failing open so that its report is collected.
    ReportCatcher reports;
    olk::CFileInStream missing(&fs, "missing.txt");
    EXPECT_FALSE(missing.IsOpen());
    EXPECT_TRUE(reports.Saw("Error"));
    EXPECT_TRUE(missing.Eof());
    char c;
    EXPECT_EQ(missing.Read(&c, 1), -1);
}
