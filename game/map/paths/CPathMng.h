#pragma once

// The tactical manager that finds paths for units over the fields of the platform manager. Its
// search runs in game ticks: a step costs the time the unit needs for it, and the plans that other
// units have already made are waited for or walked round. It also floods the fields within a radius,
// finds the nearest field a unit can stand on, and tests a field against the planned footprints of
// other units over a span of ticks. Its saved record "CPathMng" is empty. Main thread.
//
// Ticks are uint32: 0xFFFFFFF is infinite; sums saturate at it, differences stop at 0 and keep it.

#include "animation/velk/SFieldId.h"
#include "game/map/paths/IPathUnits.h"
#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <string>
#include <vector>

class CMDSStream;
class CPlatformMng;
struct SSearchCell;

constexpr uint32_t PATH_INFINITE = 0xFFFFFFF;

// Saturating tick arithmetic.
inline uint32_t TickSum(uint32_t a, uint32_t b)
{
    if (a >= PATH_INFINITE || b >= PATH_INFINITE)
        return PATH_INFINITE;
    const uint64_t sum = uint64_t(a) + b;
    return sum >= PATH_INFINITE ? PATH_INFINITE : uint32_t(sum);
}
inline uint32_t TickDifference(uint32_t a, uint32_t b)
{
    if (a >= PATH_INFINITE)
        return PATH_INFINITE;
    return a > b ? a - b : 0u;
}

// What a caller asks of the search.
struct SPathRequest
{
    // A request for a target field: nothing excluded, radius 350, no limit.
    static SPathRequest ForTarget(const SFieldId& field)
    {
        SPathRequest r;
        r.target = field;
        return r;
    }
    bool IsUsable() const { return noTarget != 0 || target.IsSet(); }

    std::vector<SFieldId> excluded;   // fields the unit must not end on (with blockExcluded: nor cross)
    SFieldId target;
    float radius = 350.0f;            // world radius round the target within which the search may end
    uint8_t blockExcluded = 0;
    uint8_t noTarget = 0;             // exploration: list every field the unit can reach and stay on
    uint32_t maxCost = PATH_INFINITE; // arrival tick beyond which no field is expanded
};

// One step of a found path: wait on `from`, then step in `dir`, ending at tick `arrival`.
struct SPathStep
{
    uint32_t arrival = uint32_t(-1);
    int32_t waitTime = -1;
    int32_t stepTime = -1;
    int32_t dir = -1;
    SFieldId from;
};

struct SSearchEntry
{
    uint32_t cost = 0;
    SFieldId field;
};

// A first-in first-out ring of fixed capacity holding capacity - 1 entries at most.
template <typename T>
class CFieldRing
{
public:
    void Allocate(size_t capacity)
    {
        m_slots.assign(capacity < 2 ? 2 : capacity, T{});
        Clear();
    }
    void Clear() { m_write = m_read = m_count = 0; }
    bool IsEmpty() const { return m_write == m_read; }
    bool IsFull() const { return Next(m_write) == m_read; }
    // False (nothing stored) when the ring is full.
    bool Push(const T& value)
    {
        const size_t next = Next(m_write);
        if (next == m_read)
            return false;
        m_slots[m_write] = value;
        m_write = next;
        ++m_count;
        return true;
    }
    // The ring must not be empty.
    T Pop()
    {
        const T value = m_slots[m_read];
        m_read = Next(m_read);
        --m_count;
        return value;
    }
    // Doubles the capacity, keeping the entries in order.
    void Grow()
    {
        std::vector<T> slots(m_slots.size() * 2);
        size_t n = 0;
        while (!IsEmpty())
            slots[n++] = Pop();
        m_slots.swap(slots);
        m_read = 0;
        m_write = m_count = n;
    }
    size_t Capacity() const { return m_slots.size(); }
    size_t Count() const { return m_count; }

private:
    size_t Next(size_t at) const { return at + 1 == m_slots.size() ? 0 : at + 1; }
    std::vector<T> m_slots;
    size_t m_write = 0, m_read = 0, m_count = 0;
};

class CPathMng : public CTactMngBase
{
public:
    // Bound to the game; the platform manager comes from the game's manager slot.
    explicit CPathMng(CTactGame* game);
    // Bound to the game, over the given platform manager (not owned).
    CPathMng(CTactGame* game, CPlatformMng* platforms);
    // An empty manager for the record loader: no map, every search fails.
    CPathMng();
    ~CPathMng() override = default;

    // The units (not owned); none: every search fails.
    void SetUnits(const IPathUnits* units) { m_units = units; }
    CPlatformMng* GetPlatforms() const { return m_platforms; }

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    int GetMemorySize() const;
    std::string GetMemoryText(int indent) const;
    // The empty "CPathMng" record.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // --- searches -------------------------------------------------------------------------------
    // A timed path from start for the unit; an exploration request succeeds with an empty path and
    // fills the standable list. Move types: 1 to 4 (4 prone).
    bool FindPath(const SFieldId& start, const SPathRequest& request, uint32_t startTick, std::vector<SPathStep>& out,
                  int unitId, int moveType);
    // How long a unit of the footprint class must wait before it may hold the field for duration
    // ticks from the start tick without touching a planned footprint of the listed units; 0 when the
    // field is free, infinite when an overlapping entry never ends.
    uint32_t MaxWait(const std::vector<int>& units, int footprintClass, const SFieldId& field, uint32_t startTick,
                     uint32_t duration) const;
    // The first field, breadth first from start, on which the unit can stand; false (out = start)
    // when none is found.
    bool FindNearestFreeField(int unitId, const SFieldId& start, SFieldId& out);
    // The fields whose centres lie closer than radius to the centre field's (flooded over steps from
    // it), with their positions; either list may be null.
    void GetFieldsInRadius(const SFieldId& centre, float radius, std::vector<Vector3>* points,
                           std::vector<SFieldId>* fields);
    // The arrival tick of a field the last search recorded as standable; infinite otherwise.
    uint32_t GetArrivalCost(const SFieldId& field) const;
    uint32_t EstimateTravelCost(int unitId, int moveType, const SFieldId& a, const SFieldId& b,
                                int footprintClass) const;
    const std::vector<SFieldId>& GetStandableFields() const { return m_standable; }

    // --- step times -----------------------------------------------------------------------------
    uint32_t GetOrthogonalStepTime(int unitId, int moveType) const;
    uint32_t GetDiagonalStepTime(int unitId, int moveType) const;
    // t = 12 / speed; move type 2 steps off the start (entry direction -1) with divisor 1.3.
    static uint32_t GetStepTime(int direction, const SSearchCell& current, int moveType, float t);
    uint32_t GetMoveEndTime(int unitId) const;
    // The octile estimate over whole fields in x and y (z is ignored).
    static uint32_t Heuristic(const Vector3& p, const Vector3& q, uint32_t orthogonal, uint32_t diagonal);

    // --- debug ----------------------------------------------------------------------------------
    void ToggleMarking();
    void MarkPlatform(int platform);
    bool IsPlatformMarked(int platform) const;
    int GetCurrentMark() const { return m_currentMark; }
    bool GetShowMarks() const { return m_showMarks != 0; }
    void SetShowMarks(bool on) { m_showMarks = on ? 1 : 0; }
    int GetDrawMode() const { return m_drawMode; }
    void SetDrawMode(int mode) { m_drawMode = mode; }
    // The debug drawing's level and the search algorithm the debug console chose (0 or 1).
    int GetDrawLevel() const { return m_drawLevel; }
    void SetDrawLevel(int level) { m_drawLevel = level; }
    int GetAlgorithm() const { return m_algorithm; }
    void SetAlgorithm(int algorithm) { m_algorithm = algorithm; }
    // Lines from every searched field to its parent, black (mode 3: by cost), and cyan markers on
    // blocked fields. Immediate-mode GL.
    void DrawSearch() const;

private:
    void Allocate();
    // The target weights round the request's target and on its excluded fields.
    void SetTargetWeights(const SPathRequest& request, const std::vector<SFieldId>& excluded);
    bool RebuildPath(const SFieldId& start, const SFieldId& goal, uint32_t startTick, std::vector<SPathStep>& out);
    // t = 12 / speed; false for a missing unit or a speed that is not positive.
    bool UnitTime(int unitId, float& t) const;
    Vector3 Position(const SFieldId& field) const;

    CPlatformMng* m_platforms = nullptr;
    const IPathUnits* m_units = nullptr;
    int32_t m_drawMode = 0;
    int32_t m_drawLevel = 0;
    int32_t m_algorithm = 0;
    CFieldRing<SFieldId> m_queue;
    CFieldRing<SSearchEntry> m_ringA, m_ringB;
    int32_t m_markCounter = 0;
    int32_t m_currentMark = -1;
    std::vector<SFieldId> m_standable;
    uint8_t m_showMarks = 0;
    size_t m_fieldCount = 0;
    // The four unit lists of the occupancy test, kept to spare the allocations.
    std::vector<int> m_lists[4];
    std::vector<int> m_others;
    std::vector<SFieldId> m_excluded;
};
