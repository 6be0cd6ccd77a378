#include "game/shell/screens/CCinematicsWnd.h"

#include "libvorrel/gui/text/CGUITextModel.h"
#include "tests/game/shell/ShellWindowSupport.h"

#include <gtest/gtest.h>

#include <string>

using shellwin::WindowFixture;

namespace {

const char* const DEFINITION = "WINDOW \"CinematicsWnd\"\r\n"
                               "  PROPERTIES POSX 0 POSY 0 WIDTH 1024 HEIGHT 768 END_OF_PROPERTIES\r\n"
                               "END_OF_GUI_COMPONENT \"CinematicsWnd\"\r\n";

struct CinematicsFixture : WindowFixture
{
    bool Start(bool intro = false, bool videoCaption = false)
    {
        shellwin::MakePatch({{"Share/Configs/Interface/CinematicsWnd.txt", DEFINITION}});
        return WindowFixture::Start(intro, videoCaption);
    }
    CCinematicsWnd* Window() { return dynamic_cast<CCinematicsWnd*>(game->GetCinematicsWnd()); }
};

std::string Ansi(const olk::CWString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += char(text.GetBuffer()[i]);
    return out;
}

TEST(CCinematicsWnd, ClassNames)
{
    CinematicsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CCinematicsWnd* window = f.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->GetClassName(), "CCinematicsWnd");
    EXPECT_TRUE(window->IsClass("CCinematicsWnd"));
    EXPECT_FALSE(window->IsClass("CGUIWnd"));
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(window->IsDerivedFrom(base)) << base;
    EXPECT_FALSE(window->IsDerivedFrom("CCinematicsWnd"));
}

TEST(CCinematicsWnd, ModelFilesAndCommandsOfTheKinds)
{
    struct Case { int kind; const char* file; int command; };
    const Case cases[] = {
        {0, "Share/Models/Interface/Cinematics/DalmirLogo.txt", 4},
        {1, "Share/Models/Interface/Cinematics/Intro.txt", 5},
        {2, "Share/Models/Interface/Cinematics/Outro.txt", 78},
        {3, "Share/Models/Interface/Cinematics/Credits.txt", 8},
        {4, "Share/Models/Interface/Cinematics/MyrmecolAssault.txt", 121},
        {5, "Share/Models/Interface/Cinematics/MyrmecolDestruction.txt", 124},
        {6, "Share/Models/Interface/Cinematics/MyrmecolVideo_small.txt", 136},
        {7, "Share/Models/Interface/Cinematics/MyrmecolVideo_small_2.txt", 136},
        {8, "Share/Models/Interface/Cinematics/.txt", -1},
        {-1, "Share/Models/Interface/Cinematics/.txt", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        olk::CAString file;
        CCinematicsWnd::GetModelFile(c.kind, file);
        EXPECT_STREQ(file.c_str(), c.file);
        EXPECT_EQ(CCinematicsWnd::FollowUpCommand(c.kind), c.command);
    }
}

// End posts the kind's command with the window as sender; the logo stays shown, the others hide.
TEST(CCinematicsWnd, EndPostsTheKindsCommand)
{
    for (int kind = 0; kind <= 8; ++kind) {
        SCOPED_TRACE(kind);
        CinematicsFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        CCinematicsWnd* window = f.Window();
        window->Play(kind);
        window->Show();
        f.game->dispatched.clear();
        window->End();
        EXPECT_EQ(window->IsHidden(), kind >= 1 && kind <= 7);
        f.DispatchOne();
        if (kind == 8) {
            EXPECT_TRUE(f.game->dispatched.empty());
            continue;
        }
        ASSERT_FALSE(f.game->dispatched.empty());
        EXPECT_EQ(f.game->dispatched[0], CCinematicsWnd::FollowUpCommand(kind));
        EXPECT_EQ(f.game->senders[0], window);
    }
}

// The window text is the kind's key translated in the window's table; the in-game videos show none.
TEST(CCinematicsWnd, PlaySetsTheKindsText)
{
    CinematicsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CCinematicsWnd* window = f.Window();
    const struct { int kind; const char* key; } cases[] = {
        {0, "_DEBUG_CAPTION_LOGO"}, {1, "_DEBUG_CAPTION_INTRO"}, {2, "_DEBUG_CAPTION_OUTRO"},
        {3, "_DEBUG_CAPTION_CREDITS"}, {4, ""}, {7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        window->Play(c.kind);
        EXPECT_EQ(window->GetVideo(), c.kind);
        EXPECT_STREQ(window->GetCaption().GetKey().c_str(), c.key);
        EXPECT_EQ(window->GetCaption().GetText().GetLength() == 0, c.key[0] == 0);
        EXPECT_EQ(window->GetCaptionStart(), 0);
        EXPECT_EQ(window->GetCaptionIndex(), -1);
    }
    EXPECT_TRUE(window->GetTextModel()->IsHypertext());
    EXPECT_EQ(window->GetTextModel()->GetFont(), 1);
}

// A video that does not play (its model is missing) ends at the next frame: the credits go back to
// the main menu.
TEST(CCinematicsWnd, AVideoThatDoesNotPlayEndsAtTheNextFrame)
{
    CinematicsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.game->DispatchCommand(7, nullptr, 0);
    ASSERT_EQ(f.game->GetState(), CGameApp::asCredits);
    CCinematicsWnd* window = f.Window();
    window->SetModel("Share/Models/Interface/Cinematics/Absent.txt");
    f.game->dispatched.clear();
    f.Frames(2);
    ASSERT_FALSE(f.game->dispatched.empty());
    EXPECT_EQ(f.game->dispatched[0], 8);
    EXPECT_TRUE(window->IsHidden());
    EXPECT_EQ(f.game->GetState(), CGameApp::asMainMenu);
}

// Esc during the logo posts 4 at once and the intro follows in the same, still shown window; Space
// during the intro hides it and posts 5, which leads to the main menu.
TEST(CCinematicsWnd, EscAndSpaceSkip)
{
    CinematicsFixture f;
    ASSERT_TRUE(f.Start(true)) << f.shell.Failure();
    ASSERT_EQ(f.game->GetState(), CGameApp::asLogo);
    CCinematicsWnd* window = f.Window();
    ASSERT_EQ(window->GetVideo(), 0);
    f.Key(27);
    ASSERT_EQ(f.game->dispatched.size(), 0u);   // posted, dispatched with the next frame
    f.DispatchOne();
    ASSERT_EQ(f.game->dispatched.size(), 1u);
    EXPECT_EQ(f.game->dispatched[0], 4);
    EXPECT_EQ(f.game->GetState(), CGameApp::asIntro);
    EXPECT_EQ(window->GetVideo(), 1);
    EXPECT_FALSE(window->IsHidden());
    f.Key(32);
    EXPECT_TRUE(window->IsHidden());
    f.DispatchOne();
    ASSERT_EQ(f.game->dispatched.size(), 2u);
    EXPECT_EQ(f.game->dispatched[1], 5);
    EXPECT_EQ(f.game->GetState(), CGameApp::asMainMenu);
    EXPECT_FALSE(f.game->GetMainMenuWnd()->IsHidden());
}

// With "video_caption" off the intro keeps its translated title and shows no captions.
TEST(CCinematicsWnd, NoCaptionsWithTheOptionOff)
{
    CinematicsFixture f;
    ASSERT_TRUE(f.Start(false, false)) << f.shell.Failure();
    CCinematicsWnd* window = f.Window();
    window->Play(1);
    window->SetUpCaptions();
    EXPECT_EQ(window->GetCaptionStart(), 0);
    window->ShowCaptionsAt(200000.0f);
    EXPECT_EQ(window->GetCaptionIndex(), -1);
    EXPECT_STREQ(window->GetCaption().GetKey().c_str(), "_DEBUG_CAPTION_INTRO");
}

// With captions on and 2n lines in all (the two closing blanks included), pair k is shown once the
// intro passes 142000 + 2k x 73000 / (2n - 2) ms, centred at the bottom in green; the last pair, the
// blanks, clears the captions.
TEST(CCinematicsWnd, CaptionPairsFollowThePlaybackPosition)
{
    CinematicsFixture f;
    ASSERT_TRUE(f.Start(false, true)) << f.shell.Failure();
    CCinematicsWnd* window = f.Window();
    window->Play(1);
    const auto& lines = window->GetCaptionLines();
    const int count = int(lines.size());
    ASSERT_GE(count, 4);
    ASSERT_EQ(count % 2, 0);
    EXPECT_EQ(lines[size_t(count - 1)].GetText().GetLength(), 0);
    EXPECT_EQ(lines[size_t(count - 2)].GetText().GetLength(), 0);
    window->SetUpCaptions();
    EXPECT_EQ(window->GetCaptionStart(), 142000);
    const int interval = 73000 / (count - 2);
    EXPECT_EQ(window->GetCaptionInterval(), interval);

    window->ShowCaptionsAt(142000.0f);
    EXPECT_EQ(window->GetCaptionIndex(), -1);
    for (int pair = 0; pair < count / 2; ++pair) {
        SCOPED_TRACE(pair);
        const float due = float(142000 + 2 * pair * interval);
        if (pair > 0) {
            window->ShowCaptionsAt(due);
            EXPECT_EQ(window->GetCaptionIndex(), 2 * pair - 1);   // not yet
        }
        window->ShowCaptionsAt(due + 1.0f);
        EXPECT_EQ(window->GetCaptionIndex(), 2 * pair + 1);
        const std::string shown = Ansi(window->GetCaption().GetText());
        EXPECT_EQ(shown, Ansi(lines[size_t(2 * pair)].GetText()) + "<BR>" + Ansi(lines[size_t(2 * pair + 1)].GetText()));
        EXPECT_EQ(window->GetCaption().GetKey().GetLength(), 0);
        int r = 0, g = 0, b = 0;
        window->GetStateTextColor(0, r, g, b);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(g, 255);
        EXPECT_EQ(b, 0);
    }
    window->ShowCaptionsAt(300000.0f);
    EXPECT_EQ(window->GetCaptionIndex(), count - 1);   // nothing after the last pair
    // Playing again starts over, black, with the title.
    window->Play(1);
    EXPECT_EQ(window->GetCaptionStart(), 0);
    EXPECT_EQ(window->GetCaptionIndex(), -1);
    int r = 1, g = 1, b = 1;
    window->GetStateTextColor(0, r, g, b);
    EXPECT_EQ(r + g + b, 0);
}

} // namespace
