// The cursors the game ships: both cursor lists read from the packed archive, every cursor file and
// texture they name made by the two cursor sets, the names the game selects present, and the cursor
// folder of the source tree equal to what the cursor generator draws.
#include "libvorrel/gui/cursors/GUICursors.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "platform/PlatWindow.h"
#include "tests/libvorrel/render/GLTestScreen.h"
#include "tests/support/ScratchFolder.h"
#include "tools/cursorgen/CursorArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const char* const CURSOR_LIST = "Share/Configs/Cursors/Cursor.txt";
const char* const TEXTURE_CURSOR_LIST = "Share/Configs/Cursors/Soft_cursor.txt";

// The names the game's screens select: the strategic windows, the globe and the tactical cursor kinds.
const char* const SELECTED_NAMES[] = {
    "Strateg Default", "Strateg Busy", "Build track", "Debuild track", "Move Laputa", "Tact Default", "Tact Busy",
    "Impassable", "Run", "Run +", "Combat walk", "Combat walk +", "Crawl", "Crawl +", "Walk", "Walk +", "Turn",
    "Turn +", "Move-then-attack", "Move-then-attack +", "Move on ladder", "Move on ladder +", "Attack unit",
    "Attack unit +", "Attack ground", "Attack ground +", "Attack unit fast", "Attack unit fast +",
    "Attack unit slowly", "Attack unit slowly +", "Attack ground fast", "Attack ground fast +",
    "Attack ground slowly", "Attack ground slowly +", "Heal", "Heal +", "Open-close door", "Open-close door +",
    "Place item", "Place item +"};

// The packed game data as the program's global file system, for the life of the object.
class ShippedArchive
{
public:
    ShippedArchive()
        : m_archive(std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                                 olk::VFS_READ | olk::VFS_NO_CHECK)),
          m_previous(olk::g_vfs)
    {
        olk::g_vfs = m_archive.get();
    }
    ~ShippedArchive() { olk::g_vfs = m_previous; }
    bool IsValid() const { return m_archive->IsValid(); }

private:
    std::unique_ptr<olk::CFatVirtualFileSystem> m_archive;
    olk::CFatVirtualFileSystem* m_previous;
};

// The texture set with its textures in view.
class InspectedTextureSet : public CCursorSet
{
public:
    using CCursorSet::CCursorSet;
    int TextureOf(int index) const { return m_textureCursors.at(size_t(index)).texture; }
};

class ShippedCursors : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(archive.IsValid());
        if (!plat::IsStarted()) {
            ASSERT_TRUE(plat::Startup(plat::Backend::Headless));
            m_startedHere = true;
        }
    }
    void TearDown() override
    {
        if (m_startedHere)
            plat::Shutdown();
    }

    ShippedArchive archive;
    bool m_startedHere = false;
};

TEST_F(ShippedCursors, TheSystemListMakesEveryCursorTheGameSelects)
{
    CWinCursorSet set(false);
    ASSERT_EQ(set.LoadCursorList(CURSOR_LIST), 0);
    ASSERT_EQ(set.GetEntries().size(), std::size(SELECTED_NAMES));
    // Every entry became a cursor: none was left out.
    for (size_t i = 0; i < set.GetEntries().size(); ++i)
        EXPECT_EQ(set.FindCursor(set.GetEntries()[i].name.c_str()), int(i)) << set.GetEntries()[i].file.c_str();
    for (const char* name : SELECTED_NAMES) {
        SCOPED_TRACE(name);
        const int index = set.FindCursor(name);
        ASSERT_GE(index, 0);
        EXPECT_GE(set.SelectCursorByName(name), 0);
        EXPECT_EQ(set.GetCurrentIndex(), index);
    }
    // The strategic busy cursor: an hourglass whose three frames stay 4, 4 and 7 steps of 17 ms.
    const int busy = set.FindCursor("Strateg Busy");
    ASSERT_TRUE(set.IsAnimated(busy));
    ASSERT_EQ(set.GetStepCount(busy), 3);
    EXPECT_EQ(set.GetFrameRate(busy, 0), 3);
    EXPECT_EQ(set.GetFrameRate(busy, 1), 3);
    EXPECT_EQ(set.GetFrameRate(busy, 2), 6);
    // The tactical one runs four frames in the order of its sequence chunk, each at the header's rate.
    const int spinner = set.FindCursor("Tact Busy");
    ASSERT_TRUE(set.IsAnimated(spinner));
    ASSERT_EQ(set.GetStepCount(spinner), 4);
    for (int step = 0; step < 4; ++step)
        EXPECT_EQ(set.GetFrameRate(spinner, step), 4);
    EXPECT_FALSE(set.IsAnimated(set.FindCursor("Strateg Default")));
}

// The window manager makes the system set from the two shipped lists, as the game does at start-up.
TEST_F(ShippedCursors, TheManagerSelectsTheDefaultAndBusyCursors)
{
    GUIWndManager manager;
    manager.CreateCursorSet(CURSOR_LIST, TEXTURE_CURSOR_LIST);
    auto* set = dynamic_cast<CWinCursorSet*>(manager.GetCursorSet());
    ASSERT_NE(set, nullptr);
    EXPECT_TRUE(manager.SetCursor("Strateg Busy"));
    EXPECT_EQ(set->GetCurrentIndex(), set->FindCursor("Strateg Busy"));
    EXPECT_TRUE(manager.SetCursor("Strateg Default"));
    EXPECT_EQ(set->GetCurrentIndex(), set->FindCursor("Strateg Default"));
}

// The GL tests' display makes the context; the platform layer is its, so no headless start here.
TEST(ShippedTextureCursors, TheTextureListMakesATextureForEveryName)
{
    GLTestScreen screen;
    if (!screen.IsReady())
        GTEST_SKIP() << "no GL context";
    ShippedArchive archive;
    ASSERT_TRUE(archive.IsValid());
    TextureManager textures(false, false, 1);
    textures.Init(screen.Extensions(), 0);
    {
        InspectedTextureSet set(&textures);
        ASSERT_EQ(set.LoadCursorList(TEXTURE_CURSOR_LIST), 0);
        ASSERT_EQ(set.GetTextureCursorCount(), int(std::size(SELECTED_NAMES)));
        for (int i = 0; i < set.GetTextureCursorCount(); ++i) {
            SCOPED_TRACE(set.GetEntries()[size_t(i)].file.c_str());
            ASSERT_GE(set.TextureOf(i), 0);
            const TextureEntry* entry = textures.GetEntry(set.TextureOf(i));
            ASSERT_NE(entry, nullptr);
            EXPECT_EQ(entry->width, 32);
            EXPECT_EQ(entry->height, 32);
        }
        for (const char* name : SELECTED_NAMES)
            EXPECT_GE(set.FindCursor(name), 0) << name;
    }
}

std::string WithoutCr(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The shipped folder holds exactly what the generator draws (regenerate with
// "cursorgen data/Share/Configs/Cursors" after changing it).
TEST(CursorGenerator, ShippedFolderEqualsItsOutput)
{
    const std::string folder = std::string(TESSARINE_SOURCE_DIR) + "/data/" + cursorgen::CURSOR_FOLDER;
    std::set<std::string> made;
    for (const cursorgen::CursorFile& file : cursorgen::MakeCursorFiles()) {
        SCOPED_TRACE(file.name);
        made.insert(file.name);
        const std::string bytes(file.bytes.begin(), file.bytes.end());
        const std::string shipped = ReadHostFile(folder + file.name);
        // Text keeps CR LF in the data; a checkout may still hand it over with bare line feeds.
        if (file.name.ends_with(".txt")) {
            EXPECT_EQ(WithoutCr(shipped), WithoutCr(bytes));
        } else {
            EXPECT_TRUE(shipped == bytes) << "differs from the generator's output";
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name[0] != '.') {
            EXPECT_EQ(made.count(name), 1u) << name << " is not made by the generator";
        }
    }
}

} // namespace
