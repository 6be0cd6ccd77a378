/*
 * Saves bases as game state, loads the text into a newly built game and compares both the text and
 * the resulting fields. SavedWorld builds the source game on top of MiniBases; SaveState and
 * LoadState pass a base or a whole list through LoadSave with content 2. A load fills bases that
 * exist already, so the target game is first given its bases, and the tests vary what it has: no
 * terminal, extra buildings or too few bases. Other tests cover the template content, which is
 * left alone, and values that the configuration does not allow.
 */
#include "game/globe/bases/CBase.h"

#include "olk/LogFacility.h"
#include "tests/game/globe/MiniBases.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace rectest;
using namespace minibases;

namespace {
// Content 2 is the saved game state. The key names the record in the text, so the same key has to
// be used to load it again.
template <class Record>
std::string SaveState(Record& record, const char* key)
{
    return WriteText([&](CMDSStream* s) { record.LoadSave(14, s, key, 2); });
}

template <class Record>
int LoadState(Record& record, const std::string& text, const char* key)
{
    Reading in(text, true);
    return record.LoadSave(13, &in.stream, key, 2);
}

// Two capital bases: base 0 operational with a complete library, a held observatory, a barracks
// with two units, a ready port and a defence upgrade; base 1 set up and empty.
struct SavedWorld : MiniBases
{
    // Gives the two bases different states and fills base 0 with values that differ from those of
    // a new base, so that a field lost in the save shows up after the load.
    SavedWorld()
    {
        CBase& base = AddBase(0);
        AddBase(1);
        base.MakeOperational(true);
        base.PlacePort(PORT);
        base.CompletePort();
        Build(base, 0, LIBRARY, true);
        CBuilding& observatory = Build(base, 1, LIBRARY, false);
        // Progress is set before the hold, so the save has to carry both the 1000 and the onHold
        // flag.
        observatory.progress = 1000;
        observatory.Hold();
        Build(base, 2, BARRACKS, true).currentUnitsCount = 2;
        // The 2 is written as defenceLevel and the 1 as postIndex; the save test looks for both
        // keys.
        base.defenceUpgrades.push_back({0, "", 2, 1});
        base.shown = true;
        store.basesList.Get(1)->SetState(BASE_SET_UP, false);
    }
};
}   // namespace

TEST(BaseRecords, SaveLoadSaveIsByteIdenticalAndRecomputes)
{
    SavedWorld saved;
    const std::string text = SaveState(saved.store.basesList, "basesList");
    // rfind with position 0 matches at the start only, so this asks whether the text begins with
    // the record head.
    EXPECT_EQ(text.rfind("basesList BasesList RECORD", 0), 0u) << text;
    for (const char* key : {"basesList PARRAY 2", "stringId STR", "defenceUpgrades ARRAY 1", "defenceLevel INT 2",
                            "postIndex INT 1", "buildingSlots PARRAY 3", "terminal Building RECORD",
                            "port Building RECORD", "currentUnitsCount INT 2", "END_OF_BasesList"}) {
        SCOPED_TRACE(key);
        EXPECT_NE(text.find(key), std::string::npos) << text;
    }

    // A fresh game of the same configuration takes the save.
    MiniBases fresh;
    fresh.AddBase(0);
    fresh.AddBase(1);
    ASSERT_EQ(LoadState(fresh.store.basesList, text, "basesList"), 0);
    // Saving the loaded game again covers every written key at once; the field checks below add
    // the values that follow from them.
    EXPECT_EQ(SaveState(fresh.store.basesList, "basesList"), text);
    const CBase& base = *fresh.store.basesList.Get(0);
    EXPECT_EQ(base.state, BASE_OPERATIONAL);
    EXPECT_TRUE(base.shown);
    EXPECT_TRUE(base.isConnected);
    EXPECT_TRUE(base.portReady);
    EXPECT_EQ(base.knowledge, 2);   // the held library adds nothing
    EXPECT_FLOAT_EQ(base.miningFactor, 1.5f);
    EXPECT_EQ(base.defenceStrength, 20);
    EXPECT_EQ(base.maxDefenceStrength, 50);
    ASSERT_EQ(base.defenceUpgrades.size(), 1u);
    EXPECT_EQ(base.defenceUpgrades[0].defenceLevel, 2);
    EXPECT_EQ(base.buildingSlots[1]->progress, 1000);
    EXPECT_TRUE(base.buildingSlots[1]->onHold);
    EXPECT_EQ(fresh.store.basesList.Get(1)->state, BASE_SET_UP);
}

TEST(BaseRecords, TerminalIntoABaseWithoutOneIsConsumed)
{
    SavedWorld saved;
    const std::string text = SaveState(*saved.store.basesList.Get(0), "base");
    MiniBases fresh;
    CBase& base = fresh.AddBase(0);
    // The save holds a terminal but the base now has none, so its record has nowhere to go.
    base.terminal.reset();
    ASSERT_EQ(LoadState(base, text, "base"), 0);
    // The terminal is not created from the save. The load still returns 0 and the state and port
    // arrive, so its record is read past and does not end the load.
    EXPECT_FALSE(base.terminal);
    EXPECT_EQ(base.state, BASE_OPERATIONAL);
    EXPECT_EQ(base.port->state, BUILDING_COMPLETE);

    // "PTR 0" keeps the building the base has; a slot saved empty loses its building once.
    CBase empty(&fresh.store, "Empty", base.colour, 0, 0);
    // Three null slots, as many as the other bases have, so that only the buildings differ.
    empty.buildingSlots.resize(3);
    const std::string bare = SaveState(empty, "base");
    EXPECT_NE(bare.find("END_OF_buildingSlots\r\n  PTR 0\r\n  PTR 0"), std::string::npos) << bare;
    CBase& full = fresh.AddBase(1);
    full.MakeOperational(true);
    fresh.Build(full, 0, LIBRARY, true);
    full.defenceUpgrades.push_back({});
    ASSERT_EQ(LoadState(full, bare, "base"), 0);
    ASSERT_TRUE(full.terminal);
    EXPECT_EQ(full.terminal->state, BUILDING_COMPLETE);
    ASSERT_EQ(full.buildingSlots.size(), 3u);
    // The library in slot 0 is gone because the save has that slot empty, and the knowledge it
    // gave drops to 0 with it. The terminal is treated the other way and stays.
    EXPECT_EQ(full.buildingSlots[0], nullptr);
    EXPECT_TRUE(full.defenceUpgrades.empty());
    EXPECT_EQ(full.knowledge, 0);
}

// Content 1 returns 0 in both directions without using the stream: writing gives an empty text,
// and reading accepts even "garbage" and leaves the defence upgrade in place.
TEST(BaseRecords, TemplateContentReadsAndWritesNothing)
{
    SavedWorld saved;
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(saved.store.basesList.LoadSave(14, s, "basesList", 1), 0); }), "");
    CBase& base = *saved.store.basesList.Get(0);
    EXPECT_EQ(WriteText([&](CMDSStream* s) { EXPECT_EQ(base.LoadSave(14, s, "base", 1), 0); }), "");
    Reading in("garbage", true);
    EXPECT_EQ(base.LoadSave(13, &in.stream, "base", 1), 0);
    EXPECT_EQ(base.defenceUpgrades.size(), 1u);
}

TEST(BaseRecords, SavedValuesOutsideTheConfigurationFailTheLoad)
{
    SavedWorld saved;
    const std::string text = SaveState(*saved.store.basesList.Get(0), "base");
    struct Case { const char* from; const char* to; };
    const Case cases[] = {
        {"buildingDataId INT 3", "buildingDataId INT 7"},
        {"buildingDataId INT 3", "buildingDataId INT -2"},
        {"state INT 3", "state INT 4"},
        {"buildingForSlotId INT 3", "buildingForSlotId INT 99"},
        {"type INT 1", "type INT 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        std::string bad = text;
        const size_t at = bad.find(c.from);
        // Makes sure the text to be replaced is there; otherwise a case would load an unchanged
        // save. Only the first occurrence is changed.
        ASSERT_NE(at, std::string::npos) << bad;
        bad.replace(at, std::string(c.from).size(), c.to);
        // A new game for each case, so that what a failed load leaves behind cannot affect the
        // next one.
        MiniBases fresh;
        CBase& base = fresh.AddBase(0);
        olk::CAssertReturnScope scope;
        EXPECT_NE(LoadState(base, bad, "base"), 0);
    }
}

TEST(BaseRecords, BasesBeyondTheListAreAppendedAndNullsStay)
{
    SavedWorld saved;
    // The list now holds base 0, base 1 and a null. The target has one base, so index 0 is filled
    // in place, index 1 is appended and index 2 stays null.
    saved.store.basesList.bases.push_back(nullptr);
    const std::string text = SaveState(saved.store.basesList, "basesList");
    MiniBases fresh;
    fresh.AddBase(0);
    ASSERT_EQ(LoadState(fresh.store.basesList, text, "basesList"), 0);
    ASSERT_EQ(fresh.store.basesList.Count(), 3);
    const CBase* appended = fresh.store.basesList.Get(1);
    ASSERT_NE(appended, nullptr);
    // An appended base has to point to the store that loaded it, not to the one it was saved from.
    EXPECT_EQ(appended->store, &fresh.store);
    EXPECT_FALSE(appended->IsActive());
    EXPECT_EQ(fresh.store.basesList.Get(2), nullptr);
    // IsActive accepts the index of a null base and answers false.
    EXPECT_FALSE(fresh.store.basesList.IsActive(2));
}
