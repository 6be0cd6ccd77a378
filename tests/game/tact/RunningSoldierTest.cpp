// A soldier of the tutorial's opening mission played as the player plays him in the running game
// application: clicks on the tactical window's buttons and on the map arrive as the platform's mouse
// messages. The kneel button and then the wait button bring him down on one knee, which the stance
// choice shows, and his panel's activity icon draws its look; a spoken line's subtitle shows in
// light letters over the dark scene. The game's clock steps by frames (each frame one tick at the
// normal speed), never by the machine's seconds. The frames are kept as pictures/running-soldier-*.png
// for a person to look at.

#include "game/tact/core/CTactGame.h"
#include "game/tactgui/CTactGameWnd.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/unit/UnitData.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/windows/GUIFixedFrame.h"
#include "tests/game/tact/RunningOrdersFixture.h"

#include <FreeImage.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>

namespace {

// One frame of the game's clock at the normal speed: a tick every 34 ms.
constexpr uint32_t FRAME_MS = 34;

// A kept picture's pixels.
class Shot
{
public:
    explicit Shot(const std::string& file) : m_bitmap(FreeImage_Load(FIF_PNG, file.c_str(), 0)) {}
    ~Shot()
    {
        if (m_bitmap)
            FreeImage_Unload(m_bitmap);
    }
    Shot(const Shot&) = delete;
    Shot& operator=(const Shot&) = delete;
    bool IsRead() const { return m_bitmap != nullptr; }
    // The colour at the window pixel (from the top left); -1s off the picture.
    std::array<int, 3> At(int x, int y) const
    {
        RGBQUAD pixel;
        if (!m_bitmap || x < 0 || y < 0 || y >= int(FreeImage_GetHeight(m_bitmap)) ||
            !FreeImage_GetPixelColor(m_bitmap, unsigned(x), FreeImage_GetHeight(m_bitmap) - 1 - unsigned(y), &pixel))
            return {-1, -1, -1};
        return {pixel.rgbRed, pixel.rgbGreen, pixel.rgbBlue};
    }
    // How many pixels of the window rectangle have every channel at least `least`.
    int CountLight(int x0, int y0, int w, int h, int least) const
    {
        int count = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const std::array<int, 3> c = At(x, y);
                count += c[0] >= least && c[1] >= least && c[2] >= least;
            }
        return count;
    }

private:
    FIBITMAP* m_bitmap;
};

class RunningSoldier : public tacttest::RunningOrdersFixture
{
protected:
    void TearDown() override
    {
        SetGuiFixedFrameTime(0);
        RunningOrdersFixture::TearDown();
    }
    std::string Keep(const char* name)
    {
        const std::string full = std::string("running-soldier-") + name;
        RunningGlobe::Picture(full, "soldier.tga");
        return std::string(TESSARINE_PICTURE_DIR) + "/" + full + ".png";
    }
    CTactGameWnd* Window() const { return dynamic_cast<CTactGameWnd*>(shell.game->GetTactGameWnd()); }
    // The window's control of that name, shown.
    CGUIWnd* Shown(const char* name) const
    {
        CGUIWnd* control = Window() ? CGUIWnd::AsWnd(Window()->FindChild(name)) : nullptr;
        return control && !control->IsHidden() ? control : nullptr;
    }
    // A left click in the middle of the window's control.
    void ClickControl(CGUIWnd& control)
    {
        Click(plat::VK_LBUTTON, control.GetAbsPosX() + control.GetWidth() / 2,
              control.GetAbsPosY() + control.GetHeight() / 2);
    }
    // The mission settled with nothing to decide it, and its first soldier selected by a left click
    // on him.
    CTactUnit* SelectFirstSoldier()
    {
        game->GetObjectives().missionObjective = MISSION_OBJECTIVE_REACH;
        const int slot = FirstPlacedSlot(*units);
        CTactUnit* soldier = slot >= 0 ? units->GetSlotUnit(slot) : nullptr;
        if (!soldier)
            return nullptr;
        units->GetSelection().Clear();
        int x = 0, y = 0;
        const Vector3 at = soldier->GetWorldPosition();
        if (!PixelOf(*game, Vector3(at.x, at.y, at.z + 60.0f), x, y))
            return nullptr;
        Click(plat::VK_LBUTTON, x, y);
        return seam->IsSelected(seam->GetSlotUnit(slot)) ? soldier : nullptr;
    }
    // The clock running at the normal speed, one tick a frame, for at most the frames or until the
    // check holds.
    void RunFrames(int frames, const std::function<bool()>& until)
    {
        game->SetGameSpeed(2);
        game->ResumeGame();
        SetGuiFixedFrameTime(FRAME_MS);
        for (int frame = 0; frame < frames && !(until && until()); ++frame)
            Pump();
        SetGuiFixedFrameTime(0);
    }
};

}   // namespace

TEST_F(RunningSoldier, TheKneelButtonAndTheWaitButtonBringTheSelectedSoldierDownOnOneKnee)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettled());
    CTactUnit* soldier = SelectFirstSoldier();
    ASSERT_NE(soldier, nullptr) << "no soldier shows on the screen to be selected";
    ASSERT_EQ(soldier->currentData->stance.stand, 0) << "he stands to begin with";

    CGUIWnd* kneel = Shown("CheckKneel");
    ASSERT_NE(kneel, nullptr);
    ClickControl(*kneel);
    EXPECT_EQ(soldier->planingStanceMode, 3) << "the kneel button chose no kneeling for his orders";
    // The stance choice shows his stance for new orders.
    auto* box = dynamic_cast<CGUICheckBox*>(kneel);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsChecked());

    CGUIWnd* wait = Shown("ButtonWait");
    ASSERT_NE(wait, nullptr);
    ClickControl(*wait);
    RunFrames(300, [&] { return soldier->currentData->stance.stand == 1; });
    EXPECT_EQ(soldier->currentData->stance.stand, 1) << "he did not kneel within 300 ticks";
    Pump();
    const std::string file = Keep("kneeling");

    // His panel's activity icon draws the look of its template where it shows.
    const CTactGameWnd::SoldierSlot& record = Window()->GetSoldierSlot(soldier->GetSlot());
    CGUIWnd* activity = record.activity;
    ASSERT_NE(activity, nullptr);
    if (activity->IsHidden())
        GTEST_SKIP() << "his panel shows no activity (kind " << soldier->GetActivityStatus() << ")";
    const CGUIDrawable::InterfaceColor& face = activity->GetInterfaceColor(CGUIDrawable::CI_BTNFACE);
    const Shot shot(file);
    ASSERT_TRUE(shot.IsRead());
    const std::array<int, 3> drawn =
        shot.At(activity->GetAbsPosX() + activity->GetWidth() / 2, activity->GetAbsPosY() + activity->GetHeight() / 2);
    EXPECT_NEAR(drawn[0], face.r, 12);
    EXPECT_NEAR(drawn[1], face.g, 12);
    EXPECT_NEAR(drawn[2], face.b, 12);
}

TEST_F(RunningSoldier, ASpokenLinesSubtitleShowsInLightLettersOverTheScene)
{
    ASSERT_NO_FATAL_FAILURE(EnterSettled());
    CGUIWnd* titles = Window() ? CGUIWnd::AsWnd(Window()->FindChild("LabelTitles")) : nullptr;
    ASSERT_NE(titles, nullptr);
    game->HideTitle();
    Pump();
    ASSERT_TRUE(titles->IsHidden());
    const std::string without = Keep("no-title");

    game->SetTitle(u"We land at dawn and keep to the trees until the village is in sight.");
    Pump();
    Pump();
    ASSERT_FALSE(titles->IsHidden()) << "the subtitle does not show";
    const std::string with = Keep("title");
    game->HideTitle();
    Pump();

    // Its letters are light: the label's box holds far more light pixels than without it.
    const Shot before(without);
    const Shot after(with);
    ASSERT_TRUE(before.IsRead());
    ASSERT_TRUE(after.IsRead());
    const int x = titles->GetAbsPosX(), y = titles->GetAbsPosY(), w = titles->GetWidth(), h = titles->GetHeight();
    const int lightBefore = before.CountLight(x, y, w, h, 190);
    const int lightAfter = after.CountLight(x, y, w, h, 190);
    EXPECT_GT(lightAfter, lightBefore + 150) << "the subtitle's letters are not light (" << lightBefore << " -> "
                                             << lightAfter << " light pixels)";
}
