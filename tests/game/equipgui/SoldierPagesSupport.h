/*
 * A test derives its fixture from Pages, builds a definition string with the text helpers and
 * passes it to Load, which reads it through PanelWindow and so creates the real panels. Soldier()
 * then adds a unit to the barracks and makes it the current one. When a test sends an event to a
 * panel, its calls land in RecordingHost and its questions in Dialogs, both of which keep a record
 * to be checked afterwards. The fixture owns the window, barracks, store and diplomacy, while the
 * host only borrows pointers to panels and faces.
 */
#pragma once

// What the soldier page tests share: a host that records what the panels ask of the equipment
// window, message dialogs answered as the test says, a window that makes the soldier panels for
// their definition blocks, definition text helpers, and soldiers whose skills follow their
// attributes (skill j weighs attribute j % 6).

#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CUnitCareerPanel.h"
#include "game/equipgui/CUnitTrainingPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/equipgui/EquipPanelHost.h"
#include "game/equipgui/PanelTexts.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/missions/CDiplomacy.h"
#include "game/strat/economy/CEquipmentManager.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tools/screengen/ScreenLayouts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pagestest {

// Requests are recorded by name alone, without their arguments. The getters return the fields
// below and leave no record; a panel the test has not set is null.
class RecordingHost : public IEquipPanelHost
{
public:
    void FillStoreList() override { calls.push_back("FillStoreList"); }
    // Looks for the face by the unit it shows and skips null entries. Without a match it returns
    // null and the list stays as it was.
    CXichtPanel* FindFaceControl(const CStratUnit* unit) override
    {
        calls.push_back("FindFaceControl");
        // The caller deletes the face it is given, so the host forgets it as it hands it over.
        for (auto it = faces.begin(); it != faces.end(); ++it)
            if (*it && (*it)->GetUnit() == unit) {
                // The pointer is copied out first, because erase makes the iterator invalid.
                CXichtPanel* face = *it;
                faces.erase(it);
                return face;
            }
        return nullptr;
    }
    void RedrawSquadFaces() override { calls.push_back("RedrawSquadFaces"); }
    void RedrawAvailableFaces() override { calls.push_back("RedrawAvailableFaces"); }
    void RefreshFaceIcons(const CStratUnit*) override { calls.push_back("RefreshFaceIcons"); }
    void RemoveFaceOfUnit(const CStratUnit*) override { calls.push_back("RemoveFaceOfUnit"); }
    void FinishDroneComposition(bool) override { calls.push_back("FinishDroneComposition"); }
    void SelectFirstUnit(bool, bool) override { calls.push_back("SelectFirstUnit"); }
    void ScrollAvailableListToTop() override { calls.push_back("ScrollAvailableListToTop"); }
    CUnitAttrsPanel* GetAttrsPanel() override { return attrs; }
    CUnitTrainingPanel* GetTrainingPanel() override { return training; }
    CUnitCareerPanel* GetCareerPanel() override { return career; }
    CDiplomacy* GetDiplomacy() override { return diplomacy; }
    bool IsMyrmecolPhase() override { return myrmecol; }
    int GetClockSeconds() override { return clockSeconds; }

    // Searches the whole record, which is never cleared: a call made by an earlier step of the
    // same test counts as well, and neither order nor number is told.
    bool Called(const std::string& name) const
    {
        for (const std::string& call : calls)
            if (call == name)
                return true;
        return false;
    }

    std::vector<std::string> calls;
    // A test adds a face here when the panel should be able to find it.
    std::vector<CXichtPanel*> faces;   // not owned
    CUnitAttrsPanel* attrs = nullptr;
    CUnitTrainingPanel* training = nullptr;
    CUnitCareerPanel* career = nullptr;
    CDiplomacy* diplomacy = nullptr;
    bool myrmecol = false;
    // Counted in seconds, while the units' service start is in hours: hour 60 is 60 * 3600.
    int clockSeconds = 0;
};

// Message dialogs answered with the button the test chooses (4 Yes, 8 No).
class Dialogs : public strattest::TestServices
{
public:
    int ShowMessageDialog(int flags, int kind, const char16_t* caption, const char16_t* body) override
    {
        // The base class keeps the caption, body, flags and kind in the list the tests read. Its
        // own return value is dropped in favour of the chosen answer.
        strattest::TestServices::ShowMessageDialog(flags, kind, caption, body);
        return answer;
    }
    // Yes unless the test says otherwise, so a test that sets nothing agrees to every question.
    int answer = 4;
};

// A window that makes the soldier panels for "UNIT_ATTRS_PANEL", "UNIT_TRAINING_PANEL",
// "UNIT_CAREER_PANEL" and "XICHT_PANEL" blocks.
class PanelWindow : public CGUIWnd
{
public:
    // With this flag the window also gets the special blocks nested in its containers, such as a
    // face inside a "Squad" container.
    PanelWindow() : CGUIWnd(nullptr) { SetCustomChildrenByParent(true); }
    int ReadCustomChild(Loader& loader) override
    {
        static KeywordTable table = {{1, "UNIT_ATTRS_PANEL"}, {2, "UNIT_TRAINING_PANEL"}, {3, "UNIT_CAREER_PANEL"},
                                     {4, "XICHT_PANEL"}};
        loader.SetKeywordTable(table);
        const int keyword = loader.ReadKeyword();
        // The originator is the container the block stands in. The new panel must become its
        // child, and only a block directly in the window gets the window itself.
        CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
        CGUIControl* panel = nullptr;
        switch (keyword) {
        case 1: panel = new CUnitAttrsPanel(container); break;
        case 2: panel = new CUnitTrainingPanel(container); break;
        case 3: panel = new CUnitCareerPanel(container); break;
        case 4: panel = new CXichtPanel(container); break;
        // Zero tells the reader that the keyword is none of these panels, and nothing has been
        // created by then.
        default: return 0;
        }
        if (panel->ReadDefinition(loader) != 0) {
            // The panel has not been added to a parent yet, so nobody else would delete it.
            delete panel;
            return -1;
        }
        container->AddChild(panel, true);
        return 1;
    }
};

// The text in more goes before the closing keyword, which is how a list gets its "VERTICAL" and a
// label its TEXT block.
inline std::string Props(int x, int y, int w, int h, const std::string& more = "")
{
    return " PROPERTIES POSX " + std::to_string(x) + " POSY " + std::to_string(y) + " WIDTH " + std::to_string(w) +
           " HEIGHT " + std::to_string(h) + " " + more + " END_OF_PROPERTIES\n";
}

// The CONTROLS section is left out when there are no children, and the name is repeated in the
// closing line.
inline std::string Component(const char* kind, const std::string& name, const std::string& props,
                             const std::string& children = "")
{
    std::string text = std::string(kind) + " \"" + name + "\"" + props;
    if (!children.empty())
        text += " CONTROLS\n" + children + " END_OF_CONTROLS\n";
    return text + " END_OF_GUI_COMPONENT \"" + name + "\"\n";
}

// Same as Component, with an empty caption in the "normal" font, for controls whose text is set or
// read later.
inline std::string Labelled(const char* kind, const std::string& name, int x = 0, int y = 0, int w = 60, int h = 20,
                            const std::string& children = "")
{
    return Component(kind, name, Props(x, y, w, h, "TEXT \"\" POSX 2 POSY 2 FONT \"normal\" END_OF_TEXT"), children);
}

inline std::string Window(const std::string& children)
{
    return "WINDOW \"Pages\"" + Props(0, 0, 1024, 768) + " CONTROLS\n" + children +
           " END_OF_CONTROLS END_OF_GUI_COMPONENT \"Pages\"\n";
}

// A missing control gives a text of its own, so a failed comparison shows whether the control was
// absent or merely empty. A null buffer counts as empty.
inline std::u16string TextOf(const CGUIWnd* control)
{
    if (!control)
        return u"(missing)";
    const char16_t* text = control->GetCaption().GetText().GetBuffer();
    return text ? std::u16string(text) : std::u16string();
}

inline std::u16string Wide(const std::string& text)
{
    // Each char is widened by itself without decoding, so this holds for plain ASCII text only.
    return std::u16string(text.begin(), text.end());
}

// The team management window's layout as the game ships it.
inline std::string TeamManagementLayout()
{
    // The first entry named "TeamManagementWnd" is used; without one the result is an empty
    // string.
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (std::string(file.window) == "TeamManagementWnd")
            return screengen::WindowText(file, true);
    return "";
}

class Pages : public soldiertest::Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        // Each skill hangs on a single attribute with weight 1: skills 0, 6 and 12 follow
        // strength, skills 1, 7 and 13 agility. A changed attribute therefore moves a known set of
        // skills.
        for (int j = 0; j < SKILL_COUNT; ++j) {
            CSkillRecord row;
            row.id = j;
            switch (j % 6) {
            case 0: row.strength = 1; break;
            case 1: row.agility = 1; break;
            case 2: row.dexterity = 1; break;
            case 3: row.willpower = 1; break;
            case 4: row.intelligence = 1; break;
            default: row.perception = 1; break;
            }
            db().skillTable.Records().push_back(row);
        }
        // The time format takes days and then hours, so 50 hours read "2 days 2 hours" in the
        // tests' expectations.
        services.texts["TeamManagementWnd/ID_DISABILITY_TIME"] = "%d days %d hours";
        services.texts["TeamManagementWnd/ID_DISABILITY_TRAINING"] = "Training: %S";
        // The barracks gets its database before any test adds a unit to it.
        barracks.SetConfigDB(g_GameConfigDB);
        rules.barracks = &barracks;
        rules.store = &store;
        host.diplomacy = &diplomacy;
    }
    void TearDown() override
    {
        // The window goes first, because its faces and panels hold pointers to units. Deleting the
        // units before it would leave those pointers to be met by the panels' destructors.
        window.reset();
        barracks.DeleteAllUnits();
        Soldiers::TearDown();
    }

    // A soldier of the race and sub-race kind in the barracks, the current unit, with every
    // attribute at the level.
    CStratUnit* Soldier(int race, int subRace, int attributeLevel = 3)
    {
        const int id = barracks.AddUnit(race, subRace, 0);
        CStratUnit* unit = barracks.GetUnit(id);
        CCharacter& c = *unit->GetCharacter();
        // A new unit's own points, levels and bonuses are overwritten, so the tests start from
        // known numbers: no points to spend and six equal attributes.
        c.pointToDistributeCount = c.pointToDistributeCountTotal = 0;
        for (int i = 0; i < ATTRIBUTE_COUNT; ++i) {
            c.GetAttribute(i).level = attributeLevel;
            // The level being distributed must equal the real one, or the attribute would look as
            // if a point had already been put into it.
            c.GetAttribute(i).SetDistLevel(attributeLevel);
            c.GetAttribute(i).SetBonus(0);
        }
        c.ClearAttributeBonuses();
        c.ClearSkillBonuses();
        // Skills are derived from the attributes, so this comes after the levels are set and the
        // bonuses cleared.
        c.RecomputeSkills();
        barracks.activeUnitId = id;
        // The id in the barracks and the pointer in the rules must name the same unit. Each
        // further call makes the newest soldier the current one.
        rules.currentSoldier = unit;
        return unit;
    }

    // A soldier in the squad place (-1: the crew).
    CStratUnit* Recruit(int place)
    {
        CStratUnit* soldier = Soldier(1, 1);
        // He is taken out of squad and crew first, so that his place depends only on the argument
        // and not on where AddUnit put him.
        barracks.RemoveUnitFromSquad(soldier->id, false);
        barracks.RemoveFromCrew(soldier->id);
        if (place >= 0)
            EXPECT_TRUE(barracks.AddUnitToSquad(soldier->id, place, true, false));
        else
            barracks.AddUnitToSquad(soldier->id, -1, false, false);
        return soldier;
    }

    void Load(const std::string& definition)
    {
        // A second call replaces the window, and every control pointer taken from the old one
        // becomes invalid. A failed assertion leaves only this function, so the fixtures check the
        // panel they look up afterwards.
        window = std::make_unique<PanelWindow>();
        ASSERT_EQ(window->LoadDefinitionFromString(definition.c_str()), 0);
        window->RefreshLook();
    }
    template <class T>
    T* Panel(const char* name, const char* className)
    {
        return window->FindChildOfClass<T>(name, className);
    }
    CGUIWnd* Find(const char* name) { return CGUIWnd::AsWnd(window->FindChild(name)); }
    // Needed for names that occur many times, such as ControlIconName or LabelLevel, which only
    // their container tells apart.
    CGUIWnd* FindIn(const char* parent, const char* name)
    {
        CGUIWnd* p = Find(parent);
        return p ? CGUIWnd::AsWnd(p->FindChild(name)) : nullptr;
    }

    pagestest::Dialogs dialogs;
    RecordingHost host;
    CBarracks barracks;
    CStore store;
    CEquipmentManager rules;
    CDiplomacy diplomacy;
    std::unique_ptr<PanelWindow> window;
};

}   // namespace pagestest
