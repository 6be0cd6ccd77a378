// The squads of the missions the globe makes, over the packed game data and the configuration
// database as the game loads it: every origin, environment type and race that the strategic model
// gives a mission finds its Otrs row, whose squads hold units, and every unit of them can be built
// from its definition in every phase of the campaign, of a race that animates; every origin has its
// MissionOrigin row for the briefing.
#include "game/configdb/core/GameConfigDB.h"
#include "game/items/CItem.h"
#include "game/strat/people/CBarracks.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<std::string>* s_reports = nullptr;

int CollectReport(uint32_t, const char* text, void*)
{
    if (s_reports)
        s_reports->push_back(text ? text : "");
    return 0;
}

// A mission as the strategic model sets it up: its origin (the one its squads are looked up by),
// its environment type and the race of its area.
struct MissionKind
{
    int origin;
    int envirType;
    int race;
};

// Environment types and the races of areas (area owners) that missions carry.
enum
{
    ENV_RESOURCE = 1,
    ENV_TRACK = 2,
    ENV_BASE = 3,
    ENV_H_VILLAGE = 4,
    ENV_C_VILLAGE = 5,
    ENV_SPECIAL = 6,
    ENV_NATURE = 7,
};
enum
{
    AREA_NO_RACE = 0,
    AREA_HUMANS = 1,
    AREA_CYBORGS = 2,
    AREA_PSIONICS = 3,
    AREA_CULTISTS = 4,
    AREA_WARGOTS = 5,
    AREA_MUTANTS = 8,
};

// Every kind of mission the globe makes and plays. An area's missions happen at its capital (a
// village, the player's base, a cult village, the mutants' wilds) or elsewhere in it (a mine);
// the player's own areas count as human.
std::vector<MissionKind> GlobeMissions()
{
    std::vector<MissionKind> kinds;
    // Help asked by a faction, or an assault on one: in the humans', cyborgs' or psionics' areas.
    for (int origin : {0, 1, 2, 3, 18})
        for (int race : {AREA_HUMANS, AREA_CYBORGS, AREA_PSIONICS})
            for (int envir : {ENV_H_VILLAGE, ENV_RESOURCE})
                kinds.push_back({origin, envir, race});
    // Attacks on the player's areas; the story sends a Starghost attack to any faction's area.
    for (int origin : {4, 5, 6, 7})
        for (int envir : {ENV_BASE, ENV_RESOURCE})
            kinds.push_back({origin, envir, AREA_HUMANS});
    for (int race : {AREA_CYBORGS, AREA_PSIONICS})
        for (int envir : {ENV_BASE, ENV_RESOURCE})
            kinds.push_back({7, envir, race});
    // The tracks between the player's areas.
    kinds.push_back({8, ENV_TRACK, AREA_HUMANS});
    kinds.push_back({9, ENV_TRACK, AREA_HUMANS});
    // Assaults on a cult's or the mutants' area.
    for (int envir : {ENV_C_VILLAGE, ENV_RESOURCE})
        kinds.push_back({19, envir, AREA_CULTISTS});
    for (int envir : {ENV_NATURE, ENV_RESOURCE})
        kinds.push_back({20, envir, AREA_MUTANTS});
    // The story's own missions (the rebels on Laputa are looked up as origin 10).
    for (int origin : {22, 24, 10, 26, 30})
        kinds.push_back({origin, ENV_SPECIAL, AREA_NO_RACE});
    kinds.push_back({25, ENV_SPECIAL, AREA_WARGOTS});
    kinds.push_back({31, ENV_SPECIAL, AREA_WARGOTS});
    kinds.push_back({27, ENV_C_VILLAGE, AREA_CULTISTS});
    return kinds;
}

class ShippedEnemySquads : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(olk::LogFacility::GetCurrent(), nullptr);
        facility = std::make_unique<olk::LogFacility>(nullptr, CollectReport, "test");
        s_reports = &reports;
        ASSERT_TRUE(data.IsValid());
        previous = olk::g_vfs;
        olk::g_vfs = &data;
        CItem::ResetCreatedTags();
        CGameConfigDB::Create();
        g_GameConfigDB->LoadAll();
        barracks.SetConfigDB(g_GameConfigDB);
    }
    void TearDown() override
    {
        barracks.DeleteAllUnits();
        CGameConfigDB::Destroy();
        olk::g_vfs = previous;
        s_reports = nullptr;
        facility.reset();
    }

    // The race code of the soldier the game builds for the unit in the phase; -1 when none is built.
    int BuiltRace(const std::string& unit, int phase)
    {
        const auto key = std::make_pair(unit, phase);
        if (const auto found = built.find(key); found != built.end())
            return found->second;
        int race = -1;
        if (barracks.CreateUnitFromDefinition(unit.c_str(), phase, true)) {
            const std::unique_ptr<CStratUnit> soldier = barracks.TakeUnregistered();
            race = soldier && soldier->GetCharacter() ? soldier->GetCharacter()->race : -1;
        }
        return built[key] = race;
    }

    std::unique_ptr<olk::LogFacility> facility;
    std::vector<std::string> reports;
    olk::CFatVirtualFileSystem data{(std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(), olk::VFS_READ};
    olk::CFatVirtualFileSystem* previous = nullptr;
    CBarracks barracks;
    std::map<std::pair<std::string, int>, int> built;
};

TEST_F(ShippedEnemySquads, EveryMissionOfTheGlobeFindsSquadsThatCanBeBuiltInEveryPhase)
{
    ASSERT_TRUE(reports.empty()) << testing::PrintToString(reports);
    const CGameConfigDB& db = *g_GameConfigDB;
    ASSERT_GT(db.phaseTable.Count(), 0);
    for (const MissionKind& kind : GlobeMissions()) {
        SCOPED_TRACE("origin " + std::to_string(kind.origin) + ", environment " + std::to_string(kind.envirType) +
                     ", race " + std::to_string(kind.race));
        const int row = db.otrsTable.Find(kind.origin, kind.envirType, kind.race);
        ASSERT_GE(row, 0);
        const COtrsRecord& otrs = db.otrsTable.Records()[size_t(row)];
        // Either enemy may be the one a mission fights alone.
        EXPECT_TRUE(otrs.hasFoe1Squad);
        EXPECT_TRUE(otrs.hasFoe2Squad);
        std::vector<int> squads = {otrs.foe1SquadIndex, otrs.foe2SquadIndex};
        if (otrs.hasFriendSquad)
            squads.push_back(otrs.friendSquadIndex);
        for (int squad : squads) {
            ASSERT_GE(squad, 0);
            SCOPED_TRACE(db.squadTable.Records()[size_t(squad)].name.c_str());
            int members = 0;
            for (const CSquadUnitRecord& member : db.squadUnitTable.Records()) {
                if (member.squadIndex != squad)
                    continue;
                ++members;
                ASSERT_GE(member.unitIndex, 0);
                const std::string unit = db.unitTable.Records()[size_t(member.unitIndex)].name.c_str();
                for (const CPhaseRecord& phase : db.phaseTable.Records()) {
                    const int race = BuiltRace(unit, phase.phaseCode);
                    EXPECT_TRUE(race == AREA_HUMANS || race == AREA_WARGOTS)
                        << unit << " in phase " << phase.name.c_str() << ": race " << race;
                }
            }
            EXPECT_GT(members, 0);
        }
    }
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// The briefing window finds the origin of every mission the globe shows, and a reconnaissance's.
TEST_F(ShippedEnemySquads, EveryOriginOfTheGlobeHasItsMissionOriginRow)
{
    std::set<int> origins = {21};
    for (const MissionKind& kind : GlobeMissions())
        origins.insert(kind.origin);
    origins.insert(28);   // the rebels' mission, briefed under its own origin
    for (int origin : origins) {
        const int row = g_GameConfigDB->missionOriginTable.FindById(origin);
        ASSERT_GE(row, 0) << origin;
        EXPECT_EQ(g_GameConfigDB->missionOriginTable.Records()[size_t(row)].originCode, origin);
    }
}

// A hostage or a legendary unit that an objective brings along is built in every phase, too.
TEST_F(ShippedEnemySquads, ObjectiveUnitsCanBeBuiltInEveryPhase)
{
    const CUnitTable& units = g_GameConfigDB->unitTable;
    int found = 0;
    for (int race : {AREA_HUMANS, AREA_CYBORGS, AREA_PSIONICS, AREA_CULTISTS, AREA_WARGOTS, AREA_MUTANTS})
        for (int unit : {units.FindHostage(race), units.FindLegendary(race)}) {
            if (unit < 0)
                continue;
            ++found;
            const std::string name = units.Records()[size_t(unit)].name.c_str();
            for (const CPhaseRecord& phase : g_GameConfigDB->phaseTable.Records())
                EXPECT_EQ(BuiltRace(name, phase.phaseCode), race) << name << " in phase " << phase.name.c_str();
        }
    EXPECT_GE(found, 2);   // the human hostage and the Kelvor chieftain
}

}   // namespace
