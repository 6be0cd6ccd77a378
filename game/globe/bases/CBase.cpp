/*
 * Runs the bases on the globe: each goes from an empty site through setting up to operational, and
 * puts up, holds, finishes and demolishes buildings in its slots. SetUpLayout builds the terminal,
 * port and ordinary slots from the configuration and has to come before placing anything.
 * MinuteTick then drives construction and follows the area's connection, while HourTick produces
 * militia. Changes mostly raise flags, which Refresh turns into scene nodes once the base is
 * active. The bases list owns the bases and answers by index with neutral values for an unknown
 * one, and the last part sorts the buildings for a status list.
 */
#include "game/globe/bases/CBase.h"

#include "game/globe/bases/CBaseScene.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/world/GeoGameStructItems.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {
constexpr int SETUP_MINUTES = 120;   // a base's setting-up and its terminal work take two hours
constexpr int FULL_STATE = 4;        // the slot model of a complete building

int TruncToInt(double value)
{
    // Only NaN differs from itself. It becomes 0, because converting it to int is undefined in
    // C++.
    if (!(value == value))
        return 0;
    // The range is tested before the cast, since converting a double outside the int range is
    // undefined too. Inside it the fraction is dropped: 2.9 gives 2 and -2.9 gives -2, while 3e9
    // is held to 2147483647.
    return value >= double(INT32_MAX) ? INT32_MAX : value <= double(INT32_MIN) ? INT32_MIN : int(value);
}
// a + b x c, formed wide and held to the int range: unit counts come from saves.
int AddProduct(int a, int b, int c)
{
    // The product of two ints and a further int fit in 64 bits, so nothing wraps before the limits
    // are applied: 0 + 70000 x 70000 is 4900000000 and comes back as 2147483647.
    const int64_t value = int64_t(a) + int64_t(b) * int64_t(c);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : int(value);
}
}   // namespace

CBase::CBase() = default;

// A null name gives an empty id, and a null colour leaves the members at their defaults. The slots
// stay empty until SetUpLayout.
CBase::CBase(GeoGameStructItems* baseStore, const char* name, const float baseColour[4], int position,
             int mark)
    : positionPoint(position), markPoint(mark), store(baseStore)
{
    stringId = name ? name : "";
    if (baseColour)
        for (int i = 0; i < 4; ++i)
            colour[i] = baseColour[i];
}

CBase::~CBase() = default;

// Gives null without a building or a store. Callers take null to mean that the slot has no type to
// count, so the result must be tested before use.
CBuildingType* CBase::TypeOf(const CBuilding* building) const
{
    return building && store ? store->buildingDataList.GetAt(building->buildingDataId) : nullptr;
}

const SubSlot* CBase::SlotOf(const CBuilding* building) const
{
    return building && store ? store->slots.Find(building->slotIndex) : nullptr;
}

// A slot without a building type, marked by -1, does not count as complete whatever its progress
// says. The qualified call asks the progress itself, not the state field, which is why
// CompleteBuilding sets both.
bool CBase::IsComplete(const CBuilding* building) const
{
    return building && building->buildingDataId != -1 && building->CConstructable::IsComplete();
}

// Reads the area's mark as it is now. The member isConnected instead remembers what was last
// applied to the buildings, and MinuteTick brings the two together.
bool CBase::IsAreaConnected() const
{
    const SubTerritory* area = store ? store->geoAreasList.GetArea(areaIndex) : nullptr;
    return area && area->conectivityMark;
}

// Goes from the area to its country, whose environment and base type names choose the ground, the
// base type and the slot records. It needs areaIndex to be set; an unknown area or country returns
// false with nothing changed.
bool CBase::SetUpLayout()
{
    if (!store)
        return false;
    const SubTerritory* area = store->geoAreasList.GetArea(areaIndex);
    const SubCountry* country = area ? store->countries.Find(area->countryIndex) : nullptr;
    if (!country)
        return false;
    groundIndex = store->grounds.FindByNames(country->_environ_name.c_str(), country->_base_type_name.c_str());
    baseTypeIndex = store->baseTypes.FindByName(country->_base_type_name.c_str());

    std::vector<int> records;
    store->slotsInBases.ListForBaseType(country->_base_type_name.c_str(), records);
    const int environ = store->environs.FindByName(country->_environ_name.c_str());
    const char* buildSlot = environ >= 0 ? store->environs.GetAt(environ)._build_slot_name.c_str() : "";

    // The new slots are gathered in locals and moved into the base only once a terminal is found,
    // so a failed layout leaves the present buildings in place.
    std::unique_ptr<CBuilding> newTerminal;
    std::unique_ptr<CBuilding> newPort;
    std::vector<std::unique_ptr<CBuilding>> newSlots;
    for (int index : records) {
        const SubSlot_In_Base& record = store->slotsInBases.GetAt(index);
        const int slot = store->slots.FindByNames(record._slot_type_name.c_str(), buildSlot);
        if (slot < 0)
            continue;   // a slot type this environment does not have gives no building
        auto building = std::make_unique<CBuilding>();
        building->slotName = record.text;
        building->helper = record.helper;
        switch (store->slots.GetAt(slot).slot_kind) {
        case SLOT_TERMINAL:
            building->slotIndex = store->slots.FindByNames("Terminal", buildSlot);
            building->type = BUILDING_SLOT_TERMINAL;
            // There is one terminal and one port per base: if the records name several, the last
            // one replaces those before it.
            newTerminal = std::move(building);
            break;
        case SLOT_PORT_SMALL:
        case SLOT_PORT_LARGE:
            building->slotIndex = store->slots.FindByNames(
                store->slots.GetAt(slot).slot_kind == SLOT_PORT_SMALL ? "Port_small" : "Port_large", buildSlot);
            building->type = BUILDING_SLOT_PORT;
            newPort = std::move(building);
            break;
        default:
            building->slotIndex = slot;
            building->type = BUILDING_SLOT_ORDINARY;
            // The order of the records becomes the slot index which selectedSlot and
            // CompleteBuilding use.
            newSlots.push_back(std::move(building));
            break;
        }
    }
    if (!newTerminal) {
        // Bases become operational through their terminal: a layout without one cannot be played.
        OLK_REPORT("%s: base type \"%s\" has no terminal slot", stringId.c_str(), country->_base_type_name.c_str());
        return false;
    }
    terminal = std::move(newTerminal);
    port = std::move(newPort);
    buildingSlots = std::move(newSlots);
    // The moves above destroyed the former buildings, so an old slot number or hovered pointer
    // must not outlive them.
    selectedSlot = -1;
    hoveredBuilding = nullptr;
    return true;
}

// Sets the state and restarts the base's own construction count. With refresh false the change
// stays flagged and shows at a later Refresh.
void CBase::SetState(int newState, bool refresh)
{
    constructionSpeed = totalCost / SETUP_MINUTES;
    // This comes before the comparison, so setting the state the base already has still restarts
    // the count.
    Restart();
    if (newState == state)
        return;
    state = newState;
    stateChanged = true;
    rebuildScene = newState > BASE_SETTING_UP;
    if (refresh)
        Refresh();
}

// Advances the base's own setting-up first, then its buildings. The result is true only when a
// building was completed in this minute; a base that finishes setting up does not count.
bool CBase::MinuteTick()
{
    // This stands before the connection test, so a base goes on setting up even while its area is
    // not connected.
    if (state == BASE_SETTING_UP) {
        Advance();
        if (CConstructable::IsComplete()) {
            constructionSpeed = totalCost / SETUP_MINUTES;
            Restart();
            if (state != BASE_SET_UP) {
                state = BASE_SET_UP;
                stateChanged = true;
                rebuildScene = true;
                Refresh();
            }
            const SubTerritory* area = store ? store->geoAreasList.GetArea(areaIndex) : nullptr;
            // The base is shown only if the player owns the area at the moment setting-up ends.
            shown = area && area->areaeOwner == AREA_PLAYER;
            markRefresh = true;
        }
    }
    // Without a connection no building advances. Disconnect runs once, on the first minute after
    // the loss, since it clears isConnected.
    if (!IsAreaConnected()) {
        if (isConnected)
            Disconnect();
        return false;
    }
    // Connect comes before the loop, so buildings that were on hold are started again before they
    // are advanced in this same minute.
    if (!isConnected)
        Connect();
    bool completed = false;
    for (size_t i = 0; i < buildingSlots.size(); ++i) {
        CBuilding* building = buildingSlots[i].get();
        if (!building)
            continue;
        building->Advance();
        // CompleteBuilding stands left of the || on purpose: with completed first, a second
        // building finishing in the same minute would be skipped by the short circuit.
        if (building->IsUnderConstruction() && IsComplete(building))
            completed = CompleteBuilding(static_cast<int>(i)) || completed;
    }
    if (completed)
        Refresh();
    return completed;
}

// Lets each complete defence building produce militia, then replaces defenceStrength with the sum
// of strength times units. Buildings of strength 5 with 4 units and strength 10 with 3 units give
// 20 + 30 = 50; with no such building the result is 0.
void CBase::HourTick()
{
    double sum = 0.0;
    for (auto& building : buildingSlots) {
        const CBuildingType* type = TypeOf(building.get());
        if (!type || !type->IsDefence() || !IsComplete(building.get()))
            continue;
        // Production precedes the sum, so units gained in this hour already count.
        building->ProduceMilitia();
        sum += float(building->unitStrength) * float(building->currentUnitsCount);
    }
    defenceStrength = TruncToInt(sum);
}

// Sums from the neutral values 0 and 1 over the complete knowledge buildings. Two that add 2 and 3
// with factors 1.5 and 2 give knowledge 5 and a mining factor of 3.
void CBase::RecomputeKnowledge()
{
    knowledge = 0;
    miningFactor = 1.0f;
    for (auto& building : buildingSlots) {
        const CBuildingType* type = TypeOf(building.get());
        if (!type || !type->IsKnowledge() || !IsComplete(building.get()))
            continue;
        knowledge = AddProduct(knowledge, type->add_knowledge, 1);
        miningFactor *= type->mine_hum;
    }
}

// Rebuilds the derived totals from the slots and flags everything for display, as AfterLoad needs.
// It does not call Refresh itself, so the flags wait for the next one.
void CBase::Recalculate()
{
    for (auto& building : buildingSlots)
        if (building)
            building->refresh = true;
    if (terminal)
        terminal->refresh = true;
    if (port)
        port->refresh = true;
    stateChanged = true;
    slotsChanged = true;
    rebuildScene = true;

    knowledge = 0;
    miningFactor = 1.0f;
    defenceStrength = 0;
    maxDefenceStrength = 0;
    // A port is finished by its sea track, which completes its state and not its progress: either
    // one counts, so that a loaded game keeps its ready port.
    portReady = port && (port->state == BUILDING_COMPLETE || IsComplete(port.get()));
    for (auto& building : buildingSlots) {
        const CBuildingType* type = TypeOf(building.get());
        if (!type)
            continue;
        // The build time comes from the type; a loaded building keeps its progress.
        const int progress = building->progress;
        building->SetBuildDays(type->buildDays);
        // Put back after SetBuildDays, so that the IsComplete test below judges the progress the
        // building had before.
        building->progress = progress;
        building->unitMax = type->unit_max;
        building->unitTime = type->unit_time;
        building->unitStrength = type->unit_str;
        // Unfinished buildings have their unit values set above but add nothing yet;
        // CompleteBuilding adds their share when they are done.
        if (!IsComplete(building.get()))
            continue;
        if (type->IsKnowledge()) {
            knowledge = AddProduct(knowledge, type->add_knowledge, 1);
            miningFactor *= type->mine_hum;
        }
        if (type->IsDefence()) {
            defenceStrength = AddProduct(defenceStrength, building->unitStrength, building->currentUnitsCount);
            maxDefenceStrength = AddProduct(maxDefenceStrength, building->unitStrength, building->unitMax);
        }
    }
}

// Marks the slot as occupied by this type and under construction. Callers must have checked the
// store and the type index, because both are used here without a test. Build days and unit values
// are not set here: PlaceBuilding adds them for ordinary slots.
void CBase::TakeType(CBuilding& building, int buildingType)
{
    const CBuildingType* type = store->buildingDataList.GetAt(buildingType);
    const SubSlot* slot = SlotOf(&building);
    building.buildingDataId = buildingType;
    // The record is found by the pair of building type and slot type, and UpdateNodes takes the
    // building's model from it.
    building.buildingForSlotId = store->buildingsForSlots.FindByNames(
        type->name.c_str(), slot ? slot->_slot_type_name.c_str() : "");
    building.state = BUILDING_UNDER_CONSTRUCTION;
    building.refresh = true;
}

void CBase::ShowFull(CBuilding& building)
{
    if (const SubSlot* slot = SlotOf(&building))
        building.modelName = slot->GetStateModelName(FULL_STATE);
}

// Refuses a bad index, a base without a terminal slot and a terminal that is already occupied. No
// build time is set: the terminal is finished by MakeOperational, not by MinuteTick, which goes
// through the ordinary slots only.
bool CBase::PlaceTerminal(int buildingType, bool refresh)
{
    if (!store || !store->buildingDataList.IsValidIndex(buildingType) || !terminal || terminal->IsOccupied())
        return false;
    TakeType(*terminal, buildingType);
    slotsChanged = true;
    if (refresh)
        Refresh();
    return true;
}

bool CBase::PlacePort(int buildingType)
{
    if (!store || !store->buildingDataList.IsValidIndex(buildingType) || !port || port->IsOccupied())
        return false;
    // The base type must allow a port, besides the slot being there and empty. SetUpLayout sets
    // baseTypeIndex, so it has to run first.
    const SubBase_Type* baseType = store->baseTypes.Find(baseTypeIndex);
    if (!baseType || !baseType->IsPort())
        return false;
    TakeType(*port, buildingType);
    slotsChanged = true;
    Refresh();
    return true;
}

// Finishes the port by its state alone and leaves its progress as it is, so code that asks whether
// the port is done should read portReady rather than IsComplete.
void CBase::CompletePort()
{
    if (port) {
        ShowFull(*port);
        port->state = BUILDING_COMPLETE;
        port->refresh = true;
        rebuildScene = true;
        portReady = true;
        Refresh();
    } else {
        // The flag is set even without a port slot, but HasPort still answers false because it
        // asks for the port first.
        portReady = true;
    }
}

// Finishes the terminal and makes the base operational, which PlaceBuilding requires. Calling it
// again restarts the construction count but raises no new state change.
void CBase::MakeOperational(bool refresh)
{
    if (terminal) {
        ShowFull(*terminal);
        terminal->state = BUILDING_COMPLETE;
        terminal->refresh = true;
    }
    constructionSpeed = totalCost / SETUP_MINUTES;
    Restart();
    if (state != BASE_OPERATIONAL) {
        state = BASE_OPERATIONAL;
        stateChanged = true;
        rebuildScene = true;
        if (refresh)
            Refresh();
    }
    // Set directly, not through Connect, so no building is activated or started here. If the area
    // is in fact not connected, the next MinuteTick sees the difference and calls Disconnect.
    isConnected = true;
}

// Builds in the selected slot, so a slot must be selected first. It refuses unless the base is
// operational, the slot is empty and knowledge reaches the type's requirement: with 2 against a
// required 3 nothing is placed.
bool CBase::PlaceBuilding(int buildingType)
{
    CBuilding* building = GetSlot(selectedSlot);
    if (state != BASE_OPERATIONAL || !building || !store || !store->buildingDataList.IsValidIndex(buildingType)
        || building->IsOccupied())
        return false;
    const CBuildingType* type = store->buildingDataList.GetAt(buildingType);
    if (knowledge < type->req_knowledge)
        return false;
    TakeType(*building, buildingType);
    building->SetBuildDays(type->buildDays);
    building->unitMax = type->unit_max;
    building->unitTime = type->unit_time;
    building->unitStrength = type->unit_str;
    // Restart follows SetBuildDays, so that construction begins with the new type's build time and
    // not with what the slot held before.
    building->Restart();
    rebuildScene = true;
    Refresh();
    return true;
}

// Finishes the building in a slot whether its time has run out, as from MinuteTick, or not, as
// from CompleteAllBuildings. An empty or unknown slot gives false.
bool CBase::CompleteBuilding(int slot)
{
    CBuilding* building = GetSlot(slot);
    if (!building || !building->IsOccupied())
        return false;
    if (CBuildingType* type = TypeOf(building)) {
        // Activate is matched by Deactivate when a complete building is demolished or its base is
        // disconnected; a new way of removing buildings has to keep that pairing.
        type->Activate();
        if (type->IsKnowledge()) {
            knowledge = AddProduct(knowledge, type->add_knowledge, 1);
            miningFactor *= type->mine_hum;
        }
    }
    ShowFull(*building);
    // Both are needed: UpdateNodes picks the model from the state, while IsComplete asks the
    // progress.
    building->state = BUILDING_COMPLETE;
    building->Complete();
    building->refresh = true;
    // Stays set until TakeCompletedBuilding hands the building out.
    building->justCompleted = true;
    maxDefenceStrength = AddProduct(maxDefenceStrength, building->unitStrength, building->unitMax);
    rebuildScene = true;
    Refresh();
    return true;
}

// Empties the selected slot and returns the state the building had, or 0 if there was nothing to
// demolish. The slot stays selected.
int CBase::DemolishSelectedBuilding()
{
    CBuilding* building = GetSlot(selectedSlot);
    if (!building || !building->IsOccupied())
        return 0;
    // State, completeness and type are read before Reset, because the slot no longer describes the
    // old building afterwards.
    const int before = building->state;
    const bool wasComplete = IsComplete(building);
    CBuildingType* type = TypeOf(building);
    if (wasComplete && type)
        type->Deactivate();
    building->Reset();
    building->refresh = true;
    // Knowledge and the mining factor are summed again from what remains rather than divided back:
    // a mining factor of 0 could not be divided out.
    if (wasComplete && type && type->IsKnowledge())
        RecomputeKnowledge();
    maxDefenceStrength = AddProduct(maxDefenceStrength, -building->unitStrength, building->unitMax);
    rebuildScene = true;
    Refresh();
    return before;
}

void CBase::CompleteAllBuildings()
{
    for (size_t i = 0; i < buildingSlots.size(); ++i) {
        const CBuilding* building = buildingSlots[i].get();
        if (building && building->inConstruction && !IsComplete(building))
            CompleteBuilding(static_cast<int>(i));
    }
}

// Works through selectedSlot, since the demolition acts on the selection. Afterwards the last slot
// that was demolished is the selected one.
void CBase::DemolishAllBuildings()
{
    for (size_t i = 0; i < buildingSlots.size(); ++i) {
        if (!buildingSlots[i] || !buildingSlots[i]->IsOccupied())
            continue;
        selectedSlot = static_cast<int>(i);
        DemolishSelectedBuilding();
    }
}

// Holds unfinished buildings and deactivates the types of complete ones. The test of isConnected
// keeps a repeated call from deactivating a type twice for one loss of connection.
void CBase::Disconnect()
{
    if (!isConnected)
        return;
    for (auto& building : buildingSlots) {
        CBuildingType* type = TypeOf(building.get());
        if (!type)
            continue;
        if (building->inConstruction && !building->onHold)
            building->Hold();
        else if (IsComplete(building.get()))
            type->Deactivate();
    }
    isConnected = false;
}

// The reverse of Disconnect: complete buildings activate their types again and those on hold are
// started. It has the same guard against a repeated call.
void CBase::Connect()
{
    if (isConnected)
        return;
    for (auto& building : buildingSlots) {
        CBuildingType* type = TypeOf(building.get());
        if (!type)
            continue;
        if (IsComplete(building.get()))
            type->Activate();
        if (building->onHold)
            building->Start();
    }
    isConnected = true;
}

// A knowledge building may go only if each other slot's requirement is still met without that
// slot's own contribution. With knowledge 5, removing one that adds 2 leaves 3; another that adds
// 1 and requires 3 then has 3 - 1 = 2, so the answer is false. Other kinds, and buildings still
// under construction, may go freely.
bool CBase::CanRemoveBuilding(const CBuilding* building) const
{
    const CBuildingType* type = TypeOf(building);
    if (!type || !type->IsKnowledge() || building->IsUnderConstruction())
        return true;
    // Widened to 64 bits so that the subtractions cannot overflow.
    const int64_t left = int64_t(knowledge) - type->add_knowledge;
    for (const auto& other : buildingSlots) {
        if (!other || other.get() == building)
            continue;
        const CBuildingType* otherType = TypeOf(other.get());
        const int64_t otherAdds = otherType ? otherType->add_knowledge : 0;
        const int64_t required = otherType ? otherType->req_knowledge : 0;
        if (left - otherAdds < required)
            return false;
    }
    return true;
}

void CBase::Refresh()
{
    // Raised even for an inactive base, so its mark is still updated. The other flags stay set in
    // that case and are worked off when a later Refresh finds the base active.
    markRefresh = true;
    if (!IsActive())
        return;
    if (stateChanged) {
        // Cleared before the check, so an invalid state is reported once per change and not at
        // each Refresh.
        stateChanged = false;
        if (state < BASE_EMPTY || state > BASE_OPERATIONAL)
            OLK_REPORT("%i: invalid base state\n", state);
        else
            ShowState();
    }
    // An empty site shows no slots; their refresh flags are kept until the base is being set up.
    if (state > BASE_EMPTY) {
        for (CBuilding* building : {terminal.get(), port.get()})
            if (building && building->refresh) {
                UpdateNodes(*building);
                building->refresh = false;
            }
        for (auto& building : buildingSlots) {
            if (!building || !building->refresh)
                continue;
            if (building->state < BUILDING_EMPTY || building->state > BUILDING_COMPLETE) {
                OLK_REPORT("invalid building state\n");
                // The flag is left set here, so the building is tried again at the next Refresh.
                continue;
            }
            UpdateNodes(*building);
            building->refresh = false;
        }
    }
    rebuildScene = false;
    if (baseScene && baseScene->GetScene())
        baseScene->GetScene()->UpdateBoundingBox();
}

// The ground's empty model for an empty site, else its ready model with the fence: in progress
// while the base is set up, complete after; the rail of the complete fence is the wall rail until
// the base is operational, then the rail track.
void CBase::ShowState()
{
    // Refresh has already cleared stateChanged, so a state skipped here for want of a scene is
    // shown only because ResetScene raises the flag again.
    if (!baseScene || !baseScene->GetScene() || !store)
        return;
    const SubGround* ground = store->grounds.Find(groundIndex);
    const SubBase_Type* baseType = store->baseTypes.Find(baseTypeIndex);
    static const olk::CAString none;
    baseScene->SetGround(ground ? ground->GetModelName(state == BASE_EMPTY ? 0 : 1) : none);
    if (state == BASE_EMPTY || !baseType)
        return;
    if (state == BASE_SETTING_UP)
        baseScene->SetFence(baseType->GetFenceModelName(0), none);
    else
        baseScene->SetFence(baseType->GetFenceModelName(1), baseType->GetRailModelName(state == BASE_OPERATIONAL ? 1 : 0));
}

// The slot node shows the slot's state model (empty, in progress or full, each in a selected
// variant); an occupied slot carries its building's model from the building-for-slot record.
void CBase::UpdateNodes(CBuilding& building)
{
    CBaseScene* scene = baseScene ? baseScene.get() : nullptr;
    const SubSlot* slot = SlotOf(&building);
    if (!scene || !scene->GetScene() || !slot)
        return;
    const bool selected = building.selected;
    // Plain and selected models pair up as 0 and 2 for empty, 1 and 3 for in progress, 4 and 5 for
    // full. A selected building under construction thus shows model 3. FULL_STATE is the plain
    // full one.
    const int stateModel = building.state == BUILDING_COMPLETE            ? (selected ? 5 : 4)
                         : building.state == BUILDING_UNDER_CONSTRUCTION ? (selected ? 3 : 1)
                                                                         : (selected ? 2 : 0);
    // The pick dummy's address is passed only while the slot has no node; on later updates null is
    // passed and the stored dummy is left alone.
    building.slotNode = scene->SlotNode(building.slotNode, slot->GetStateModelName(stateModel), slot->dummy,
                                        building.helper, selected,
                                        building.slotNode ? nullptr : &building.slotDummyNode);
    const SubBFS* record = store->buildingsForSlots.Find(building.buildingForSlotId);
    if (building.IsOccupied() && record) {
        building.buildingNode = scene->BuildingNode(building.slotNode, building.buildingNode, record->model, "", selected);
        return;
    }
    // An emptied slot loses its building and the building's pick dummy.
    scene->DeleteNode(building.buildingNode);
    scene->DeleteNode(building.buildingDummyNode);
    building.buildingNode = nullptr;
    building.buildingDummyNode = nullptr;
}

// Builds the scene on first use or replaces the old one, then shows everything again.
void CBase::ResetScene(SceneCamera* camera)
{
    if (!baseScene)
        baseScene = std::make_unique<CBaseScene>();
    baseScene->DestroyScene();
    baseScene->Build(camera);
    for (CBuilding* building : {terminal.get(), port.get()})
        if (building) {
            // These pointed into the destroyed scene. They must be null before Refresh, or
            // UpdateNodes would hand dead nodes to the new scene.
            building->slotNode = building->buildingNode = nullptr;
            building->slotDummyNode = building->buildingDummyNode = nullptr;
            building->refresh = true;
        }
    for (auto& building : buildingSlots)
        if (building) {
            building->slotNode = building->buildingNode = nullptr;
            building->slotDummyNode = building->buildingDummyNode = nullptr;
            building->refresh = true;
        }
    // The new scene has no ground yet: the state is shown again.
    stateChanged = true;
    rebuildScene = true;
    Refresh();
}

// Moves the selection to the building that owns the node. The result is 0 for nothing, 1 for the
// terminal or port, 2 for an empty slot, 3 for a building that may be removed and 4 for one whose
// knowledge others need. In an unconnected area it returns 0 and leaves the selection unchanged.
int CBase::SelectSlotByNode(SceneNode* node)
{
    if (!IsAreaConnected())
        return 0;
    // The old selection is cleared first, so two buildings are not highlighted together. GetSlot
    // gives null for -1, hence the test.
    for (CBuilding* building : {GetSlot(selectedSlot), terminal.get(), port.get()})
        if (building && building->selected) {
            building->selected = false;
            building->refresh = true;
        }
    if (node) {
        for (CBuilding* building : {terminal.get(), port.get()}) {
            if (!building || !building->HasNode(node))
                continue;
            // An unoccupied terminal or port selects nothing and leaves the selected slot.
            if (!building->IsOccupied())
                return 0;
            building->selected = true;
            building->refresh = true;
            // The terminal and port have no slot number. With -1 here GetSelectedBuilding goes on
            // to their selected flags.
            selectedSlot = -1;
            Refresh();
            return 1;
        }
        for (size_t i = 0; i < buildingSlots.size(); ++i) {
            CBuilding* building = buildingSlots[i].get();
            if (!building || !building->HasNode(node))
                continue;
            building->selected = true;
            building->refresh = true;
            selectedSlot = static_cast<int>(i);
            Refresh();
            if (!building->IsOccupied())
                return 2;
            return CanRemoveBuilding(building) ? 3 : 4;
        }
    }
    // Reached with a null node or one that belongs to no building, so passing null is the way to
    // deselect.
    selectedSlot = -1;
    Refresh();
    return 0;
}

// Selects the hovered building again and hands out its slot node. The result is 0 for none, 1 for
// the terminal or port, 2 for an empty slot and 3 for an occupied one; unlike SelectSlotByNode it
// does not tell whether the building may be removed.
int CBase::ReselectHovered(SceneNode*& node)
{
    node = nullptr;
    if (!hoveredBuilding)
        return 0;
    node = hoveredBuilding->slotNode;
    SelectSlotByNode(node);
    if (hoveredBuilding->type != BUILDING_SLOT_ORDINARY)
        return 1;
    return hoveredBuilding->IsOccupied() ? 3 : 2;
}

// Adds to the list without clearing it, so the counts of several bases can be gathered in one.
// Each building type has one entry: two buildings of a type with 4 and 3 units give 7.
void CBase::CollectMilitia(std::vector<CMilitiaCount>& list) const
{
    for (const auto& building : buildingSlots) {
        const CBuildingType* type = TypeOf(building.get());
        if (!type || !type->IsDefence())
            continue;
        CMilitiaCount* entry = nullptr;
        for (CMilitiaCount& count : list)
            if (count.buildingType == building->buildingDataId)
                entry = &count;
        if (!entry) {
            list.push_back({building->buildingDataId, 0});
            // Taken after push_back, which may move the elements and leave earlier pointers
            // dangling.
            entry = &list.back();
        }
        entry->units += building->currentUnitsCount;
    }
}

void CBase::LoseMilitia(float fraction)
{
    std::vector<CMilitiaCount> counts;
    CollectMilitia(counts);
    // The count turns from units present into units to lose. The added 1 makes even a small
    // fraction cost something: 10 units at 0.25 give 3.5, cut to 3, and at 0 still 1.
    for (CMilitiaCount& count : counts)
        count.units = TruncToInt(double(float(count.units) * fraction + 1.0f));
    defenceStrength = 0;
    for (auto& building : buildingSlots) {
        if (!building)
            continue;
        for (CMilitiaCount& count : counts) {
            if (count.buildingType != building->buildingDataId)
                continue;
            // What one building gives is taken off the loss of its type, and the rest falls on the
            // next building of that type. Of 3 to lose, a first building that gives 2 leaves 1.
            if (count.units > 0)
                count.units -= building->TakeUnits(count.units);
            defenceStrength = AddProduct(defenceStrength, building->unitStrength, building->currentUnitsCount);
        }
    }
}

void CBase::SetDefenceDebug(int value)
{
    // The value -1 steps through 0, 1, 2, 3 and back to 0; a strength outside that range also goes
    // to 0. Other values are set as they are. The next HourTick writes its own sum over the
    // result.
    const int next = value == -1 ? (defenceStrength >= 0 && defenceStrength < 3 ? defenceStrength + 1 : 0) : value;
    if (next == defenceStrength)
        return;
    defenceStrength = next;
    Refresh();
}

// Hands out one newly completed building per call, in slot order, and clears its flag. Call it
// until it returns -1 to get them all.
int CBase::TakeCompletedBuilding(CBuilding*& building)
{
    for (auto& slot : buildingSlots) {
        if (slot && slot->justCompleted) {
            slot->justCompleted = false;
            building = slot.get();
            return slot->buildingDataId;
        }
    }
    building = nullptr;
    return -1;
}

CBuilding* CBase::GetSlot(int index)
{
    return index >= 0 && size_t(index) < buildingSlots.size() ? buildingSlots[size_t(index)].get() : nullptr;
}

// An ordinary slot goes before the terminal and port, which are found by their flags. The result
// may be an empty slot, so it does not prove that there is a building.
CBuilding* CBase::GetSelectedBuilding()
{
    if (CBuilding* building = GetSlot(selectedSlot))
        return building;
    if (terminal && terminal->selected)
        return terminal.get();
    if (port && port->selected)
        return port.get();
    return nullptr;
}

int CBase::GetSelectedBuildingType() const
{
    // The cast only reaches the non-const getter, which changes nothing.
    const CBuilding* building = const_cast<CBase*>(this)->GetSelectedBuilding();
    return building ? building->buildingDataId : -1;
}

int CBase::GetSelectedSlotRecord() const
{
    const CBuilding* building = const_cast<CBase*>(this)->GetSelectedBuilding();
    return building ? building->slotIndex : -1;
}

// Appends one entry per finished laboratory, so two of the same type appear twice. The list is not
// cleared.
void CBase::ListLaboratoryTypes(std::vector<int>& out) const
{
    for (const auto& building : buildingSlots) {
        const CBuildingType* type = TypeOf(building.get());
        if (type && type->IsLaboratory() && building->IsOccupied() && !building->IsUnderConstruction())
            out.push_back(building->buildingDataId);
    }
}

void CBase::ListFactoryTypes(std::vector<int>& out) const
{
    for (const auto& building : buildingSlots) {
        const CBuildingType* type = TypeOf(building.get());
        if (type && type->IsFactory() && building->IsOccupied() && !building->inConstruction)
            out.push_back(building->buildingDataId);
    }
}

bool CBase::IsTerminalUnderConstruction() const
{
    return terminal && terminal->IsUnderConstruction();
}

// Stays true once the base is operational, so it tells that no further terminal is needed and not
// only that one is being built.
bool CBase::IsTerminalPending() const
{
    return state == BASE_OPERATIONAL || IsTerminalUnderConstruction();
}

bool CBase::IsPortUnderConstruction() const
{
    return port && port->IsUnderConstruction();
}

// Counts a port still under construction as well; portReady alone tells that it is finished.
bool CBase::HasPort() const
{
    return port && (portReady || port->IsUnderConstruction());
}

// The pointer leads into the area's own record and is null without an area, so it must not be kept
// beyond the store's data.
const olk::CLocString* CBase::GetAreaText() const
{
    const SubTerritory* area = store ? store->geoAreasList.GetArea(areaIndex) : nullptr;
    return area ? &area->name : nullptr;
}

// Reading clears the flag, so only one reader sees each change.
bool CBase::TakeMarkRefresh()
{
    const bool was = markRefresh;
    markRefresh = false;
    return was;
}

// Checks what was read from a save before anything uses it as an index, then derives the totals.
// On false Recalculate has not run and the base should not be used.
bool CBase::AfterLoad()
{
    hoveredBuilding = nullptr;   // the buildings were read anew
    if (state < BASE_EMPTY || state > BASE_OPERATIONAL) {
        OLK_REPORT("%s: invalid base state %i in the save", stringId.c_str(), state);
        return false;
    }
    // Without a store both counts are 0, so only buildings with -1 for both ids pass.
    const int typeCount = store ? static_cast<int>(store->buildingDataList.size()) : 0;
    const int bfsCount = store ? store->buildingsForSlots.size() : 0;
    auto check = [&](const CBuilding* building, int expectedType) {
        if (!building)
            return true;
        // The value -1 is allowed and means no building or no record.
        if (building->buildingDataId < -1 || building->buildingDataId >= typeCount
            || building->buildingForSlotId < -1 || building->buildingForSlotId >= bfsCount
            || building->state < BUILDING_EMPTY || building->state > BUILDING_COMPLETE
            || (expectedType >= 0 && building->type != expectedType)) {
            OLK_REPORT("%s: a building of the save lies outside the configuration", stringId.c_str());
            return false;
        }
        return true;
    };
    if (!check(terminal.get(), BUILDING_SLOT_TERMINAL) || !check(port.get(), BUILDING_SLOT_PORT))
        return false;
    for (const auto& building : buildingSlots)
        if (!check(building.get(), -1))
            return false;
    Recalculate();
    return true;
}

// ---- the bases list ---------------------------------------------------------------------------

CBasesList::CBasesList(GeoGameStructItems* owner) : store(owner), defaultCamera(std::make_unique<SceneCamera>())
{
    defaultCamera->LoadFromFile("Strategic/Configs/Bases/Cameras/DefaultBaseCamera.TXT");
    // Set after the file is loaded, so this range holds whatever the file contains.
    defaultCamera->SetClipRange(100.0, 60000.0);
}

// The bases' scenes give the default camera back before it goes.
CBasesList::~CBasesList()
{
    bases.clear();
}

void CBasesList::InitBaseScene(int index)
{
    // All scenes built here share the list's one default camera.
    if (CBase* base = Get(index))
        base->ResetScene(defaultCamera.get());
}

int CBasesList::AddBase(GeoGameStructItems* baseStore, const char* name, const float baseColour[4],
                        int position, int mark)
{
    // The list holds pointers, so a CBase keeps its address when the vector grows. The returned
    // index is what the other methods take.
    bases.push_back(std::make_unique<CBase>(baseStore, name, baseColour, position, mark));
    return Count() - 1;
}

int CBasesList::FindByStringId(const char* text) const
{
    // A null text is looked up as an empty one. If several bases share an id, the first is found.
    const char* wanted = text ? text : "";
    for (int i = 0; i < Count(); ++i)
        if (bases[size_t(i)] && bases[size_t(i)]->stringId == wanted)
            return i;
    return -1;
}

CBase* CBasesList::Get(int index)
{
    return index >= 0 && index < Count() ? bases[size_t(index)].get() : nullptr;
}

const CBase* CBasesList::Get(int index) const
{
    return index >= 0 && index < Count() ? bases[size_t(index)].get() : nullptr;
}

bool CBasesList::IsActive(int base) const
{
    const CBase* b = Get(base);
    return b && b->IsActive();
}

int CBasesList::GetArea(int base) const
{
    const CBase* b = Get(base);
    return b ? b->areaIndex : -1;
}

float CBasesList::GetMiningFactor(int base) const
{
    const CBase* b = Get(base);
    // For an unknown base 1 is neutral, as the value is a factor; 0 would wipe out what it
    // multiplies.
    return b ? b->miningFactor : 1.0f;
}

int CBasesList::GetState(int base) const
{
    const CBase* b = Get(base);
    return b ? b->state : BASE_EMPTY;
}

bool CBasesList::IsOperational(int base) const
{
    return GetState(base) == BASE_OPERATIONAL;
}

bool CBasesList::IsGettingTerminal(int base) const
{
    const CBase* b = Get(base);
    return b && b->IsTerminalUnderConstruction();
}

bool CBasesList::HasPort(int base) const
{
    const CBase* b = Get(base);
    return b && b->HasPort();
}

bool CBasesList::IsPortReady(int base) const
{
    const CBase* b = Get(base);
    return b && b->portReady;
}

void CBasesList::PlaceTerminal(int base)
{
    // Looks the type up by name; an index that is not valid is refused by the base. The false
    // leaves the display to a later Refresh, whereas PlacePort refreshes by itself.
    if (CBase* b = Get(base); b && store)
        b->PlaceTerminal(store->buildingDataList.FindByName("Terminal"), false);
}

void CBasesList::PlacePort(int base)
{
    if (CBase* b = Get(base); b && store)
        b->PlacePort(store->buildingDataList.FindByName("Port"));
}

void CBasesList::MakeOperational(int base)
{
    if (CBase* b = Get(base))
        b->MakeOperational(false);
}

void CBasesList::CompletePort(int base)
{
    if (CBase* b = Get(base))
        b->CompletePort();
}

void CBasesList::Refresh(int base)
{
    if (CBase* b = Get(base))
        b->Refresh();
}

void CBasesList::Connect(int base)
{
    if (CBase* b = Get(base))
        b->Connect();
}

void CBasesList::Disconnect(int base)
{
    if (CBase* b = Get(base))
        b->Disconnect();
}

void CBasesList::GetLaboratoryUpkeep(int out[3]) const
{
    // Cleared before the store is tested, so the caller gets zeros and not unset values when there
    // is none.
    out[0] = out[1] = out[2] = 0;
    if (!store)
        return;
    // Sums over the building types of the store, not over the slots of particular bases.
    for (const CBuildingType& type : store->buildingDataList) {
        int upkeep[3];
        type.GetUpkeep(upkeep);
        for (int i = 0; i < 3; ++i)
            out[i] += upkeep[i];
    }
}

// ---- the base screen's building list ------------------------------------------------------------

namespace {
// Compares UTF-16 code units, not by a language's alphabet: "Z" (90) comes before "a" (97). If one
// text begins the other, the shorter goes first, as "Base" before "Base 2".
int CompareText(const olk::CLocString& a, const olk::CLocString& b)
{
    const olk::CWString& x = a.GetText();
    const olk::CWString& y = b.GetText();
    const char16_t* p = x.GetBuffer();
    const char16_t* q = y.GetBuffer();
    const int n = x.GetLength(), m = y.GetLength();
    for (int i = 0; i < n && i < m; ++i)
        if (p[i] != q[i])
            return p[i] < q[i] ? -1 : 1;
    return n < m ? -1 : n > m ? 1 : 0;
}

template <class T>
int CompareValue(T a, T b)
{
    return a < b ? -1 : b < a ? 1 : 0;
}
}   // namespace

// Orders by the chosen column, then by name and area so that equal values keep a readable order.
// Only this entry's sortKey and ascending are read, so all entries of one list must carry the same
// ones, or the sort has no consistent order.
bool CBuildingStatusEntry::Before(const CBuildingStatusEntry& other) const
{
    const CBuildingStatusEntry& a = *this;
    const CBuildingStatusEntry& b = other;
    const int area = CompareText(a.areaName, b.areaName);
    const int name = CompareText(a.localisedName, b.localisedName);
    int order = 0;
    switch (sortKey) {
    case 0: order = area ? area : name; break;
    case 1: order = name ? name : area; break;
    case 2: order = CompareValue(a.kind, b.kind); order = order ? order : name ? name : area; break;
    case 3: order = CompareValue(a.workState, b.workState); order = order ? order : area ? area : name; break;
    case 4: order = CompareValue(a.percent, b.percent); order = order ? order : name ? name : area; break;
    case 5: order = CompareValue(a.remainingDays, b.remainingDays); order = order ? order : name ? name : area; break;
    default: break;
    }
    // Descending order flips the tie-breaking texts along with the column, but not the node
    // comparison below.
    if (order != 0)
        return ascending ? order < 0 : order > 0;
    // std::less gives a total order even for pointers to unrelated objects, which a plain < does
    // not promise.
    return std::less<const SceneNode*>()(a.node, b.node);
}

// Entries with the same displayed values count as not after each other in both directions,
// whatever their nodes; otherwise Before decides.
bool CBuildingStatusEntry::NotAfter(const CBuildingStatusEntry& other) const
{
    if (CompareText(areaName, other.areaName) == 0 && typeName == other.typeName &&
        workState == other.workState && percent == other.percent && remainingDays == other.remainingDays &&
        kind == other.kind)
        return true;
    return Before(other);
}

// Appends this base's occupied slots and sorts the whole list again, so calling it for one base
// after another yields one merged order. Use the same key and direction in each of those calls.
void CBase::FillBuildingList(std::vector<CBuildingStatusEntry>& list, int sortKey, bool ascending) const
{
    const bool connected = IsAreaConnected();
    const olk::CLocString* areaText = GetAreaText();
    for (const std::unique_ptr<CBuilding>& building : buildingSlots) {
        if (!building || !building->IsOccupied())
            continue;
        const CBuildingType* type = TypeOf(building.get());
        if (!type)
            continue;
        CBuildingStatusEntry entry;
        if (areaText)
            entry.areaName = *areaText;
        entry.areaIndex = areaIndex;
        entry.typeName = type->name;
        entry.localisedName = type->localisedName;
        entry.typeIndex = building->buildingDataId;
        // May be null while the base has no scene, so it cannot be relied on to identify the
        // building.
        entry.node = building->buildingNode;
        entry.underConstruction = building->IsUnderConstruction();
        building->GetStatus(type, connected, entry.workState, entry.percent, entry.remainingDays);
        entry.kind = type->kind;
        entry.sortKey = sortKey;
        entry.ascending = ascending;
        list.push_back(entry);
    }
    // A stable sort keeps entries that compare equal, such as those with equal texts and no node,
    // in the order they were added.
    std::stable_sort(list.begin(), list.end(),
                     [](const CBuildingStatusEntry& a, const CBuildingStatusEntry& b) { return a.Before(b); });
}
