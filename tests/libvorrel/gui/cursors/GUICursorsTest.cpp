// Cursor files, the cursor list record and the two cursor sets.

#include "libvorrel/gui/cursors/GUICursors.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/cursors/GUICursorFile.h"
#include "libvorrel/gui/cursors/GUICursorList.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/BasicApp.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/LogFacility.h"
#include "platform/PlatCursor.h"
#include "platform/PlatDisplay.h"
#include "platform/PlatInput.h"
#include "platform/PlatMessage.h"
#include "platform/PlatTime.h"
#include "platform/PlatWindow.h"
#include "tests/libvorrel/gui/CursorTestFiles.h"
#include "tests/libvorrel/render/GLTestScreen.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace cursorfiles;

// Follows cursors from file bytes to the pointer on screen. Files built in memory go through the
// decoders into CursorFileData, cursor lists go through SerializeCursorList in text and binary
// form, and the sets load such lists and files by name from the test archive. In a CWinCursorSet a
// selection picks the cursor, an animation step chooses its frame, and applying or drawing uses
// that frame only if the pointer test allows it, so the tests make the calls in that order. Sets
// built with false have no timer thread and move only when the test steps them.
const uint8_t* Bytes(const std::string& s)
{
    return reinterpret_cast<const uint8_t*>(s.data());
}

// Returns the decoder's own result, 0 or -1, so callers can check failures as well as frames. The
// scope object lives until the return and so covers the whole decode.
int DecodeAni(const std::string& file, CursorFileData& out)
{
    olk::CAssertReturnScope returning;
    return DecodeAnimatedCursor(Bytes(file), file.size(), "test.ani", out);
}

// The 9 is the rate handed to the decoder for the single frame, and the static cursor test reads
// it back from frames[0].rate.
int DecodeCur(const std::string& file, CursorFileData& out)
{
    olk::CAssertReturnScope returning;
    return DecodeStaticCursor(Bytes(file), file.size(), 9, "test.cur", out);
}

// ---- files ---------------------------------------------------------------------------------------

TEST(CursorFile, StaticCursorGivesPixelsMaskAndHotspot)
{
    // A 32-bit image without alpha values takes its transparency from the mask.
    const std::string image = Dib32(
        3, 2, [](int x, int y) { return uint32_t(0x10 * x + 0x1000 * y); }, [](int x, int y) { return x == 2 && y == 0; });
    // The arguments after the image are the hot spot (2, 1) and the size 3 x 2.
    const std::string file = IconWithHeader(image, 2, 1, 3, 2);
    CursorFileData data;
    ASSERT_EQ(DecodeCur(file, data), 0);
    ASSERT_EQ(data.frames.size(), 1u);
    const CursorImage& decoded = data.frames[0].image;
    EXPECT_FALSE(data.animated);
    EXPECT_EQ(data.frames[0].rate, 9);
    EXPECT_EQ(decoded.width, 3);
    EXPECT_EQ(decoded.height, 2);
    EXPECT_EQ(decoded.hotspotX, 2);
    EXPECT_EQ(decoded.hotspotY, 1);
    // Unmasked pixels get alpha 0xFF and the masked one gets alpha 0 but keeps its colour. Pixel
    // (2, 0) is 0x10 * 2 = 0x20 and stays 0x00000020, while (1, 1) is 0x1010 and becomes
    // 0xFF001010.
    EXPECT_EQ(decoded.argb, (std::vector<uint32_t>{0xFF000000u, 0xFF000010u, 0x00000020u, 0xFF001000u,
                                                   0xFF001010u, 0xFF001020u}));
}

TEST(CursorFile, PaletteImagesReadTheirIndices)
{
    // A 1-bit 2 x 1 image: palette black and white, pixels white then black, the second masked.
    std::string image;
    // A 40-byte bitmap header: its size, width 2, height 2, one plane, one bit per pixel, then six
    // zero fields. The height counts the colour row and the mask row together, so 2 stands for an
    // image one pixel high.
    PutU32(image, 40);
    PutU32(image, 2);
    PutU32(image, 2);
    PutU16(image, 1);
    PutU16(image, 1);
    for (int i = 0; i < 6; ++i)
        PutU32(image, 0);
    // Palette entry 0 is black and entry 1 is white, so a set bit in the colour row means white.
    PutU32(image, 0x000000);
    PutU32(image, 0xFFFFFF);
    PutU32(image, 0x80000000u);   // colour row: bits 1, 0 (first byte 0x80)
    // Rows are padded to four bytes and the leftmost pixel is the top bit of the first byte. The
    // 0x80 therefore has to stand at size - 4, and the last byte is cleared.
    image[image.size() - 4] = char(0x80), image[image.size() - 1] = 0;
    PutU32(image, 0);
    // 0x40 is the bits 0, 1: the first pixel is opaque and the second transparent, which gives
    // white with full alpha and then black with alpha 0.
    image[image.size() - 4] = char(0x40);   // mask row: second pixel transparent
    CursorImage decoded;
    olk::CAssertReturnScope returning;
    ASSERT_EQ(DecodeCursorImage(Bytes(image), image.size(), "palette", decoded), 0);
    EXPECT_EQ(decoded.argb, (std::vector<uint32_t>{0xFFFFFFFFu, 0x00000000u}));
}

TEST(CursorFile, AnimatedCursorAppliesRatesBeforeTheSequence)
{
    AniOptions options;
    // One rate for each of the three stored frames, in file order. They replace the header's rate
    // of 5, which is still reported as defaultRate.
    options.rates = {3, 3, 6};
    CursorFileData data;
    ASSERT_EQ(DecodeAni(AniFile(options), data), 0);
    EXPECT_TRUE(data.animated);
    EXPECT_EQ(data.defaultRate, 5);
    ASSERT_EQ(data.frames.size(), 3u);
    EXPECT_EQ(data.frames[2].rate, 6);
    EXPECT_EQ(data.frames[0].image.hotspotY, 2);

    // The sequence reorders frames that already carry their rates. Step 0 shows stored frame 2
    // with its rate 6, and steps 1 and 2 show stored frame 0 with rate 3. Were the rates applied
    // by step instead, frames[0].rate would be 3.
    options.sequence = {2, 0, 0};
    // The same data object is decoded into again and still holds three frames, so a decode
    // replaces the earlier frames and does not append to them.
    ASSERT_EQ(DecodeAni(AniFile(options), data), 0);
    ASSERT_EQ(data.frames.size(), 3u);
    EXPECT_EQ(data.frames[0].image.argb[0], 0xFF0000FFu);
    EXPECT_EQ(data.frames[0].rate, 6);
    EXPECT_EQ(data.frames[1].image.argb[0], 0xFFFF0000u);
    EXPECT_EQ(data.frames[2].rate, 3);

    options = AniOptions();   // without a rate chunk every frame has the header's rate
    ASSERT_EQ(DecodeAni(AniFile(options), data), 0);
    for (const CursorFrameData& frame : data.frames)
        EXPECT_EQ(frame.rate, 5);
}

TEST(CursorFile, CraftedFilesFailWithAReason)
{
    const std::string ani = AniFile(AniOptions());
    // Takes the file by value and overwrites four bytes at the offset, low byte first, so the good
    // file stays usable for the other cases.
    auto patched = [](std::string file, size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[offset + size_t(i)] = char((value >> (8 * i)) & 0xFF);
        return file;
    };
    AniOptions listFirst;
    listFirst.headerFirst = false;
    AniOptions shortRates;
    // Two rates for three frames.
    shortRates.rates = {1, 2};
    AniOptions badSequence;
    // The three frames have the indices 0 to 2, so 3 is the first one out of range.
    badSequence.sequence = {0, 1, 3};
    AniOptions hugeFrame;
    hugeFrame.size = 300;
    const size_t frameCount = 12 + 8 + 4;      // RIFF header, "anih" and its size, header size
    // The 44 bytes are the whole "anih" chunk, 8 for tag and size and 36 for the header. Then come
    // 12 for the start of the frame list and 4 for the first icon's tag, which puts the size field
    // at 72.
    const size_t firstIconSize = 12 + 44 + 12 + 4;   // up to the first icon's size field
    struct Case { const char* what; std::string file; bool animated; };
    // In the .cur cases the image starts at 22, after a 6-byte file header and one 16-byte
    // directory entry, and offset 14 is that entry's image size. Within the image, 22 + 8 is the
    // height, 22 + 12 holds planes and bit count together (0x00100001 is 1 plane, 16 bits), and 22
    // + 16 is the compression.
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"no frame list", ani.substr(0, 12 + 44), true},
        {"frame list first", AniFile(listFirst), true},
        {"zero frames", patched(ani, frameCount, 0), true},
        {"too many frames", patched(ani, frameCount, 100000), true},
        {"icon size past the end", patched(ani, firstIconSize, 0x7FFFFFF0u), true},
        {"icon smaller than its header", patched(ani, firstIconSize, 10), true},
        {"cut in the middle", ani.substr(0, ani.size() - 20), true},
        {"short rates", AniFile(shortRates), true},
        {"sequence past the frames", AniFile(badSequence), true},
        {"image too large", AniFile(hugeFrame), true},
        {"cur cut short", CurFile(4, 4, 0, 0, 0xFF000000u).substr(0, 30), false},
        {"cur size past the end", patched(CurFile(4, 4, 0, 0, 0xFF000000u), 14, 0xFFFFFFFFu), false},
        {"cur header only", CurFile(4, 4, 0, 0, 0).substr(0, 22), false},
        {"cur odd height", patched(CurFile(4, 4, 0, 0, 0), 22 + 8, 7), false},
        {"cur 16 bits", patched(CurFile(4, 4, 0, 0, 0), 22 + 12, 0x00100001u), false},
        {"cur compressed", patched(CurFile(4, 4, 0, 0, 0), 22 + 16, 1), false},
        {"cur header size past the image", patched(CurFile(4, 4, 0, 0, 0), 22, 0x10000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new log for each case, so the lines found below come from this decode and not from an
        // earlier one.
        ReportLog log;
        CursorFileData data;
        // A marker value. A decoder that filled the caller's object before it had finished
        // checking the file would overwrite it.
        data.defaultRate = 77;
        EXPECT_EQ(c.animated ? DecodeAni(c.file, data) : DecodeCur(c.file, data), -1);
        EXPECT_FALSE(log.Lines().empty());
        EXPECT_EQ(data.defaultRate, 77);   // the output stays as it was
    }
}

// ---- the list record -----------------------------------------------------------------------------

std::vector<SubCursor> SampleList()
{
    std::vector<SubCursor> list(3);
    const char* names[3] = {"Strateg Default", "Strateg Busy", "Odd \"quoted\" name"};
    const char* files[3] = {"Share/Cursors/arrow.cur", "Share/Cursors/busy.ani", "Share\\Cursors\\odd.cur"};
    for (int i = 0; i < 3; ++i) {
        // Gives the ids -3, 4 and 11, so a negative id is covered and no id equals its list
        // position. The quotes in the third name and the backslashes in its path have to survive
        // the text form too.
        list[size_t(i)].id = i * 7 - 3;
        list[size_t(i)].name = names[i];
        list[size_t(i)].context = i == 1 ? "wait" : "";
        list[size_t(i)].file = files[i];
    }
    return list;
}

void ExpectSame(const std::vector<SubCursor>& a, const std::vector<SubCursor>& b)
{
    // The loop indexes b by the size of a. A failed ASSERT leaves only this helper, and the
    // calling test goes on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_STREQ(a[i].name.c_str(), b[i].name.c_str());
        EXPECT_STREQ(a[i].context.c_str(), b[i].context.c_str());
        EXPECT_STREQ(a[i].file.c_str(), b[i].file.c_str());
    }
}

// Takes the list by value because SerializeCursorList works on a vector it may change, while
// callers pass constant or temporary lists.
std::string WrittenList(std::vector<SubCursor> list)
{
    MDSTextOutStream out(false);
    CMDSStream stream(&out);
    EXPECT_EQ(SerializeCursorList(MDS_SAVE | MDS_OPEN | MDS_CLOSE, &stream, list), MDS_OK);
    // MemoryText can be null, and a std::string must not be built from a null pointer.
    return out.MemoryText() ? out.MemoryText() : "";
}

TEST(CursorList, RoundTripsInTextAndBinaryForm)
{
    const std::vector<SubCursor> written = SampleList();
    const std::string text = WrittenList(written);
    EXPECT_NE(text.find("ListOfCursor ARRAY 3"), std::string::npos) << text;
    EXPECT_NE(text.find("END_OF_ListOfCursor"), std::string::npos) << text;
    {
        TextLoader in(text.c_str());
        CMDSStream stream(&in);
        std::vector<SubCursor> read(5);   // loading clears first
        // With MDS_LOAD and MDS_SAVE both given the call loads: the five blank entries are
        // replaced by the three that were written.
        ASSERT_EQ(SerializeCursorList(MDS_LOAD | MDS_SAVE, &stream, read), MDS_OK);
        ExpectSame(read, written);
        // Writing what was read gives the same text.
        EXPECT_EQ(WrittenList(read), text);
    }
    // Declared outside the block because its bytes are read after the writing stream is gone.
    MDSBinOutStream binary;
    {
        std::vector<SubCursor> list = written;
        CMDSStream stream(&binary);
        ASSERT_EQ(SerializeCursorList(MDS_SAVE, &stream, list), MDS_OK);
    }
    BinLoader in(binary.MemoryData(), binary.MemoryDataLength());
    CMDSStream stream(&in);
    std::vector<SubCursor> read;
    ASSERT_EQ(SerializeCursorList(MDS_LOAD, &stream, read), MDS_OK);
    ExpectSame(read, written);
}

TEST(CursorList, BrokenListsFailAndLeaveTheVector)
{
    const std::string text = WrittenList(SampleList());
    auto replaced = [&text](const char* from, const char* to) {
        std::string copy = text;
        // Changes the first match only. The searched text has to occur in the written list, since
        // replace throws std::out_of_range when find returns npos.
        copy.replace(copy.find(from), std::strlen(from), to);
        return copy;
    };
    struct Case { std::string text; int result; };
    // The expected code tells how far the load got. A wrong name around the list gives
    // MDS_NAME_MISMATCH and a wrong array keyword MDS_NO_ARRAY. A bad count or a damaged record
    // gives MDS_ELEMENT_FAILED, as with ARRAY 4, where only three records follow.
    const std::vector<Case> cases = {
        {"", MDS_NAME_MISMATCH},
        {replaced("Cursor RECORD", "Cursors RECORD"), MDS_NAME_MISMATCH},
        {replaced("ARRAY 3", "ARRAY 4"), MDS_ELEMENT_FAILED},
        {replaced("ARRAY 3", "ARRAY 99999999"), MDS_ELEMENT_FAILED},
        {replaced("ARRAY 3", "ARRAY -1"), MDS_ELEMENT_FAILED},
        {replaced("ARRAY 3", "LIST 3"), MDS_NO_ARRAY},
        {replaced("id INT", "id STR"), MDS_ELEMENT_FAILED},
        {replaced("END_OF_ListOfCursor", "END_OF_Other"), MDS_NAME_MISMATCH},
        {text.substr(0, text.size() / 2), MDS_ELEMENT_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextLoader in(c.text.c_str());
        CMDSStream stream(&in);
        std::vector<SubCursor> read = SampleList();
        // One entry tells an untouched vector from one that was cleared (0) or partly filled with
        // the list's records.
        read.resize(1);
        EXPECT_EQ(SerializeCursorList(MDS_LOAD, &stream, read), c.result);
        EXPECT_EQ(read.size(), 1u);
    }
}

// ---- the sets ------------------------------------------------------------------------------------

class CursorSetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The platform may already be running when the test begins. Only the fixture that started
        // it shuts it down in TearDown.
        if (!plat::IsStarted()) {
            ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
            m_startedHere = true;
        }
        AniOptions animated;
        animated.rates = {3, 3, 6};
        AniOptions sequenced = animated;
        // Shows the stored frames in the order 1, 2, 0, so with the rates 3, 3, 6 the steps have
        // the rates 3, 6, 3.
        sequenced.sequence = {1, 2, 0};
        archive.Write("arrow.cur", CurFile(16, 16, 0, 0, 0xFFFFFFFFu));
        archive.Write("busy.ani", AniFile(animated));
        archive.Write("seq.ani", AniFile(sequenced));
        // The content is the same valid cursor as arrow.cur, so a refusal can only come from the
        // name.
        archive.Write("upper.CUR", CurFile(16, 16, 0, 0, 0xFFFFFFFFu));
        archive.Write("broken.cur", "not a cursor");
    }
    void TearDown() override
    {
        if (m_startedHere)
            plat::Shutdown();
    }

    // Writes the entries as Cursor.txt in the archive, in text form and with their positions as
    // ids. Sets and managers created afterwards load that name.
    void WriteList(const std::vector<std::pair<const char*, const char*>>& entries)
    {
        std::vector<SubCursor> list;
        for (const auto& [name, file] : entries) {
            SubCursor entry;
            entry.id = static_cast<int>(list.size());
            entry.name = name;
            entry.file = file;
            list.push_back(entry);
        }
        archive.Write("Cursor.txt", WrittenList(list));
    }

    ResourceArchive archive;
    bool m_startedHere = false;
};

TEST_F(CursorSetTest, ListLoadsAndOnlyLowerCaseCurAndAniFilesBecomeCursors)
{
    WriteList({{"Strateg Default", "arrow.cur"},
               {"Strateg Busy", "busy.ani"},
               {"Upper", "upper.CUR"},
               {"Broken", "broken.cur"},
               {"Missing", "missing.cur"},
               {"Sequenced", "seq.ani"}});
    ReportLog log;
    CWinCursorSet set(false);
    ASSERT_EQ(set.LoadCursorList("Cursor.txt"), 0);
    // The entries keep all six lines of the list, but cursor indices count only the files that
    // loaded. "Sequenced" is therefore entry 5 and cursor 2.
    EXPECT_EQ(set.GetEntries().size(), 6u);
    EXPECT_EQ(set.FindCursor("Strateg Default"), 0);
    EXPECT_EQ(set.FindCursor("Strateg Busy"), 1);
    EXPECT_EQ(set.FindCursor("Sequenced"), 2);
    EXPECT_EQ(set.FindCursor("Upper"), -1);
    EXPECT_EQ(set.FindCursor("Broken"), -1);
    // Names are compared with case.
    EXPECT_EQ(set.FindCursor("strateg default"), -1);
    EXPECT_EQ(set.FindCursor(nullptr), 0);
    EXPECT_EQ(log.Lines().size(), 3u);   // upper case, broken and missing
    // Adding the file directly is refused in the same way as through the list.
    EXPECT_EQ(set.AddCursor("upper.CUR", "Upper"), -1);
    EXPECT_FALSE(set.IsAnimated(0));
    EXPECT_TRUE(set.IsAnimated(1));
    EXPECT_EQ(set.GetDefaultRate(), 5);
    EXPECT_EQ(set.GetFrameRate(2, 0), 3);   // sequence 1, 2, 0 after the rates 3, 3, 6
    EXPECT_EQ(set.GetFrameRate(2, 1), 6);
    EXPECT_EQ(set.GetFrameRate(2, 2), 3);
}

// The window manager makes the system set from the list and selects through it by name.
TEST_F(CursorSetTest, TheManagersSetSelectsOnlyCursorsItHas)
{
    WriteList({{"Strateg Default", "arrow.cur"}, {"Strateg Busy", "busy.ani"}});
    GUIWndManager manager;
    EXPECT_FALSE(manager.SetCursor("Strateg Busy"));   // no set yet
    manager.CreateCursorSet("Cursor.txt", "Soft_cursor.txt");
    // The cast also checks which of the two set classes the manager made.
    auto* set = dynamic_cast<CWinCursorSet*>(manager.GetCursorSet());
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(manager.SetCursor("Strateg Busy"));
    EXPECT_EQ(set->GetCurrentIndex(), 1);
    EXPECT_FALSE(manager.SetCursor("Nothing"));
    // The manager refuses a null name, although FindCursor in the set answers a null name with
    // index 0. Both refusals leave the selection on cursor 1.
    EXPECT_FALSE(manager.SetCursor(nullptr));
    EXPECT_EQ(set->GetCurrentIndex(), 1);
}

TEST_F(CursorSetTest, AnimatedFramesLastTheirRatePlusOneSteps)
{
    CWinCursorSet set(false);
    const int busy = set.AddCursor("busy.ani", "Strateg Busy");
    ASSERT_EQ(busy, 0);
    EXPECT_EQ(set.SelectCursorByName("Strateg Busy"), 0);   // none was selected
    // The steps of each frame in turn, from the first selection on (all counters start at 0).
    std::vector<int> steps;
    // 29 steps, two rounds of the animation. A rate of 3 lasts 4 steps and a rate of 6 lasts 7.
    // Frame 0 is recorded only 3 times in the first round, because GetCurrentStep is read after
    // each step and the fourth one already moves on to frame 1.
    for (int i = 0; i < 3 + 4 + 7 + 4 + 4 + 7; ++i) {
        set.AnimationStep();
        steps.push_back(set.GetCurrentStep());
    }
    // Spells out pairs of frame and number of steps into one value per step, to compare with the
    // recording.
    std::vector<int> expected;
    for (auto [frame, count] : std::vector<std::pair<int, int>>{{0, 3}, {1, 4}, {2, 7}, {0, 4}, {1, 4}, {2, 7}})
        expected.insert(expected.end(), size_t(count), frame);
    EXPECT_EQ(steps, expected);
    // Selecting it again restarts at step 0.
    for (int i = 0; i < 5; ++i)   // frame 0 for 4 steps, then frame 1
        set.AnimationStep();
    EXPECT_EQ(set.GetCurrentStep(), 1);
    // Selecting the cursor that is already current is not ignored: it takes the animation back to
    // its first frame.
    set.SelectCursor(busy);
    EXPECT_EQ(set.GetCurrentStep(), 0);
}

TEST_F(CursorSetTest, UnknownNameKeepsTheSelectionAndBadIndicesFail)
{
    CWinCursorSet set(false);
    ASSERT_EQ(set.AddCursor("arrow.cur", "Arrow"), 0);
    ASSERT_EQ(set.AddCursor("busy.ani", "Busy"), 1);
    // A successful selection returns the index that was current before, which is 0 at the start.
    // The later change from Busy to Arrow therefore returns 1, and a failure returns -1.
    EXPECT_EQ(set.SelectCursorByName("Busy"), 0);
    EXPECT_EQ(set.SelectCursorByName("Nothing"), -1);
    EXPECT_EQ(set.GetCurrentIndex(), 1);
    EXPECT_EQ(set.SelectCursorByName("Arrow"), 1);
    // The set holds cursors 0 and 1, so 2 is the first index past the end.
    for (int index : {-1, 2, 256, 1000})
        EXPECT_EQ(set.SelectCursor(index), -1);
    EXPECT_EQ(set.GetCurrentIndex(), 0);
}

TEST_F(CursorSetTest, FrameIsSetOnlyWhileThePointerIsInTheActiveWindow)
{
    CWinCursorSet set(false);
    ASSERT_EQ(set.AddCursor("arrow.cur", "Arrow"), 0);
    bool inside = false;
    // The test captures the flag by reference, so changing it below changes the answer without
    // setting a new test.
    set.SetPointerTest([&inside] { return inside; });
    set.SelectCursor(0);
    // Selecting alone is not enough here: the step chooses the frame that ApplyCursor then sets.
    set.AnimationStep();
    ASSERT_NE(set.GetChosenFrame(), nullptr);
    set.ApplyCursor();
    EXPECT_NE(plat::GetCursor(), set.GetChosenFrame());
    inside = true;
    set.ApplyCursor();
    EXPECT_EQ(plat::GetCursor(), set.GetChosenFrame());
}

// The set the window manager makes sets the pointer only while the pointer is over the desktop
// window and the desktop window is the active one.
TEST_F(CursorSetTest, TheManagersSetSetsThePointerOnlyOverTheActiveDesktopWindow)
{
    WriteList({{"Arrow", "arrow.cur"}});
    auto* app = new BasicApp(nullptr, "");
    auto* manager = new GUIWndManager;
    auto* desktop = new MainDesktopWnd(manager, "", nullptr, 0, 0, 320, 200);
    desktop->CreateWindowed(100.0f, 32, 8, 24, 0, true, false, true, false);
    app->AddWindow(desktop);
    app->SetMainWnd(desktop);
    app->SetActiveWnd(desktop);
    desktop->Show();
    plat::WindowDesc otherDesc;
    otherDesc.proc = plat::DefWindowProc;
    const plat::WindowHandle other = plat::CreateWindow(otherDesc);   // another window to be active
    ASSERT_NE(other, nullptr);
    const plat::WindowHandle window = desktop->GetWindowHandle();

    manager->CreateCursorSet("Cursor.txt", "Soft_cursor.txt");
    auto* set = dynamic_cast<CWinCursorSet*>(manager->GetCursorSet());
    ASSERT_NE(set, nullptr);
    ASSERT_TRUE(manager->SetCursor("Arrow"));
    set->AnimationStep();   // a still cursor: every step chooses its one frame
    const plat::CursorHandle frame = set->GetChosenFrame();
    ASSERT_NE(frame, nullptr);
    // Clears the pointer so that a match with the frame in the table below can only come from
    // ApplyFrame.
    plat::SetCursor(nullptr);

    struct Step { const char* what; std::function<void()> act; bool set; };
    // The steps build on each other, each starting from the focus and pointer position the one
    // before left. The step that expects the frame has to stay last: nothing clears the pointer
    // between steps, so a later one expecting false would still find the frame.
    const Step steps[] = {
        {"nothing active, the pointer nowhere", [] {}, false},
        {"the pointer over the desktop, another window active",
         [&] {
             plat::InjectMouseMove(window, 10, 10);
             plat::InjectFocus(other, true);
         },
         false},
        {"the desktop active, the pointer over the other window",
         [&] {
             plat::InjectFocus(other, false);
             plat::InjectFocus(window, true);
             plat::InjectMouseMove(other, 10, 10);
         },
         false},
        {"the desktop active, the pointer gone from it",
         [&] {
             plat::InjectMouseMove(window, 10, 10);
             plat::InjectMouseLeave(window);
         },
         false},
        {"the desktop active, the pointer back over it", [&] { plat::InjectMouseMove(window, 20, 30); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        set->ApplyFrame();
        EXPECT_EQ(plat::GetCursor() == frame, step.set);
    }

    plat::DestroyWindow(other);
    delete app;
    plat::Message msg;
    // Empties the message queue so that messages left by these windows do not reach the next test.
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
    }
}

TEST(CursorIcon, IsDrawnWithItsHotspotAtThePointer)
{
    GLTestScreen screen(32, 32);   // the GL tests' display backend makes the cursors too
    if (!screen.IsReady() || !plat::IsStarted())
        GTEST_SKIP() << "no GL context";
    ResourceArchive archive;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // One unit per pixel with y running down from the top left, so the drawing position and the
    // pixels checked below use the same coordinates.
    glOrtho(0, 32, 32, 0, -4096, 4096);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // A 4 x 4 cursor: the top row red, the rest green, the hot spot at (1, 2).
    const std::string image = Dib32(
        4, 4, [](int, int y) { return y == 0 ? 0xFFFF0000u : 0xFF00FF00u; }, [](int, int) { return false; });
    archive.Write("icon.cur", IconWithHeader(image, 1, 2, 4, 4));
    CWinCursorSet set(false);
    ASSERT_EQ(set.AddCursor("icon.cur", "Icon"), 0);
    bool inside = false;
    set.SetPointerTest([&inside] { return inside; });
    set.SelectCursor(0);
    // Chooses the frame to be drawn. After this only the pointer test decides whether the icon
    // appears.
    set.AnimationStep();
    screen.Clear();
    set.DrawCursorIcon(10, 10);   // the pointer is elsewhere: nothing
    EXPECT_TRUE(screen.PixelNear(9, 8, {0, 0, 0, 0}));
    inside = true;
    set.DrawCursorIcon(10, 10);
    // The image starts at the pointer minus the hot spot, (10 - 1, 10 - 2) = (9, 8), and covers x
    // 9 to 12 and y 8 to 11. The red row is y 8 and green begins at y 9.
    EXPECT_TRUE(screen.PixelNear(9, 8, {255, 0, 0, 255}));
    EXPECT_TRUE(screen.PixelNear(12, 8, {255, 0, 0, 255}));
    EXPECT_TRUE(screen.PixelNear(9, 9, {0, 255, 0, 255}));
    EXPECT_TRUE(screen.PixelNear(12, 11, {0, 255, 0, 255}));
    // The last four checks lie one pixel outside the right, bottom, left and top edges.
    EXPECT_TRUE(screen.PixelNear(13, 8, {0, 0, 0, 0}));
    EXPECT_TRUE(screen.PixelNear(9, 12, {0, 0, 0, 0}));
    EXPECT_TRUE(screen.PixelNear(8, 8, {0, 0, 0, 0}));
    EXPECT_TRUE(screen.PixelNear(9, 7, {0, 0, 0, 0}));
}

TEST_F(CursorSetTest, HidingCountsOnceAndASelectionShowsAgain)
{
    CWinCursorSet set(false);
    ASSERT_EQ(set.AddCursor("arrow.cur", "Arrow"), 0);
    // ShowCursor returns the count after its change, so showing once and subtracting 1 reads the
    // current count. The hide that follows each such reading puts the count back.
    const int before = plat::ShowCursor(true) - 1;
    plat::ShowCursor(false);
    set.HideCursor();
    set.HideCursor();
    EXPECT_TRUE(set.IsSystemCursorHidden());
    EXPECT_EQ(plat::ShowCursor(true), before);   // hidden once: one show brings the count back
    plat::ShowCursor(false);
    // The selection undoes the one hide, so the count is at before again and the next reading
    // gives before + 1.
    set.SelectCursor(0);
    EXPECT_FALSE(set.IsSystemCursorHidden());
    EXPECT_EQ(plat::ShowCursor(true), before + 1);
    plat::ShowCursor(false);
}

TEST_F(CursorSetTest, SlotsRunOut)
{
    CWinCursorSet set(false);
    // The same file and name may be added repeatedly. Each call takes a slot of its own, and
    // indices are given out in order from 0.
    for (int i = 0; i < CWinCursorSet::SLOTS; ++i)
        ASSERT_EQ(set.AddCursor("arrow.cur", "Arrow"), i);
    // Created after the slots are full, so the one line it holds belongs to the refused add.
    ReportLog log;
    EXPECT_EQ(set.AddCursor("arrow.cur", "Arrow"), -1);
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(CursorSetTest, TimerThreadAnimatesTheSelection)
{
    CWinCursorSet set(true);
    ASSERT_EQ(set.AddCursor("busy.ani", "Busy"), 0);
    EXPECT_EQ(set.GetChosenFrame(), nullptr);   // paused until the first selection
    set.SelectCursor(0);
    // Polls until the timer thread has left step 0, with at most 2000 sleeps of 1 ms, so a thread
    // that never steps fails the test and does not hang it.
    for (int wait = 0; wait < 2000 && set.GetCurrentStep() == 0; ++wait)
        plat::Sleep(1);
    EXPECT_GT(set.GetCurrentStep(), 0);
}

TEST_F(CursorSetTest, TextureSetDeselectsOnUnknownNames)
{
    WriteList({{"", "none.tga"}, {"Soft", "soft.tga"}});
    CCursorSet set;
    ASSERT_EQ(set.LoadCursorList("Cursor.txt"), 0);
    // The two .tga files are not written to the archive, and the list still gives two texture
    // cursors.
    EXPECT_EQ(set.GetTextureCursorCount(), 2);
    EXPECT_EQ(set.FindCursor(nullptr), 1);
    EXPECT_EQ(set.SelectCursorByName("Soft"), -1);
    // Returns the previous index, 1, although the name is unknown, and leaves nothing selected.
    // CWinCursorSet differs here: it returns -1 and keeps its selection.
    EXPECT_EQ(set.SelectCursorByName("Other"), 1);
    EXPECT_EQ(set.GetCurrent(), -1);
    set.DrawCursor(10, 10);   // nothing selected: nothing drawn
    ReportLog log;
    EXPECT_EQ(set.LoadCursorList("Missing.txt"), -1);
    // A list that cannot be loaded leaves the earlier entries in place.
    EXPECT_EQ(set.GetEntries().size(), 2u);
}

} // namespace
