/*
 * Records the clock's calls as text and answers map queries from a small computed grid, so a test
 * can drive code through CTactManagerSeam without real managers. The step and tick overrides
 * append a line to calls through Note, and a test then compares that list or asks Count for one
 * entry. The map queries are const and leave no entry; they work from width, height and the
 * ladders, doors and nodes lists, which a test fills in before the code under test runs. OnGrid is
 * the common gate that decides whether a field exists.
 */
#pragma once

// What the tactical core tests share: a manager seam that records the calls of the clock in order
// and stands in for the unit side, and a field grid of one platform for the map queries.

#include "game/tact/core/CTactManagerSeam.h"
#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace tacttest {

class RecordingSeam : public CTactManagerSeam
{
public:
    void UpdateCameras(uint32_t now) override { Note("cameras " + std::to_string(now)); }
    void UpdateFrame(bool minimap) override { Note(minimap ? "frame minimap" : "frame"); }
    void RunPlanSteps() override { Note("plans"); }
    void HandleDeadUnits() override { Note("dead"); }
    void StandUpFallenUnits() override { Note("standup"); }
    void RefreshUnitPlans() override { Note("refresh"); }
    void SquadStep() override { Note("squads"); }
    void UnitStep() override { Note("units"); }
    // Counts the question before answering, so failAtTest is 1-based. With failAtTest = 3 the
    // first two calls return true, and the third and later ones return false.
    bool IsMissionGoing() override
    {
        Note("mission");
        ++missionTests;
        return failAtTest == 0 || missionTests < failAtTest;
    }
    void ProjectileTick() override { Note("projectiles"); }
    void UnitTick() override { Note("unit tick"); }
    void AfterShotUpdate(int64_t ms) override
    {
        Note("aftershot");
        afterShotTimes.push_back(ms);
    }
    void InfluenceTick() override { Note("influence"); }
    void PlacedItemTick() override { Note("placed"); }
    void ObjectivesTick() override { Note("objectives"); }
    void CheckMissionEnd(int argument) override { Note("check end " + std::to_string(argument)); }
    void AfterLoad() override { Note("after load"); }
    void ReleaseUnits() override { Note("release units"); }
    void SetCameraMode(int mode) override { Note("camera mode " + std::to_string(mode)); }
    int GetSideRecordCount() const override { return int(sides.size()); }
    // The test must size sides first, because index is used unchecked and the array never grows
    // here. The first four values land in elements 0 to 3 and the second four in 4 to 7. The call
    // is not noted in calls.
    void SetSideRecord(int index, const int32_t first[4], const int32_t second[4]) override
    {
        for (int k = 0; k < 4; ++k) {
            sides[size_t(index)][size_t(k)] = first[k];
            sides[size_t(index)][size_t(k + 4)] = second[k];
        }
    }

    // The grid: platform 0 of width x height fields of 50 units, centres at (50x + 25, 50y + 25),
    // heights x * 10; fields listed in ladders lie on a ladder platform.
    bool GetFieldPosition(const SFieldId& f, Vector3& out) const override
    {
        if (!OnGrid(f))
            return false;
        // Field (2, 3) gives (125, 175, 20). The height depends on x alone, so a step along y
        // stays level.
        out.Set(50.0f * float(f.x) + 25.0f, 50.0f * float(f.y) + 25.0f, 10.0f * float(f.x));
        return true;
    }
    bool GetNeighbour(const SFieldId& f, int direction, SFieldId& out) const override
    {
        // Directions run clockwise from +y, the same order that the DirectionToVector8 test
        // expects: 0 is +y, 2 is +x, 4 is -y, 6 is -x.
        static const int STEP[8][2] = {{0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
        if (!OnGrid(f) || direction < 0 || direction > 7)
            return false;
        SFieldId next{f.pId, f.x + STEP[direction][0], f.y + STEP[direction][1]};
        // The grid does not wrap. From (0, 0), direction 6 leads to x = -1 and the call fails with
        // out untouched.
        if (!OnGrid(next))
            return false;
        out = next;
        return true;
    }
    int GetPlatformLadderSide(const SFieldId& f) const override
    {
        for (const SFieldId& ladder : ladders)
            if (ladder == f)
                return 1;
        return 0;
    }
    bool FieldAtPoint(const Vector3& point, SFieldId& field, int& quarter) const override
    {
        // Floor, not a plain cast, keeps points just outside the grid outside: x = -10 gives -0.2,
        // which a cast would turn into field 0 but floor turns into -1, and OnGrid rejects that.
        const SFieldId at{0, int(std::floor(point.x / 50.0f)), int(std::floor(point.y / 50.0f))};
        if (!OnGrid(at))
            return false;
        field = at;
        const float fx = point.x / 50.0f - std::floor(point.x / 50.0f);
        const float fy = point.y / 50.0f - std::floor(point.y / 50.0f);
        // Bit 0 is the upper half in x and bit 1 the upper half in y. Point (80, 40) lies in field
        // (1, 0) with fractions 0.6 and 0.8, so quarter is 3.
        quarter = (fx >= 0.5f ? 1 : 0) | (fy >= 0.5f ? 2 : 0);
        return true;
    }
    void RefreshFieldsUnder(const AABBox& box) override
    {
        Note("refresh fields");
        refreshedBoxes.push_back(box);
    }
    // An id is the node's position in nodes plus 100, so a test should append nodes and not
    // reorder them once ids have been handed out. An unlisted node leaves id untouched.
    bool GetNodeInfoId(SceneNode* node, int& id) const override
    {
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == node) {
                id = int(i) + 100;
                return true;
            }
        return false;
    }
    SceneNode* FindNodeByInfoId(int id) const override
    {
        // Reverses GetNodeInfoId. The range is checked while index is still signed, so an id below
        // 100 gives null and is never cast to a huge size_t.
        const int index = id - 100;
        return index >= 0 && index < int(nodes.size()) ? nodes[size_t(index)] : nullptr;
    }
    void InvalidateAllContacts() override { Note("contacts"); }
    // Footprints: the field and its +x neighbour for unit kind 1, the field alone otherwise; doors
    // stand on the fields listed in doors.
    void CollectFootprintFields(const SFieldId& f, int unitKind, std::vector<SFieldId>& out) const override
    {
        if (!OnGrid(f))
            return;
        out.push_back(f);
        if (unitKind == 1)
            out.push_back(SFieldId{f.pId, f.x + 1, f.y});
    }
    bool HasDoorAt(const SFieldId& f) const override
    {
        for (const SFieldId& door : doors)
            if (door == f)
                return true;
        return false;
    }
    bool IsUnitScripted(int unitId) const override { return unitId == scriptedUnit; }
    void FinishCutscenes() override { Note("finish cutscenes"); }
    void ClearInfluenceSolver() override { Note("clear influence"); }
    void ClearUnitMissionState() override { Note("clear unit mission"); }
    void ClearMissionMaps() override { Note("clear maps"); }

    // Reads width and height at the time of the call, so a test may resize the grid between steps.
    bool OnGrid(const SFieldId& f) const { return f.pId == 0 && f.x >= 0 && f.x < width && f.y >= 0 && f.y < height; }
    void Note(const std::string& call) { calls.push_back(call); }
    // Matches the whole text, arguments included: "frame" does not count "frame minimap", and a
    // camera update is only found with its time, as in "cameras 40".
    int Count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls)
            n += c == call;
        return n;
    }

    std::vector<std::string> calls;
    int missionTests = 0;
    int failAtTest = 0;   // the mission test that answers "over"; 0 never
    std::vector<int64_t> afterShotTimes;
    std::vector<std::array<int32_t, 8>> sides;
    int width = 10;
    int height = 10;
    std::vector<SFieldId> ladders;
    std::vector<AABBox> refreshedBoxes;
    std::vector<SceneNode*> nodes;   // node-information ids 100, 101, ...
    std::vector<SFieldId> doors;
    int scriptedUnit = -1;
};

}   // namespace tacttest
