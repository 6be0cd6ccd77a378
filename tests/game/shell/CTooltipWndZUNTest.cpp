// The game's framed tooltip: made by the game application from the shipped definition, sized to its
// text plus the insets of "Text", its bottom edge at the pointer, inside the desktop, and its frame
// pieces following the size.

#include "game/shell/dialogs/CTooltipWndZUN.h"

#include "game/shell/app/CGameApp.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct RectCase
{
    int mouseX, mouseY, desktopWidth;
    int x, y;
};

// A text 100 × 20 in a "Text" child at (4, 3) whose text margins are 2 and 1.
TEST(CTooltipWndZUN, RectFromTextInsetsAndPointer)
{
    const RectCase cases[] = {
        {100, 200, 1024, 100, 172},   // above the pointer, left edge at the pointer
        {1000, 300, 1024, 907, 272},  // pulled in to 5 pixels from the right edge
        {100, 20, 1024, 100, 5},      // never above y = 5
        {100, 33, 1024, 100, 5},      // y would be exactly 5
        {100, 34, 1024, 100, 6},
        {907, 300, 1024, 907, 272},   // right edge exactly at 1019 stays
        {0, 300, 50, -67, 272},       // wider than the desktop: a negative x
    };
    for (const RectCase& c : cases) {
        int x = 0, y = 0, w = 0, h = 0;
        CTooltipWndZUN::ComputeRect(100, 20, 4, 3, 2, 1, c.mouseX, c.mouseY, c.desktopWidth, x, y, w, h);
        EXPECT_EQ(w, 112);
        EXPECT_EQ(h, 28);
        EXPECT_EQ(x, c.x) << "mouse " << c.mouseX << "," << c.mouseY;
        EXPECT_EQ(y, c.y) << "mouse " << c.mouseX << "," << c.mouseY;
    }
}

class TooltipFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl))
            GTEST_SKIP() << "no display: " << shell.Failure();
        tip = dynamic_cast<CTooltipWndZUN*>(shell.game->GetTooltipWindow());
        ASSERT_NE(tip, nullptr);
    }

    void PointerTo(int x, int y)
    {
        const GUIWndManager::InputState& state = shell.game->GetInputState();
        shell.game->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, x - state.x, y - state.y, 0, false, true);
    }

    void Hint(const std::u16string& text)
    {
        olk::CLocString hint;
        hint.SetText(olk::CWString(text.c_str()));
        tip->SetCaption(hint, false);
    }

    CGUIWnd* Piece(const char* name) const { return CGUIWnd::AsWnd(tip->FindDirectChild(name)); }

    ShellTestApp shell;
    CTooltipWndZUN* tip = nullptr;
};

TEST_F(TooltipFixture, TheGameMakesItFromTheShippedDefinition)
{
    EXPECT_STREQ(tip->GetClassName(), "CTooltipWndZUN");
    EXPECT_TRUE(tip->IsClass("CTooltipWndZUN"));
    EXPECT_FALSE(tip->IsClass("CGUIToolTip"));
    EXPECT_TRUE(tip->IsDerivedFrom("CGUIToolTip"));
    EXPECT_TRUE(tip->IsDerivedFrom("CGUIWnd"));
    EXPECT_FALSE(tip->IsDerivedFrom("CTooltipWndZUN"));
    EXPECT_TRUE(tip->IsHidden());
    EXPECT_EQ(tip->GetMinWidth(), 12);
    EXPECT_EQ(tip->GetMinHeight(), 12);
    EXPECT_EQ(tip->GetMaxWidth(), 800);
    EXPECT_EQ(tip->GetMaxHeight(), 600);
    ASSERT_NE(tip->GetTextControl(), nullptr);
    EXPECT_EQ(tip->GetTextControl(), tip->FindDirectChild("Text"));

    struct Modes
    {
        const char* name;
        int x, y;
    };
    // The modes left as defined keep the definition's: the shipped one keeps the top edge's height and
    // the left edge's width (0), and leaves the rest at the window's default, 1.
    const Modes modes[] = {{"Text", 1, 1},        {"Top", 1, 0},  {"TopRight", 2, 0},   {"Right", 2, 1},
                           {"BottomRight", 2, 2}, {"Down", 1, 2}, {"BottomLeft", 0, 2}, {"Left", 0, 1}};
    for (const Modes& m : modes) {
        CGUIWnd* piece = Piece(m.name);
        ASSERT_NE(piece, nullptr) << m.name;
        EXPECT_TRUE(piece->IsAutoResize()) << m.name;
        EXPECT_EQ(piece->GetResizeTypeX(), m.x) << m.name;
        EXPECT_EQ(piece->GetResizeTypeY(), m.y) << m.name;
    }
    EXPECT_TRUE(tip->IsAutoResize());
}

TEST_F(TooltipFixture, GrowsWithItsTextAndStandsAboveThePointer)
{
    Hint(u"Starts a new game");
    CGUIDrawable* text = tip->GetTextControl();
    const int textWidth = text->GetTextWidth();
    const int textHeight = text->GetTextHeight();
    ASSERT_GT(textWidth, 0);
    ASSERT_GT(textHeight, 0);
    ASSERT_EQ(text->GetTextModel()->GetMargin(), 2);
    ASSERT_EQ(text->GetTextModel()->GetY(), 1);
    const int width = textWidth + 2 * (4 + 2);
    const int height = textHeight + 2 * (3 + 1);

    PointerTo(100, 200);
    tip->PlaceNearMouse();
    EXPECT_EQ(tip->GetWidth(), width);
    EXPECT_EQ(tip->GetHeight(), height);
    EXPECT_EQ(tip->GetPosX(), 100);
    EXPECT_EQ(tip->GetPosY(), 200 - height);

    // The frame follows: the text and the top stretch, the right pieces keep to the right edge,
    // the bottom pieces to the bottom edge.
    EXPECT_EQ(text->GetWidth(), width - 8);
    EXPECT_EQ(text->GetHeight(), height - 6);
    EXPECT_EQ(Piece("Top")->GetWidth(), width - 8);
    EXPECT_EQ(Piece("TopRight")->GetPosX(), width - 4);
    EXPECT_EQ(Piece("Right")->GetPosX(), width - 4);
    EXPECT_EQ(Piece("Right")->GetHeight(), height - 6);
    EXPECT_EQ(Piece("BottomRight")->GetPosX(), width - 4);
    EXPECT_EQ(Piece("BottomRight")->GetPosY(), height - 3);
    EXPECT_EQ(Piece("Down")->GetPosY(), height - 3);
    EXPECT_EQ(Piece("BottomLeft")->GetPosX(), 0);
    EXPECT_EQ(Piece("BottomLeft")->GetPosY(), height - 3);
    EXPECT_EQ(Piece("Left")->GetHeight(), height - 6);

    PointerTo(1000, 300);
    tip->PlaceNearMouse();
    EXPECT_EQ(tip->GetPosX(), 1024 - 5 - width);
    EXPECT_EQ(tip->GetPosY(), 300 - height);

    PointerTo(100, 20);
    tip->PlaceNearMouse();
    EXPECT_EQ(tip->GetPosY(), 5);
    // Placing again with the same text keeps the size.
    EXPECT_EQ(tip->GetWidth(), width);
    EXPECT_EQ(tip->GetHeight(), height);
}

TEST_F(TooltipFixture, ATextTooLargeIsCutToTheMaximumSize)
{
    Hint(std::u16string(400, u'W'));
    const int textWidth = tip->GetTextControl()->GetTextWidth();
    ASSERT_GT(textWidth + 12, 1019);
    PointerTo(100, 700);
    tip->PlaceNearMouse();
    EXPECT_EQ(tip->GetWidth(), 800);
    // The position comes from the unlimited width: off the left edge of the desktop.
    EXPECT_EQ(tip->GetPosX(), 1024 - 5 - (textWidth + 12));
}

// The window manager hands the hint of the control under the resting pointer to the tooltip,
// which places itself and shows.
TEST_F(TooltipFixture, HoveringAControlShowsItsHint)
{
    auto* window = new CGUIWnd(shell.window);
    ASSERT_EQ(window->LoadDefinitionFromString(R"(WINDOW "Hover"
  PROPERTIES POSX 0 POSY 0 WIDTH 1024 HEIGHT 768 END_OF_PROPERTIES
  CONTROLS
    BUTTON "Button" PROPERTIES POSX 200 POSY 300 WIDTH 200 HEIGHT 40 TOOLTIP "Starts a new game" END_OF_PROPERTIES
    END_OF_GUI_COMPONENT "Button"
  END_OF_CONTROLS
END_OF_GUI_COMPONENT "Hover")"),
              0);
    shell.game->OpenWindow(window);
    PointerTo(250, 320);
    shell.game->UpdateMouseOverHint();
    ASSERT_FALSE(tip->IsHidden());
    olk::CAString shown;
    tip->GetTextControl()->GetCaption().GetTextAnsi(shown);
    EXPECT_STREQ(shown.c_str(), "Starts a new game");
    const int height = tip->GetTextControl()->GetTextHeight() + 8;
    EXPECT_EQ(tip->GetPosX(), 250);
    EXPECT_EQ(tip->GetPosY(), 320 - height);
    shell.Frame();
}

} // namespace
