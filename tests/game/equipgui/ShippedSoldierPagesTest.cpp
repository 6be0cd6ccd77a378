// The soldier's pages of the shipped team window definition, read by the window itself: the tab sheet
// beside his grids holds the store, the training page and the career page, and the pages work with
// the controls the definition gives them: level-up points spent and confirmed, a new nickname taken,
// a soldier dismissed.

#include "tests/game/equipgui/SoldierPagesSupport.h"

#include "game/equipgui/CEquipWnd.h"
#include "libvorrel/gui/controls/CGUIEdit.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"

#include <fstream>
#include <sstream>

using namespace pagestest;

namespace {

// Reads the whole definition as bytes. A missing file gives an empty string, not an error.
std::string ShippedDefinition()
{
    std::ifstream in(std::string(TESSARINE_DATA_DIR) + "/" + CEquipWnd::DEFINITION, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds a fresh team window from the shipped definition for each test and keeps direct pointers
// to its two pages. The tests fill a page with Refresh, press its buttons through Click and then
// check both the controls and the soldier's data.
class ShippedPages : public Pages
{
protected:
    void SetUp() override
    {
        Pages::SetUp();
        CRaceRecord human;
        human.id = 1;
        human.name = "Human";
        human.raceCode = 1;
        db().raceTable.Records().push_back(human);
        team = std::make_unique<CEquipWnd>(&desktop);
        // Zero means success. The temporary string lives until the whole expression ends, so its
        // buffer stays valid during the load.
        ASSERT_EQ(team->LoadDefinitionFromString(ShippedDefinition().c_str()), 0);
        team->SetEquipment(&rules);
        team->RefreshLook();
        // Both pages are borrowed from the window and must not be used once it is reset. The
        // assertions below end the setup if either is missing, and the test body is then not run.
        training = team->GetTrainingPanel();
        career = team->GetCareerPanel();
        ASSERT_NE(training, nullptr);
        ASSERT_NE(career, nullptr);
    }
    void TearDown() override
    {
        // The window was given pointers to the desktop and the rules, so it goes before the base
        // fixture is torn down.
        team.reset();
        Pages::TearDown();
    }
    CGUIWnd* In(CGUIWnd* panel, const char* name) { return CGUIWnd::AsWnd(panel->FindChild(name)); }
    // False for a control that is absent as well as for one that is hidden.
    bool Shown(CGUIWnd* panel, const char* name) { return In(panel, name) && !In(panel, name)->IsHidden(); }
    // Hands the event straight to the panel with the control as its sender, so no mouse position
    // is involved. The named control should exist, as a null sender is not checked here.
    void Click(CGUIWnd* panel, const char* name) { panel->HandleEvent(name, 5, In(panel, name)); }

    ControlTestDesktop desktop;
    std::unique_ptr<CEquipWnd> team;
    CUnitTrainingPanel* training = nullptr;
    CUnitCareerPanel* career = nullptr;
};

}   // namespace

TEST_F(ShippedPages, TheSoldiersPagesAreTheTabsOfOneSheet)
{
    auto* tabs = team->FindChildOfClass<CGUITabSheet>("TabSheet horizontal", "CGUITabSheet");
    ASSERT_NE(tabs, nullptr);
    const char* const pages[] = {"SheetEquip", "SheetTrain", "SheetCareer"};
    for (const char* page : pages) {
        SCOPED_TRACE(page);
        tabs->SelectSheetByName(page);
        ASSERT_NE(tabs->GetActiveSheet(), nullptr);
        EXPECT_STREQ(tabs->GetActiveSheet()->GetNameText(), page);
    }
    // The training panel is the sheet itself, not a control inside it.
    EXPECT_EQ(static_cast<CGUIControl*>(training), team->FindChild("SheetTrain"));
}

TEST_F(ShippedPages, PointsAreSpentOnAnAttributeAndConfirmed)
{
    CStratUnit* soldier = Soldier(1, 1);
    CCharacter& c = *soldier->GetCharacter();
    // The first count drops as soon as a point is spent, the total only on confirmation: 2 and 2,
    // then 1 and 2, then 1 and 1.
    c.pointToDistributeCount = c.pointToDistributeCountTotal = 2;
    training->Refresh(soldier);
    training->UpdateAttributeButtons(soldier);
    EXPECT_TRUE(Shown(training, "ButtonLevelUpStr"));
    EXPECT_FALSE(Shown(training, "ButtonLevelDownStr"));
    EXPECT_FALSE(Shown(training, "ButtonLevelUp"));

    Click(training, "ButtonLevelUpStr");
    EXPECT_EQ(c.pointToDistributeCount, 1);
    EXPECT_TRUE(Shown(training, "ButtonLevelDownStr"));
    // Only the raised attribute can be lowered again.
    EXPECT_FALSE(Shown(training, "ButtonLevelDownAgi"));
    EXPECT_TRUE(Shown(training, "ButtonLevelUp"));
    EXPECT_EQ(TextOf(In(In(training, "LabelLevelUps"), "Label")), u"1");

    Click(training, "ButtonLevelUp");
    EXPECT_EQ(c.GetAttribute(0).level, 4);
    EXPECT_EQ(c.pointToDistributeCountTotal, 1);
    EXPECT_FALSE(Shown(training, "ButtonLevelUp"));
    EXPECT_FALSE(Shown(training, "ButtonLevelDownStr"));
}

TEST_F(ShippedPages, TheCareerPageTakesANicknameAndDismissesTheSoldier)
{
    CStratUnit* soldier = Soldier(1, 1);
    // The id is copied while the soldier still exists, because the lookup after the dismissal
    // needs it and the pointer must not be used by then.
    const int id = soldier->id;
    career->Refresh(soldier);
    auto* edit = career->FindChildOfClass<CGUIEdit>("EditboxNick", "CGUIEdit");
    ASSERT_NE(edit, nullptr);
    olk::CLocString text;
    text.SetText(olk::CWString(u"Falcon"));
    edit->SetCaption(text, false);
    Click(career, "ButtonChangeNick");
    // Wrapping the buffer in a string compares the characters, not the addresses.
    EXPECT_EQ(std::u16string(soldier->nick.GetText().GetBuffer()), u"Falcon");

    // The answer must be in place before the click, since the dialog is asked and answered within
    // it. With this answer the dismissal goes ahead.
    dialogs.answer = 4;
    Click(career, "ButtonDismiss");
    // This must stop the test on failure, as the next line reads the first entry.
    ASSERT_EQ(dialogs.dialogs.size(), 1u);
    EXPECT_EQ(dialogs.dialogs[0].caption, u"ID_CAPTION_TEXT_DISMISS_UNIT");
    EXPECT_EQ(barracks.GetUnit(id), nullptr);
}
