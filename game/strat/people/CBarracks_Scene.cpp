// The barracks in the 3D views of the equipment screens: the soldiers stand, one at a time, on a
// floor sign of their race at the display point of the screen's scene. Every soldier shown gets his
// animation subject turned towards that point; the others are built into the scene hidden, so that
// selecting one only has to unhide him.

#include "game/strat/people/CBarracks.h"

#include "game/items/CInventory.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/game/CSceneObject.h"

namespace {

constexpr float DISPLAY_X = 10.0f;
constexpr float DISPLAY_Y = 35.0f;
constexpr float DISPLAY_Z = -33.0f;

struct FloorSign
{
    int race;
    const char* nodeName;
    const char* modelFile;
};

constexpr FloorSign FLOOR_SIGNS[] = {
    {RACE_HUMAN, "Human floor node", "Strategic/Models/Equipment/humansign.txt"},
    {RACE_CYBORG, "Cyborg floor node", "Strategic/Models/Equipment/cyborgsign.txt"},
    {RACE_PSIONIC, "Psionic floor node", "Strategic/Models/Equipment/psisign.txt"},
};

// The soldier's subject faces the display point under its primary planner, and the soldier is
// built into the scene (a node he had in another scene is deleted there).
void PrepareForScene(CStratUnit& unit, CSceneObject* scene)
{
    unit.CreateAnimSubject();
    unit.SetPlannerTarget(DISPLAY_X, DISPLAY_Y, DISPLAY_Z);
    unit.ApplyPrimaryPlanner();
    unit.MoveToScene(scene, nullptr, true);
}

}   // namespace

CModelObject* CBarracks::FloorSignOfRace(int race)
{
    switch (race) {
    case RACE_HUMAN:
        return &humanSign;
    case RACE_CYBORG:
        return &cyborgSign;
    case RACE_PSIONIC:
        return &psionicSign;
    default:
        return nullptr;
    }
}

void CBarracks::ShowFloorSign(CSceneObject* scene, const CStratUnit* unit)
{
    if (!scene || !unit || !unit->character)
        return;
    const int race = unit->character->race;
    CModelObject* sign = FloorSignOfRace(race);
    if (!sign)
        return;
    // A node the sign has in another screen's scene belongs to that scene: the sign lets go of it
    // there and builds its own here.
    if (sign->node && sign->scene != scene)
        sign->ForgetNode();
    for (const FloorSign& entry : FLOOR_SIGNS)
        if (entry.race == race)
            sign->AddNode(nullptr, olk::CAString(entry.modelFile), entry.nodeName, nullptr, scene);
    if (!sign->node)
        return;
    sign->SetPosition(Vector3(DISPLAY_X, DISPLAY_Y, DISPLAY_Z));
    sign->UnhideSubtree();
}

void CBarracks::ShowUnitsInScene(CSceneObject* scene)
{
    if (!scene)
        return;
    for (CStratUnit* unit : SquadAndCrew()) {
        PrepareForScene(*unit, scene);
        if (unit->node)
            unit->HideNodes();
    }
    CStratUnit* active = GetActiveUnit();
    if (active && active->node && active->scene == scene) {
        active->Show();
        ShowFloorSign(scene, active);
    }
}

void CBarracks::ShowActiveUnitInScene(CSceneObject* scene)
{
    if (!scene)
        return;
    HideUnitsInScene(scene);
    CStratUnit* active = GetActiveUnit();
    if (!active)
        return;
    PrepareForScene(*active, scene);
    active->AttachToScene(nullptr, scene, 0);
    active->Show();
    ShowFloorSign(scene, active);
}

void CBarracks::HideUnitsInScene(CSceneObject* scene)
{
    if (!scene)
        return;
    for (CStratUnit* unit : SquadAndCrew())
        if (unit->scene == scene && unit->node)
            unit->HideNodes();
    for (CModelObject* sign : {&humanSign, &cyborgSign, &psionicSign})
        if (sign->scene == scene && sign->node)
            sign->Hide();
}

void CBarracks::PlaceReserveUnitsInScene(CSceneObject* scene)
{
    if (!scene)
        return;
    for (const std::unique_ptr<CStratUnit>& unit : unitList) {
        if (!unit || IsInSquad(unit->id) || FindInCrew(unit->id) != -1)
            continue;
        PrepareForScene(*unit, scene);
        unit->AttachToScene(nullptr, scene, 0);
        unit->HideNodes();
    }
}

void CBarracks::ReleaseAllModels()
{
    for (const std::unique_ptr<CStratUnit>& unit : unitList) {
        if (!unit)
            continue;
        unit->DetachFromScene();
        unit->scene = nullptr;
        unit->ReleaseAnimation();
        unit->mimicHead.ReleaseAnimation();
    }
    humanSign.ForgetNode();
    cyborgSign.ForgetNode();
    psionicSign.ForgetNode();
}
