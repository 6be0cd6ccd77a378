// The research tree of the packed game data, read by the research tree's own configuration load:
// every technology makes an existing template known and is researched in an existing building
// type; every prerequisite and description names existing templates; the templates the game looks
// for by name are there; prerequisites of each kind occur; from the start, learning every event and
// item opens every technology that no negative prerequisite bars; and every text the research
// screens ask for is there in English and in German. A reference that breaks is told by its name.
#include "game/configdb/core/ConfigTable.h"
#include "game/configdb/tables/EventRecords.h"
#include "game/configdb/tables/StrategicRecords.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/strat/economy/CResearch.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/LocalizationPack.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/data/ShippedPackTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A null c_str() becomes an empty string, because building a std::string from a null pointer is
// undefined. Names that were never set can therefore still go into messages and key lookups.
std::string Str(const olk::CAString& text)
{
    return text.c_str() ? text.c_str() : "";
}

// Every dangling or missing name of the research tree, each told by the name that leads nowhere.
std::vector<std::string> ResearchProblems(const CResearch& r, const CBuildingTypes& buildings)
{
    std::vector<std::string> problems;
    auto fault = [&problems](const std::string& text) { problems.push_back(text); };
    std::set<std::string> names;
    std::set<int> ids;
    for (const CResearchTemplate& t : r.researchTemplates) {
        // insert() returns false in its second member when the value is already there, so the
        // first row with a name passes and each later one is reported.
        if (!names.insert(Str(t.name)).second)
            fault("template " + Str(t.name) + " twice");
        if (!ids.insert(t.id).second)
            fault("template id " + std::to_string(t.id) + " twice");
        if (t.kind == 0)
            fault("template " + Str(t.name) + ": type " + Str(t.type));
        // Templates of kind 1 and technologies must pair up in both directions: this finds a
        // template without a technology, and the loop below finds a technology whose template is
        // missing or of another kind.
        if (t.kind == 1 && r.technologies.FindByName(t.name.c_str()) < 0)
            fault("template " + Str(t.name) + ": no technology");
    }
    for (const CTechnology& tech : r.technologies) {
        const std::string name = Str(tech.researchName);
        // A negative index means that no template was linked. It has to be tested before the kind,
        // since GetAt needs a real position.
        if (tech.researchIndex < 0)
            fault("technology " + name + ": no template " + name);
        else if (r.researchTemplates.GetAt(tech.researchIndex).kind != 1)
            fault("technology " + name + ": template is no technology");
        // FindByName gives a position in the table, while tech.building holds a building's id. The
        // row found by name must carry that same id, so name and number cannot drift apart.
        const int building = buildings.FindByName(tech.buildingName.c_str());
        if (building < 0)
            fault("technology " + name + ": no building type " + Str(tech.buildingName));
        else if (buildings[static_cast<size_t>(building)].id != tech.building)
            fault("technology " + name + ": building number " + std::to_string(tech.building));
        if (tech.purposeKind > 3)
            fault("technology " + name + ": purpose " + Str(tech.purpose));
        // The negated comparison reports zero and negative times and also NaN, for which `time <=
        // 0` would be false.
        if (!(tech.time > 0.0f))
            fault("technology " + name + ": no time");
        if (tech.normalDescription < 0)
            fault("technology " + name + ": no description");
    }
    // Both ends are looked up by name here rather than through a linked index, so one row can give
    // up to three faults: technology, template and kind.
    for (const CPrerequisite& p : r.prerequisites) {
        const std::string what = "prerequisite " + Str(p._prerequisite_name) + " of " + Str(p._technology_name);
        if (r.technologies.FindByName(p._technology_name.c_str()) < 0)
            fault(what + ": no technology " + Str(p._technology_name));
        if (r.researchTemplates.FindByName(p._prerequisite_name.c_str()) < 0)
            fault(what + ": no template " + Str(p._prerequisite_name));
        if (p.kind == 0)
            fault(what + ": kind " + Str(p.type));
    }
    for (const CTechDescription& d : r.technologyDescriptions) {
        if (r.technologies.FindByName(d._technology_name.c_str()) < 0)
            fault("description " + std::to_string(d.id) + ": no technology " + Str(d._technology_name));
        // A description marked unresearchable needs no condition template, so only the others must
        // have a linked one.
        if (!d.unresearchable && d.conditionIndex < 0)
            fault("description " + std::to_string(d.id) + ": no template " + Str(d._cond_tech_name));
    }
    return problems;
}

// Holds the research tree and the building types read anew for each test. GoogleTest makes a new
// fixture object per test, so templates made known or technologies completed in one test do not
// show in another.
class ShippedResearch : public ShippedPackTest
{
protected:
    void SetUp() override
    {
        ShippedPackTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so the failure has to
        // be asked for here before `data` is used.
        if (HasFatalFailure())
            return;
        research.LoadConfiguration(data.get());
        buildingsRead = LoadRecordFile(nullptr, "Strategic/Configs/StratGame/Building.txt", buildings, lsmTemplate);
    }

    CResearch research;
    CBuildingTypes buildings;
    // Starts at a value other than 0, the result the first test expects from a successful read.
    int buildingsRead = -1;
};

TEST_F(ShippedResearch, TheFourFilesReadAndEveryNameResolves)
{
    EXPECT_EQ(buildingsRead, 0);
    // The collected reports include those raised by the loads in SetUp, so a complaint while
    // reading the tables fails here even if the rows look right.
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
    EXPECT_GE(research.researchTemplates.size(), 30u);
    EXPECT_GE(research.technologies.size(), 15u);
    EXPECT_FALSE(research.prerequisites.empty());
    EXPECT_GE(research.technologyDescriptions.size(), research.technologies.size());
    // Comparing with an empty list, rather than asking whether it is empty, makes a failure print
    // every problem found.
    EXPECT_EQ(ResearchProblems(research, buildings), std::vector<std::string>());

    // Each kind of template and of prerequisite occurs.
    for (int kind = 1; kind <= 3; ++kind)
        EXPECT_TRUE(std::any_of(research.researchTemplates.begin(), research.researchTemplates.end(),
                                [kind](const CResearchTemplate& t) { return t.kind == kind; }))
            << "template kind " << kind;
    // Counts through the prerequisite kinds as consecutive numbers, so a kind added between these
    // two is required to occur as well.
    for (int kind = PREREQUISITE_REQUIRED; kind <= PREREQUISITE_HELPING; ++kind)
        EXPECT_TRUE(std::any_of(research.prerequisites.begin(), research.prerequisites.end(),
                                [kind](const CPrerequisite& p) { return p.kind == kind; }))
            << "prerequisite kind " << kind;
    EXPECT_TRUE(std::any_of(research.technologyDescriptions.begin(), research.technologyDescriptions.end(),
                            [](const CTechDescription& d) { return d.unresearchable; }));
    // The same range, 0 to 3, that ResearchProblems accepts as a purpose.
    for (int purpose = 0; purpose < 4; ++purpose)
        EXPECT_TRUE(std::any_of(research.technologies.begin(), research.technologies.end(),
                                [purpose](const CTechnology& t) { return t.purposeKind == purpose; }))
            << "purpose " << purpose;
}

// The templates the game looks up by name: the effects, the story's research and those the item
// and event tables name.
TEST_F(ShippedResearch, TheTemplatesTheGameNamesAreThere)
{
    for (const char* name : {"Bigger capsula", "Greater Laputa range", "Greater Laputa speed", "Reconcillation"}) {
        const int index = research.researchTemplates.FindByName(name);
        // Stops the test on a missing name, because the next line would otherwise call GetAt with
        // a negative index.
        ASSERT_GE(index, 0) << name;
        EXPECT_EQ(research.researchTemplates.GetAt(index).kind, 1) << name;
        EXPECT_GE(research.technologies.FindByName(name), 0) << name;
    }
    // These need only exist as templates; unlike the four above, their kind is left open and no
    // technology is asked for.
    for (const char* name : {"Cultist mission", "Cultist Codes", "Cultist mention Wargots", "Live Wargot",
                             "Psionic equipment", "Psi item", "Starghosts appearance"})
        EXPECT_GE(research.researchTemplates.FindByName(name), 0) << name;
    EXPECT_FALSE(research.IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA));

    CConfigTable<CResearchItemRecord> items;
    ASSERT_EQ(items.LoadFile(data.get(), "Strategic/Configs/StratGame/Research/Research_Item.txt", lsmTemplate), 0);
    EXPECT_FALSE(items.Records().empty());
    for (const CResearchItemRecord& row : items.Records())
        EXPECT_GE(research.researchTemplates.FindByName(row.resItemName.c_str()), 0) << Str(row.resItemName);
    CConfigTable<CResEventRecord> events;
    ASSERT_EQ(events.LoadFile(data.get(), "Strategic/Configs/StratGame/Event/Res_Event.txt", lsmTemplate), 0);
    for (const CResEventRecord& row : events.Records())
        EXPECT_GE(research.researchTemplates.FindByName(row.researchName.c_str()), 0) << Str(row.researchName);
}

// The tree can be researched: with every event and item learnt, completing every technology whose
// required prerequisites are met opens, round by round, every technology no negative prerequisite
// bars; some are open from the start, and the start templates' technologies are complete.
TEST_F(ShippedResearch, EveryTechnologyCanBeReachedFromTheStart)
{
    // Counts only technologies that are open but not yet complete. Those of start templates are
    // left out, so they cannot hide a tree in which nothing can be begun.
    size_t openAtStart = 0;
    for (const CTechnology& t : research.technologies) {
        if (research.researchTemplates.GetAt(t.researchIndex).start == 1) {
            EXPECT_TRUE(t.IsResearched()) << Str(t.researchName);
        } else if (t.RequiredMet()) {
            EXPECT_TRUE(t.IsVisible()) << Str(t.researchName);
            ++openAtStart;
        }
    }
    EXPECT_GT(openAtStart, 0u);

    for (const CPrerequisite& p : research.prerequisites) {
        if (p.kind == PREREQUISITE_NEGATIVE) {
            EXPECT_FALSE(research.IsTemplateKnown(research.researchTemplates.FindByName(p._prerequisite_name.c_str())))
                << Str(p._prerequisite_name);
        }
    }
    for (size_t i = 0; i < research.researchTemplates.size(); ++i) {
        const CResearchTemplate& t = research.researchTemplates[i];
        // Kind 1 is skipped because those templates belong to technologies, which the loop below
        // must reach by itself. MakeKnown is given the position in the table, not the template's
        // id.
        if (t.kind != 1 && t.visible == 1)
            research.MakeKnown(static_cast<int>(i));
    }
    // Completing one technology may open another earlier in the table, so passes repeat until one
    // completes nothing. If C needs B, B needs A and they are stored as C, B, A, three passes
    // complete one each and a fourth ends the loop.
    for (bool progress = true; progress;) {
        progress = false;
        for (CTechnology& t : research.technologies)
            if (!t.IsResearched() && t.RequiredMet()) {
                t.Complete();
                progress = true;
            }
    }
    // No technology is exempt here: one with a negative prerequisite must have been completed by
    // the loop too.
    for (const CTechnology& t : research.technologies)
        EXPECT_TRUE(t.IsResearched()) << Str(t.researchName) << " cannot be reached";
    EXPECT_TRUE(research.IsEffectResearched(CResearch::EFFECT_BIGGER_CAPSULA));
}

// Checks ResearchProblems itself: each case damages one reference in a copy of the good tables and
// expects a message naming it. Without this, a checker that found nothing would let the first test
// pass.
TEST_F(ShippedResearch, ABrokenReferenceIsToldByItsName)
{
    struct Case
    {
        const char* what;
        std::function<void(CResearch&)> breakIt;
        const char* told;
    };
    // The fixed positions rely on tables of at least three rows, and description 1 must not be
    // unresearchable, or its condition would go unchecked. The last case gives no name after "no
    // template ", since the one left dangling is whatever template 0 was called in the data.
    const std::vector<Case> cases = {
        {"technology's template", [](CResearch& r) { r.technologies[2].researchName = "Alchemy"; }, "no template Alchemy"},
        {"technology's building", [](CResearch& r) { r.technologies[1].buildingName = "Forge"; }, "no building type Forge"},
        {"prerequisite's template", [](CResearch& r) { r.prerequisites[0]._prerequisite_name = "Magic"; },
         "no template Magic"},
        {"prerequisite's technology", [](CResearch& r) { r.prerequisites[1]._technology_name = "Sorcery"; },
         "no technology Sorcery"},
        {"prerequisite's kind", [](CResearch& r) { r.prerequisites[2].type = "Maybe"; }, "kind Maybe"},
        {"description's technology", [](CResearch& r) { r.technologyDescriptions[0]._technology_name = "Dowsing"; },
         "no technology Dowsing"},
        {"description's condition", [](CResearch& r) { r.technologyDescriptions[1]._cond_tech_name = "Omens"; },
         "no template Omens"},
        {"template renamed", [](CResearch& r) { r.researchTemplates[0].name = "Guesswork"; }, "no template "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CResearch broken;
        broken.researchTemplates = research.researchTemplates;
        broken.technologies = research.technologies;
        broken.prerequisites = research.prerequisites;
        broken.technologyDescriptions = research.technologyDescriptions;
        c.breakIt(broken);
        // The copied kinds still match the old type texts, so they are worked out again. For
        // "Maybe" this gives 0, which ResearchProblems reports.
        for (CPrerequisite& p : broken.prerequisites)
            p.kind = CPrerequisite::KindOf(p.type.c_str());
        // Must come after the damage: the copied indices still point at the old rows, and a
        // technology renamed to "Alchemy" would keep its valid researchIndex until the names are
        // linked again.
        broken.LinkConfiguration();
        const std::vector<std::string> problems = ResearchProblems(broken, buildings);
        ASSERT_FALSE(problems.empty());
        // One change can cause several faults, so it is enough that one of them contains the
        // expected text.
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                                [&c](const std::string& p) { return p.find(c.told) != std::string::npos; }))
            << testing::PrintToString(problems);
    }
}

// Every text of the research screens, in English and in German: the name of each visible event
// or item template ("Item"), and the four texts of each technology description ("TechDesc").
TEST_F(ShippedResearch, EveryTextIsThereInBothLanguages)
{
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    // ReadLanguages returns an empty list when the index does not read, and the loop below would
    // then check nothing and pass.
    ASSERT_EQ(languages.size(), 2u);
    for (const auto& language : languages) {
        // Not const, because operator[] adds an empty set for a package that is absent; its keys
        // then count 0 and fail by name. TextKeys drops empty texts, so a key with a blank text
        // counts as missing too.
        std::map<std::string, std::set<std::string>> keys = TextKeys(*language);
        const std::string languageName = Str(language->name);
        char key[32];
        for (const CResearchTemplate& t : research.researchTemplates)
            if (t.kind != 1 && t.visible != 0) {
                // Ids are padded to at least three digits: 7 gives "007::NAME" and 1234 gives
                // "1234::NAME".
                std::snprintf(key, sizeof key, "%03d::NAME", t.id);
                EXPECT_EQ(keys["Item"].count(key), 1u) << languageName << " Item/" << key << " " << Str(t.name);
            }
        // Unresearchable descriptions are included, so they need all four texts as well.
        for (const CTechDescription& d : research.technologyDescriptions)
            for (const char* part : {"NAME", "PREREQUISITE", "COMPLETE", "VISIBLE"}) {
                std::snprintf(key, sizeof key, "%03d::%s", d.id, part);
                EXPECT_EQ(keys["TechDesc"].count(key), 1u) << languageName << " TechDesc/" << key;
            }
        // The key uses the technology's own building number, so several technologies with one
        // building check the same text again.
        for (const CTechnology& t : research.technologies) {
            std::snprintf(key, sizeof key, "%03d::NAME", t.building);
            EXPECT_EQ(keys["Building"].count(key), 1u) << languageName << " Building/" << key;
        }
    }
}

}   // namespace
