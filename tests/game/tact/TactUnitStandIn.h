/*
 * Plays the unit side of CTactUnitSeam from a plain vector of units, so command and targeting code
 * can be tested without real soldiers. A test adds units, runs the code, then reads the recorded
 * orders, the selection or the cursor state. Units are addressed by their index in units, while
 * ids and squad slots are looked up by linear search. Orders change no unit: they only leave a
 * text in calls, whereas selection, cursor and level calls also update the state that later
 * queries read.
 */
#pragma once

// A small unit side for the command and targeting tests: up to seven soldiers in squad slots and
// other units, a selection, the calls of orders recorded by name, and fields passable by a set.

#include "game/tact/core/CTactUnitSeam.h"

#include <string>
#include <vector>

namespace tacttest {

class UnitStandIn : public CTactUnitSeam
{
public:
    struct Unit
    {
        // The id is what orders and FindUnitById use and is separate from the index. Units left at
        // the default 0 share it, and the search then finds the first one added.
        int id = 0;
        // -1 means the unit holds no squad slot.
        int slot = -1;
        Vector3 position;
        bool placed = true;
        bool dead = false;
        bool hostile = false;     // hostile to the player's side
        bool neutral = false;     // neither the player's nor hostile
        bool seen = true;         // seen by the player's squad
        float colour[3] = {0.25f, 0.5f, 0.75f};
        float radius = 30.0f;     // the ray test: a sphere about position + (0, 0, 90)
    };

    // The returned index is the handle for the other calls. It stays good because units are only
    // appended here, never removed or reordered.
    int Add(const Unit& unit)
    {
        units.push_back(unit);
        return int(units.size()) - 1;
    }

    int GetUnitCount() const override { return int(units.size()); }
    int GetUnitId(int i) const override { return Valid(i) ? units[size_t(i)].id : -1; }
    int GetUnitSlot(int i) const override { return Valid(i) ? units[size_t(i)].slot : -1; }
    int GetSlotUnit(int slot) const override
    {
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i].slot == slot && slot >= 0)
                return int(i);
        return -1;
    }
    int FindUnitById(int id) const override
    {
        for (size_t i = 0; i < units.size(); ++i)
            if (units[i].id == id)
                return int(i);
        return -1;
    }
    bool IsPlaced(int i) const override { return Valid(i) && units[size_t(i)].placed; }
    bool IsDead(int i) const override { return Valid(i) && units[size_t(i)].dead; }
    bool GetUnitPosition(int i, Vector3& out) const override
    {
        if (!Valid(i))
            return false;
        out = units[size_t(i)].position;
        return true;
    }
    // The head is a fixed 170 above the position, whatever the unit's radius. An invalid index
    // fails before out is touched.
    bool GetHeadPosition(int i, Vector3& out) const override
    {
        if (!GetUnitPosition(i, out))
            return false;
        out.z += 170.0f;
        return true;
    }
    bool GetFootPosition(int i, Vector3& out) const override { return GetUnitPosition(i, out); }
    bool RayHitsBounds(int i, const Vector3& start, const Vector3& direction) const override
    {
        return RayHit(i, start, direction) >= 0.0f;
    }
    // The direction must have unit length, since along is then the distance to the point of the
    // ray nearest the centre, and miss2 the squared miss there. For a unit at the origin, start
    // (-100, 0, 90) and direction (1, 0, 0) give along 100 and miss2 0, so the result is 100.
    // Moving the start to y = 40 makes miss2 1600, above 30 * 30, and the result is -1. The index
    // must be valid.
    float RayHit(int i, const Vector3& start, const Vector3& d) const override
    {
        const Unit& u = units[size_t(i)];
        const Vector3 c(u.position.x - start.x, u.position.y - start.y, u.position.z + 90.0f - start.z);
        const float along = c.x * d.x + c.y * d.y + c.z * d.z;
        const float miss2 = c.x * c.x + c.y * c.y + c.z * c.z - along * along;
        // The value is the distance to the nearest approach, not to the sphere's surface. For a
        // unit behind the start it is negative, which RayHitsBounds reads as a miss.
        return miss2 <= u.radius * u.radius ? along : -1.0f;
    }
    void SetUnderCursor(int i, bool on) override
    {
        if (on)
            underCursor = i;
        else if (underCursor == i)
            underCursor = -1;
    }
    void Exclaim(int i, int code) override { Note("exclaim " + std::to_string(i) + " " + std::to_string(code)); }

    bool IsSlotSelectable(int slot) const override { return slot >= 0 && slot < SQUAD_SLOTS; }
    // The call is recorded even when the slot is empty. A non-additive select of an empty slot
    // therefore still clears the selection and leaves nothing selected.
    void SelectSlot(int slot, bool additive) override
    {
        Note("select " + std::to_string(slot) + (additive ? " +" : ""));
        if (!additive)
            selected.clear();
        const int unit = GetSlotUnit(slot);
        if (unit >= 0)
            selected.push_back(unit);
    }
    int GetSelectedCount() const override { return int(selected.size()); }
    int GetFirstSelected() const override { return selected.empty() ? -1 : selected.front(); }
    bool IsSelected(int i) const override
    {
        for (int s : selected)
            if (s == i)
                return true;
        return false;
    }
    void SaveSelectionGroup(int g) override { Note("save group " + std::to_string(g)); }
    void RecallSelectionGroup(int g) override { Note("recall group " + std::to_string(g)); }
    void FaceDirection(int d) override { Note("face " + std::to_string(d)); }
    void PreviewFacing(int d) override { Note("preview " + std::to_string(d)); }
    void AttackField(const SFieldId& f, int m) override { Note("attack field " + Field(f) + " " + std::to_string(m)); }
    // The point itself is not recorded, only m, so a test cannot tell two attack points apart by
    // this text.
    void AttackPoint(const Vector3&, int m) override { Note("attack point " + std::to_string(m)); }
    void ActOnUnit(int id, int m) override { Note("act on " + std::to_string(id) + " " + std::to_string(m)); }
    void MoveTo(const SFieldId& f, int m) override { Note("move " + Field(f) + " " + std::to_string(m)); }
    void UseDoor(int door, const SFieldId&, int m) override
    {
        Note("door " + std::to_string(door) + " " + std::to_string(m));
    }
    bool IsHostile(int i, int other) const override
    {
        // Compares the two hostile flags only. A neutral unit counts as the player's side here: it
        // is hostile to hostile units and not to the squad.
        return units[size_t(i)].hostile != units[size_t(other)].hostile;
    }
    bool IsPlayerControlled(int i) const override { return !units[size_t(i)].hostile && !units[size_t(i)].neutral; }
    bool IsHostileToPlayer(int i) const override { return Valid(i) && units[size_t(i)].hostile; }
    int GetBodyPartChance(int targetId, int group) const override
    {
        // Zero for an unknown target or a group outside 0 to 3; otherwise the one value the test
        // set, the same for each target and group.
        return FindUnitById(targetId) >= 0 && group >= 0 && group <= 3 ? bodyPartChance : 0;
    }
    void AttackAtBodyPart(int targetId, int group) override
    {
        Note("attack " + std::to_string(targetId) + " at part " + std::to_string(group));
    }
    bool IsSeenByPlayer(int i) const override { return Valid(i) && units[size_t(i)].seen; }
    bool GetUnitColour(int i, float rgb[3]) const override
    {
        if (!Valid(i))
            return false;
        for (int k = 0; k < 3; ++k)
            rgb[k] = units[size_t(i)].colour[k];
        return true;
    }
    bool HandItemUsableOnUnits(int) const override { return usableOnUnits; }
    // Any field of platform 0 with x >= 0 is passable until blocked shuts them all at once. The y
    // coordinate and the two integers play no part.
    bool IsPassable(const SFieldId& f, int, int) const override { return f.pId == 0 && f.x >= 0 && !blocked; }
    bool GetFootprintWorldPoint(const SFieldId& f, Vector3& out) const override
    {
        // The point is written before the platform is checked, so out changes even when the result
        // is false.
        out.Set(50.0f * float(f.x) + 25.0f, 50.0f * float(f.y) + 25.0f, 0.0f);
        return f.pId == 0;
    }
    int GetDoorOnField(const SFieldId& f) const override { return f == doorField ? 77 : -1; }
    int GetLevelCount() const override { return levels; }
    int GetLevel() const override { return level; }
    void SetLevel(int l) override
    {
        // The level is noted and stored as given, without a check against levels.
        Note("level " + std::to_string(l));
        level = l;
    }

    bool Valid(int i) const { return i >= 0 && i < int(units.size()); }
    // Leaves the platform out: field {0, 3, 4} reads "3,4", so a move there with m = 1 is recorded
    // as "move 3,4 1".
    static std::string Field(const SFieldId& f) { return std::to_string(f.x) + "," + std::to_string(f.y); }
    void Note(const std::string& call) { calls.push_back(call); }
    std::string Last() const { return calls.empty() ? "" : calls.back(); }

    std::vector<Unit> units;
    std::vector<int> selected;
    std::vector<std::string> calls;
    int underCursor = -1;
    bool usableOnUnits = false;
    bool blocked = false;
    // The default lies at negative coordinates, so no ordinary field has a door until a test sets
    // one.
    SFieldId doorField{0, -5, -5};
    int levels = 1;
    int level = 0;
    int bodyPartChance = 0;
};

}   // namespace tacttest
