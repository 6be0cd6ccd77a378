/*
 * Checks the research tree: the cost of a technology, the work of each minute, visibility and
 * requirements, the reports on finishing, and the reading of four configuration files. Templates,
 * technologies, prerequisites and descriptions are separate lists tied together by name.
 * LinkConfiguration turns the names into positions, so it has to run after the lists are filled
 * and before the tree is used. Making a template known refreshes the technologies that depend on
 * it, and UpdateResearch does one minute of work and reports to an IResearchOwner. Much of the
 * file uses a fixture that builds small trees in memory and records what the owner is told.
 */
#include "game/strat/economy/CResearch.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/globe/bases/CBuildingType.h"
#include "olk/CVirtualFileSystem.h"
#include "tests/game/strat/StratTestSupport.h"
#include "tests/game/strat/UnitTestSupport.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace {

// Keeps only the low byte of each unit, so it suits ASCII text: the unit 0x0141 would come out as
// 'A'.
std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += char(*c);
    return out;
}

// What the research tree told the game, in order.
class RecordingOwner : public IResearchOwner
{
public:
    void SetActiveSquadCapacity(int capacity) override { calls.push_back("capacity " + std::to_string(capacity)); }
    // Null stands for no building types at all, so a test that adds none runs the link without
    // them.
    const CBuildingTypes* GetBuildingTypes() const override { return types.empty() ? nullptr : &types; }
    // The call is noted first and then passed on to the base version, so the technology still gets
    // the default handling.
    void RemoveFromResearchQueue(int buildingTypeIndex, CTechnology& technology) override
    {
        calls.push_back("dequeue " + std::to_string(buildingTypeIndex) + " " + technology.researchName.c_str());
        IResearchOwner::RemoveFromResearchQueue(buildingTypeIndex, technology);
    }
    void PostTechnologyReady(int index) override { calls.push_back("ready " + std::to_string(index)); }
    void CheckResearchTriggers(int index) override { calls.push_back("triggers " + std::to_string(index)); }
    void ShowGreaterLaputaRange() override { calls.push_back("range"); }
    // The list gets only the word "speed". The value is kept apart so that it can be compared as a
    // float and not as printed text.
    void SetLaputaSpeed(float speed) override
    {
        calls.push_back("speed");
        laputaSpeed = speed;
    }
    void LogTechDiscovered(int faction) override { calls.push_back("discovered " + std::to_string(faction)); }

    CBuildingTypes types;
    std::vector<std::string> calls;
    float laputaSpeed = 0.0f;
};

struct TemplateRow
{
    int id;
    const char* name;
    const char* type;
    // 0 leaves a template unknown, 1 makes it known and completes its technology, and 2 makes it
    // known but leaves its technology to be researched.
    int start;
    int visible;
};

struct TechnologyRow
{
    const char* researchName;
    // "sci" and "mfg" are two of the purposes. The purpose decides the kind that
    // ListTechnologiesOfKind filters by, where "mfg" is kind 2.
    const char* purpose;
    // In days: a time of 2 takes 2,880 minutes at speed factor 1.
    float time;
    const char* buildingName;
};

struct PrerequisiteRow
{
    const char* technology;
    // "Req" must be known, "Hlp" and "Vis" shorten the work, "Vis" also decides visibility, and a
    // known "Neg" blocks. Capitals matter: "req" is no kind.
    const char* type;
    const char* prerequisite;
};

// A research tree built in memory and linked as a configuration load links it.
class ResearchTree : public testing::Test
{
protected:
    // Fills the lists in memory, calls by hand the steps that follow the reading of a row, and
    // links last. It appends, so a test that builds a second tree must first replace research with
    // a new object.
    void Build(const std::vector<TemplateRow>& templates, const std::vector<TechnologyRow>& technologies,
               const std::vector<PrerequisiteRow>& prerequisites = {})
    {
        // Set before the link, which asks the owner for the building types. It is set on each call
        // because assigning a new CResearch drops the pointer.
        research.owner = &owner;
        for (const TemplateRow& row : templates) {
            CResearchTemplate item;
            item.id = row.id;
            item.name = row.name;
            item.type = row.type;
            item.start = row.start;
            item.visible = row.visible;
            item.AfterLoad();
            research.researchTemplates.push_back(item);
        }
        for (const TechnologyRow& row : technologies) {
            CTechnology technology;
            technology.researchName = row.researchName;
            technology.purpose = row.purpose;
            technology.time = row.time;
            technology.buildingName = row.buildingName;
            technology.AfterConfigLoad(1);
            research.technologies.push_back(technology);
        }
        for (const PrerequisiteRow& row : prerequisites) {
            CPrerequisite prerequisite;
            prerequisite._technology_name = row.technology;
            prerequisite.type = row.type;
            // The kind is derived here because these rows do not pass through the file reader.
            // Without it a prerequisite would have no effect.
            prerequisite.kind = CPrerequisite::KindOf(row.type);
            prerequisite._prerequisite_name = row.prerequisite;
            research.prerequisites.push_back(prerequisite);
        }
        research.LinkConfiguration();
    }

    // The name must be that of a technology in the list. The reference points into the list, so it
    // holds only while the list is not changed.
    CTechnology& Tech(const char* name) { return research.technologies.GetAt(research.technologies.FindByName(name)); }
    // Goes through the templates, not the technologies, so an event or item without a technology
    // can be made known too.
    void Know(const char* name) { research.MakeKnown(research.researchTemplates.FindByName(name)); }

    // The services are declared before the tree, so they are in place when it is built and still
    // there when it is destroyed.
    strattest::TestServices stratServices;
    unittest::Services itemServices;
    RecordingOwner owner;
    CResearch research;
};

TEST_F(ResearchTree, ResearchTimeInMinutesFollowsTheLaboratories)
{
    struct Case
    {
        float factor;
        int minutes;
    };
    for (const Case& c : {Case{1.0f, 2880}, Case{2.0f, 1440}}) {
        SCOPED_TRACE(c.factor);
        CResearch tree;
        RecordingOwner recorder;
        tree.owner = &recorder;
        CResearchTemplate item;
        item.name = "Lasers";
        item.id = 4;
        tree.researchTemplates.push_back(item);
        CTechnology technology;
        technology.researchName = "Lasers";
        technology.time = 2.0f;
        technology.AfterConfigLoad(1);
        tree.technologies.push_back(technology);
        tree.LinkConfiguration();
        CTechnology& lasers = tree.technologies[0];
        // One day costs 725,760 units. At factor 1 a minute adds 504, so 2 * 725,760 / 504 gives
        // 2,880 minutes; factor 2 doubles the step and halves the time to 1,440.
        EXPECT_EQ(lasers.totalCost, 2 * 725760);
        lasers.SetSpeedFactor(c.factor);
        // A linked technology starts on hold, so work is done on it only after Start.
        lasers.Start();
        int minutes = 0;
        // The limit, well above the 2,880 minutes expected, keeps research that makes no progress
        // from hanging the test.
        while (!lasers.IsResearched() && minutes < 10000) {
            tree.UpdateResearch();
            ++minutes;
        }
        EXPECT_EQ(minutes, c.minutes);
        EXPECT_TRUE(tree.researchTemplates[0].isAvailable);
        // Finishing puts the technology back on hold and takes it out of the queue.
        EXPECT_TRUE(lasers.onHold);
        EXPECT_FALSE(lasers.queued);
        // The minute step stops at the total: later minutes add nothing.
        tree.UpdateResearch();
        EXPECT_EQ(lasers.progress, lasers.totalCost);
    }
}

TEST_F(ResearchTree, EtaIsTheOneBeforeTheMinutesWork)
{
    Build({{1, "Lasers", "Technology", 0, 1}}, {{"Lasers", "sci", 2.0f, "Lab"}});
    CTechnology& lasers = Tech("Lasers");
    lasers.Start();
    EXPECT_FLOAT_EQ(lasers.GetEta(), 2.0f);
    // False means that this minute did not complete the research.
    EXPECT_FALSE(lasers.AdvanceResearch());
    EXPECT_EQ(lasers.progress, 504);
    EXPECT_FLOAT_EQ(lasers.GetEta(), 2.0f);   // computed before the work
    EXPECT_FALSE(lasers.AdvanceResearch());
    // The second call computes the ETA with 504 units done: (1,451,520 - 504) / 504 = 2,879
    // minutes. The factor is one minute as a part of a day, 1 / 1,440, so the result is just under
    // 2 days.
    EXPECT_FLOAT_EQ(lasers.GetEta(), 2879 * 0.00069444446f);
}

// Each known "Hlp" or "Vis" prerequisite takes a fifth off the work that is left. A "Req" only
// gives permission and leaves the cost alone.
TEST_F(ResearchTree, KnownHelpingAndVisibilityPrerequisitesCutTheRemainingWork)
{
    Build({{1, "Plasma", "Technology", 0, 1}, {2, "Helper", "Event", 0, 1}, {3, "Seer", "Event", 0, 1},
           {4, "Needed", "Event", 0, 1}},
          {{"Plasma", "sci", 10.0f, "Lab"}},
          {{"Plasma", "Hlp", "Helper"}, {"Plasma", "Vis", "Seer"}, {"Plasma", "Req", "Needed"}});
    CTechnology& plasma = Tech("Plasma");
    EXPECT_EQ(plasma.totalCost, 7257600);
    Know("Needed");   // a required prerequisite does not shorten
    EXPECT_EQ(plasma.totalCost, 7257600);
    Know("Helper");
    EXPECT_EQ(plasma.totalCost, 5806080);
    Know("Seer");
    // The cuts apply one after the other, and each result is truncated to an int before the next:
    // 7,257,600 becomes 5,806,080 and then 4,644,864.
    EXPECT_EQ(plasma.totalCost, int(int(7257600 * 0.8) * 0.8));
    EXPECT_EQ(plasma.totalCost, 4644864);
    // The speed stays the same and only the cost falls: 4,644,864 / 504 is 9,216 minutes, or 6.4
    // days.
    EXPECT_EQ(plasma.constructionSpeed, 504);
    EXPECT_FLOAT_EQ(plasma.GetEta(), float(4644864 / 504) * 0.00069444446f);
}

TEST_F(ResearchTree, TheCutAppliesToTheWorkLeft)
{
    Build({{1, "Plasma", "Technology", 0, 1}, {2, "Helper", "Event", 0, 1}}, {{"Plasma", "sci", 2.0f, "Lab"}},
          {{"Plasma", "Hlp", "Helper"}});
    CTechnology& plasma = Tech("Plasma");
    // Of 1,451,520 units this leaves exactly 1,000,000. The cut brings those down to 800,000 and
    // the work already done is not scaled, so the new total is 1,251,520.
    plasma.progress = 451520;
    Know("Helper");
    EXPECT_EQ(plasma.totalCost, 451520 + 800000);
}

TEST_F(ResearchTree, AKnownTechnologyKeepsItsCost)
{
    Build({{1, "Plasma", "Technology", 0, 1}, {2, "Helper", "Event", 0, 1}}, {{"Plasma", "sci", 2.0f, "Lab"}},
          {{"Plasma", "Hlp", "Helper"}});
    CTechnology& plasma = Tech("Plasma");
    Know("Plasma");
    // With 3 units of progress the numbers alone look like unfinished work. Only the known
    // template tells that the technology is done, so the refresh caused by "Helper" must leave
    // both the cost and the progress.
    plasma.progress = 3;
    Know("Helper");
    EXPECT_EQ(plasma.totalCost, 1451520);
    EXPECT_EQ(plasma.progress, 3);
}

TEST_F(ResearchTree, ProgressAboveALoweredCostIsClampedAndTheEtaIsZero)
{
    Build({{1, "Plasma", "Technology", 0, 1}}, {{"Plasma", "sci", 2.0f, "Lab"}});
    CTechnology& plasma = Tech("Plasma");
    plasma.progress = 1000000;
    // One day costs 725,760, less than the progress already made. Progress is lowered to the new
    // total, which counts as researched.
    plasma.SetResearchTime(1.0f);
    EXPECT_EQ(plasma.totalCost, 725760);
    EXPECT_EQ(plasma.progress, 725760);
    EXPECT_TRUE(plasma.IsResearched());
    EXPECT_EQ(plasma.GetEta(), 0.0f);
    // Already complete before the call, so this minute does not count as the one that finished it.
    EXPECT_FALSE(plasma.AdvanceResearch());
}

TEST_F(ResearchTree, SpeedFactorFromASaveNeverBreaksTheArithmetic)
{
    Build({{1, "Plasma", "Technology", 0, 1}}, {{"Plasma", "sci", 2.0f, "Lab"}});
    CTechnology& plasma = Tech("Plasma");
    // A factor of 0 would give a step of 0 to divide by, and 1e30 or NaN has no int value, so the
    // factor has to be limited before the step is computed from it.
    for (float factor : {0.0f, -3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(factor);
        plasma.SetSpeedFactor(factor);
        plasma.RecomputeCost();
        plasma.Start();
        plasma.AdvanceResearch();
        // A comparison with NaN is false, so this rejects a NaN as well as a negative ETA.
        EXPECT_GE(plasma.GetEta(), 0.0f);
        // A very fast factor may have finished the work, so the next factor starts again from
        // zero.
        plasma.progress = 0;
    }
}

TEST_F(ResearchTree, VisibilityAndRequirements)
{
    // The templates cover one situation each. The two loops require each other, so the search for
    // visibility has to stop when it comes back to a technology it is already deciding.
    Build({{1, "Open", "Technology", 0, 1},
           {2, "Helped", "Technology", 0, 1},
           {3, "Hidden item", "Item", 0, 0},
           {4, "NeedsHidden", "Technology", 0, 1},
           {5, "Loop A", "Technology", 0, 1},
           {6, "Loop B", "Technology", 0, 1},
           {7, "Forbidden", "Event", 0, 1},
           {8, "Blocked", "Technology", 0, 1},
           {9, "Hint", "Event", 0, 1},
           {10, "Hinted", "Technology", 0, 1},
           {11, "Helper", "Event", 0, 1},
           {12, "Shown item", "Item", 0, 1},
           {13, "NeedsShown", "Technology", 0, 1},
           {14, "NeedsOpen", "Technology", 0, 1}},
          {{"Open", "sci", 1, "Lab"},
           {"Helped", "sci", 1, "Lab"},
           {"NeedsHidden", "sci", 1, "Lab"},
           {"Loop A", "sci", 1, "Lab"},
           {"Loop B", "sci", 1, "Lab"},
           {"Blocked", "sci", 1, "Lab"},
           {"Hinted", "sci", 1, "Lab"},
           {"NeedsShown", "sci", 1, "Lab"},
           {"NeedsOpen", "sci", 1, "Lab"}},
          {{"Helped", "Hlp", "Helper"},
           {"Helped", "Neg", "Forbidden"},
           {"NeedsHidden", "Req", "Hidden item"},
           {"Loop A", "Req", "Loop B"},
           {"Loop B", "Req", "Loop A"},
           {"Blocked", "Neg", "Forbidden"},
           {"Hinted", "Req", "Hidden item"},
           {"Hinted", "Vis", "Hint"},
           {"NeedsShown", "Req", "Shown item"},
           {"NeedsOpen", "Req", "Open"},
           {"NeedsOpen", "Vis", "Hint"}});
    struct Case
    {
        const char* name;
        bool requiredMet;
        bool visible;
    };
    // With nothing known, technologies without a "Req" or "Vis" are open: a missing helper or an
    // unknown "Neg" does not hold them back. An unmet "Req" hides a technology even when the
    // required item itself is shown, as with "NeedsShown".
    const Case before[] = {
        {"Open", true, true},          {"Helped", true, true},       {"NeedsHidden", false, false},
        {"Loop A", false, false},      {"Loop B", false, false},     {"Blocked", true, true},
        {"Hinted", false, false},      {"NeedsShown", false, false}, {"NeedsOpen", false, false},
    };
    for (const Case& c : before) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tech(c.name).RequiredMet(), c.requiredMet);
        EXPECT_EQ(Tech(c.name).IsVisible(), c.visible);
    }
    Know("Forbidden");
    Know("Hint");
    // Once "Forbidden" is known, it blocks and hides what names it as "Neg". The hint reveals
    // "NeedsOpen", whose requirement "Open" can itself be seen, but not "Hinted", whose required
    // item is hidden. Being visible does not mean that the requirements are met.
    const Case after[] = {
        {"Helped", false, false}, {"Blocked", false, false}, {"Hinted", false, false}, {"NeedsOpen", false, true},
    };
    for (const Case& c : after) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tech(c.name).RequiredMet(), c.requiredMet);
        EXPECT_EQ(Tech(c.name).IsVisible(), c.visible);
    }
    EXPECT_TRUE(Tech("Open").IsTemplateVisible());
    // Technologies open from the start are never announced as ready.
    EXPECT_TRUE(Tech("Open").announced);
    // The flag was set when the tree was linked and stays, although "Forbidden" has since blocked
    // this technology.
    EXPECT_TRUE(Tech("Helped").announced);
    EXPECT_FALSE(Tech("NeedsOpen").announced);
}

// Forty layers of two technologies, each requiring both of the layer below and shown by a known
// hint: every technology is visible, and each is decided once (looked at anew along every route,
// the top would take 2^40 steps).
TEST_F(ResearchTree, VisibilityOfADeepDiamondIsDecidedOnce)
{
    constexpr int LAYERS = 40;
    // The rows keep raw pointers to these strings. A deque does not move its elements when it
    // grows at the end, while a vector would, and short strings would then leave the pointers
    // dangling.
    std::deque<std::string> names;
    std::vector<TemplateRow> templates{{1, "Hint", "Event", 0, 1}};
    std::vector<TechnologyRow> technologies;
    std::vector<PrerequisiteRow> prerequisites;
    // Makes a new string on each call, so one name can exist several times. That does no harm,
    // since linking compares the names and not their addresses.
    auto name = [&](int layer, char side) -> const char* {
        return names.emplace_back("D" + std::to_string(layer) + side).c_str();
    };
    for (int layer = 0; layer < LAYERS; ++layer)
        for (char side : {'a', 'b'}) {
            const char* own = name(layer, side);
            templates.push_back({int(templates.size()) + 1, own, "Technology", 0, 1});
            technologies.push_back({own, "sci", 1, "Lab"});
            prerequisites.push_back({own, "Vis", "Hint"});
            // The bottom layer, 39, has only the hint and no requirement, so the search ends
            // there.
            if (layer + 1 < LAYERS) {
                prerequisites.push_back({own, "Req", name(layer + 1, 'a')});
                prerequisites.push_back({own, "Req", name(layer + 1, 'b')});
            }
        }
    Build(templates, technologies, prerequisites);
    Know("Hint");
    EXPECT_TRUE(Tech("D0a").IsVisible());
    // Visible but not allowed: both technologies of the layer below are still unknown.
    EXPECT_FALSE(Tech("D0a").RequiredMet());
    EXPECT_TRUE(Tech("D38b").IsVisible());
}

// Three technologies finish in the same minute, each made in a different kind of building: one of
// another race, one of the home race and one whose building does not exist.
TEST_F(ResearchTree, FinishingAMinuteAppliesItsEffectsInOrder)
{
    CBuildingType lab;
    lab.name = "Cyborg lab";
    lab._race_name = "Cyborgs";
    CBuildingType home;
    home.name = "Home lab";
    home._race_name = "Laputan";
    // The position in this list is the building type index the owner is told: 0 for the home lab
    // and 1 for the cyborg lab, whatever the order in which they were declared above.
    owner.types.push_back(home);
    owner.types.push_back(lab);
    unittest::Database database;
    CRaceRecord cyborgs;
    cyborgs.name = "Cyborgs";
    // The code differs from the row's position, 1, so the "discovered 2" below shows that the race
    // code is reported.
    cyborgs.raceCode = 2;
    CRaceRecord laputan;
    laputan.name = "Laputan";
    laputan.raceCode = 0;
    database.db().raceTable.Records() = {laputan, cyborgs};
    Build({{1, "Bigger capsula", "Technology", 0, 1},
           {2, "Greater Laputa range", "Technology", 0, 1},
           {3, "Greater Laputa speed", "Technology", 0, 1}},
          {{"Bigger capsula", "mfg", 1, "Cyborg lab"},
           {"Greater Laputa range", "sci", 1, "Home lab"},
           {"Greater Laputa speed", "sci", 1, "Nowhere"}});
    EXPECT_EQ(Tech("Bigger capsula").buildingTypeIndex, 1);
    EXPECT_EQ(Tech("Greater Laputa speed").buildingTypeIndex, -1);
    for (CTechnology& technology : research.technologies) {
        technology.queued = true;
        technology.Start();
        // One step of 504 units short of the total, so a single UpdateResearch finishes all three.
        technology.progress = technology.totalCost - 504;
    }
    // Drops whatever was reported while linking, so that the list covers one minute only.
    owner.calls.clear();
    research.UpdateResearch();
    // Each technology goes through all its reports before the next begins, in list order. The
    // effects on the game, capacity, range and speed, follow only after the last of them. The home
    // race gives no "discovered", and neither does the missing building, whose index is -1.
    const std::vector<std::string> expected = {
        "dequeue 1 Bigger capsula", "discovered 2", "ready 0", "triggers 0",
        "dequeue 0 Greater Laputa range", "ready 1", "triggers 1",
        "dequeue -1 Greater Laputa speed", "ready 2", "triggers 2",
        "capacity 7", "range", "speed"};
    EXPECT_EQ(owner.calls, expected);
    EXPECT_FLOAT_EQ(owner.laputaSpeed, 0.00013962622f);
    for (CTechnology& technology : research.technologies) {
        EXPECT_TRUE(technology.onHold);
        EXPECT_FALSE(technology.queued);
    }
    EXPECT_TRUE(research.IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA));
    // Nothing is new the next minute.
    owner.calls.clear();
    research.UpdateResearch();
    EXPECT_TRUE(owner.calls.empty());
}

TEST_F(ResearchTree, StartValuesAndKinds)
{
    Build({{0, "Basics", "Technology", 0, 1},
           {5, "Started", "Technology", 2, 1},
           {6, "Opening", "Technology", 1, 1},
           {7, "Later", "Technology", 0, 1}},
          {{"Started", "sci", 1, "Lab"}, {"Opening", "use", 1, "Lab"}, {"Later", "plan", 1, "Lab"}},
          {{"Later", "req", "Basics"}, {"Later", "Req", "Started"}});
    // The template with id 0 is known from the outset in spite of its start value of 0, and it is
    // not listed.
    EXPECT_TRUE(research.researchTemplates[0].isAvailable);
    EXPECT_FALSE(research.researchTemplates[0].listed);
    EXPECT_TRUE(research.researchTemplates[1].isAvailable);
    EXPECT_FALSE(Tech("Started").IsResearched());   // start 2: known, its technology not completed
    EXPECT_TRUE(Tech("Opening").IsResearched());    // start 1 completes it
    // Matching is exact, so the row stays in the list with kind 0 and neither requires nor helps.
    EXPECT_EQ(research.prerequisites[0].kind, 0);   // "req" is no kind
    EXPECT_EQ(research.prerequisites[1].kind, PREREQUISITE_REQUIRED);
    // A requirement asks whether the template is known. "Started" is, although its technology has
    // yet to be completed.
    EXPECT_TRUE(Tech("Later").RequiredMet());
    // The index is the position in the template list, 3, and not the id, 7.
    EXPECT_EQ(Tech("Later").researchIndex, 3);
}

TEST_F(ResearchTree, ATechnologyWithoutTemplateIsSkipped)
{
    Build({{1, "Known", "Technology", 1, 1}}, {{"Orphan", "sci", 1, "Lab"}, {"Known", "sci", 1, "Lab"}});
    EXPECT_EQ(Tech("Orphan").researchIndex, -1);
    EXPECT_FALSE(Tech("Orphan").IsResearched());
    EXPECT_TRUE(Tech("Known").IsResearched());
    // The refresh has to pass over the index -1 of the orphan and must not use it as a position.
    // The orphan keeps the full cost of one day.
    research.RefreshTechnologies();
    EXPECT_EQ(Tech("Orphan").totalCost, 725760);
}

// A technology can have one description for the time before its condition is known and one for the
// time after.
TEST_F(ResearchTree, DescriptionsChooseTheTexts)
{
    // The key holds the id padded to three digits, so id 11 is looked up as "011".
    itemServices.texts["TechDesc/011::NAME"] = u"Unknown weapons";
    itemServices.texts["TechDesc/012::NAME"] = u"Laser weapons";
    itemServices.texts["TechDesc/012::COMPLETE"] = u"Lasers done";
    Build({{1, "Lasers", "Technology", 0, 1}, {2, "Optics", "Event", 0, 1}, {3, "Plain", "Technology", 0, 1}},
          {{"Lasers", "sci", 1, "Lab"}, {"Plain", "sci", 1, "Lab"}});
    CTechDescription unresearchable;
    unresearchable.id = 11;
    unresearchable._technology_name = "Lasers";
    unresearchable._cond_tech_name = CTechDescription::UNRESEARCHABLE;
    unresearchable.unresearchable = true;
    CTechDescription normal;
    normal.id = 12;
    normal._technology_name = "Lasers";
    normal._cond_tech_name = "Optics";
    research.technologyDescriptions.push_back(unresearchable);
    research.technologyDescriptions.push_back(normal);
    // A second normal description for the same technology: the first one, at position 1, is the
    // one that stays in use.
    research.technologyDescriptions.push_back(normal);
    // Build has already linked the tree without descriptions. Linking again picks up the ones
    // added since.
    research.LinkConfiguration();
    CTechnology& lasers = Tech("Lasers");
    EXPECT_EQ(lasers.unresearchableDescription, 0);
    EXPECT_EQ(lasers.normalDescription, 1);
    // The special condition text names no template, so there is no position to store. The other
    // description finds "Optics" at position 1.
    EXPECT_EQ(research.technologyDescriptions[0].conditionIndex, -1);
    EXPECT_EQ(research.technologyDescriptions[1].conditionIndex, 1);
    // "Optics" is not known yet, so the unresearchable description, id 11, is chosen. Once it is
    // known the same calls answer with id 12, with no new link.
    EXPECT_EQ(lasers.GetDescriptionId(), 11);
    EXPECT_EQ(Narrow(lasers.GetNameText().GetText()), "Unknown weapons");
    Know("Optics");
    EXPECT_EQ(lasers.GetDescriptionId(), 12);
    EXPECT_EQ(Narrow(lasers.GetNameText().GetText()), "Laser weapons");
    EXPECT_EQ(Narrow(lasers.GetCompleteText().GetText()), "Lasers done");
    // No texts are registered for these two, so the test compares the keys.
    EXPECT_STREQ(lasers.GetPrerequisiteText().GetKey().c_str(), "012::PREREQUISITE");
    EXPECT_STREQ(lasers.GetVisibleText().GetKey().c_str(), "012::VISIBLE");
    // Without a description a technology shows its research name.
    EXPECT_EQ(Tech("Plain").GetDescriptionId(), -1);
    EXPECT_EQ(Narrow(Tech("Plain").GetNameText().GetText()), "Plain");
}

// The order goes by the name shown to the player. "Metal" is displayed as "Alloy" and comes first,
// while sorting by the internal names would put "Basics" first.
TEST_F(ResearchTree, PrerequisitesAreSortedByDisplayNameAndNamedByTheirTechnology)
{
    // Set before Build, because the entries are sorted while linking.
    itemServices.texts["Item/020::NAME"] = u"Alloy";
    Build({{1, "Zeta", "Technology", 0, 1},
           {20, "Metal", "Item", 0, 1},
           {3, "Basics", "Technology", 0, 1},
           {4, "Target", "Technology", 0, 1}},
          {{"Zeta", "sci", 1, "Lab"}, {"Target", "sci", 1, "Lab"}},
          {{"Target", "Req", "Zeta"}, {"Target", "Hlp", "Basics"}, {"Target", "Vis", "Metal"},
           {"Other", "Req", "Zeta"}});
    const std::vector<STechPrerequisite>& entries = Tech("Target").prerequisites;
    // The row for "Other" names no technology in the tree and is not attached to any.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(Narrow(entries[0].displayName.GetText()), "Alloy");
    EXPECT_EQ(entries[0].kind, PREREQUISITE_VISIBLE);
    // The position in the template list, 1, and not the id, 20.
    EXPECT_EQ(entries[0].researchIndex, 1);
    EXPECT_EQ(Narrow(entries[1].displayName.GetText()), "Basics");   // no technology: its display name
    EXPECT_EQ(Narrow(entries[2].displayName.GetText()), "Zeta");     // the technology's name text
    EXPECT_TRUE(entries[2].listed);
    // Index -1 stands for no template and gives an empty text.
    EXPECT_EQ(Narrow(research.PrerequisiteName(-1).GetText()), "");
}

TEST_F(ResearchTree, DependentsKindsAndSelection)
{
    Build({{1, "Root", "Technology", 0, 1}, {2, "A", "Technology", 0, 1}, {3, "B", "Technology", 0, 1},
           {4, "C", "Technology", 0, 1}},
          {{"Root", "sci", 1, "Lab"}, {"C", "mfg", 1, "Lab"}, {"B", "mfg", 1, "Lab"}, {"A", "sci", 1, "Lab"}},
          {{"A", "Req", "Root"}, {"A", "Vis", "Root"}, {"B", "Hlp", "Root"}, {"C", "Vis", "Root"}});
    // The 99 shows whether a call adds to the list or replaces it.
    std::vector<int> dependents = {99};
    research.FindDependents(0, dependents, false, false);
    // "A" names "Root" twice but is found once. With both flags off, the old content stays and
    // every kind of prerequisite counts.
    EXPECT_EQ(dependents, (std::vector<int>{99, 1, 2, 3}));
    research.FindDependents(0, dependents, true, true);
    // With both flags on, the list is emptied first and only "Vis" prerequisites count, which
    // leaves out "B", a "Hlp".
    EXPECT_EQ(dependents, (std::vector<int>{1, 3}));
    research.FindDependents(7, dependents, true, true);
    EXPECT_TRUE(dependents.empty());

    std::vector<std::pair<int, olk::CWString>> list;
    // The third argument turns the filter by kind on and the fourth sorts by name. Each entry
    // starts with the position in the technology list, so unsorted "C" comes first with 1.
    research.ListTechnologiesOfKind(2, list, true, false);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].first, 1);
    research.ListTechnologiesOfKind(2, list, true, true);
    EXPECT_EQ(list[0].first, 2);   // "B" before "C"
    EXPECT_EQ(Narrow(list[0].second), "B");
    // With the filter off the kind is ignored and all four are listed.
    research.ListTechnologiesOfKind(0, list, false, true);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(Narrow(list[0].second), "A");
    EXPECT_EQ(Narrow(list[3].second), "Root");

    std::vector<CResearch::SelectionEntry> selection;
    // Makes one entry for each technology in list order, and each carries the value and the flag
    // passed in.
    research.MakeSelectionList(selection, 7, true);
    ASSERT_EQ(selection.size(), 4u);
    EXPECT_EQ(selection[2].technology, &research.technologies[2]);
    EXPECT_EQ(selection[2].value, 7);
    EXPECT_TRUE(selection[2].flag);
    EXPECT_EQ(selection[2].cleared, 0);
}

TEST_F(ResearchTree, UnlockingByItemByStoryAndEffects)
{
    unittest::Database database;
    CResearchItemRecord laser;
    laser.resItemName = "Lasers";
    laser.equipItemName = "Laser Rifle";
    // A copy of the first row with another research name, so one item leads to two research
    // entries.
    CResearchItemRecord optics = laser;
    optics.resItemName = "Optics";
    CResearchItemRecord missing = laser;
    missing.resItemName = "Nothing of that name";
    database.db().researchItemTable.Records() = {laser, missing, optics};
    Build({{1, "Lasers", "Event", 0, 1}, {2, "Optics", "Event", 0, 1}, {3, "Live Wargot", "Event", 0, 1},
           {4, "Reconcillation", "Event", 0, 1}, {5, "Laser gun", "Technology", 0, 1}},
          {{"Laser gun", "sci", 1, "Lab"}}, {{"Laser gun", "Hlp", "Optics"}});
    // Linking writes the template position into the rows of the database, so they must be in place
    // before Build. A name without a template gets -1, and UnlockResearchFor has to pass over that
    // row.
    EXPECT_EQ(database.db().researchItemTable.Records()[0].researchIndex, 0);
    EXPECT_EQ(database.db().researchItemTable.Records()[1].researchIndex, -1);
    EXPECT_EQ(database.db().researchItemTable.Records()[2].researchIndex, 1);
    research.UnlockResearchFor("Laser Rifle");
    EXPECT_TRUE(research.researchTemplates[0].isAvailable);
    EXPECT_TRUE(research.researchTemplates[1].isAvailable);
    // "Optics" helps the laser gun, so unlocking it cuts the cost to 580,608 without a separate
    // refresh.
    EXPECT_EQ(Tech("Laser gun").totalCost, int(725760 * 0.8));   // refreshed

    EXPECT_FALSE(research.researchTemplates[2].isAvailable);
    research.UnlockStoryResearch(CResearch::STORY_LIVE_WARGOT);
    EXPECT_TRUE(research.researchTemplates[2].isAvailable);
    research.UnlockStoryResearch(CResearch::STORY_PSI_ITEM);   // absent: nothing

    EXPECT_FALSE(research.IsEffectResearched(CResearch::EFFECT_RECONCILLATION));
    // Set directly and without a technology, which shows that the effect goes by the state of the
    // template.
    research.researchTemplates[3].isAvailable = true;
    EXPECT_TRUE(research.IsEffectResearched(CResearch::EFFECT_RECONCILLATION));
    EXPECT_FALSE(research.IsEffectResearched(CResearch::EFFECT_GREATER_LAPUTA_SPEED));   // absent
}

TEST_F(ResearchTree, DifficultyScalesResearchOnceAtLink)
{
    unittest::Database database;
    const char* const names[] = {"Newbie Research", "Soldier Research", "Veteran Research", "Superhero Research"};
    const float values[] = {0.5f, 1.0f, 1.5f, 2.0f};
    for (int k = 0; k < 4; ++k) {
        CConstantRecord row;
        row.name = names[k];
        row.value = values[k];
        database.db().constantTable.Records().push_back(row);
    }
    struct Case
    {
        int difficulty;
        int totalCost;
    };
    // Difficulty 0 takes the first factor, 0.5, and 3 takes the last, 2.0, so 1,451,520 becomes
    // 725,760 or 2,903,040. 7 lies outside the four and leaves the cost as it is.
    for (const Case& c : {Case{0, 725760}, Case{3, 2903040}, Case{7, 1451520}}) {
        SCOPED_TRACE(c.difficulty);
        stratServices.difficulty = c.difficulty;
        // Without a new tree, Build would add a second "Lasers" to the first.
        research = CResearch();
        Build({{1, "Lasers", "Technology", 0, 1}}, {{"Lasers", "sci", 2, "Lab"}});
        EXPECT_EQ(Tech("Lasers").totalCost, c.totalCost);
        // The factor goes into the cost only. The time read from the configuration stays at 2
        // days, so scaling does not pile up on a value already scaled.
        EXPECT_FLOAT_EQ(Tech("Lasers").time, 2.0f);
    }
    // Without the constants the file's times hold.
    database.db().constantTable.Records().clear();
    stratServices.difficulty = 0;
    research = CResearch();
    Build({{1, "Lasers", "Technology", 0, 1}}, {{"Lasers", "sci", 2, "Lab"}});
    EXPECT_EQ(Tech("Lasers").totalCost, 1451520);
}

TEST(ResearchOrder, KeysTieBreaksAndDirection)
{
    CTechnology a;
    CTechnology b;
    // The order reads these fields directly, so two bare technologies are enough and no tree is
    // needed.
    a.nameText.SetText(olk::CWString(u"Alpha"));
    b.nameText.SetText(olk::CWString(u"Beta"));
    a.buildingText.SetText(olk::CWString(u"Lab"));
    b.buildingText.SetText(olk::CWString(u"Lab"));
    a.queued = true;
    a.totalCost = b.totalCost = 725760;
    a.eta = 0.5f;
    b.eta = 0.25f;
    struct Case
    {
        int key;
        bool ascending;
        bool aLessB;
        bool bLessA;
        bool aNotGreaterA;
    };
    // Key 0 compares the buildings and falls back to the name, 1 is the name, 2 the queue state
    // and 3 the ETA. Descending order swaps the two answers. With an unknown key neither is less,
    // so the two count as equal.
    const Case cases[] = {
        {0, true, true, false, true},     // same building: by name
        {1, true, true, false, true},
        {1, false, false, true, true},
        {2, true, false, true, true},     // unqueued first
        {3, true, false, true, true},     // smaller ETA first
        {3, false, true, false, true},
        {9, true, false, false, true},    // unknown key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.ascending);
        TechnologyOrder first{&a, c.key, c.ascending};
        TechnologyOrder second{&b, c.key, c.ascending};
        EXPECT_EQ(first.Less(b), c.aLessB);
        EXPECT_EQ(second.Less(a), c.bLessA);
        // An element compared with itself counts as equal, so this has to be true in both
        // directions and for each key.
        EXPECT_EQ(first.NotGreater(a), c.aNotGreaterA);
    }
    // A researched technology sorts with ETA 0.
    b.progress = b.totalCost;
    EXPECT_TRUE((TechnologyOrder{&b, 3, true}).Less(a));

    olk::CAString key = "unchanged";
    // There is no kind 7, so the output string is left as it was. A caller has to give it a value
    // beforehand.
    ResearchKindKey(7, key);
    EXPECT_STREQ(key.c_str(), "unchanged");
    const char* const keys[] = {"ID_RESEARCH", "ID_HANDLING", "ID_MANUFACTURING", "ID_FLOORPLANS"};
    for (int kind = 0; kind < 4; ++kind) {
        ResearchKindKey(kind, key);
        EXPECT_STREQ(key.c_str(), keys[kind]);
    }
}

// The four files read from a folder, then linked.
TEST(ResearchConfiguration, ReadsTheFourFilesAndLinksThem)
{
    // Has to come first, because the paths below are relative to the current folder.
    ScratchFolder folder;
    strattest::TestServices stratServices;
    std::filesystem::create_directories("Strategic/Configs/StratGame/Research");
    // The stream is a temporary that closes at the end of the statement, so each file is complete
    // before it is read. Binary mode keeps the line ends made by CrLf from being translated again.
    auto write = [](const char* name, const std::string& text) {
        std::ofstream(std::string("Strategic/Configs/StratGame/Research/") + name, std::ios::binary)
            << strattest::CrLf(text);
    };
    write("Research.txt",
          "Research RECORD\n ListOfResearch ARRAY 2\n"
          "  SubResearch RECORD\n   id INT 1\n   name STR \"Lasers\"\n   type STR \"Technology\"\n"
          "   start INT 0\n   visible INT 1\n   remark STR \"\"\n  END_OF_SubResearch\n"
          "  SubResearch RECORD\n   id INT 2\n   name STR \"Optics\"\n   type STR \"Event\"\n"
          "   start INT 0\n   visible INT 1\n   remark STR \"\"\n  END_OF_SubResearch\n"
          " END_OF_ListOfResearch\nEND_OF_Research\n");
    // The technology has id 3 and its template id 1. The two are tied by _research_name, not by
    // number.
    write("Technology.txt",
          "Technology RECORD\n ListOfTechnology ARRAY 1\n"
          "  SubTechnology RECORD\n   id INT 3\n   purpose STR \"sci\"\n   building INT 1\n   time FLT 2\n"
          "   voiceover INT 0\n   _building_name STR \"Lab\"\n   _research_name STR \"Lasers\"\n"
          "  END_OF_SubTechnology\n END_OF_ListOfTechnology\nEND_OF_Technology\n");
    write("Preq.txt",
          "Preq RECORD\n ListOfPreq ARRAY 1\n"
          "  SubPreq RECORD\n   technology INT 3\n   prerequisite INT 2\n   type STR \"Hlp\"\n"
          "   _technology_name STR \"Lasers\"\n   _prerequisite_name STR \"Optics\"\n  END_OF_SubPreq\n"
          " END_OF_ListOfPreq\nEND_OF_Preq\n");
    // The condition is the special text and not the name of a template, which is what marks the
    // description as unresearchable.
    write("TechDesc.txt",
          "TechDesc RECORD\n ListOfTechDesc ARRAY 1\n"
          "  SubTechDesc RECORD\n   id INT 8\n   _technology_name STR \"Lasers\"\n"
          "   _cond_tech_name STR \"Unresearchable technology\"\n   _head_name STR \"x\"\n"
          "  END_OF_SubTechDesc\n END_OF_ListOfTechDesc\nEND_OF_TechDesc\n");
    olk::CVirtualFileSystem fs;
    CResearch research;
    // The tree gets no owner here, so reading and linking have to work without one being assigned.
    research.LoadConfiguration(&fs);
    ASSERT_EQ(research.researchTemplates.size(), 2u);
    ASSERT_EQ(research.technologies.size(), 1u);
    ASSERT_EQ(research.prerequisites.size(), 1u);
    ASSERT_EQ(research.technologyDescriptions.size(), 1u);
    const CTechnology& lasers = research.technologies[0];
    EXPECT_EQ(lasers.owner, &research);
    EXPECT_EQ(lasers.researchIndex, 0);
    EXPECT_EQ(lasers.unresearchableDescription, 0);
    EXPECT_TRUE(research.technologyDescriptions[0].unresearchable);
    EXPECT_EQ(research.prerequisites[0].kind, PREREQUISITE_HELPING);
    ASSERT_EQ(lasers.prerequisites.size(), 1u);
    // "Optics" is at position 1 of the templates, although the file gives its id as 2.
    EXPECT_EQ(lasers.prerequisites[0].researchIndex, 1);
    EXPECT_EQ(lasers.totalCost, 1451520);
    // A freshly loaded technology is on hold until Start is called.
    EXPECT_TRUE(lasers.onHold);
    EXPECT_EQ(lasers.GetDescriptionId(), 8);

    // Missing files leave their lists empty.
    std::filesystem::remove("Strategic/Configs/StratGame/Research/Preq.txt");
    std::filesystem::remove("Strategic/Configs/StratGame/Research/TechDesc.txt");
    CResearch partial;
    partial.LoadConfiguration(&fs);
    EXPECT_EQ(partial.technologies.size(), 1u);
    EXPECT_TRUE(partial.prerequisites.empty());
    EXPECT_TRUE(partial.technologyDescriptions.empty());
    // The technology itself still loads and links. It only lacks the helper that the first tree
    // had.
    EXPECT_TRUE(partial.technologies[0].prerequisites.empty());
}

}   // namespace
