// The diplomacy page and its dialogs, and the Myrmecol window, in the running game on the shipped
// packs under the display. In a new game the player holds no base and the Myrmecol phase is far off:
// each test sets the state it needs (relations, stocks, the phase) on the running game. The frames
// are kept as build/.../pictures/running-diplomacy-*.png and running-myrmecol*.png for a person to
// look at.

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/world/CMyrmecolScene.h"
#include "game/strat/missions/CMission.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/geosphere/CAskForPeopleWnd.h"
#include "game/stratgui/base/CBaseManagementWnd.h"
#include "game/stratgui/base/CMaterialDialogs.h"
#include "game/stratgui/geosphere/CMyrmecolWnd.h"
#include "game/equipgui/CXichtPanel.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "tests/game/stratgui/KeptPicture.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <string>

namespace {

class RunningDiplomacy : public RunningGlobe
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_MANAGEMENT, &CBaseManagementWnd::Make);
        SetGameWindowMaker(GW_ASK_MATERIAL, &CAskForMaterialWnd::Make);
        SetGameWindowMaker(GW_SEND_MATERIAL, &CSendMaterialWnd::Make);
        SetGameWindowMaker(GW_ASK_PEOPLE, &CAskForPeopleWnd::Make);
        SetGameWindowMaker(GW_MYRMECOL, &CMyrmecolWnd::Make);
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        for (int id : {GW_MANAGEMENT, GW_ASK_MATERIAL, GW_SEND_MATERIAL, GW_ASK_PEOPLE, GW_MYRMECOL})
            SetGameWindowMaker(id, nullptr);
    }
    bool FramesUntil(int state, int most = 20)
    {
        for (int frame = 0; frame < most && shell.game->GetState() != state; ++frame)
            shell.Frame();
        return shell.game->GetState() == state;
    }
    void Press(CGUIWnd* window, const char* name)
    {
        window->HandleEvent(name, 5, window->FindChild(name));
    }
    CStratGame* Game()
    {
        auto* globe = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
        return globe ? globe->GetStratGame() : nullptr;
    }

    // A pixel of a kept picture (TESSARINE_PICTURE_DIR/<picture>.png) at a point of the window,
    // counted from its top left as the controls are placed; 0xFF000000 outside or without it.
    static uint32_t PixelOf(const std::string& picture, int x, int y)
    {
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, (std::string(TESSARINE_PICTURE_DIR) + "/" + picture + ".png").c_str(), 0);
        if (!bitmap)
            return 0xFF000000u;
        const int width = int(FreeImage_GetWidth(bitmap)), height = int(FreeImage_GetHeight(bitmap));
        RGBQUAD c{};
        const bool inside = x >= 0 && y >= 0 && x < width && y < height &&
                            FreeImage_GetPixelColor(bitmap, unsigned(x), unsigned(height - 1 - y), &c);
        FreeImage_Unload(bitmap);
        return inside ? uint32_t(c.rgbRed) << 16 | uint32_t(c.rgbGreen) << 8 | c.rgbBlue : 0xFF000000u;
    }
    static int Distance(uint32_t a, uint32_t b)
    {
        int sum = 0;
        for (int shift : {16, 8, 0})
            sum += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
        return sum;
    }
    static uint32_t Rgb(const CGUIDrawable::InterfaceColor& c) { return uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b; }
    static uint32_t TextColour(const CGUIDrawable* control, int state)
    {
        int r = 0, g = 0, b = 0;
        control->GetStateTextColor(state, r, g, b);
        return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
    static uint32_t Face(const CGUIDrawable* control) { return Rgb(control->GetInterfaceColor(CGUIDrawable::CI_BTNFACE)); }

    // The background a caption is drawn on, as the picture shows it: just after its text.
    static uint32_t BackgroundOf(const KeptPicture& picture, const CGUIWnd* control)
    {
        const int x = std::min(control->GetTextX() + control->GetTextWidth() + 4, control->GetWidth() - 3);
        return picture.At(control->GetAbsPosX() + x, control->GetAbsPosY() + control->GetTextY() + 7);
    }
    // A caption is readable: its text's rectangle holds letters much lighter (or, for a dark
    // caption, much darker) than the background the picture shows around them. Black letters on a
    // dark face, or light ones on a light face, leave no such pixels.
    static void ExpectCaption(const KeptPicture& picture, const CGUIWnd* control, bool light)
    {
        ASSERT_NE(control, nullptr);
        SCOPED_TRACE(control->GetNameText());
        ASSERT_FALSE(control->GetCaption().GetText().IsEmpty());
        const uint32_t background = BackgroundOf(picture, control);
        const int x = control->GetAbsPosX() + control->GetTextX(), y = control->GetAbsPosY() + control->GetTextY();
        EXPECT_GE(picture.CountLighter(x, y, control->GetTextWidth(), 16, background, light ? 200 : -150), 8)
            << std::hex << background;
    }
    static void ExpectLightCaption(const KeptPicture& picture, const CGUIWnd* control) { ExpectCaption(picture, control, true); }
    static void ExpectDarkCaption(const KeptPicture& picture, const CGUIWnd* control) { ExpectCaption(picture, control, false); }

    // A value bar shows its position by its knob: an eighth of the track long, at the position's
    // share of the track's free length; in the picture the knob's face is there and the track
    // beside it looks otherwise.
    void ExpectKnob(CGUIScrollBar* bar, float position, const std::string& picture)
    {
        ASSERT_NE(bar, nullptr);
        CGUISlider* knob = bar->GetSlider();
        ASSERT_NE(knob, nullptr);
        ASSERT_NE(bar->GetPageButton0(), nullptr);
        EXPECT_FLOAT_EQ(bar->GetPosition(), position);
        const int track = bar->GetScrollAreaLength();
        const int length = int(float(track) * 0.125f);
        ASSERT_GT(track, 64);
        EXPECT_EQ(knob->GetWidth(), length);
        const int offset = int(position * float(track - length));
        EXPECT_EQ(knob->GetPosX() - bar->GetPageButton0()->GetPosX(), offset);
        EXPECT_EQ(bar->GetPageButton0()->GetWidth(), offset);
        // A disabled bar (nothing to send) is drawn with its knob and track too.
        const int y = knob->GetAbsPosY() + knob->GetHeight() / 2;
        const uint32_t face = PixelOf(picture, knob->GetAbsPosX() + 4, y);
        EXPECT_LE(Distance(face, Rgb(knob->GetInterfaceColor(CGUIDrawable::CI_BTNFACE))), 12) << std::hex << face;
        const int trackX = bar->GetPageButton0()->GetAbsPosX() + (offset > 8 ? 4 : offset + length + 4);
        EXPECT_GE(Distance(face, PixelOf(picture, trackX, y)), 40) << "the knob at " << offset << " is not seen";
    }
};

TEST_F(RunningDiplomacy, ThePageListsTheRacesAndOpensItsDialogs)
{
    ASSERT_TRUE(StartNewGame());
    shell.game->GetTutorialWnd()->Hide();
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    CStratGame* game = Game();
    ASSERT_NE(game, nullptr);
    auto* globe = static_cast<CGeosphere*>(game->GetGeosphere());
    // Relations with the three factions and a history for the graph; stocks to send.
    CDiplomacy& diplomacy = game->diplomacy;
    const int relations[4] = {0, 60, -25, 35};
    for (int race = 1; race <= 3; ++race) {
        diplomacy.racesRelation[size_t(race)].isRelation = true;
        diplomacy.racesRelation[size_t(race)].relationValue = relations[race];
        diplomacy.racesRelation[size_t(race)].relationHistory = {-40, -20, 0, 10, 30, 50, 60, 40, 20, relations[race]};
    }
    globe->resourcePool.human = 57, globe->resourcePool.cyborg = 0, globe->resourcePool.psionic = 120;

    // The player here reads no tutorials.
    if (g_GameConfigDB)
        g_GameConfigDB->tutorialList.SetEnabled(false);
    shell.window->PostCommand(40, nullptr);
    ASSERT_TRUE(FramesUntil(CGameApp::asManagements));
    auto* window = dynamic_cast<CBaseManagementWnd*>(shell.game->GetManagementWnd());
    ASSERT_NE(window, nullptr);
    auto* list = window->FindChildOfClass<CGUIListBox>("ListboxDiplomacy", "CGUIListBox");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetItemCount(), 3);
    list->SelectItem(0, true);
    Frames(2);
    shell.game->GetTutorialWnd()->Hide();
    shell.Frame();
    ASSERT_NO_FATAL_FAILURE(Picture("running-diplomacy-page", "diplomacy-page.tga"));
    // Each race's bar: a relation of 60 puts the knob at a fifth of the track, -25 past the middle.
    for (int i = 0; i < list->GetItemCount(); ++i) {
        const int race = list->GetItem(i)->GetTag();
        SCOPED_TRACE(race);
        auto* bar = list->GetItem(i)->FindChildOfClass<CGUIScrollBar>("ScrollBarRelation", "CGUIScrollBar");
        ExpectKnob(bar, 1.0f - float(relations[race] + 100) * 0.005f, "running-diplomacy-page");
    }
    // Which end is good: the track is green at the left end (a relation of 100) and red at the right
    // (-100), each end with its caption under it, inside the bar's length.
    {
        const KeptPicture page("running-diplomacy-page");
        ASSERT_TRUE(page.Loaded());
        for (int i = 0; i < list->GetItemCount(); ++i) {
            CGUIControl* item = list->GetItem(i);
            SCOPED_TRACE(item->GetTag());
            auto* bar = item->FindChildOfClass<CGUIScrollBar>("ScrollBarRelation", "CGUIScrollBar");
            ASSERT_NE(bar, nullptr);
            // The track is a picture under the bar, as long and high as the bar.
            const CGUIWnd* track = CGUIWnd::AsWnd(item->FindChild("LabelRelationTrack"));
            ASSERT_NE(track, nullptr);
            EXPECT_EQ(track->GetAbsPosX(), bar->GetAbsPosX());
            EXPECT_EQ(track->GetAbsPosY(), bar->GetAbsPosY());
            EXPECT_EQ(track->GetWidth(), bar->GetWidth());
            EXPECT_EQ(track->GetHeight(), bar->GetHeight());
            const int y = bar->GetAbsPosY() + bar->GetHeight() / 2;
            const uint32_t good = page.At(bar->GetAbsPosX() + 4, y), bad = page.At(bar->GetAbsPosX() + bar->GetWidth() - 5, y);
            EXPECT_GT(int((good >> 8) & 0xFF), int(good >> 16 & 0xFF) + 40) << std::hex << good;
            EXPECT_GT(int(bad >> 16 & 0xFF), int((bad >> 8) & 0xFF) + 60) << std::hex << bad;
            CGUIWnd* goodCaption = CGUIWnd::AsWnd(item->FindChild("LabelRelationGood"));
            CGUIWnd* badCaption = CGUIWnd::AsWnd(item->FindChild("LabelRelationBad"));
            ASSERT_TRUE(goodCaption && badCaption);
            EXPECT_EQ(goodCaption->GetAbsPosX(), bar->GetAbsPosX());
            EXPECT_EQ(badCaption->GetAbsPosX() + badCaption->GetWidth(), bar->GetAbsPosX() + bar->GetWidth());
            EXPECT_GE(goodCaption->GetAbsPosY(), bar->GetAbsPosY() + bar->GetHeight());
            for (CGUIWnd* caption : {goodCaption, badCaption}) {
                EXPECT_LE(caption->GetTextX() + caption->GetTextWidth(), caption->GetWidth());
                ExpectDarkCaption(page, caption);
            }
            // The good end's caption starts at the left end, the bad end's closes at the right.
            EXPECT_LT(goodCaption->GetTextX(), 8);
            EXPECT_GT(badCaption->GetTextX() + badCaption->GetTextWidth(), badCaption->GetWidth() - 8);
        }
    }

    // Sending: the human slider starts at a fifth of 57, the empty cyborg stock's is disabled.
    Press(window, "ButtonSendMat");
    ASSERT_TRUE(FramesUntil(CGameApp::asSendMaterial));
    auto* send = dynamic_cast<CSendMaterialWnd*>(shell.game->GetSendMaterialWnd());
    ASSERT_NE(send, nullptr);
    EXPECT_FALSE(send->IsHidden());
    EXPECT_TRUE(window->IsDisabled());
    EXPECT_EQ(send->Amount(0), 11);
    EXPECT_EQ(send->Amount(1), 0);
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(Picture("running-diplomacy-send", "diplomacy-send.tga"));
    // The sliders: a fifth of the stock to send, the empty cyborg stock's at the start.
    const float starts[3] = {0.2f, 0.0f, 0.2f};
    for (int kind = 0; kind < 3; ++kind) {
        SCOPED_TRACE(CSendMaterialWnd::SLIDERS[kind]);
        ExpectKnob(send->FindChildOfClass<CGUIScrollBar>(CSendMaterialWnd::SLIDERS[kind], "CGUIScrollBar"), starts[kind],
                   "running-diplomacy-send");
    }
    // Its captions, the sliders' amounts among them (the empty stock's greyed), in light letters on
    // the dark dialog.
    {
        const KeptPicture picture("running-diplomacy-send");
        ASSERT_TRUE(picture.Loaded());
        ExpectLightCaption(picture, send);
        for (const char* name : {"LabelQuestion", "LabelHuman", "LabelCyber", "LabelPsionic"})
            ExpectLightCaption(picture, CGUIWnd::AsWnd(send->FindChild(name)));
        for (const char* name : CSendMaterialWnd::SLIDERS) {
            const CGUIWnd* slider = CGUIWnd::AsWnd(send->FindChild(name));
            ASSERT_NE(slider, nullptr);
            ExpectLightCaption(picture, slider);
        }
    }
    send->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);
    ASSERT_TRUE(FramesUntil(CGameApp::asManagements));
    EXPECT_EQ(globe->resourcePool.human, 46);
    EXPECT_FALSE(window->IsDisabled());

    // Asking: Escape closes without a change.
    list->SelectItem(2, true);
    Press(window, "ButtonAskMat");
    ASSERT_TRUE(FramesUntil(CGameApp::asAskForMaterial));
    EXPECT_EQ(diplomacy.partnerRace, 3);
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(Picture("running-diplomacy-ask", "diplomacy-ask.tga"));
    {
        const KeptPicture picture("running-diplomacy-ask");
        ASSERT_TRUE(picture.Loaded());
        auto* ask = dynamic_cast<CAskForMaterialWnd*>(shell.game->GetAskMaterialWnd());
        ASSERT_NE(ask, nullptr);
        ExpectLightCaption(picture, ask);
        ExpectLightCaption(picture, CGUIWnd::AsWnd(ask->FindChild("LabelQuestion")));
        for (const char* name : {"CheckboxHuman", "CheckboxCyber", "CheckboxPsionic"}) {
            const CGUIWnd* box = CGUIWnd::AsWnd(ask->FindChild(name));
            ASSERT_NE(box, nullptr);
            ExpectDarkCaption(picture, box);   // on the box's light face
        }
    }
    shell.game->GetAskMaterialWnd()->OnKeyDown(CDiplomacyDialog::KEY_ESCAPE, 0, 0);
    ASSERT_TRUE(FramesUntil(CGameApp::asManagements));
    EXPECT_EQ(diplomacy.racesRelation[3].relationValue, 35);

    // Reinforcements from the humans: two soldiers offered as the barracks offer them (the shipped
    // recruits need a later phase), the dialog opened as the page opens it.
    for (int cost : {20, 90}) {
        auto unit = std::make_unique<CStratUnit>(1, 1, 0);
        unit->SetCost(1, cost);
        unit->SetCost(3, cost / 2);
        unit->name.SetText(olk::CWString(cost == 20 ? u"Corporal Wren" : u"Sergeant Ash"));
        game->barracks.candidates.push_back(std::move(unit));
    }
    list->SelectItem(0, true);
    ASSERT_TRUE(window->GetDiplomacySheet().SelectPartner());
    window->Disable(true);
    shell.window->PostCommand(CBaseManagementWnd::CMD_ASK_PEOPLE, window);
    ASSERT_TRUE(FramesUntil(CGameApp::asAskForPeople));
    auto* people = dynamic_cast<CAskForPeopleWnd*>(shell.game->GetAskPeopleWnd());
    ASSERT_NE(people, nullptr);
    auto* offers = people->FindChildOfClass<CGUIListBox>("ListboxOffered", "CGUIListBox");
    ASSERT_NE(offers, nullptr);
    EXPECT_EQ(offers->GetItemCount(), int(game->barracks.candidates.size()));
    Frames(2);
    ASSERT_NO_FATAL_FAILURE(Picture("running-diplomacy-people", "diplomacy-people.tga"));
    // One row per offer, one under the other: the soldier's name on his face panel, his costs, on a
    // light row that the picture shows. The second offer costs more than the stock holds: its row
    // is disabled, and still shows its face panel, name and costs, the costs greyed.
    const char16_t* const names[2] = {u"Corporal Wren", u"Sergeant Ash"};
    const char16_t* const humanCosts[2] = {u"20", u"90"};
    ASSERT_EQ(offers->GetItemCount(), 2);
    EXPECT_FALSE(offers->GetItem(0)->IsDisabled());
    EXPECT_TRUE(offers->GetItem(1)->IsDisabled());
    const KeptPicture peoplePicture("running-diplomacy-people");
    ASSERT_TRUE(peoplePicture.Loaded());
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        CGUIControl* row = offers->GetItem(i);
        EXPECT_EQ(row->GetPosY(), offers->GetItem(0)->GetPosY() + i * row->GetHeight());
        auto* face = row->FindChildOfClass<CXichtPanel>("ControlFace", "CXichtPanel");
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->GetUnit(), game->barracks.GetCandidate(i));
        EXPECT_EQ(std::u16string(face->GetCaption().GetText().c_str()), names[i]);
        CGUIWnd* cost = CGUIWnd::AsWnd(row->FindChild("HumanCost"));
        ASSERT_NE(cost, nullptr);
        EXPECT_EQ(std::u16string(cost->GetCaption().GetText().c_str()), humanCosts[i]);
        EXPECT_EQ(cost->IsDisabled(), row->IsDisabled());
        // The costs in dark letters on the light row (grey when disabled), the name in light ones on
        // the face panel.
        for (const char* label : {"HumanCost", "CyberCost", "PsionicCost", "LabelHuman"})
            ExpectDarkCaption(peoplePicture, CGUIWnd::AsWnd(row->FindChild(label)));
        ExpectLightCaption(peoplePicture, face);
        if (row->IsDisabled()) {
            EXPECT_LT(KeptPicture::Distance(TextColour(cost, CGUIDrawable::TS_DISABLED), Face(row)),
                      KeptPicture::Distance(TextColour(cost, CGUIDrawable::TS_DEFAULT), Face(row)))
                << "greyed";
        }
        // The row's face beside the cost labels, and the face panel's own.
        const uint32_t back = PixelOf("running-diplomacy-people", row->GetAbsPosX() + row->GetWidth() - 6,
                                      row->GetAbsPosY() + row->GetHeight() - 4);
        EXPECT_LE(Distance(back, Rgb(row->GetInterfaceColor(CGUIDrawable::CI_BTNFACE))), 12) << std::hex << back;
        EXPECT_GE(Distance(back, 0), 300) << "a dark row";
        const uint32_t panel = PixelOf("running-diplomacy-people", face->GetAbsPosX() + 4, face->GetAbsPosY() + face->GetHeight() - 4);
        EXPECT_LE(Distance(panel, Rgb(face->GetInterfaceColor(CGUIDrawable::CI_BTNFACE))), 12) << std::hex << panel;
    }
    // The dialog's own captions in light letters on its dark panels.
    ExpectLightCaption(peoplePicture, people);
    CGUIWnd* costs = CGUIWnd::AsWnd(people->FindChild("ContainerCost"));
    ASSERT_NE(costs, nullptr);
    ExpectLightCaption(peoplePicture, CGUIWnd::AsWnd(costs->FindChild("CaptionHuman")));
    ExpectLightCaption(peoplePicture, CGUIWnd::AsWnd(costs->FindChild("PanelTotalCost")->FindChild("Caption")));
    CGUIWnd* soldier = CGUIWnd::AsWnd(people->FindChild("PanelSoldier"));
    ASSERT_NE(soldier, nullptr);
    ExpectLightCaption(peoplePicture, CGUIWnd::AsWnd(soldier->FindChild("Caption")));
    // The first, affordable, offer is the selected one.
    EXPECT_EQ(people->GetSelectedFace(), offers->GetItem(0)->FindChild("ControlFace"));
    const int soldiers = game->barracks.GetUnitCount();
    ASSERT_NE(people->GetSelectedFace(), nullptr);
    people->OnKeyDown(CDiplomacyDialog::KEY_ENTER, 0, 0);
    Frames(1);
    EXPECT_EQ(game->barracks.GetUnitCount(), soldiers + 1);
    EXPECT_EQ(offers->GetItemCount(), 1);
    EXPECT_EQ(globe->resourcePool.human, 26);
    people->OnKeyDown(CDiplomacyDialog::KEY_ESCAPE, 0, 0);
    ASSERT_TRUE(FramesUntil(CGameApp::asManagements));
    EXPECT_FALSE(window->IsDisabled());
}

TEST_F(RunningDiplomacy, AClickOnAMarkOfTheMyrmecolOpensItsBriefing)
{
    ASSERT_TRUE(StartNewGame());
    shell.game->GetTutorialWnd()->Hide();
    shell.game->GetGameRoot()->SetCanShowTutorial(false);
    CStratGame* game = Game();
    ASSERT_NE(game, nullptr);
    auto* globeWindow = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
    // The phase begins as the globe window begins it; a ready soldier keeps the game going.
    game->myrmecolPhase = true;
    // A new game's barracks may be empty: hire one and ship it.
    game->barracks.GetUnit(game->barracks.AddUnit(1, 1, 0))->isShipped = true;
    ASSERT_GT(game->barracks.CountShippedHealthy(), 0);
    globeWindow->SwitchToMyrmecol();
    for (int frame = 0; frame < 60 && !(shell.game->GetState() == CGameApp::asGeosphere &&
                                        !shell.game->GetMyrmecolWnd()->IsHidden());
         ++frame)
        shell.Frame();
    auto* window = dynamic_cast<CMyrmecolWnd*>(shell.game->GetMyrmecolWnd());
    ASSERT_NE(window, nullptr);
    ASSERT_FALSE(window->IsHidden()) << shell.game->GetState();
    auto* globe = static_cast<CGeosphere*>(game->GetGeosphere());
    ASSERT_NE(globe->myrmecolScene, nullptr);
    // The first announcement, shown as the application shows it.
    for (int frame = 0; frame < 40 && shell.game->GetState() != CGameApp::asMyrmecolVideo; ++frame)
        shell.Frame();
    EXPECT_EQ(shell.game->GetState(), CGameApp::asMyrmecolVideo);
    EXPECT_EQ(window->GetAnnouncement(), 0);
    EXPECT_TRUE(globe->IsStepDone(1));
    EXPECT_FALSE(globe->IsStepDone(2));
    // The frame that brings the window back still shows the first announcement's title over the body.
    // The shipped data has no text for the announcement yet: the title is given one as the
    // application gives it with command 135.
    olk::CLocString announcement;
    announcement.SetText(olk::CWString(u"Three lifelines hold the Myrmecol to this world. Cut them."));
    game->SetMyrmecolMessage(announcement);
    window->ShowMessage();
    shell.window->PostCommand(136, nullptr);
    shell.Frame();
    CGUIWnd* title = CGUIWnd::AsWnd(window->FindChild("lTitles"));
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->IsHidden());
    EXPECT_EQ(std::u16string(title->GetCaption().GetText().c_str()), u"Three lifelines hold the Myrmecol to this world. Cut them.");
    ASSERT_NO_FATAL_FAILURE(Picture("running-myrmecol-title", "myrmecol-title.tga"));
    // The second announcement follows once the window is back.
    for (int frame = 0; frame < 40 && !globe->IsStepDone(2); ++frame)
        shell.Frame();
    EXPECT_TRUE(globe->IsStepDone(2));
    shell.window->PostCommand(136, nullptr);
    Frames(3);
    ASSERT_FALSE(window->IsDisabled());
    ASSERT_NO_FATAL_FAILURE(Picture("running-myrmecol", "myrmecol.tga"));

    // The pixel where site 0's mark projects: the nearest of a coarse search, then exactly.
    const int width = shell.window->GetClientWidth(), height = shell.window->GetClientHeight();
    int bestX = 0, bestY = 0;
    float best = FLT_MAX;
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4)
            if (const float d = globe->myrmecolScene->MarkScreenDistanceSq(0, float(x), float(y)); d < best)
                best = d, bestX = x, bestY = y;
    ASSERT_LT(best, 900.0f);
    // A click 31 pixels away picks nothing and is consumed.
    const int farX = bestX + 31 < width ? bestX + 31 : bestX - 31;
    EXPECT_FALSE(window->OnLeftDown(farX, height - bestY - 1));
    EXPECT_FALSE(window->IsDisabled());
    Frames(2);
    EXPECT_EQ(shell.game->GetState(), CGameApp::asGeosphere);
    // On the mark: the site's mission is current and the briefing asked for.
    // The shipped data has no Myrmecol mission templates yet: site 0's mission is made here as the
    // phase would make it.
    if (!globe->SelectMissionAtSite(-100)) {
        auto mission = std::make_unique<CMission>();
        mission->locationId = -100;
        mission->geoPointId = -1;
        mission->SetMissionOrigin(25);
        game->missionManager.AddMission(std::move(mission));
    }
    globe->SetCurrentMission(nullptr);
    EXPECT_FALSE(window->OnLeftDown(bestX, height - bestY - 1));
    EXPECT_TRUE(window->IsDisabled());
    ASSERT_NE(globe->GetCurrentMission(), nullptr);
    EXPECT_EQ(globe->GetCurrentMission()->locationId, -100);
    EXPECT_TRUE(FramesUntil(CGameApp::asBriefing));
}

} // namespace
