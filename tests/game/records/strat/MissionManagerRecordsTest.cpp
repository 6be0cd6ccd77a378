/*
 * Checks how a mission manager with its missions is saved and restored. A mission's link to its
 * template is a pointer and is saved as a name, so restoring takes two phases: LoadSave rebuilds
 * the list with null templates, then SetTemplateTable and RelinkTemplates look the names up.
 * Fill() builds the populated manager used by the longer tests, and two helpers write a manager to
 * text and read it back. Further tests cover the template mask, absent parts, and text that is
 * misspelt, cut short or has an oversized count.
 */
#include "game/configdb/tables/MissionRecords.h"
#include "game/strat/missions/CMissionManager.h"

#include "olk/LogFacility.h"
#include "tests/game/records/strat/RecordTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace rectest;

namespace {
std::string SaveManager(CMissionManager& manager, int mask = 2)
{
    return WriteText([&](CMDSStream* s) { manager.LoadSave(14, s, "missionManager", mask); });
}

// Reads with the same strict setting as the other state loads and hands back the result code; the
// manager keeps the entries read before a failure.
int LoadManager(CMissionManager& manager, const std::string& text, int mask = 2)
{
    Reading in(text, true);
    return manager.LoadSave(13, &in.stream, "missionManager", mask);
}

// Two missions and a null entry between them; the first with a template, squads, tutorial units
// and every field away from its default.
void Fill(CMissionManager& manager, const CMissionTemplateRecord* row)
{
    auto first = std::make_unique<CMission>();
    // Linking the template also gives the mission its layouts, one per phase: two for a row with
    // phases = 2, each "*".
    first->SetTemplate(row);
    first->SetMissionOrigin(5);
    first->missionPhase = 1;
    first->missionUnits = {4, 9};
    first->shown = true;
    first->geoPointId = 12;
    first->isVisible = false;
    first->eventId = 3;
    first->lifeTime = 417;
    first->locationId = 21;
    first->gamePhase = 2;
    first->biggerCapsule = true;
    first->deploymentAreaId = 1;
    first->deploymentPointIndex = 2;
    first->missionStoryOrigin = 7;
    first->missionObjective = 5;
    first->envirType = 6;
    first->territoryMission = 2;
    first->isFirstPsionicMission = true;
    first->isCultistsMentionWargotsMission = true;
    first->briefingOption = 1;
    first->briefingTextSplitPart = 0;
    first->powerBalance.isFoe2 = true;
    first->powerBalance.ssSquad = 3;
    first->powerBalance.race = 2;
    first->aiSquadsInfo.gamePhase = 2;
    // The second argument ends up as aiType, 4 here, and the two squads go into different lists:
    // foe1Squad receives just the Mutant Brute.
    first->AddAISquadInfo("Mutant Brute", 4, 1, 1);
    first->AddAISquadInfo("Wargot", 2, 0, 3);
    first->dayTime = 2;
    first->tutorialMissionUnits = std::make_unique<STutorialMissionUnits>();
    first->tutorialMissionUnits->unit3 = 17;
    first->CountRace(11);
    first->playerVictory = true;
    manager.AddMission(std::move(first));
    // Goes straight into the list to take index 1. The mission added after it is then at index 2
    // and is expected to have id 2.
    manager.missionList.push_back(nullptr);
    auto last = std::make_unique<CMission>();
    // Has no template but a layout of its own, which relinking must leave alone.
    last->variants.resize(1);
    last->variants[0].variant = "kept";
    manager.AddMission(std::move(last));
}
}   // namespace

TEST(MissionRecords, ManagerRoundTripsEveryField)
{
    const CMissionTemplateRecord row = [] {
        CMissionTemplateRecord r;
        r.name = "Raid";
        r.phases = 2;
        return r;
    }();
    CMissionManager saved;
    Fill(saved, &row);
    const std::string text = SaveManager(saved);
    EXPECT_EQ(text.rfind("missionManager MissionManager RECORD", 0), 0u) << text;
    EXPECT_NE(text.find("missionList PARRAY 3"), std::string::npos) << text;
    EXPECT_NE(text.find("templateName STR \"Raid\""), std::string::npos);
    EXPECT_NE(text.find("aiType ERROR_SIMPLE_TYPE 4"), std::string::npos) << text;
    EXPECT_NE(text.find("PTR 0"), std::string::npos);
    EXPECT_NE(text.find("tutorialMissionUnits TutorialMissionUnits RECORD"), std::string::npos);

    // The load replaces the list, old missions included.
    CMissionManager loaded;
    // Four missions against three in the text: a load that appended would give seven, one that
    // overwrote in place would leave four.
    loaded.AddMission(std::make_unique<CMission>());
    loaded.AddMission(std::make_unique<CMission>());
    loaded.AddMission(std::make_unique<CMission>());
    loaded.AddMission(std::make_unique<CMission>());
    ASSERT_EQ(LoadManager(loaded, text), 0);
    ASSERT_EQ(loaded.GetMissionCount(), 3);
    EXPECT_EQ(loaded.missionList[1], nullptr);
    const CMission& m = *loaded.GetMission(0);
    // The pointer is not restored by the load; until RelinkTemplates runs, templateName is all
    // that ties the mission to its row.
    EXPECT_EQ(m.GetTemplate(), nullptr);
    EXPECT_STREQ(m.templateName.c_str(), "Raid");
    EXPECT_EQ(m.missionOrigin, 5);
    EXPECT_EQ(m.missionUnits, (std::vector<int>{4, 9}));
    ASSERT_EQ(m.variants.size(), 2u);
    EXPECT_STREQ(m.variants[1].variant.c_str(), "*");
    EXPECT_EQ(m.lifeTime, 417);
    EXPECT_TRUE(m.isCultistsMentionWargotsMission);
    EXPECT_FALSE(m.isVisible);
    EXPECT_EQ(m.powerBalance.ssSquad, 3);
    ASSERT_EQ(m.aiSquadsInfo.foe1Squad.size(), 1u);
    EXPECT_STREQ(m.aiSquadsInfo.foe1Squad[0].unitTypeStringId.c_str(), "Mutant Brute");
    EXPECT_EQ(m.aiSquadsInfo.foe1Squad[0].aiType, 4);
    ASSERT_NE(m.tutorialMissionUnits, nullptr);
    EXPECT_EQ(m.tutorialMissionUnits->unit3, 17);
    EXPECT_EQ(m.tutorialMissionUnits->unit1, -1);
    EXPECT_EQ(m.GetRaceCount(11), 1);
    EXPECT_TRUE(m.playerVictory);
    EXPECT_EQ(loaded.GetMission(2)->id, 2);
    ASSERT_EQ(loaded.GetMission(2)->variants.size(), 1u);
    EXPECT_STREQ(loaded.GetMission(2)->variants[0].variant.c_str(), "kept");

    // Relinked, the mission gets its template and keeps the layouts it was saved with (one per
    // phase of the template), a nameless one keeps its own, and the save is the same text again.
    CMissionTemplateTable table;
    // The row goes in before relinking, because the mission then points directly at the table's
    // own element.
    table.Records().push_back(row);
    loaded.SetTemplateTable(&table);
    loaded.GetMission(0)->variants[0].variant = "0110";
    loaded.GetMission(0)->variants[0].useVariant = false;
    loaded.RelinkTemplates();
    EXPECT_EQ(loaded.GetMission(0)->GetTemplate(), &table.Records()[0]);
    ASSERT_EQ(loaded.GetMission(0)->variants.size(), 2u);
    EXPECT_STREQ(loaded.GetMission(0)->variants[0].variant.c_str(), "0110");
    EXPECT_FALSE(loaded.GetMission(0)->variants[0].useVariant);
    EXPECT_STREQ(loaded.GetMission(2)->variants[0].variant.c_str(), "kept");
    // Undoes the change above; the saved text was made with the default layout, and the comparison
    // is exact.
    loaded.GetMission(0)->variants[0] = SMissionVariant();
    EXPECT_EQ(SaveManager(loaded), text);

    // Layouts of another count than the template's phases give way to its defaults.
    loaded.GetMission(0)->variants.assign(3, SMissionVariant{"0110", false});
    loaded.RelinkTemplates();
    ASSERT_EQ(loaded.GetMission(0)->variants.size(), 2u);
    EXPECT_STREQ(loaded.GetMission(0)->variants[0].variant.c_str(), "*");
    EXPECT_TRUE(loaded.GetMission(0)->variants[0].useVariant);
}

TEST(MissionRecords, TheNameFollowsTheTemplateAndAGoneTemplateLinksToNothing)
{
    CMissionTemplateRecord row;
    row.name = "Raid";
    row.phases = 1;
    CMissionManager saved;
    auto mission = std::make_unique<CMission>();
    mission->templateName = "stale";
    saved.AddMission(std::move(mission));
    // Without a template the name is written empty, whatever templateName holds; "stale" must not
    // reach the text.
    EXPECT_NE(SaveManager(saved).find("templateName STR \"\""), std::string::npos);
    saved.GetMission(0)->SetTemplate(&row);
    const std::string text = SaveManager(saved);
    EXPECT_NE(text.find("templateName STR \"Raid\""), std::string::npos);

    CMissionManager loaded;
    ASSERT_EQ(LoadManager(loaded, text), 0);
    CMissionTemplateTable table;
    loaded.SetTemplateTable(&table);
    // The table has no rows, so "Raid" is not found. The mission then stays unlinked and loses its
    // layouts, unlike a mission with an empty name, which keeps them.
    loaded.RelinkTemplates();
    EXPECT_EQ(loaded.GetMission(0)->GetTemplate(), nullptr);
    EXPECT_TRUE(loaded.GetMission(0)->variants.empty());
}

TEST(MissionRecords, UnderTheTemplateMaskNothingButAMissionsFrame)
{
    CMissionManager manager;
    manager.AddMission(std::make_unique<CMission>());
    // The manager writes nothing at all under mask 1, while a single mission writes its record
    // frame without fields. Reading the frame therefore leaves lifeTime at the default -1, not at
    // 5.
    EXPECT_EQ(SaveManager(manager, 1), "");
    CMission mission;
    mission.lifeTime = 5;
    const std::string frame = WriteText([&](CMDSStream* s) { mission.LoadSave(14, s, "", 1); });
    EXPECT_EQ(frame, "Mission RECORD\r\nEND_OF_Mission\r\n");
    CMission loaded;
    Reading in(frame, true);
    EXPECT_EQ(loaded.LoadSave(13, &in.stream, "", 1), 0);
    EXPECT_EQ(loaded.lifeTime, -1);
}

TEST(MissionRecords, ANullTutorialSlotDeletesTheLoadedOnesUnits)
{
    CMission none;
    const std::string text = WriteText([&](CMDSStream* s) { none.LoadSave(14, s, "", 2); });
    EXPECT_EQ(text.find("TutorialMissionUnits"), std::string::npos);
    EXPECT_NE(text.find("PTR 0"), std::string::npos);
    CMission loaded;
    loaded.tutorialMissionUnits = std::make_unique<STutorialMissionUnits>();
    Reading in(text, true);
    ASSERT_EQ(loaded.LoadSave(13, &in.stream, "", 2), 0);
    EXPECT_EQ(loaded.tutorialMissionUnits, nullptr);
}

TEST(MissionRecords, AFailingMissionEndsTheListKeepingThoseBefore)
{
    olk::CAssertReturnScope returning;
    CMissionTemplateRecord row;
    row.name = "Raid";
    row.phases = 2;
    CMissionManager saved;
    Fill(saved, &row);
    const std::string text = SaveManager(saved);

    // The last mission's "dayTime" misspelt.
    std::string broken = text;
    // The replacement is as long as the 7 characters it covers, so nothing else moves. By the time
    // the load meets it, the first mission and the null entry are complete, so two elements
    // remain.
    broken.replace(broken.rfind("dayTime INT"), 7, "dayTyme");
    CMissionManager loaded;
    EXPECT_EQ(LoadManager(loaded, broken), -5);
    ASSERT_EQ(loaded.GetMissionCount(), 2);
    EXPECT_EQ(loaded.GetMission(0)->lifeTime, 417);
    EXPECT_EQ(loaded.missionList[1], nullptr);

    // Cut anywhere before the last line's end: a failure code and no crash; a count larger than
    // the input fails before anything is made.
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    // Cuts at 0, 11, 22 and so on. The bound leaves out the final line end, so the longest prefix
    // still lacks at least one character of the closing line.
    for (size_t cut = 0; cut < text.size() - 2; cut += 11) {
        CMissionManager partial;
        EXPECT_NE(LoadManager(partial, text.substr(0, cut)), 0) << cut;
    }
    std::string huge = text;
    huge.replace(huge.find("missionList PARRAY 3"), 20, "missionList PARRAY 2000000000");
    CMissionManager big;
    EXPECT_NE(LoadManager(big, huge), 0);
    EXPECT_EQ(big.GetMissionCount(), 0);

    // A phase past the template's comes back as saved; relinking reports it and the mission
    // answers with the default row.
    std::string farPhase = text;
    // Phase 99 is stored as read, with no range check against the template's two phases. Asking
    // for its info after relinking yields an empty row, so HasDeployment is false although Fill()
    // set a deployment area and point.
    farPhase.replace(farPhase.find("missionPhase INT 1"), 18, "missionPhase INT 99");
    CMissionManager phased;
    ASSERT_EQ(LoadManager(phased, farPhase), 0);
    CMissionTemplateTable table;
    table.Records().push_back(row);
    phased.SetTemplateTable(&table);
    phased.RelinkTemplates();
    EXPECT_EQ(phased.GetMission(0)->missionPhase, 99);
    EXPECT_TRUE(phased.GetMission(0)->GetPhaseInfo(99).templatePhase.IsEmpty());
    EXPECT_FALSE(phased.GetMission(0)->HasDeployment());
}
