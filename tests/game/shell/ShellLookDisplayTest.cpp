// The shipped shell windows on the display, read back pixel by pixel: the rows of the profile list
// and of the load and save lists show dark text on a light face with the selected row framed, each date within its column; the
// message dialogs show a light title on their dark bar and their body text centred between the
// dialog's edges. The frames are kept under build/test/pictures/ for a person to look at.

#include "game/shell/app/CGameApp.h"
#include "game/shell/dialogs/CKeycodeScanDlgWnd.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/saves/CSaveManager.h"
#include "game/shell/screens/CLoadSaveWnd.h"
#include "game/shell/screens/CProfilesWnd.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "platform/PlatGL.h"
#include "tests/game/shell/ShellTestApp.h"

#include <FreeImage.h>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// The back buffer after a frame, addressed from the top left as the windows place themselves.
struct Screen
{
    std::vector<unsigned char> pixels;

    void Read()
    {
        pixels.assign(size_t(WIDTH) * HEIGHT * 4, 0);
        glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    }
    // The sum of red, green and blue at (x, y); -1 outside the screen.
    int Brightness(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= WIDTH || y >= HEIGHT)
            return -1;
        const size_t i = (size_t(HEIGHT - 1 - y) * WIDTH + size_t(x)) * 4;
        return pixels[i] + pixels[i + 1] + pixels[i + 2];
    }
    bool Dark(int x, int y) const
    {
        const int b = Brightness(x, y);
        return b >= 0 && b < 3 * 110;
    }
    bool Light(int x, int y) const { return Brightness(x, y) > 3 * 180; }
    int CountIn(int x, int y, int w, int h, bool (Screen::*test)(int, int) const) const
    {
        int count = 0;
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                count += (this->*test)(column, row) ? 1 : 0;
        return count;
    }
    // The columns of the leftmost and rightmost pixel in the box that passes the test; {-1, -1}
    // when none does.
    std::pair<int, int> Extent(int x, int y, int w, int h, bool (Screen::*test)(int, int) const) const
    {
        std::pair<int, int> extent{-1, -1};
        for (int row = y; row < y + h; ++row)
            for (int column = x; column < x + w; ++column)
                if ((this->*test)(column, row)) {
                    extent.first = extent.first < 0 ? column : std::min(extent.first, column);
                    extent.second = std::max(extent.second, column);
                }
        return extent;
    }
    void Save(const char* name) const
    {
        std::error_code error;
        std::filesystem::create_directories(TESSARINE_PICTURE_DIR, error);
        FIBITMAP* bitmap = FreeImage_Allocate(WIDTH, HEIGHT, 24);
        if (!bitmap)
            return;
        for (int y = 0; y < HEIGHT; ++y) {
            BYTE* line = FreeImage_GetScanLine(bitmap, y);   // rows from the bottom, as GL's
            for (int x = 0; x < WIDTH; ++x) {
                const size_t i = (size_t(y) * WIDTH + size_t(x)) * 4;
                line[x * 3 + FI_RGBA_RED] = pixels[i];
                line[x * 3 + FI_RGBA_GREEN] = pixels[i + 1];
                line[x * 3 + FI_RGBA_BLUE] = pixels[i + 2];
            }
        }
        FreeImage_Save(FIF_PNG, bitmap, (std::string(TESSARINE_PICTURE_DIR) + "/" + name).c_str(), PNG_DEFAULT);
        FreeImage_Unload(bitmap);
    }
};

struct Box
{
    int x = 0, y = 0, w = 0, h = 0;
};

Box BoxOf(const CGUIHierarchyObject* object)
{
    const CGUIDrawable* drawable = CGUIDrawable::AsDrawable(const_cast<CGUIHierarchyObject*>(object));
    if (!drawable)
        return {};
    return {drawable->GetAbsPosX(), drawable->GetAbsPosY(), drawable->GetWidth(), drawable->GetHeight()};
}

class ShellLookDisplay : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!shell.Start([](ConfigFile& config) { config.SetBool("nointro", true); }, plat::Backend::Sdl) ||
            !plat::HasGLLibrary())
            GTEST_SKIP() << "no display: " << shell.Failure();
    }
    Screen Shoot(const char* picture)
    {
        // The first frame builds the captions of controls just shown; the second draws them all.
        shell.Frame();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        shell.Frame();
        Screen screen;
        screen.Read();
        screen.Save(picture);
        return screen;
    }

    // Three profiles (Annemarie, Bob, Cid) listed in the shown profiles window.
    void OpenProfiles(CProfilesWnd*& window)
    {
        CProfileManager* profiles = shell.game->GetProfileManager();
        for (const char* name : {"Annemarie", "Bob", "Cid"}) {
            olk::CLocString text(name);
            text.SetTextFromKey();
            ASSERT_TRUE(profiles->CreateProfile(text, 2, nullptr));
        }
        shell.window->PostCommand(9, nullptr);
        shell.Frame();
        window = dynamic_cast<CProfilesWnd*>(shell.game->GetProfilesWnd());
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->IsHidden());
        ASSERT_EQ(window->GetList()->GetItemCount(), 3);
    }

    ShellTestApp shell;
};

// The profile list: every row dark text on a light face, the selected row alone framed in black,
// and the two dates of a row each inside its own column.
TEST_F(ShellLookDisplay, ProfileRowsAreReadableAndTheSelectedOneStandsOut)
{
    CProfilesWnd* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenProfiles(window));
    CGUIListBox* list = window->GetList();
    list->SelectItem(1, true);
    ASSERT_EQ(list->GetSelectedIndex(), 1);
    const Screen screen = Shoot("profiles-list.png");

    for (int index = 0; index < list->GetItemCount(); ++index) {
        SCOPED_TRACE(index);
        CGUIHierarchyObject* item = list->GetItem(index);
        const Box row = BoxOf(item);
        ASSERT_GT(row.w, 0);
        const int middle = row.y + row.h / 2;
        // The face right of the last column: light.
        EXPECT_TRUE(screen.Light(row.x + row.w - 3, middle)) << screen.Brightness(row.x + row.w - 3, middle);
        // The frame on the left edge: black on the selected row only.
        const int frame = screen.Brightness(row.x, middle);
        if (index == 1)
            EXPECT_LT(frame, 3 * 40);
        else
            EXPECT_GT(frame, 3 * 120);
        // Each label shows dark text, and it ends before the next column starts.
        const char* const columns[] = {"LabelDiff", "LabelName", "LabelSystemTime", "LabelGameTime"};
        for (size_t c = 0; c < std::size(columns); ++c) {
            SCOPED_TRACE(columns[c]);
            const Box label = BoxOf(item->FindChild(columns[c]));
            ASSERT_GT(label.w, 0);
            // The next column's start, or the row's frame for the last one.
            const int end = c + 1 < std::size(columns) ? BoxOf(item->FindChild(columns[c + 1])).x : row.x + row.w - 2;
            const std::pair<int, int> text = screen.Extent(label.x, row.y + 2, end - label.x, row.h - 4, &Screen::Dark);
            ASSERT_GE(text.first, 0) << "no text";
            EXPECT_LE(text.second, end - 6) << "the text runs up to the next column";
            EXPECT_GT(screen.CountIn(label.x, row.y + 2, label.w, row.h - 4, &Screen::Dark), 20);
        }
    }
}

// The selected profile stays framed while a message dialog has the focus (the delete confirmation
// of the profiles window is one) and after the dialog has gone.
TEST_F(ShellLookDisplay, TheSelectedProfileStaysFramedWhileADialogHasTheFocus)
{
    CProfilesWnd* window = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenProfiles(window));
    CGUIListBox* list = window->GetList();
    list->GetItem(1)->PropagateToRoot(true);   // as a click on the row does
    ASSERT_EQ(list->GetSelectedIndex(), 1);
    auto expectFramed = [list](const Screen& screen) {
        for (int index = 0; index < list->GetItemCount(); ++index) {
            SCOPED_TRACE(index);
            const Box row = BoxOf(list->GetItem(index));
            const int frame = screen.Brightness(row.x, row.y + row.h / 2);
            if (index == 1)
                EXPECT_LT(frame, 3 * 40);
            else
                EXPECT_GT(frame, 3 * 120);
        }
    };
    expectFramed(Shoot("profiles-selected.png"));

    auto* dialog = dynamic_cast<CZUNDialogWnd*>(shell.game->GetDialogWnd(4));
    ASSERT_NE(dialog, nullptr);
    dialog->SetContent(384, 256, olk::CLocString("Bob"), olk::CLocString("ID_BODY_TEXT_DELETE_PROFILE"));
    dialog->SetButtons(0x3);
    dialog->Show();
    ASSERT_TRUE(dialog->IsActive());
    ASSERT_FALSE(window->IsActive());
    {
        SCOPED_TRACE("with the dialog");
        expectFramed(Shoot("profiles-selected-dialog.png"));
    }
    dialog->Hide();
    ASSERT_TRUE(window->IsActive());
    {
        SCOPED_TRACE("after the dialog");
        expectFramed(Shoot("profiles-selected-after.png"));
    }
}

// The rows of the load list (the main menu's Load) and of the save list (the system menu's Save) show
// dark text on a light face, as the profile list's rows do.
TEST_F(ShellLookDisplay, LoadAndSaveRowsAreReadable)
{
    olk::CLocString profile("Annemarie");
    profile.SetTextFromKey();
    ASSERT_TRUE(shell.game->GetProfileManager()->CreateProfile(profile, 2, nullptr));
    shell.game->CreateGameRoot();
    CSaveManager* saves = shell.game->GetProfileManager()->GetSaveManager();
    ASSERT_NE(saves, nullptr);
    for (const char* name : {"Base One", "Second Base"}) {
        olk::CLocString text(name);
        text.SetTextFromKey();
        ASSERT_TRUE(saves->SaveGame(text, nullptr, 0, true, olk::CAString())) << name;
    }
    auto* window = dynamic_cast<CLoadSaveWnd*>(shell.game->GetLoadSaveWnd());
    ASSERT_NE(window, nullptr);
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode == 0 ? "load list" : "save list");
        window->SetMode(mode);
        window->SetSaveManager(saves);
        window->Refresh();
        window->Show();
        CGUIListBox* list = window->GetModeList();
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->GetItemCount(), 2);
        const Screen screen = Shoot(mode == 0 ? "load-list.png" : "save-list.png");
        for (int index = 0; index < list->GetItemCount(); ++index) {
            SCOPED_TRACE(index);
            CGUIHierarchyObject* item = list->GetItem(index);
            const Box row = BoxOf(item);
            ASSERT_GT(row.w, 0);
            EXPECT_TRUE(screen.Light(row.x + row.w - 3, row.y + row.h / 2)) << screen.Brightness(row.x + row.w - 3, row.y + row.h / 2);
            for (const char* column : {"Name", "ST", "SysTime", "GameTime"}) {
                SCOPED_TRACE(column);
                const Box label = BoxOf(item->FindChild(column));
                ASSERT_GT(label.w, 0);
                EXPECT_TRUE(screen.Light(label.x + label.w - 2, row.y + row.h / 2)) << "the face under the column is light";
                // Saves made with no game running carry no game time: that column stays empty.
                if (std::string(column) != "GameTime")
                    EXPECT_GT(screen.CountIn(label.x, row.y + 2, label.w, row.h - 4, &Screen::Dark), 8) << "no dark text";
            }
        }
        window->Hide();
    }
}

// The named buttons of a dialog show their captions: black text inside the frame.
void ExpectButtonCaptions(const Screen& screen, const CGUIWnd* dialog, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const Box button = BoxOf(dialog->FindChild(name));
        ASSERT_GT(button.w, 6);
        int text = 0;
        for (int y = button.y + 3; y < button.y + button.h - 3; ++y)
            for (int x = button.x + 3; x < button.x + button.w - 3; ++x)
                text += screen.Brightness(x, y) >= 0 && screen.Brightness(x, y) < 3 * 30 ? 1 : 0;
        EXPECT_GT(text, 10) << "no caption";
    }
}

// A dialog's title is light on its dark bar.
void ExpectLightTitle(const Screen& screen, const CGUIWnd* dialog)
{
    const CGUIHierarchyObject* caption = dialog->FindDirectChild("_Caption");
    ASSERT_NE(caption, nullptr);
    const Box bar = BoxOf(caption);
    ASSERT_GT(bar.w, 0);
    EXPECT_LT(screen.Brightness(bar.x + bar.w - 4, bar.y + bar.h / 2), 3 * 80) << "the bar is dark";
    EXPECT_GT(screen.CountIn(bar.x, bar.y, bar.w, bar.h, &Screen::Light), 40) << "the title is light";
}

TEST_F(ShellLookDisplay, MessageDialogShowsItsTitleAndCentresItsText)
{
    shell.game->GetMainMenuWnd()->Hide();
    auto* dialog = dynamic_cast<CZUNDialogWnd*>(shell.game->GetDialogWnd(4));
    ASSERT_NE(dialog, nullptr);
    // The dialogs of the shell that show text of the shipped tables, as the options, the profiles
    // and the system menu run them.
    const struct
    {
        const char* caption;
        const char* body;
        int buttons;
    } cases[] = {
        {"ID_CAPTION_TEXT_RESTART_NEEDED", "ID_BODY_TEXT_RESTART_NEEDED", CZUNDialogWnd::ANSWER_CONFIRM},
        {"ID_CAPTION_QUIT_GAME", "ID_BODY_TEXT_QUIT_GAME", 0x3},
        {"ID_CAPTION_EMPTY_PROFILE_NAME", "ID_BODY_TEXT_EMPTY_PROFILE_NAME", CZUNDialogWnd::ANSWER_CONFIRM},
        {"ID_CAPTION_OVERWRITE_SAVE", "ID_BODY_TEXT_OVERWRITE_SAVE", 0x3},
    };
    int shot = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        dialog->SetContent(0, 0, olk::CLocString(c.caption), olk::CLocString(c.body));
        dialog->SetButtons(c.buttons);
        dialog->Show();
        const std::string picture = "message-dialog-" + std::to_string(++shot) + ".png";
        const Screen screen = Shoot(picture.c_str());
        ExpectLightTitle(screen, dialog);
        if (c.buttons == 0x3)
            ExpectButtonCaptions(screen, dialog, {"ButtonOK", "ButtonCancel"});
        else
            ExpectButtonCaptions(screen, dialog, {"ButtonConfirm"});
        const Box frame = BoxOf(dialog);
        const Box body = BoxOf(dialog->GetBodyControl());
        ASSERT_GT(body.h, 0);
        const std::pair<int, int> text = screen.Extent(frame.x + 1, body.y, frame.w - 2, body.h, &Screen::Dark);
        ASSERT_GE(text.first, 0) << "no body text";
        const int left = text.first - frame.x;
        const int right = frame.x + frame.w - 1 - text.second;
        EXPECT_GE(std::min(left, right), 16) << "the text comes near an edge";
        EXPECT_LE(std::abs(left - right), 8) << "left margin " << left << ", right margin " << right;
        dialog->Hide();
    }

    // The longest bodies of the German tables keep off both edges too.
    const char16_t* const longest[] = {
        u"Das Spiel verlassen? Alles seit dem letzten Speichern geht verloren.",
        u"Einen Spielstand dieses Namens gibt es schon. \u00dcberschreiben?",
    };
    for (const char16_t* text : longest) {
        olk::CLocString caption;
        caption.SetText(u"Beenden");
        olk::CLocString body;
        body.SetText(text);
        dialog->SetContent(0, 0, caption, body);
        dialog->SetButtons(0x3);
        dialog->Show();
        const Screen screen = Shoot("message-dialog-long.png");
        const Box frame = BoxOf(dialog);
        const Box bodyBox = BoxOf(dialog->GetBodyControl());
        const std::pair<int, int> extent = screen.Extent(frame.x + 1, bodyBox.y, frame.w - 2, bodyBox.h, &Screen::Dark);
        ASSERT_GE(extent.first, 0);
        const int left = extent.first - frame.x;
        const int right = frame.x + frame.w - 1 - extent.second;
        EXPECT_GE(std::min(left, right), 16);
        EXPECT_LE(std::abs(left - right), 8) << "left margin " << left << ", right margin " << right;
        dialog->Hide();
    }
}

TEST_F(ShellLookDisplay, KeyScanDialogShowsItsTitle)
{
    shell.game->GetMainMenuWnd()->Hide();
    auto* dialog = dynamic_cast<CKeycodeScanDlgWnd*>(shell.game->GetDialogWnd(2));
    ASSERT_NE(dialog, nullptr);
    olk::CLocString caption;
    caption.SetText(u"Replace Page Up: press a new key");
    dialog->SetContent(0, 0, caption, olk::CLocString());
    dialog->Show();
    const Screen screen = Shoot("key-scan-dialog.png");
    ExpectLightTitle(screen, dialog);
    ExpectButtonCaptions(screen, dialog, {"ButtonUnassign", "ButtonCancel"});
    dialog->Hide();
}

// The other two game dialogs carry the same title bar: the scrolling notice and the split of a
// store item's quantity.
TEST_F(ShellLookDisplay, NoticeAndSplitDialogsShowTheirTitles)
{
    shell.game->GetMainMenuWnd()->Hide();
    for (int kind : {3, 5}) {
        SCOPED_TRACE(kind);
        CGUIDialogWnd* dialog = dynamic_cast<CGUIDialogWnd*>(shell.game->GetDialogWnd(kind));
        ASSERT_NE(dialog, nullptr);
        olk::CLocString caption;
        caption.SetText(u"Research completed");
        olk::CLocString body;
        body.SetText(u"A notice.");
        dialog->SetContent(0, 0, caption, body);
        dialog->Show();
        const Screen screen = Shoot(kind == 3 ? "notice-dialog.png" : "split-dialog.png");
        ExpectLightTitle(screen, dialog);
        dialog->Hide();
    }
}

} // namespace
