#pragma once

// The strategic game's register of soldiers. Every soldier the player has, and every unit a mission
// makes for another side, lives in the unit list and is known by its id: its position there when it
// was registered. A deleted soldier leaves a null entry, so ids never shift and squads, the crew and
// the token squads keep naming the same soldiers; they all look soldiers up by id. The barracks own
// the soldiers, the candidates offered for hire and the five token squads; the active squad and the
// crew only name soldiers of the list.
//
// Lookups that find nothing answer null or -1; operations on an unknown id change nothing. Squad
// files come from the game data or a patch over it and are read inside the returning report scope:
// a broken one loads nothing. Embedded in the strategic game. Main thread.

#include "game/items/CModelObject.h"
#include "game/strat/people/CSquad.h"
#include "game/strat/economy/CTokenInventory.h"
#include "olk/CAString.h"

#include <cstdint>
#include <memory>
#include <vector>

class CGameConfigDB;
class CItem;
class CMDSStream;
class CSceneObject;
class CStratUnit;

// A unit a mission asks the barracks for. Kind 0: a unit built from its definition (unitName at
// phase; "Placeholder" stands for a fanatic assault unit of phase 4); kind 1: the existing soldier
// with the id; kind 4: a new side-2 unit of the race and sub-race kind.
struct SMissionUnitDesc
{
    int kind = 0;
    olk::CAString unitName;
    int phase = 0;
    int id = -1;
    int race = 0;
    int subRace = 0;
};

class CBarracks
{
public:
    static constexpr int TOKEN_SQUAD_COUNT = 5;
    static constexpr int INITIAL_SQUAD_SIZE = 4;
    static constexpr int TUTORIAL_SQUAD_SIZE = 3;
    static constexpr const char* INITIAL_SQUAD_FILE = "share/configs/units/initial_squad.txt";
    static constexpr const char* TUTORIAL_SQUAD_FILE = "share/configs/units/tutorial_squad.txt";
    // The troop names the built-in soldiers get, in slot order.
    static const char* const INITIAL_SQUAD_NAMES[INITIAL_SQUAD_SIZE];
    static const char* const TUTORIAL_SQUAD_NAMES[TUTORIAL_SQUAD_SIZE];

    CBarracks();
    ~CBarracks();
    CBarracks(const CBarracks&) = delete;
    CBarracks& operator=(const CBarracks&) = delete;

    void SetConfigDB(CGameConfigDB* database) { m_database = database; }
    CGameConfigDB* GetConfigDB() const { return m_database; }
    CSquad& GetActiveSquad() { return squad; }

    // --- units and ids ---------------------------------------------------------------------------
    CStratUnit* GetUnit(int id) const;   // null for an unknown or deleted soldier
    CStratUnit* GetActiveUnit() const { return GetUnit(activeUnitId); }
    CStratUnit* GetSquadUnit(int slot) const { return squad.GetUnit(slot); }
    CStratUnit* GetCandidate(int index) const;
    int GetUnitCount() const { return int(unitList.size()); }   // deleted soldiers included
    // Stamps the service start, lets the other token squads remember the soldier's items and
    // appends him; the caller has given him the id GetUnitCount() beforehand.
    CStratUnit* RegisterUnit(std::unique_ptr<CStratUnit> unit);
    // A new soldier of the race and sub-race kind for side 0, 1 or 2 (null for another side),
    // with his looks and default equipment; a side-0 soldier becomes active when he is the only
    // one.
    CStratUnit* CreateUnit(int race, int subRace, int side);
    CStratUnit* CreateUnitFromActor(int actor);   // a human soldier made from an Actor row
    // Kind 0 a side-0 soldier who joins the crew, 1 a side-1, 2 a side-2 unit; his id, -1 for
    // another kind.
    int AddUnit(int race, int subRace, int kind);
    // A drone made from the body (which needs a chassis); the sub-race kind comes from the
    // chassis' name. The new id; -1 (the body left with the caller) for anything else.
    int AddDrone(std::unique_ptr<CItem>& body);
    static int DroneKindOfChassis(const char* chassisName);   // 27..31, -1 for an unknown chassis
    // A soldier drawn from the definition file of the unit for the phase; registered unless
    // keepOut (then the caller owns him: see TakeUnregistered). Null without the Unit or
    // Unit_Phase row or when the file yields no soldier.
    CStratUnit* CreateUnitFromDefinition(const char* unitName, int phase, bool keepOut);
    std::unique_ptr<CStratUnit> TakeUnregistered();
    CStratUnit* CreateMissionUnit(const SMissionUnitDesc& description);   // null for another kind
    void DeleteUnit(int id);
    // A dismissed soldier leaves his squads and the soldiers set aside and is deleted; another
    // soldier becomes active when he was the active one. Nothing for an unknown id.
    void DismissUnit(int id);
    void DeleteUnassignedUnits();
    void DeleteAllUnits();
    void ReselectActiveUnit();

    // --- squad and crew --------------------------------------------------------------------------
    // The crew members that pass the crew filter (viewFilter), in crew order.
    int GetCrewCount() const;
    CStratUnit* GetCrewMember(int n) const;   // null outside
    int FindInCrew(int id) const;             // position in the crew; -1 when absent
    bool IsCrewMember(int id) const;          // in the crew and passing the filter
    bool IsInSquad(int id) const { return squad.FindSlotById(id) != -1; }
    bool IsInSquadOrTokenSquad(int id) const;
    void RemoveUnitFromSquad(int id, bool keepTokenSquad);
    bool AddUnitToSquad(int id, int slot, bool toSquad, bool keepTokenSquad);
    void RemoveFromCrew(int id);
    void MoveToCrew(int id);
    // A soldier sent to a training: marked drifted, out of the active squad and every token
    // squad, and remembered among the soldiers set aside (once). Nothing for an unknown id.
    void TakeOutForTraining(int id);
    // The soldier's place among those set aside; -1 when absent.
    int FindSetAside(int id) const;

    // --- token squads ----------------------------------------------------------------------------
    void SelectTokenSquad(int index);   // nothing for an index outside 0..4
    void ApplyTokenSquad(const CTokenSquad& token);
    void AdoptSquadUnits();
    CTokenSquad* GetCurrentTokenSquad();   // null when the index names none
    CTokenSquad* GetTokenSquad(int index);   // null outside
    void ForEachOtherTokenSquad(int slotKind, const CItem* item, CStratUnit* unit);
    // Puts each soldier the squad's slot ids name back into his slot (after a state load).
    void RelinkSquad();

    // --- candidates and names --------------------------------------------------------------------
    void GenerateCandidates(int race, int relation, int phase);
    int HireCandidate(int index);   // the new id; -1 for an index outside
    void ClearCandidates();
    // With index -1 a random unused troop name of the soldier's sub-race kind (nothing when every
    // one is used); the name is marked as used.
    void AssignTroopName(CStratUnit& unit, int troopNameIndex);
    // Gives the name back: the first entry equal to it leaves the used names (nothing when none).
    // DeleteUnit, DeleteAllUnits and ClearCandidates release the names of those they delete.
    void ReleaseName(const olk::CAString& name);
    // The soldier's name is marked as used when it is a troop name of the table; false otherwise.
    bool TakeTroopNameOf(const CStratUnit& unit);
    // Rebuilds the used names from the candidates and the soldiers of the list, one entry for each
    // that bears a troop name: a save holds the soldiers' names but not the list of names in use.
    void RetakeTroopNames();

    // --- built-in squads -------------------------------------------------------------------------
    // Registers the first count soldiers of the squad file, naming them after the names; out gets
    // one entry per slot read (null for an empty slot).
    void LoadNamedSquad(std::vector<CStratUnit*>& out, int count, const char* const* names, const char* file);
    void LoadTutorialSquad(std::vector<CStratUnit*>& out);
    void LoadInitialSquad(std::vector<CStratUnit*>& out);   // every soldier there was goes first
    int SaveSquadToFile(const char* file);   // the record's code; -1 when it cannot be written
    int LoadSquadFromFile(const char* file);

    // --- hours and missions ----------------------------------------------------------------------
    // Heals every soldier with permanent damage by the hours; healed gets the ids whose permanent
    // damage is gone afterwards.
    void HealAll(int hours, std::vector<int>& healed);
    float GetHealingFactor() const;   // 3 when a squad or crew soldier has ability 10, else 1
    bool AnyUnitHasAbility(int ability) const;
    void AfterMission(bool takeUnfitOut);

    // --- spaceship -------------------------------------------------------------------------------
    void SetAllShipped(bool flag);
    int CountShipped() const;
    int CountShippedHealthy() const;
    float GetShippedWeight() const;

    // --- scene (CBarracks_Scene.cpp) ---------------------------------------------------------------
    // The 3D views of the equipment screens. The soldier shown stands at the display point
    // (10, 35, -33) of the scene on the floor sign of his race; nothing happens without a scene.
    // Every squad soldier and filtered crew member is built into the scene hidden; then the
    // active soldier, when he is there, is shown on his sign.
    void ShowUnitsInScene(CSceneObject* scene);
    // Hides the others; then the active soldier (when there is one) is built in and shown on his sign.
    void ShowActiveUnitInScene(CSceneObject* scene);
    // The squad soldiers and filtered crew members in that scene, and the signs there, are hidden.
    void HideUnitsInScene(CSceneObject* scene);
    // The soldiers in neither the squad nor the crew are built into the scene hidden.
    void PlaceReserveUnitsInScene(CSceneObject* scene);
    // The sign of the soldier's race (human, cyborg, psionic; none for other races) at the display
    // point, unhidden.
    void ShowFloorSign(CSceneObject* scene, const CStratUnit* unit);
    // Every soldier and the floor signs leave the scene (the scene keeps and frees the nodes); the
    // soldiers let go of their animation subjects.
    void ReleaseAllModels();
    void CancelAllDistributions();

    // Record "Barracks": game state only. The load deletes every soldier first and links the
    // squad's slots by id after a complete read.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void PrepareLoad();

    CMDSStream* recordStream = nullptr;
    int32_t clock = 0;            // the game time in seconds, copied in by the strategic game
    int activeUnitId = -1;
    CModelObject humanSign;
    CModelObject cyborgSign;
    CModelObject psionicSign;
    CSquad squad;
    CTokenSquadList tokenSquads;
    int currentTokenSquadId = 0;
    std::vector<std::unique_ptr<CStratUnit>> unitList;
    std::vector<int> crew;
    std::vector<std::unique_ptr<CStratUnit>> candidates;
    // Which crew members count: 1 those not shipped, 2 those shipped, 3 all, 0 none.
    int viewFilter = 1;
    std::vector<olk::CAString> usedTroopNames;
    // The soldiers taken out of their squads for a training, in the order taken; not saved.
    std::vector<int> setAside;

private:
    bool PassesFilter(const CStratUnit& unit) const;
    CModelObject* FloorSignOfRace(int race);   // null for a race without a sign
    // The squad's soldiers and the filtered crew, squad first.
    std::vector<CStratUnit*> SquadAndCrew() const;
    int CountLiving() const;

    CGameConfigDB* m_database = nullptr;   // not owned
    std::unique_ptr<CStratUnit> m_unregistered;
};
