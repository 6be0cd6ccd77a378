/*
 * Checks how CGUIModel reads its definition block, writes it back and accounts for its memory.
 * Read runs ReadDefinition over a string and Write returns what WriteDefinition emits, so one test
 * can feed the written text into a second model. The models are built with a null window, which
 * keeps the tests to names, counts and orientation.
 */
#include "libvorrel/gui/drawables/CGUIModel.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

int Read(CGUIModel& model, const char* text)
{
    TextLoader loader(text);
    return model.ReadDefinition(loader);
}

std::string Write(const CGUIModel& model)
{
    MDSTextOutStream out(false);
    model.WriteDefinition(out);
    // A std::string must not be built from a null pointer, so a null text becomes an empty string.
    return out.MemoryText() ? out.MemoryText() : "";
}

}

TEST(CGUIModel, ReadsEveryKeywordOfTheBlock)
{
    CGUIModel model(nullptr);
    ASSERT_EQ(Read(model, "INITIAL_SIZE 4 MODEL0 \"a.txt\" MODEL1 \"b.txt\" MODEL2 \"c.txt\" UP_DOWN_ORIENTATION "
                          "END_OF_MODEL"),
              0);
    EXPECT_EQ(model.GetComponentCount(), 4);
    EXPECT_EQ(model.GetSliceName(0), "a.txt");
    EXPECT_EQ(model.GetSliceName(1), "b.txt");
    EXPECT_EQ(model.GetSliceName(2), "c.txt");
    EXPECT_EQ(model.GetOrientation(), 0);
    EXPECT_EQ(model.GetSliceModel(1), nullptr);   // names only: loading is the window reader's step
    ASSERT_EQ(Read(model, "LEFT_RIGHT_ORIENTATION INITIAL_SIZE -3 END_OF_MODEL"), 0);
    EXPECT_EQ(model.GetOrientation(), 1);
    // The size of -3 is read without error but comes out as 0.
    EXPECT_EQ(model.GetComponentCount(), 0);
}

TEST(CGUIModel, ForeignKeywordsAndMissingEndsFail)
{
    // In turn: a keyword foreign to the block, no end keyword, no text, and the wrong end keyword.
    for (const char* text : {"MODEL0 \"a\" POSX 3 END_OF_MODEL", "INITIAL_SIZE 2", "", "END_OF_TEXT"}) {
        SCOPED_TRACE(text);
        CGUIModel model(nullptr);
        EXPECT_EQ(Read(model, text), -1);
    }
}

TEST(CGUIModel, WritesSizeThenLoadedSlicesThenOrientation)
{
    CGUIModel model(nullptr);
    ASSERT_EQ(Read(model, "MODEL1 \"mid.txt\" UP_DOWN_ORIENTATION END_OF_MODEL"), 0);
    // A slice with a name but no loaded model is not written.
    EXPECT_EQ(Write(model), "INITIAL_SIZE 0\r\nUP_DOWN_ORIENTATION\r\n");
    model.SetOrientation(1);
    model.SetComponentCount(7);
    CGUIModel back(nullptr);
    // WriteDefinition leaves out END_OF_MODEL, and a read without it returns -1, so it is appended
    // here.
    ASSERT_EQ(Read(back, (Write(model) + "END_OF_MODEL").c_str()), 0);
    EXPECT_EQ(back.GetComponentCount(), 7);
    EXPECT_EQ(back.GetOrientation(), 1);
}

TEST(CGUIModel, WithoutAMiddleSliceTheExtentIsZeroAndTheReportCountsTheNames)
{
    CGUIModel model(nullptr);
    EXPECT_EQ(model.GetMiddleWidth(), 0);
    EXPECT_EQ(model.GetMiddleHeight(), 0);
    EXPECT_EQ(model.SetSliceModel(1, "missing.txt"), nullptr);   // no window: nothing loads
    EXPECT_EQ(model.GetSliceName(1), "missing.txt");
    CGUIModel copy(model, nullptr);
    EXPECT_EQ(copy.GetSliceName(1), "missing.txt");
    MemoryUsageReport report;
    copy.ReportMemory(report);
    ASSERT_EQ(report.GetEntries().size(), 1u);
    EXPECT_EQ(report.GetEntries()[0].name, "GUIModel");
    // 11 is the length of "missing.txt", the one name the copy holds.
    EXPECT_EQ(report.GetEntries()[0].bytes, sizeof(CGUIModel) + 11);
}
