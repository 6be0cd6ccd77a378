// The scripted actors of the event scripts: soldiers made from Actor rows that stand, walk, turn
// and look around in the globe scene. Positions come from the globe's named points; headings are
// degrees with 0 towards -y and 90 towards +x, as HeadingOfDirection counts them.

#include "game/strat/core/CStratGame.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/items/UnitAnimation.h"
#include "game/strat/people/CStratUnit.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/core/math/Vector3.h"

#include <cmath>

namespace {

int Now()
{
    return int(IStratServices::Get().GetGUITime());
}

}   // namespace

IAnimPlanner* CStratGame::ActorPlanner(const CStratUnit* soldier)
{
    return soldier && soldier->animSubject ? soldier->animSubject->GetPlanner() : nullptr;
}

std::unique_ptr<CStratUnit> CStratGame::CreateActor(const char* actorName)
{
    CSceneObject* scene = geosphere ? geosphere->GetActorScene() : nullptr;
    if (!scene || !g_GameConfigDB || !actorName)
        return nullptr;
    const int row = g_GameConfigDB->actorTable.FindByName(actorName);
    if (row < 0)
        return nullptr;
    auto soldier = std::make_unique<CStratUnit>(1, 1, 0);
    soldier->MakeFromActor(row);
    soldier->CreateAnimSubject();
    // Placing, turning and walking are the scripted planner's.
    soldier->ApplyDisplayPlanner();
    soldier->MoveToScene(scene, nullptr, true);
    soldier->SetModelMode(1);
    soldier->Update(Now(), true, false, true);
    return soldier;
}

void CStratGame::DeleteActor(std::unique_ptr<CStratUnit> soldier)
{
    if (!soldier)
        return;
    CSceneObject* scene = geosphere ? geosphere->GetActorScene() : nullptr;
    // Without the built scene its nodes are gone already: the soldier only forgets them.
    if (scene && soldier->scene == scene)
        soldier->RemoveFromScene();
    else
        soldier->DetachFromScene();
}

void CStratGame::PlaceActor(CStratUnit* soldier, const char* pointName, bool turn)
{
    IAnimPlanner* planner = ActorPlanner(soldier);
    Vector3 position;
    Vector3 direction;
    if (!planner || !geosphere || !geosphere->GetActorPoint(pointName, position, direction))
        return;
    if (turn) {
        // (0, -1, 0) turned by the heading keeps the soldier facing where he faced.
        const float radians = planner->GetHeading() * DEGREES_TO_RADIANS;
        direction = Vector3(std::sin(radians), -std::cos(radians), 0.0f);
    }
    planner->Place(position, direction);
    const int now = Now();
    planner->UpdateTo(now);
    soldier->Update(now, true, false, true);
}

bool CStratGame::TurnActorTowards(CStratUnit* soldier, const char* pointName)
{
    IAnimPlanner* planner = ActorPlanner(soldier);
    Vector3 position;
    Vector3 direction;
    if (!planner || !geosphere || !geosphere->GetActorPoint(pointName, position, direction))
        return false;
    if (!IsTurnNeeded(planner->GetHeading(), HeadingOfDirection(direction.x, direction.y)))
        return false;
    planner->TurnTo(Now(), position, direction, 1000);
    return true;
}

void CStratGame::WalkActor(CStratUnit* soldier, int mode, const char* pointName, const char* nextPointName)
{
    IAnimPlanner* planner = ActorPlanner(soldier);
    Vector3 target;
    Vector3 direction;
    if (!planner || !geosphere || !geosphere->GetActorPoint(pointName, target, direction))
        return;
    Vector3 further;
    const bool hasFurther =
        nextPointName && nextPointName[0] && geosphere->GetActorPoint(nextPointName, further, direction);
    planner->WalkTo(Now(), target, mode == 2 ? 4.0f : 1.5f, hasFurther ? &further : nullptr);
}

void CStratGame::LookAtCamera(CStratUnit* soldier, float value)
{
    IAnimPlanner* planner = ActorPlanner(soldier);
    Vector3 eye;
    if (!planner || !soldier->humanoid || !soldier->node || !geosphere || !geosphere->GetActorCameraEye(eye))
        return;
    planner->LookAt(eye, value);
}
