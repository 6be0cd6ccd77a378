// The strategic event scenes of the packed game data: the event and ambient script lists, their
// script files and the event cameras read as the game reads them, with no report; every actor,
// camera and voice line a scene names exists, every event camera's file is in the data, and a name
// that breaks is told by the script, thread and action that hold it. The mission's cutscenes the
// same: each of the mission's story and tutorial events has its cutscene, whose actors and lines
// resolve and which ends.
#include "tools/datacheck/ScriptReferences.h"

#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string>* s_reports = nullptr;

int CollectReport(uint32_t, const char* text, void*)
{
    if (s_reports)
        s_reports->push_back(text ? text : "");
    return 0;
}

class ShippedScripts : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!olk::LogFacility::GetCurrent())
            facility = std::make_unique<olk::LogFacility>(nullptr, CollectReport, "test");
        s_reports = &reports;
        archive = std::make_unique<olk::CFatVirtualFileSystem>((std::string(TESSARINE_RUN_DIR) + "/GameData.vfs").c_str(),
                                                               olk::VFS_READ);
        ASSERT_TRUE(archive->IsValid());
        failed = datacheck::LoadShippedTables(archive.get(), tables);
        ASSERT_TRUE(failed.empty()) << testing::PrintToString(failed);
        failed = datacheck::LoadShippedScripts(archive.get(), scripts);
    }
    void TearDown() override
    {
        s_reports = nullptr;
        facility.reset();
    }

    std::unique_ptr<olk::LogFacility> facility;
    olk::CAssertReturnScope scope;
    std::vector<std::string> reports;
    std::unique_ptr<olk::CFatVirtualFileSystem> archive;
    datacheck::ShippedTables tables;
    datacheck::ShippedScripts scripts;
    std::vector<std::string> failed;
};

// The action of a shipped script file with the keyword, first found; null when none has it.
CScriptAction* FindAction(datacheck::ShippedScripts& scripts, const char* file, const char* keyword)
{
    for (SubEventScript& entry : scripts.events->GetEntries())
        if (entry.script == file)
            for (CScriptThread& thread : entry.eventScript.ListOfThreads)
                for (CScriptAction& action : thread.ListOfAction)
                    if (action.Keyword == keyword)
                        return &action;
    for (SubAmbientScript& entry : scripts.ambient->GetEntries())
        if (entry.script == file)
            for (CScriptThread& thread : entry.ambientScript.ListOfThreads)
                for (CScriptAction& action : thread.ListOfAction)
                    if (action.Keyword == keyword)
                        return &action;
    return nullptr;
}

TEST_F(ShippedScripts, EveryListAndScriptReadsAndEveryNameResolves)
{
    EXPECT_TRUE(failed.empty()) << testing::PrintToString(failed);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    ASSERT_FALSE(scripts.events->GetEntries().empty());
    ASSERT_FALSE(scripts.ambient->GetEntries().empty());
    for (SubEventScript& entry : scripts.events->GetEntries())
        EXPECT_FALSE(entry.eventScript.ListOfThreads.empty()) << entry.script.c_str();
    for (SubAmbientScript& entry : scripts.ambient->GetEntries())
        EXPECT_FALSE(entry.ambientScript.ListOfThreads.empty()) << entry.script.c_str();
    const std::vector<std::string> dangling = datacheck::DanglingScriptReferences(tables, scripts, archive.get());
    EXPECT_TRUE(dangling.empty()) << testing::PrintToString(dangling);
}

// The scenes move the globe's camera to event cameras of their own, besides the default one the
// events fall back to; each is a row of the Camera table with its own file.
TEST_F(ShippedScripts, TheScenesUseEventCamerasBeyondTheDefault)
{
    ASSERT_TRUE(failed.empty());
    std::set<std::string> used;
    for (SubEventScript& entry : scripts.events->GetEntries())
        for (const CScriptThread& thread : entry.eventScript.ListOfThreads)
            for (const CScriptAction& action : thread.ListOfAction)
                if (action.type == SCRIPT_CAMERA && !action.Params.empty())
                    used.insert(action.Params[0].c_str());
    EXPECT_GE(used.size(), 2u);
    EXPECT_EQ(used.count("EventDefault"), 0u);
    std::set<std::string> paths;
    for (const std::string& name : used) {
        const int row = scripts.cameras.FindByName(name.c_str());
        ASSERT_GE(row, 0) << name;
        const SubCamera& camera = scripts.cameras.GetAt(row);
        EXPECT_FALSE(camera.is_default_event) << name;
        EXPECT_EQ(archive->FileExists(camera.path.c_str()), 1) << camera.path.c_str();
        paths.insert(camera.path.c_str());
    }
    EXPECT_EQ(paths.size(), used.size());
}

// One broken name of each kind: the check names it, and only it.
TEST_F(ShippedScripts, ABrokenNameIsToldByTheActionThatHoldsIt)
{
    ASSERT_TRUE(failed.empty());
    const char* landfall = "Strategic/Configs/StratGame/Event/Script/Landfall.txt";
    const char* parley = "Strategic/Configs/StratGame/Event/Script/FirstParley.txt";
    const char* ambient1 = "Strategic/Configs/StratGame/Event/Script/Ambient1.txt";
    struct Case
    {
        const char* what;
        const char* file;      // the script whose first action with the keyword is broken; null: none
        const char* keyword;
        const char* expected;
    };
    const Case cases[] = {
        {"actor", landfall, "ACTOR",
         "Strategic/Configs/StratGame/Event/Script/Landfall.txt thread 2 action 1: ACTOR \"Nobody\" names no Actor"},
        {"camera", landfall, "CAMERA",
         "Strategic/Configs/StratGame/Event/Script/Landfall.txt thread 1 action 2: CAMERA \"Nobody\" names no Camera"},
        {"voice line", landfall, "SAY",
         "Strategic/Configs/StratGame/Event/Script/Landfall.txt thread 2 action 7: SAY \"Nobody\" names no EventWav"},
        {"spoken line", parley, "TALK",
         "Strategic/Configs/StratGame/Event/Script/FirstParley.txt thread 2 action 1: TALK \"Nobody\" names no EventWav"},
        {"ambient actor", ambient1, "ACTOR",
         "Strategic/Configs/StratGame/Event/Script/Ambient1.txt thread 1 action 1: ACTOR \"Nobody\" names no Actor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datacheck::ShippedScripts broken;
        ASSERT_TRUE(datacheck::LoadShippedScripts(archive.get(), broken).empty());
        CScriptAction* action = FindAction(broken, c.file, c.keyword);
        ASSERT_NE(action, nullptr);
        ASSERT_FALSE(action->Params.empty());
        action->Params[0] = "Nobody";
        EXPECT_EQ(datacheck::DanglingScriptReferences(tables, broken, archive.get()),
                  std::vector<std::string>{c.expected});
    }
}

// The lists and the camera table: an event the Event table lacks, a script file and a camera file
// that are not in the data.
TEST_F(ShippedScripts, ABrokenListOrCameraIsToldByItsRow)
{
    ASSERT_TRUE(failed.empty());
    struct Case
    {
        const char* what;
        void (*breakIt)(datacheck::ShippedScripts&);
        const char* expected;
    };
    const Case cases[] = {
        {"event of a script", [](datacheck::ShippedScripts& s) { s.events->GetEntries()[0]._event_name = "Nowhere"; },
         "EventScript 1: _event_name \"Nowhere\" names no Event"},
        {"event script file",
         [](datacheck::ShippedScripts& s) { s.events->GetEntries()[1].script = "Strategic/Nowhere.txt"; },
         "EventScript 2: script \"Strategic/Nowhere.txt\" is not in the data"},
        {"ambient script file",
         [](datacheck::ShippedScripts& s) { s.ambient->GetEntries()[0].script = "Strategic/Nowhere.txt"; },
         "AmbientScript 1: script \"Strategic/Nowhere.txt\" is not in the data"},
        {"camera file",
         [](datacheck::ShippedScripts& s) { s.cameras.GetAt(s.cameras.FindByName("Hall")).path = "Strategic/Cameras/No.cam"; },
         "Camera \"Hall\": path \"Strategic/Cameras/No.cam\" is not in the data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datacheck::ShippedScripts broken;
        ASSERT_TRUE(datacheck::LoadShippedScripts(archive.get(), broken).empty());
        c.breakIt(broken);
        EXPECT_EQ(datacheck::DanglingScriptReferences(tables, broken, archive.get()),
                  std::vector<std::string>{c.expected});
    }
}

// The story and tutorial events of the missions each start a cutscene of their own that talks and
// ends; the list reads without a report.
TEST_F(ShippedScripts, TheMissionsStoryAndTutorialEventsHaveCutscenesThatEnd)
{
    ASSERT_TRUE(failed.empty()) << testing::PrintToString(failed);
    ASSERT_NE(scripts.cutscenes, nullptr);
    const char* const events[] = {"First landing on Earth", "After first mission on Earth",
                                  "Basics of controlling the game completed", "Basics of combat",
                                  "Basics of combat completed"};
    std::set<std::string> scriptFiles;
    for (const char* name : events) {
        SCOPED_TRACE(name);
        EXPECT_GE(scripts.tactEvents.FindByName(name), 0);
        const SubTactEventScript* found = nullptr;
        for (const SubTactEventScript& entry : scripts.cutscenes->entries)
            if (entry._event_name == name)
                found = &entry;
        ASSERT_NE(found, nullptr);
        scriptFiles.insert(found->script.c_str());
        EXPECT_FALSE(found->runtime.Name.IsEmpty());
        EXPECT_TRUE(found->runtime.HasSay());
        ASSERT_FALSE(found->runtime.ListOfThreads.empty());
        bool ends = false;
        for (const CCutsceneThread& thread : found->runtime.ListOfThreads)
            ends = ends || (!thread.ListOfAction.empty() && thread.ListOfAction.back().type == CK_END);
        EXPECT_TRUE(ends);
    }
    EXPECT_EQ(scriptFiles.size(), std::size(events));
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

// A mission's seam that casts each Actor row a script names as the unit of the row's index and keeps
// who was cast, who spoke and who left.
class CastingSeam : public CCutsceneSeam
{
public:
    explicit CastingSeam(const datacheck::ShippedTables& tables) : m_tables(tables) {}

    int FindOrCreateActor(const char* name) override
    {
        const auto& rows = m_tables.actor.Records();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].name == name) {
                cast.push_back(name);
                return int(i);
            }
        return -1;
    }
    void BeginTalk(int unit, uint32_t, uint32_t) override { spoke.push_back(unit); }
    void ReleaseActor(int unit) override { left.push_back(unit); }

    std::vector<std::string> cast;
    std::vector<int> spoke, left;

private:
    const datacheck::ShippedTables& m_tables;
};

// Every mission cutscene, started by its event, plays through to its END within a few hundred
// frames: every actor it names is cast, each of its lines is spoken by a cast actor, the actors
// leave, and no thread is left hanging.
TEST_F(ShippedScripts, EveryCutscenePlaysToItsEndWithItsActorsSpeaking)
{
    ASSERT_TRUE(failed.empty());
    CCutscenePerformer& performer = *scripts.cutscenes;
    ASSERT_FALSE(performer.entries.empty());
    for (size_t k = 0; k < performer.entries.size(); ++k) {
        const std::string event = performer.entries[k]._event_name.c_str();
        SCOPED_TRACE(event);
        size_t lines = 0, actors = 0;
        for (const CCutsceneThread& thread : performer.entries[k].runtime.ListOfThreads)
            for (const CCutsceneAction& action : thread.ListOfAction) {
                lines += action.type == CK_SAY ? 1 : 0;
                actors += action.type == CK_ACTOR ? 1 : 0;
            }
        CastingSeam seam(tables);
        performer.SetSeam(&seam);
        reports.clear();
        performer.RunByEventName(event.c_str());
        ASSERT_TRUE(performer.IsRunning());
        int frames = 0;
        for (; frames < 600 && performer.IsRunning(); ++frames) {
            performer.Update(uint32_t(frames) * 33);
            performer.NotifyFadeDone();
        }
        EXPECT_FALSE(performer.IsRunning()) << "still running after " << frames << " frames";
        EXPECT_EQ(seam.cast.size(), actors);
        EXPECT_EQ(seam.spoke.size(), lines);
        for (int unit : seam.spoke)
            EXPECT_GE(unit, 0);
        EXPECT_EQ(seam.left.size(), actors) << "every actor leaves";
        EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
        performer.SetSeam(nullptr);
    }
}

// A broken cutscene is told by its row or by the action: an event the mission lacks, a script file
// not in the data, an actor or a line no table has, a keyword no cutscene knows, a script that
// never ends.
TEST_F(ShippedScripts, ABrokenCutsceneIsToldByItsRowOrAction)
{
    ASSERT_TRUE(failed.empty());
    const char* controls = "Tactical/Configs/Event/Script/ControlsLearnt.txt";
    struct Case
    {
        const char* what;
        void (*breakIt)(SubTactEventScript&);
        const char* expected;
    };
    const Case cases[] = {
        {"event", [](SubTactEventScript& e) { e._event_name = "Nowhere"; },
         "TactEventScript 3: _event_name \"Nowhere\" names no TactEvent"},
        {"script file", [](SubTactEventScript& e) { e.script = "Tactical/Nowhere.txt"; },
         "TactEventScript 3: script \"Tactical/Nowhere.txt\" is not in the data"},
        {"actor", [](SubTactEventScript& e) { e.runtime.ListOfThreads[0].ListOfAction[0].Params[0] = "Nobody"; },
         "Tactical/Configs/Event/Script/ControlsLearnt.txt thread 1 action 1: ACTOR \"Nobody\" names no Actor"},
        {"line", [](SubTactEventScript& e) { e.runtime.ListOfThreads[0].ListOfAction[3].Params[0] = "Nobody"; },
         "Tactical/Configs/Event/Script/ControlsLearnt.txt thread 1 action 4: SAY \"Nobody\" names no EventWav"},
        {"keyword", [](SubTactEventScript& e) { e.runtime.ListOfThreads[0].ListOfAction[2].Keyword = "DANCE"; },
         "Tactical/Configs/Event/Script/ControlsLearnt.txt thread 1 action 3: unknown keyword \"DANCE\""},
        {"end", [](SubTactEventScript& e) { e.runtime.ListOfThreads[0].ListOfAction.pop_back(); },
         "Tactical/Configs/Event/Script/ControlsLearnt.txt: no thread ends with END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        datacheck::ShippedScripts broken;
        ASSERT_TRUE(datacheck::LoadShippedScripts(archive.get(), broken).empty());
        SubTactEventScript* entry = nullptr;
        for (SubTactEventScript& e : broken.cutscenes->entries)
            if (e.script == controls)
                entry = &e;
        ASSERT_NE(entry, nullptr);
        ASSERT_EQ(entry->runtime.ListOfThreads.size(), 1u);
        ASSERT_EQ(entry->runtime.ListOfThreads[0].ListOfAction.size(), 6u);
        c.breakIt(*entry);
        EXPECT_EQ(datacheck::DanglingScriptReferences(tables, broken, archive.get()),
                  std::vector<std::string>{c.expected});
    }
}

} // namespace
