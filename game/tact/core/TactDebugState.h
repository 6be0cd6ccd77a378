#pragma once

// The mission object's debug state: the overlay switches of its drawing, the debug click modes, the
// debug unit, field and path, the tick mark and the unit report the unit code leaves for the
// tactical window. All of it is cleared with the debug texts when a mission is set up.

#include "animation/velk/SFieldId.h"

#include <array>
#include <cstdint>
#include <vector>

// The overlays of the mission's drawing, in the order they are drawn.
enum TactDebugOverlay
{
    TDO_PLATFORM_STRUCTURE,   // the first two are drawn with the camera transform applied anew
    TDO_PLAN_PATH,
    TDO_DEBUG_PATH,           // the overlays below are drawn with texturing off
    TDO_PLATFORM_FIELDS,
    TDO_PLATFORM_LEVEL,
    TDO_PLATFORM_EXTRA_0,
    TDO_PLATFORM_EXTRA_1,
    TDO_GROUND,
    TDO_GROUND_MATERIALS,
    TDO_ENTRY_MARKER,
    TDO_PLATFORM_EXTRA_2,
    TDO_PATH_MANAGER,
    TDO_CAMERAS,
    TDO_AREAS,
    TDO_DOORS,
    TDO_DEBUG_FIELD,
    TDO_UNIT_SHAPES,
    TDO_NODE_INFO_TREE,
    TDO_COUNT
};

struct STactUnitReport
{
    bool fresh = false;
    void* pointer = nullptr;   // the unit code's; not owned
    int32_t value = 0;
    std::array<float, 4> floats{};
};

// What a spawned unit is made of: the race's and unit type's numbers, how many (0 counts as 1, and
// a count given leaves the squad manager's assignment out), the side, a value, the definition's kind
// and the field it is placed on.
struct STactSpawnDefinition
{
    int32_t race = 1;
    int32_t unitType = 1;
    int32_t count = 0;
    int32_t side = 2;
    int32_t value = 0;
    int32_t kind = 3;
    SFieldId field;
};

struct STactDebugState
{
    std::array<bool, TDO_COUNT> overlays{};
    bool fieldsFlagA = false;   // the two modifier flags of the platform fields' drawing
    bool fieldsFlagB = false;
    int32_t holeMode = 0;       // 0 off, 1 and 2 cut hole shape 0 or 1
    bool pushMode = false;
    int32_t effectId = -1;
    SFieldId field;
    std::vector<SFieldId> path;
    int32_t tickMark = 0;
    std::array<int32_t, 2> globalValues{};
    bool afterShotEffectsShown = true;
    STactUnitReport report;
    // Switches of the debug console that no drawing of the mission reads yet; kept here for those
    // that will.
    bool visibility = false;
    bool logic = false;
    bool coords = false;
    bool seen = false;
    bool seeing = false;
    bool unitPositions = false;   // also the unit manager's unit points
    bool seeEnemies = false;
    bool pseudoDamage = false;
    bool aiAttack = false;
    bool endOfMissionCheck = true;
    bool enemyInfo = false;
    bool noPhysics = false;
    bool falls = false;
    int32_t decalMaterial = -1;    // -1: a click makes no decal
    float groundMapHeight = 0.0f;  // the drawing height of the ground's sound-material map
};
