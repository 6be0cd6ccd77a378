/*
 * Drives the options window as a player would and checks the configuration, the key map, the
 * posted commands and the profile's files. Opening fills the controls and remembers the values; a
 * change event writes its option at once; Cancel writes the remembered values back, while OK keeps
 * the changes and saves them. Closing posts a command that depends on where the window was opened
 * from, and the game's state is checked once that command has been dispatched. Modal dialogs are
 * answered by a pump set beforehand, so a test that expects one must install it before the step
 * that opens it. The key sheet tests work on the profile manager's own key map, the same one the
 * window edits.
 */
#include "game/shell/screens/COptionsWnd.h"

#include "game/shell/dialogs/CKeycodeScanDlgWnd.h"
#include "game/shell/saves/CProfileManager.h"
#include "game/shell/dialogs/CZUNDialogWnd.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "platform/PlatDisplay.h"
#include "tests/game/shell/ShellWindowSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using shellwin::WindowFixture;

namespace {

std::string Narrow(const olk::CWString& text)
{
    std::string out;
    // Each UTF-16 unit from 128 up becomes one question mark, so a character made of two units
    // gives two.
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += *c < 128 ? static_cast<char>(*c) : '?';
    return out;
}

olk::CWString Wide(const char* text)
{
    // The text is stored as a localization key and then made its own text, so no language pack is
    // needed.
    olk::CLocString string(text);
    string.SetTextFromKey();
    return string.GetText();
}

std::string TextOf(CGUIHierarchyObject* object)
{
    CGUIWnd* window = CGUIWnd::AsWnd(object);
    return window ? Narrow(window->GetCaption().GetText()) : "<none>";
}

struct OptionsFixture : WindowFixture
{
    // The application and the game exist only after the base fixture has started, so the pointers
    // are fetched afterwards. A false result means they must not be used.
    bool Start()
    {
        if (!WindowFixture::Start())
            return false;
        config = shell.App().GetConfig();
        profiles = game->GetProfileManager();
        return config && profiles;
    }

    // The window opened through the application command of the origin (85..89 for 0..4).
    COptionsWnd* Open(int origin = 0)
    {
        // The menu state is set first, so the command starts from the same state on a second
        // opening too.
        game->SetState(CGameApp::asMainMenu);
        game->DispatchCommand(85 + origin, nullptr, 0);
        auto* options = dynamic_cast<COptionsWnd*>(game->GetOptionsWnd());
        // Both records are cleared together, so what Posted returns starts with the commands after
        // the opening and the senders still match the commands by position.
        game->dispatched.clear();
        game->senders.clear();
        return options;
    }

    // Every message dialog run is recorded and answered at once with the answer given.
    void AnswerDialogs(int answer)
    {
        auto* dialog = dynamic_cast<CZUNDialogWnd*>(game->GetDialogWnd(4));
        // The assertion leaves only this helper, not the calling test; without a dialog no pump is
        // installed and the records stay empty.
        ASSERT_NE(dialog, nullptr);
        dialog->SetApp(nullptr);
        // The pump stands in for the player when the dialog runs. It holds the fixture's pointer,
        // so the fixture must still exist whenever the dialog is run.
        dialog->SetPump([this, dialog, answer] {
            CGUIWnd* caption = CGUIWnd::AsWnd(dialog->FindDirectChild("_Caption"));
            // One entry goes into each record on every run, even for a missing control, so
            // captions[i] and bodies[i] belong to the same dialog and their size is the number of
            // dialogs shown.
            captions.push_back(caption ? Narrow(caption->GetCaption().GetText()) : "");
            CGUIWnd* body = CGUIWnd::AsWnd(dialog->GetBodyControl());
            bodies.push_back(body ? Narrow(body->GetCaption().GetText()) : "<no body>");
            if (answer == CZUNDialogWnd::ANSWER_CHANGE_ANYWAYS)
                dialog->ChangeAnyways();
            else if (answer == CZUNDialogWnd::ANSWER_UNASSIGN_OLD)
                dialog->UnassignOld();
            else if (answer == CZUNDialogWnd::ANSWER_CONFIRM)
                dialog->Confirm();
            else
                dialog->Cancel();
            // Should an answer leave the dialog running, it is ended here so that the modal loop
            // cannot hang the test.
            if (dialog->IsRunning())
                dialog->EndModal();
        });
    }

    // The posted commands, dispatched as the message loop does.
    std::vector<int> Posted()
    {
        // The queue is emptied before the record is returned. The record is not cleared, so a
        // second call returns the earlier commands again.
        while (DispatchOne()) {
        }
        return game->dispatched;
    }

    ConfigFile* config = nullptr;
    CProfileManager* profiles = nullptr;
    std::vector<std::string> captions;
    std::vector<std::string> bodies;
};

CGUIScrollBar* Slider(COptionsWnd* options, const char* name)
{
    // A missing control and one of another type both give null, so callers check the result before
    // using it.
    return dynamic_cast<CGUIScrollBar*>(options->FindChild(name));
}

CGUISelectBox* SelectBox(COptionsWnd* options, const char* name)
{
    return dynamic_cast<CGUISelectBox*>(options->FindChild(name));
}

// A control moved by the player: its new state and its change event to the window.
void MoveSlider(COptionsWnd* options, const char* name, float position)
{
    CGUIScrollBar* slider = Slider(options, name);
    ASSERT_NE(slider, nullptr) << name;
    slider->SetPosition(position);
    // The event is sent by hand because it is what makes the window write the option. Sliders and
    // select boxes send 3, check boxes 8 and buttons 5.
    options->HandleEvent(name, 3, slider);
}

void ChooseItem(COptionsWnd* options, const char* name, int index)
{
    CGUISelectBox* box = SelectBox(options, name);
    ASSERT_NE(box, nullptr) << name;
    box->SelectByIndex(index);
    options->HandleEvent(name, 3, box);
}

void Tick(COptionsWnd* options, const char* name, bool on)
{
    CGUICheckBox* box = CGUICheckBox::AsCheckBox(options->FindChild(name));
    ASSERT_NE(box, nullptr) << name;
    box->SetChecked(on, false);
    options->HandleEvent(name, 8, box);
}

} // namespace

TEST(COptionsWnd, ClassNames)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    COptionsWnd* options = f.Open();
    ASSERT_NE(options, nullptr);
    EXPECT_STREQ(options->GetClassName(), "COptionsWnd");
    EXPECT_TRUE(options->IsClass("COptionsWnd"));
    // IsClass compares with the object's own class only; base classes are found through
    // IsDerivedFrom.
    EXPECT_FALSE(options->IsClass("CGUIWnd"));
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(options->IsDerivedFrom(base)) << base;
}

// Opened from the main menu the controls show the configured values: sliders their percent, check
// boxes their state, the video modes the one 1024 x 768 mode of the headless screen.
TEST(COptionsWnd, OpeningFillsTheControlsFromTheConfiguration)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    // The values go in before Open, because the controls are filled while the window opens.
    f.config->UpdateFloat("options/multimedia/music_volume", 0.5f);
    f.config->UpdateFloat("options/multimedia/fx_volume", 0.333f);
    f.config->UpdateBool("system/smart_gamma", true);
    f.config->UpdateInt("system/shaders", 3);
    COptionsWnd* options = f.Open();
    EXPECT_EQ(f.game->GetState(), CGameApp::asMainOptions);
    EXPECT_FALSE(options->IsHidden());
    EXPECT_TRUE(options->IsFilled());
    EXPECT_FALSE(f.profiles->IsOptionsApplied());
    EXPECT_EQ(TextOf(Slider(options, "sbMusicVolume")), "50%");
    EXPECT_EQ(TextOf(Slider(options, "sbFxVolume")), "33%");
    EXPECT_FLOAT_EQ(Slider(options, "sbMusicVolume")->GetPosition(), 0.5f);
    EXPECT_TRUE(CGUICheckBox::AsCheckBox(options->FindChild("cbSmartGamma"))->IsChecked());
    // For shaders the index of the chosen item is the configured value itself, with no table
    // between them.
    EXPECT_EQ(COptionsWnd::GetSelectedIndex(SelectBox(options, "sbShaders")), 3);
    ASSERT_EQ(options->GetVideoModes().size(), 1u);
    EXPECT_STREQ(options->GetVideoModes()[0].text.c_str(), "1024x768@60");
    EXPECT_EQ(options->GetVideoModes()[0].modeNumber, 0);
    CGUISelectBox* modes = SelectBox(options, "sbVideoMode");
    EXPECT_EQ(modes->GetList()->GetChildCount(), 1);
    EXPECT_EQ(TextOf(modes->GetSelectedItem()), "1024x768@60");
    // The levels start with 1; a context without multisampling offers no more.
    ASSERT_FALSE(options->GetAntialiasingLevels().empty());
    EXPECT_EQ(options->GetAntialiasingLevels()[0], 1);
    // Every level is offered once, in rising order.
    for (size_t i = 1; i < options->GetAntialiasingLevels().size(); ++i)
        EXPECT_GT(options->GetAntialiasingLevels()[i], options->GetAntialiasingLevels()[i - 1]);
    // Items and levels must match in number, since the index of the chosen item picks the level at
    // the same place.
    EXPECT_EQ(SelectBox(options, "sbAntialiasing")->GetList()->GetChildCount(),
              int(options->GetAntialiasingLevels().size()));
}

// Each control writes its option at once; Cancel writes back the values of the filling and posts the
// origin's command; the music engine hears the change on the next frame and the old volume after
// Cancel.
TEST(COptionsWnd, ChangesAreWrittenAtOnceAndCancelRestoresThem)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.config->UpdateFloat("options/multimedia/music_volume", 0.75f);
    // The start value is read instead of assumed, so the check after Cancel holds whatever the
    // default is.
    const int shaders = f.config->GetInt("system/shaders");
    // Origin 4 is opened with command 89, and closing it must post 84 and lead back to the
    // tactical system menu.
    COptionsWnd* options = f.Open(4);
    MoveSlider(options, "sbMusicVolume", 0.25f);
    ChooseItem(options, "sbShaders", 1);
    Tick(options, "cbTrueColor", false);
    EXPECT_FLOAT_EQ(f.config->GetFloat("options/multimedia/music_volume"), 0.25f);
    EXPECT_EQ(TextOf(Slider(options, "sbMusicVolume")), "25%");
    EXPECT_EQ(f.config->GetInt("system/shaders"), 1);
    EXPECT_FALSE(f.config->GetBool("system/true_color"));
    MusicEngine* music = f.game->GetMusicEngine();
    ASSERT_NE(music, nullptr);
    f.Frames();   // the window's frame hook hands the volume to the music
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.25f);
    // A result of 0 means that the window used the key; a key it does not use, such as 'A',
    // returns 1.
    EXPECT_EQ(options->OnKeyDown(27, 0, 0), 0);   // Escape: Cancel
    EXPECT_TRUE(options->IsHidden());
    EXPECT_FALSE(options->IsFilled());
    EXPECT_FLOAT_EQ(f.config->GetFloat("options/multimedia/music_volume"), 0.75f);
    EXPECT_EQ(f.config->GetInt("system/shaders"), shaders);
    EXPECT_TRUE(f.config->GetBool("system/true_color"));
    // No frame runs between Cancel and this check: Cancel itself hands the old volume to the
    // music, whereas a moved slider waits for the frame hook.
    EXPECT_FLOAT_EQ(music->GetVolume(), 0.75f);
    const std::vector<int> posted = f.Posted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted.front(), 84);
    EXPECT_EQ(f.game->senders.front(), options);
    EXPECT_EQ(f.game->GetState(), CGameApp::asTacticalSystemMenu);
}

TEST(COptionsWnd, EachOriginPostsItsCommandOnClosing)
{
    for (int origin = 0; origin <= 5; ++origin) {
        SCOPED_TRACE(origin);
        OptionsFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        COptionsWnd* options = f.Open(0);
        // The window is opened with origin 0 and the origin is changed afterwards, because 5 has
        // no opening command of its own.
        options->SetOrigin(origin);
        options->Close();
        EXPECT_FALSE(options->IsFilled());
        GUIWndManager* manager = f.game;
        // Origins 0 to 4 post 80 to 84 and hide the window. For 5 there is no command to post, so
        // the queue stays empty and the window stays visible, though its filling is dropped all
        // the same.
        EXPECT_EQ(manager->HasQueuedCommands(), origin < 5);
        EXPECT_EQ(options->IsHidden(), origin < 5);
        if (origin < 5) {
            EXPECT_EQ(f.Posted().front(), 80 + origin);
        }
    }
}

// Changing a restart setting and pressing OK shows the restart message; a volume alone does not. OK
// marks the options applied and posts the close command.
TEST(COptionsWnd, OnlyRestartSettingsAskForARestart)
{
    struct Case { const char* what; bool restart; };
    const Case cases[] = {{"volume", false}, {"antialiasing", true}, {"smart gamma", true}, {"nothing", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OptionsFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        // The answer is installed before OK is pressed, since the restart message is modal and
        // would otherwise wait for input.
        f.AnswerDialogs(CZUNDialogWnd::ANSWER_CONFIRM);
        COptionsWnd* options = f.Open();
        const std::string what = c.what;
        // The antialiasing case changes the configuration without any control event, and a restart
        // is still expected. OK therefore compares the configured values with those of the filling
        // and does not rely on events it has seen.
        if (what == "volume")
            MoveSlider(options, "sbSpeechVolume", 0.1f);
        else if (what == "antialiasing")
            // A level the list does not have is written as the player chose it: here the value 5 is
            // forced to stand for a choice different from the filling's.
            f.config->UpdateInt("system/antialiasing", 5);
        else if (what == "smart gamma")
            Tick(options, "cbSmartGamma", true);
        options->HandleEvent("ButtonOK", 5, options->FindChild("ButtonOK"));
        // The size is asserted first, so that captions[0] below is read only when a dialog was
        // really shown.
        ASSERT_EQ(f.captions.size(), c.restart ? 1u : 0u);
        if (c.restart) {
            EXPECT_NE(f.captions[0], "");
        }
        EXPECT_TRUE(f.profiles->IsOptionsApplied());
        EXPECT_TRUE(options->IsHidden());
        EXPECT_EQ(f.Posted().front(), 80);
        EXPECT_EQ(f.game->GetState(), CGameApp::asMainMenu);
    }
}

TEST(COptionsWnd, AntialiasingChoiceWritesTheLevel)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.AnswerDialogs(CZUNDialogWnd::ANSWER_CONFIRM);
    COptionsWnd* options = f.Open();
    const std::vector<int>& levels = options->GetAntialiasingLevels();
    const int last = int(levels.size()) - 1;
    // With a single level the last index is 0 and the level 1 is written. Were the levels 1, 2 and
    // 4, index 2 would write 4: the configuration holds the level, not the index.
    ChooseItem(options, "sbAntialiasing", last);
    EXPECT_EQ(f.config->GetInt("system/antialiasing"), levels[size_t(last)]);
    ChooseItem(options, "sbVideoMode", 0);
    EXPECT_EQ(f.config->GetInt("system/video_mode"), 0);
}

// The gamma slider sets the screen's ramp at once; Cancel gives back the ramp of the filling's value,
// the system defaults the neutral ramp.
TEST(COptionsWnd, GammaFollowsTheSlider)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    const auto rampEntry = [&f](int index) {
        // A gamma ramp has 256 entries for each of red, green and blue, 768 in all; entry 128 lies
        // in the middle of the red part, where a change of gamma shows clearly.
        std::vector<uint16_t> ramp(768);
        EXPECT_TRUE(plat::GetDeviceGammaRamp(f.shell.window->GetWindowHandle(), ramp.data()));
        return ramp[size_t(index)];
    };
    COptionsWnd* options = f.Open();
    // The neutral value is measured after opening and before the slider moves. The exact
    // comparison at the end works because the default gamma gives the same ramp as this start.
    const uint16_t neutral = rampEntry(128);
    MoveSlider(options, "sbGamma", 1.0f);
    EXPECT_FLOAT_EQ(f.config->GetFloat("system/gamma"), 1.0f);
    const uint16_t bright = rampEntry(128);
    EXPECT_GT(bright, neutral);
    MoveSlider(options, "sbGamma", 0.0f);
    EXPECT_LT(rampEntry(128), neutral);
    options->HandleEvent("ButtonSystemDefault", 5, options->FindChild("ButtonSystemDefault"));
    EXPECT_EQ(rampEntry(128), neutral);
    // A default button does not close the window; it leaves it filled with the new values.
    EXPECT_TRUE(options->IsFilled());
}

// A default button resets every option and fills again: a following Cancel keeps the defaults.
TEST(COptionsWnd, DefaultsBecomeTheValuesToReturnTo)
{
    for (const char* button : {"ButtonSystemDefault", "ButtonStrategicDefault", "ButtonTacticalDefault"}) {
        SCOPED_TRACE(button);
        OptionsFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        // Both values are set away from their defaults (0.75 and true), so a button that missed
        // either of them would fail.
        f.config->UpdateFloat("options/multimedia/music_volume", 0.2f);
        f.config->UpdateBool("system/tutorial", false);
        COptionsWnd* options = f.Open();
        options->HandleEvent(button, 5, options->FindChild(button));
        EXPECT_FLOAT_EQ(f.config->GetFloat("options/multimedia/music_volume"), 0.75f);
        EXPECT_TRUE(f.config->GetBool("system/tutorial"));
        EXPECT_EQ(TextOf(Slider(options, "sbMusicVolume")), "75%");
        // Cancel returns to the values of the latest filling. If the button had not filled again,
        // 0.2 would come back here instead of 0.75.
        options->Cancel();
        EXPECT_FLOAT_EQ(f.config->GetFloat("options/multimedia/music_volume"), 0.75f);
    }
}

// Tab selects the next page, wrapping from the last to the first; Shift+Tab goes back.
TEST(COptionsWnd, TabWrapsAroundThePages)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    COptionsWnd* options = f.Open();
    auto* sheet = dynamic_cast<CGUITabSheet*>(options->FindChild("TabSheet horizontal"));
    ASSERT_NE(sheet, nullptr);
    const auto page = [sheet] { return sheet->GetActiveSheet() ? sheet->GetActiveSheet()->GetName().c_str() : ""; };
    EXPECT_STREQ(page(), "SheetSystem");
    // The list begins after the page shown at first, so four Tabs visit the other three pages and
    // the last one tests the wrap to SheetSystem.
    const char* order[] = {"SheetStrategic", "SheetTactical", "SheetKeyMap", "SheetSystem"};
    for (const char* expected : order) {
        f.Key(9);
        EXPECT_STREQ(page(), expected);
        EXPECT_TRUE(CGUIWnd::AsWnd(sheet->GetActiveSheet())->IsHidden() == false);
    }
    // Shift (16) goes down before Tab (9) and is released only after the check. The keys pass
    // through the manager instead of the window's own handler, so that Shift counts as held when
    // Tab arrives.
    f.game->HandleEvent(GUIWndManager::EV_KEY_DOWN, 16, 0, 0, false, true);
    f.game->HandleEvent(GUIWndManager::EV_KEY_DOWN, 9, 0, 0, false, true);
    f.game->HandleEvent(GUIWndManager::EV_KEY_UP, 9, 0, 0, false, true);
    // Going back from the first page wraps to the last.
    EXPECT_STREQ(page(), "SheetKeyMap");
    f.game->HandleEvent(GUIWndManager::EV_KEY_UP, 16, 0, 0, false, true);
    EXPECT_EQ(options->OnKeyDown('A', 0, 0), 1);
}

// OK writes the options and the key map into the profile's files.
TEST(COptionsWnd, OKSavesToTheProfile)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    olk::CLocString name;
    name.SetText(Wide("Ann"));
    // OK needs a profile to write to; creating one also provides the folder that is read below.
    ASSERT_TRUE(f.profiles->CreateProfile(name, 1, nullptr));
    COptionsWnd* options = f.Open();
    MoveSlider(options, "sbMusicVolume", 0.4f);
    CGUIMapList& keys = f.profiles->GetGUIMapList();
    ASSERT_GT(keys.Count(), 0);
    // No dialog answer is installed in this test, so F11 has to be a key that no other entry uses;
    // otherwise the conflict message would open.
    options->AssignKey(keys.GetEntry(0).guiNamePrimary.c_str(), "F11");
    options->OK();
    // The file names are appended directly, so the folder name has to end with its separator.
    const std::string folder = f.profiles->GetProfileFolder().c_str();
    std::ifstream optionsFile(folder + "options.txt", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string optionsText((std::istreambuf_iterator<char>(optionsFile)), std::istreambuf_iterator<char>());
    EXPECT_NE(optionsText.find("music_volume"), std::string::npos) << folder;
    // Only the start of the number is searched for, so further digits written after 0.4 do no
    // harm.
    EXPECT_NE(optionsText.find("0.4"), std::string::npos);
    std::ifstream keysFile(folder + "GUIMaps.txt", std::ios::binary);
    const std::string keysText((std::istreambuf_iterator<char>(keysFile)), std::istreambuf_iterator<char>());
    // The quotes are part of the search, so the key has to stand as a complete string.
    EXPECT_NE(keysText.find("\"F11\""), std::string::npos);
}

// ---- The key-binding sheet -----------------------------------------------------------------------

struct KeySheetFixture : OptionsFixture
{
    bool Start()
    {
        if (!OptionsFixture::Start())
            return false;
        options = Open();
        // The tests use entries up to index 128, so a shorter key map fails here instead of being
        // read past its end.
        return options && Keys().Count() > 128;
    }
    // This is the live key map, not a copy: a key set through it takes effect for the window's
    // conflict search at once.
    CGUIMapList& Keys() { return profiles->GetGUIMapList(); }
    SubGUIMap& Entry(int index) { return Keys().GetEntry(index); }
    std::string Shown(const olk::CAString& button) { return TextOf(options->FindChild(button.c_str())); }
    // The description the conflict message names.
    std::string Description(int index)
    {
        // A separate string is built from the entry's key, so translating it leaves the entry
        // unchanged. A key the pack does not know is shown as it stands, so the name is not left
        // empty.
        olk::CLocString text(Entry(index).displayName.GetKey());
        if (!text.Translate("OptionsWnd", *shell.window->GetLocalizationPack()))
            text.SetTextFromKey();
        return Narrow(text.GetText());
    }
    COptionsWnd* options = nullptr;
};

TEST(COptionsWndKeySheet, ButtonsShowTheConfiguredKeys)
{
    KeySheetFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    for (int index : {0, 15, 99, 128}) {
        SCOPED_TRACE(index);
        const SubGUIMap& entry = f.Entry(index);
        // An entry without a key may return null, which the button shows as an empty caption.
        EXPECT_EQ(f.Shown(entry.guiNamePrimary), entry.GetPrimaryKey() ? entry.GetPrimaryKey() : "");
        EXPECT_EQ(f.Shown(entry.guiNameSecondary), entry.GetSecondaryKey() ? entry.GetSecondaryKey() : "");
        // The current key is the copy taken at the filling, to which Cancel returns; right after
        // opening it equals the configured one.
        EXPECT_STREQ(entry.currentPrimary.c_str(), entry.GetPrimaryKey() ? entry.GetPrimaryKey() : "");
    }
}

// Three other entries use the key: the message names them in entry order; unassigning clears them and
// binds the clicked slot.
TEST(COptionsWndKeySheet, ConflictNamesTheOtherUsersAndUnassignsThem)
{
    // Unassigning gives the key to the clicked slot and takes it from the others, changing anyway
    // lets all of them share it, and cancelling leaves everything as it was.
    struct Case { int answer; bool assigned; bool othersKeep; };
    const Case cases[] = {{CZUNDialogWnd::ANSWER_UNASSIGN_OLD, true, false},
                          {CZUNDialogWnd::ANSWER_CHANGE_ANYWAYS, true, true},
                          {CZUNDialogWnd::ANSWER_CANCEL, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        KeySheetFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        f.AnswerDialogs(c.answer);
        // Only the three entries of the case use the key.
        std::vector<int> users;
        // Entries that use R by default are freed first; otherwise they would appear in the
        // message beside the three set below.
        f.Keys().FindEntriesUsingKey("R", users);
        for (int user : users) {
            if (f.Entry(user).IsPrimaryKey("R"))
                f.Entry(user).SetPrimaryKey("");
            if (f.Entry(user).IsSecondaryKey("R"))
                f.Entry(user).SetSecondaryKey("");
        }
        // Primary and secondary slots are mixed on purpose: the search has to look at both, and
        // the names must follow the entries' order, not the kind of slot.
        f.Entry(15).SetPrimaryKey("R");
        f.Entry(99).SetSecondaryKey("R");
        f.Entry(128).SetPrimaryKey("R");
        // The clicked slot starts with F2, so after Cancel the old key can be told from a cleared
        // slot.
        f.Entry(2).SetSecondaryKey("F2");
        // The keys were set behind the window's back, so the buttons are filled again to show them
        // before the key is assigned.
        f.options->FillKeySheet();
        f.options->AssignKey(f.Entry(2).guiNameSecondary.c_str(), "R");
        // One message covers all three users; they are not asked about one by one.
        ASSERT_EQ(f.bodies.size(), 1u);
        const std::string names = f.Description(15) + ", " + f.Description(99) + ", " + f.Description(128);
        // Only the end of the message is compared, so the words before the names may be anything
        // the language pack provides.
        EXPECT_EQ(f.bodies[0].substr(f.bodies[0].size() - names.size()), names) << f.bodies[0];
        EXPECT_NE(f.captions[0], "");
        EXPECT_EQ(f.Entry(2).IsSecondaryKey("R"), c.assigned);
        EXPECT_EQ(f.Shown(f.Entry(2).guiNameSecondary), c.assigned ? "R" : "F2");
        EXPECT_EQ(f.Entry(15).IsPrimaryKey("R"), c.othersKeep);
        EXPECT_EQ(f.Entry(99).IsSecondaryKey("R"), c.othersKeep);
        EXPECT_EQ(f.Entry(128).IsPrimaryKey("R"), c.othersKeep);
        EXPECT_EQ(f.Shown(f.Entry(15).guiNamePrimary), c.othersKeep ? "R" : "");
    }
}

TEST(COptionsWndKeySheet, SameKeyOnTheSameSlotIsNoConflict)
{
    KeySheetFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    // With Cancel as the answer, a message shown by mistake would be recorded in bodies.
    f.AnswerDialogs(CZUNDialogWnd::ANSWER_CANCEL);
    std::vector<int> users;
    f.Keys().FindEntriesUsingKey("K", users);
    for (int user : users) {
        if (f.Entry(user).IsPrimaryKey("K"))
            f.Entry(user).SetPrimaryKey("");
        if (f.Entry(user).IsSecondaryKey("K"))
            f.Entry(user).SetSecondaryKey("");
    }
    f.Entry(3).SetPrimaryKey("K");
    f.Entry(3).SetSecondaryKey("");
    // The slot already holds K. The clicked slot itself does not count as another user, so the key
    // is taken without a question.
    f.options->AssignKey(f.Entry(3).guiNamePrimary.c_str(), "K");
    EXPECT_TRUE(f.bodies.empty());
    EXPECT_TRUE(f.Entry(3).IsPrimaryKey("K"));
    // The same action's primary key asked for its secondary slot: the action names itself.
    f.options->AssignKey(f.Entry(3).guiNameSecondary.c_str(), "K");
    // The exception covers the slot, not the whole entry: K in the primary slot conflicts with the
    // secondary slot of the same action.
    ASSERT_EQ(f.bodies.size(), 1u);
    EXPECT_EQ(f.bodies[0].substr(f.bodies[0].size() - f.Description(3).size()), f.Description(3)) << f.bodies[0];
    EXPECT_FALSE(f.Entry(3).IsSecondaryKey("K"));
    // Clearing a slot never conflicts.
    f.options->AssignKey(f.Entry(3).guiNamePrimary.c_str(), "");
    // The count is still the 1 from the conflict above, so clearing opened no further dialog.
    EXPECT_EQ(f.bodies.size(), 1u);
    EXPECT_FALSE(f.Entry(3).IsPrimaryKey("K"));
    EXPECT_EQ(f.Shown(f.Entry(3).guiNamePrimary), "");
}

// A key for a control that no entry names changes nothing, and a click on it opens no scan dialog.
TEST(COptionsWndKeySheet, ControlsOfNoEntryTakeNoKey)
{
    KeySheetFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CGUIMapList& keys = f.Keys();
    // The keys are copied into strings, because a pointer to an entry's text would show a later
    // change on both sides of the comparison.
    std::vector<std::string> before;
    for (int i = 0; i < keys.Count(); ++i)
        before.push_back(keys.GetEntry(i).GetPrimaryKey() ? keys.GetEntry(i).GetPrimaryKey() : "");
    // ButtonOK is a real control that no entry names, while the second name belongs to no control
    // at all. Both calls must return without touching the key map.
    f.options->AssignKey("ButtonOK", "Q");
    f.options->AssignKey("NoSuchButton", "Q");
    f.options->HandleEvent("LabelVideoMode", 5, f.options->FindChild("LabelVideoMode"));
    for (int i = 0; i < keys.Count(); ++i)
        EXPECT_EQ(before[size_t(i)], keys.GetEntry(i).GetPrimaryKey() ? keys.GetEntry(i).GetPrimaryKey() : "") << i;
    EXPECT_NE(TextOf(f.options->FindChild("LabelVideoMode")), "Q");
}

// Cancel gives every entry its keys of the filling back; OK hands the new keys to the key bindings.
TEST(COptionsWndKeySheet, CancelRestoresTheKeysOfTheFilling)
{
    KeySheetFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    const std::string old = f.Entry(5).GetPrimaryKey() ? f.Entry(5).GetPrimaryKey() : "";
    // A combination is stored as one text with its modifiers. It has to be unused, as no answer
    // for a conflict message is installed here.
    f.options->AssignKey(f.Entry(5).guiNamePrimary.c_str(), "Ctrl+Shift+F9");
    EXPECT_TRUE(f.Entry(5).IsPrimaryKey("Ctrl+Shift+F9"));
    f.options->Cancel();
    EXPECT_EQ(std::string(f.Entry(5).GetPrimaryKey() ? f.Entry(5).GetPrimaryKey() : ""), old);
    // The window is opened again, which fills the buttons anew: they must show the restored key
    // and not the cancelled one.
    f.options = f.Open();
    EXPECT_EQ(f.Shown(f.Entry(5).guiNamePrimary), old);
    f.options->HandleEvent("ButtonKeyDefault", 5, f.options->FindChild("ButtonKeyDefault"));
    // This button resets the keys to the defaults of the entries, so the expected text is taken
    // from the entry itself.
    EXPECT_STREQ(f.Entry(5).GetPrimaryKey() ? f.Entry(5).GetPrimaryKey() : "", f.Entry(5).defaultPrimary.c_str());
}

TEST(COptionsWndKeySheet, PackTextsAreNeverFormats)
{
    // Only the first %s is replaced, and every other percent sign is plain text: "%n%s%x" with R
    // becomes "%nR%x". The inserted value is not searched again, so a value of "%s" in the second
    // row leaves the text looking unchanged.
    const struct { const char* text; const char* value; const char* shown; } cases[] = {
        {"%n%s%x", "R", "%nR%x"},
        {"Key %s, not %s", "%s", "Key %s, not %s"},
        {"no placeholder %d", "R", "no placeholder %d"},
        {"", "R", ""},
        {"%", "R", "%"},
        {"%s", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Narrow(COptionsWnd::InsertIntoText(Wide(c.text), Wide(c.value))), c.shown);
    }
}

// A click on a key button runs the key-code scan dialog with the current key in its caption; the
// key taken there is assigned.
TEST(COptionsWndKeySheet, ClickRunsTheScanDialog)
{
    KeySheetFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    auto* scan = dynamic_cast<CGUIDialogWnd*>(f.game->GetDialogWnd(2));
    ASSERT_NE(scan, nullptr);
    std::string caption;
    scan->SetApp(nullptr);
    // The caption is read while the dialog runs, and the key is then taken as if J had been
    // pressed. HandleEvent returns only after the modal run, so the caption is filled in when it
    // is checked.
    scan->SetPump([&caption, scan] {
        CGUIWnd* label = CGUIWnd::AsWnd(scan->FindDirectChild("_Caption"));
        caption = label ? Narrow(label->GetCaption().GetText()) : "";
        static_cast<CKeycodeScanDlgWnd*>(scan)->AcceptKey('J');
        if (scan->IsRunning())
            scan->EndModal();
    });
    // A key text with percent signs shows that the caption inserts it as plain text.
    f.Entry(7).SetPrimaryKey("%n%s");
    f.options->FillKeySheet();
    CGUIHierarchyObject* button = f.options->FindChild(f.Entry(7).guiNamePrimary.c_str());
    f.options->HandleEvent(button->GetNameText(), 5, button);
    EXPECT_NE(caption.find("%n%s"), std::string::npos) << caption;
    // No conflict answer is installed, so J must not be in use by another entry.
    EXPECT_TRUE(f.Entry(7).IsPrimaryKey("J"));
    EXPECT_EQ(f.Shown(f.Entry(7).guiNamePrimary), "J");
}

// Whole percent, truncated; the stored volumes (hundredths times 0.01) show as written.
TEST(COptionsWnd, PercentTexts)
{
    OptionsFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    COptionsWnd* options = f.Open();
    CGUIScrollBar* slider = Slider(options, "sbFxVolume");
    ASSERT_NE(slider, nullptr);
    // Two demands meet here: 29 * 0.01f lies slightly below 0.29 and still has to show 29%, while
    // 0.999 must stay at 99% and not be rounded up to 100%.
    const struct { float position; const char* text; } cases[] = {
        {0.5f, "50%"}, {80 * 0.01f, "80%"}, {29 * 0.01f, "29%"}, {0.0f, "0%"},
        {1.0f, "100%"}, {0.333f, "33%"}, {0.999f, "99%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        slider->SetPosition(c.position);
        COptionsWnd::RefreshPercentText(slider);
        EXPECT_EQ(TextOf(slider), c.text);
    }
}
