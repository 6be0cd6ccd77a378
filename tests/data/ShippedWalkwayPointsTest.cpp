// The points the globe's scenes stand and walk their actors at, on the packed game data: every place
// a shipped event or ambient script names in PLACE, WALK or RUN is a helper of the room's walkway
// model, so that no scripted actor is left where it was created; a name the model lacks is told with
// the script, thread and action that hold it.
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "tests/data/ShippedPackGame.h"
#include "tools/datacheck/ScriptReferences.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

const char* const WALKWAY_MODEL = "Strategic/Models/Laputa/ways.txt";

struct NamedPoint
{
    std::string where;   // script file, thread and action
    std::string name;
};

// The places of the PLACE, WALK and RUN actions of a script's threads.
void CollectPoints(const std::string& file, CEventScript& script, std::vector<NamedPoint>& points)
{
    for (size_t t = 0; t < script.ListOfThreads.size(); ++t) {
        CScriptThread& thread = script.ListOfThreads[t];
        for (size_t a = 0; a < thread.ListOfAction.size(); ++a) {
            CScriptAction& action = thread.ListOfAction[a];
            const std::string keyword = action.Keyword.c_str();
            if (keyword != "PLACE" && keyword != "WALK" && keyword != "RUN")
                continue;
            if (action.Params.size() < 1)
                continue;
            points.push_back({file + " thread " + std::to_string(t) + " action " + std::to_string(a) + " " + keyword,
                              action.Params[0].c_str()});
        }
    }
}

class ShippedWalkwayPoints : public ShippedPackGame
{
protected:
    ShippedWalkwayPoints() : ShippedPackGame(true, false) {}
};

TEST_F(ShippedWalkwayPoints, EveryPointAGlobeScriptNamesIsAWalkwayHelper)
{
    datacheck::ShippedScripts scripts;
    const std::vector<std::string> failed = datacheck::LoadShippedScripts(pack.get(), scripts);
    ASSERT_TRUE(failed.empty()) << testing::PrintToString(failed);
    ASSERT_NE(scripts.events, nullptr);
    ASSERT_NE(scripts.ambient, nullptr);

    std::vector<NamedPoint> points;
    for (SubEventScript& entry : scripts.events->GetEntries())
        CollectPoints(entry.script.c_str(), entry.eventScript, points);
    for (SubAmbientScript& entry : scripts.ambient->GetEntries())
        CollectPoints(entry.script.c_str(), entry.ambientScript, points);
    // The shipped scenes do stand and walk actors: an empty list would mean the scripts were not read.
    ASSERT_FALSE(points.empty());

    Model* model = world->models.LoadModel(WALKWAY_MODEL, true);
    ASSERT_NE(model, nullptr) << WALKWAY_MODEL << " does not load";
    std::set<std::string> missing;
    for (const NamedPoint& point : points)
        if (!model->FindHelper(point.name.c_str())) {
            missing.insert(point.name);
            ADD_FAILURE() << point.where << " names \"" << point.name << "\", which " << WALKWAY_MODEL
                          << " has no helper of";
        }
    world->models.ReleaseModel(model, false);
    EXPECT_TRUE(missing.empty()) << testing::PrintToString(missing);
    EXPECT_TRUE(reports.empty()) << testing::PrintToString(reports);
}

}   // namespace
