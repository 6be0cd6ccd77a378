// A unit's status icons: the order of the types, the changed flag, the records the screens read,
// the hint the first status of a player's unit gives, the area auras' icons and the record.

#include "game/configdb/tables/TutorialList.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/story/TactStory.h"
#include "game/units/presentation/CAuraManagerGUI.h"
#include "game/units/manager/CUnitMng.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/LogFacility.h"
#include "tests/game/units/UnitTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Slot order is kept, so the comparisons below also check the order of the icons.
std::vector<int> Types(const CAuraManagerGUI& icons)
{
    std::vector<int> out;
    for (int i = 0; i < icons.GetSlotCount(); ++i)
        out.push_back(icons.GetSlotType(i));
    return out;
}

constexpr int SAVE = lsSave | lsOpen | lsClose;
constexpr int LOAD = lsLoad | lsOpen | lsClose;

// Needs a list that can be changed, as one function both saves and loads. The expectation inside
// makes a failed save show up at its cause.
std::string Save(CAuraManagerGUI& icons)
{
    return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(icons.LoadSave(SAVE, s, "gui", lsmState), 0); });
}

// Returns the load's result unchecked, since the tests of broken records want a negative one.
int Load(CAuraManagerGUI& icons, const std::string& text)
{
    olk::CAssertReturnScope returning;
    mdstest::Reading in(text, true);
    return icons.LoadSave(LOAD, &in.stream, "gui", lsmState);
}

}   // namespace

TEST(StatusIcons, AddingMovesATypeToTheEndAndRemovingMarksTheListChanged)
{
    CAuraManagerGUI icons;
    EXPECT_TRUE(icons.IsChanged()) << "a new list is laid out";
    icons.ClearChanged();
    icons.AddSlot(2);
    icons.AddSlot(5);
    // Type 2 is already there; adding it again leaves one slot and moves it behind 5.
    icons.AddSlot(2);
    EXPECT_EQ(Types(icons), (std::vector<int>{5, 2}));
    EXPECT_TRUE(icons.IsChanged());
    icons.ClearChanged();
    // The flag was cleared just before, so it can only have been set by this call, although the
    // list itself stays as it was.
    icons.RemoveSlot(9);
    EXPECT_EQ(Types(icons), (std::vector<int>{5, 2}));
    EXPECT_TRUE(icons.IsChanged()) << "removing an absent type still asks for a new layout";
    icons.ClearChanged();
    icons.RemoveSlot(5);
    EXPECT_EQ(Types(icons), (std::vector<int>{2}));
    icons.MarkChanged();
    EXPECT_TRUE(icons.IsChanged());
}

TEST(StatusIcons, ASlotsTextIsTheTooltipOfTheMemberShowingItsType)
{
    CAuraManager auras;
    // This list belongs to a manager, which is what lets a slot find the tooltip of the member
    // behind its type. The list without an owner at the end of the test gives an empty text for
    // the same type 2.
    CAuraManagerGUI& icons = auras.gui;
    auras.burning.Add(1, 1.0f, 1.0f, 1.0f, true, 0);
    auras.vividImaged.Add(0, true, 0);
    icons.AddSlot(23);   // a type no member shows
    ASSERT_EQ(Types(icons), (std::vector<int>{2, 26, 23}));
    EXPECT_EQ(std::u16string(icons.GetSlotText(0).GetBuffer()), std::u16string(auras.burning.tooltip.GetText().GetBuffer()));
    EXPECT_NE(icons.GetSlotText(0).GetLength(), 0);
    // Compares addresses: the text returned is the member's own and not a copy, so it follows the
    // tooltip and lasts no longer than the manager.
    EXPECT_EQ(&icons.GetSlotText(1), &auras.vividImaged.tooltip.GetText());
    EXPECT_EQ(icons.GetSlotText(2).GetLength(), 0);
    // One below, one past the end and far beyond: an index without a slot gives type 0 and an
    // empty text instead of reading outside the list.
    for (int index : {-1, 3, 1000}) {
        EXPECT_EQ(icons.GetSlotType(index), 0) << index;
        EXPECT_EQ(icons.GetSlotText(index).GetLength(), 0) << index;
    }
    CAuraManagerGUI ownerless;
    ownerless.AddSlot(2);
    EXPECT_EQ(ownerless.GetSlotText(0).GetLength(), 0);
}

TEST(StatusIcons, TheTypesNameTheirStatusEffects)
{
    // Type 26 has no name here, although vivid images show it and it has a tooltip. A null name
    // therefore does not mean that a type is unused.
    const struct
    {
        int type;
        const char* name;
    } table[] = {{1, "incapacitated"}, {2, "burning"},     {10, "cloaked"},       {16, "panicked"},
                 {24, "controlling"},  {28, "leadershipped"}, {29, "enemyBonused"}, {25, nullptr},
                 {26, nullptr},        {27, nullptr},      {0, nullptr},          {30, nullptr}};
    for (const auto& row : table) {
        if (row.name)
            EXPECT_STREQ(CAuraManagerGUI::MemberName(row.type), row.name) << row.type;
        else
            EXPECT_EQ(CAuraManagerGUI::MemberName(row.type), nullptr) << row.type;
    }
}

TEST(StatusIcons, BurningCloakingBlindnessAndPanicShowTheirIconsWhileTheyLast)
{
    CAuraManager auras;
    auras.burning.Add(3, 0.1f, 0.0f, 0.0f, true, 0);
    // Two fires share one slot, which must stay until the second key is gone.
    auras.burning.Add(4, 0.1f, 0.0f, 0.0f, true, 0);
    auras.cloaked.Add(5, 1, 0.5f);
    auras.panicked.Start(100.0f, true, 0);
    EXPECT_EQ(Types(auras.gui), (std::vector<int>{2, 10, 16}));
    auras.burning.Remove(3);
    EXPECT_EQ(Types(auras.gui), (std::vector<int>{2, 10, 16})) << "another fire still burns";
    auras.burning.Remove(4);
    auras.panicked.Clear();
    EXPECT_EQ(Types(auras.gui), (std::vector<int>{10}));
    EXPECT_FALSE(auras.burning.IsActive());
    // Type 4 goes behind 10: the icons stand in the order they were added, not by number.
    auras.blinded.Add(0, 50.0f, true, 0);
    EXPECT_EQ(Types(auras.gui), (std::vector<int>{10, 4}));
}

TEST(StatusIcons, TheFirstStatusOfAPlayersUnitGivesHint17OutsideStoryOrigin22)
{
    CTactGame game;
    CTutorialList tutorials;
    // Makes room for topic 17, the hint under test.
    tutorials.Topics().resize(30);
    STactMissionFacts facts;
    facts.storyOrigin = 5;
    game.SetTutorialList(&tutorials);
    CUnitMng units(&game);
    // Units name their squad by its place in this list: 0 is the player's squad, 1 the enemy's.
    units.GetSquads().push_back(SUnitSquad{0, true, false});
    units.GetSquads().push_back(SUnitSquad{2, false, true});
    CTactUnit* player = units.CreateUnit(nullptr);
    player->actSquad = player->origSquad = 0;
    CTactUnit* enemy = units.CreateUnit(nullptr);
    enemy->actSquad = enemy->origSquad = 1;

    // No mission played: no hint.
    player->GetAuras().gui.AddSlot(2);
    EXPECT_FALSE(tutorials.IsProcessed(CAuraManagerGUI::STATUS_HINT));
    game.SetMissionFacts(&facts);
    // From here on one condition at a time is wrong, first the squad and then the story origin, so
    // each check shows that this condition alone holds the hint back.
    enemy->GetAuras().gui.AddSlot(2);
    EXPECT_FALSE(tutorials.IsProcessed(CAuraManagerGUI::STATUS_HINT)) << "not a player's unit";
    facts.storyOrigin = 22;
    player->GetAuras().gui.AddSlot(4);
    EXPECT_FALSE(tutorials.IsProcessed(CAuraManagerGUI::STATUS_HINT)) << "story origin 22";
    facts.storyOrigin = 5;
    // This is the unit's third icon, so the hint does not depend on an empty list. It comes with
    // the first status added while all the conditions hold.
    player->GetAuras().gui.AddSlot(5);
    EXPECT_TRUE(tutorials.IsProcessed(CAuraManagerGUI::STATUS_HINT));
    // The facts and the tutorial list are locals that are destroyed before the game, so the game
    // must let go of them first.
    game.SetMissionFacts(nullptr);
    game.SetTutorialList(nullptr);
}

TEST(StatusIcons, TheRecordComesBackByteForByteAndChanged)
{
    CAuraManagerGUI icons;
    icons.AddSlot(2);
    icons.AddSlot(16);
    // A slot has a changed flag of its own. Clearing the list's flag leaves it set, and the loaded
    // copy must bring it back.
    icons.slots[1].changed = true;
    icons.ClearChanged();
    const std::string text = Save(icons);
    EXPECT_NE(text.find("AuraManagerGUI"), std::string::npos);
    EXPECT_NE(text.find("Slot"), std::string::npos);
    CAuraManagerGUI copy;
    // A new list starts out changed, so the flag is cleared to prove that loading sets it.
    copy.ClearChanged();
    ASSERT_EQ(Load(copy, text), 0);
    EXPECT_EQ(Types(copy), (std::vector<int>{2, 16}));
    EXPECT_TRUE(copy.slots[1].changed);
    EXPECT_TRUE(copy.IsChanged()) << "a loaded list is laid out anew";
    // Puts the copy in the same state as the original was in when it was saved, before the two
    // texts are compared.
    copy.ClearChanged();
    EXPECT_EQ(Save(copy), text);
}

TEST(StatusIcons, BrokenRecordsFailAndLeaveTheIconsAsTheyWere)
{
    CAuraManagerGUI icons;
    icons.AddSlot(3);
    icons.AddSlot(7);
    const std::string good = Save(icons);
    // A count far beyond what the input holds, a cut record and a wrong record name.
    std::string huge = good;
    const size_t at = huge.find("ARRAY");
    ASSERT_NE(at, std::string::npos);
    const size_t count = huge.find_first_of("0123456789", at);
    // Swaps the first number after the array mark, its count, for two billion. The load has to
    // fail on it and not try to make that many slots.
    huge.replace(count, huge.find_first_not_of("0123456789", count) - count, "2000000000");
    std::string renamed = good;
    renamed.replace(renamed.find("AuraManagerGUI"), 14, "AuraManagerGUX");
    for (const std::string& bad : {huge, good.substr(0, good.size() / 2), renamed}) {
        CAuraManagerGUI target;
        // The target holds an icon of its own. A failed load must leave it there, so the slots may
        // not be replaced before the record has proved good.
        target.AddSlot(9);
        target.ClearChanged();
        EXPECT_LT(Load(target, bad), 0);
        EXPECT_EQ(Types(target), (std::vector<int>{9}));
    }
}

namespace {

class UnitIconRecords : public unittest::UnitWorld
{
protected:
    std::string SaveUnits(CUnitMng& m)
    {
        return mdstest::WriteText([&](CMDSStream* s) { EXPECT_EQ(m.LoadSave(SAVE, s, "unitMng", lsmState), 0); });
    }
    // Loads into a second manager on the fixture's map, with the squads copied over beforehand.
    // The manager returned uses the fixture's map, paths, logger and soldiers and must not outlive
    // them.
    std::unique_ptr<CUnitMng> LoadUnits(const std::string& text, int& result)
    {
        auto m = std::make_unique<CUnitMng>();
        m->SetMap(map.get(), paths.get());
        m->SetLogger(&logger);
        m->GetSquads() = mng->GetSquads();
        olk::CAssertReturnScope returning;
        mdstest::Reading in(text, true);
        result = m->LoadSave(LOAD, &in.stream, "unitMng", lsmState);
        // Units are matched to the fixture's soldiers by position, within the shorter of the two
        // lists, and only after a good load; a failed one may leave units half read.
        if (result == 0)
            for (int i = 0; i < m->GetUnitCount() && i < int(soldiers.size()); ++i)
                m->GetUnit(i)->AttachStratUnit(soldiers[size_t(i)].get());
        return m;
    }
};

}   // namespace

TEST_F(UnitIconRecords, TheUnitsRecordKeepsItsStatusIcons)
{
    using unittest::F;
    CTactUnit& ada = Soldier(unittest::PLAYER_SQUAD, u"Ada", F(3, 3), 0);
    CTactUnit& foe = Soldier(unittest::ENEMY_SQUAD, u"Foe", F(12, 12), 2);
    foe.GetAuras().gui.ClearChanged();
    ada.GetAuras().gui.AddSlot(2);
    ada.GetAuras().gui.AddSlot(16);
    ada.GetAuras().gui.slots[0].changed = true;
    ada.GetAuras().gui.ClearChanged();
    const std::string text = SaveUnits(*mng);
    const size_t icons = text.find("AuraManagerGUI");
    ASSERT_NE(icons, std::string::npos);
    EXPECT_LT(text.find("auraManager"), text.find("auraCaster")) << "the icons come before the casters";

    // Starts at a failure value, so a 0 can only come from the load.
    int result = -9;
    std::unique_ptr<CUnitMng> copy = LoadUnits(text, result);
    ASSERT_EQ(result, 0);
    const CAuraManagerGUI& back = copy->GetUnit(0)->GetAuras().gui;
    EXPECT_EQ(Types(back), (std::vector<int>{2, 16}));
    EXPECT_TRUE(back.slots[0].changed);
    EXPECT_TRUE(back.IsChanged()) << "the screens lay the loaded icons out anew";
    EXPECT_TRUE(copy->GetUnit(1)->GetAuras().gui.slots.empty());
    // Loading marks both lists changed. The flags are cleared on both units so that the second
    // save starts from the state of the first.
    copy->GetUnit(0)->GetAuras().gui.ClearChanged();
    copy->GetUnit(1)->GetAuras().gui.ClearChanged();
    const std::string again = SaveUnits(*copy);
    // Compared as a bool, so a mismatch does not print two whole unit records.
    EXPECT_TRUE(again == text);

    // A unit record whose icons are cut off or renamed fails; no unit reads past its input.
    std::string renamed = text;
    renamed.replace(icons, 14, "AuraManagerGUX");
    // The new name has the same length, so nothing else in the text moves. The cut falls 40
    // characters after the start of the icons' record name.
    for (const std::string& bad : {renamed, text.substr(0, icons + 40)}) {
        LoadUnits(bad, result);
        EXPECT_LT(result, 0);
    }
}
