#pragma once

// The named areas of a mission: CAreasMng is the ordered, owning set of every area (an area's index
// is its identity everywhere) with lookups by use name from a search cursor; CAreaMng is the
// tactical manager that owns the set and turns area points into fields of the walkable map.
// Disabled areas are invisible to searches by name but answer by index. An invalid index answers
// false, 0, -1 or the empty text and leaves outputs unchanged. Main thread.

#include "game/map/areas/CItemsArea.h"
#include "game/tact/core/CTactMngBase.h"

#include <memory>
#include <vector>

class CMDSStream;
namespace olk { class CVirtualFileSystem; }
class CPlatformMng;
class CTactGame;
class CTactScene;
class ModelManager;
class SceneNode;
class UScene;
class ZUNUScene;
struct SComponentProperty;
struct SFieldId;

class CAreasMng
{
public:
    using AreaList = std::vector<std::unique_ptr<CItemsArea>>;

    CAreasMng() = default;
    ~CAreasMng() = default;
    CAreasMng(const CAreasMng&) = delete;
    CAreasMng& operator=(const CAreasMng&) = delete;

    void DeleteAll() { areas.clear(); }
    void Clear() { areas.clear(); }
    void ResetCursor() { m_cursor = 0; }
    int Count() const { return static_cast<int>(areas.size()); }
    bool IsValid(int index) const { return index >= 0 && index < Count(); }
    CItemsArea* GetArea(int index) const { return IsValid(index) ? areas[size_t(index)].get() : nullptr; }

    // The next area definition of a component's properties from the cursor: its index, or -1 when
    // no further "ItemsArea" entry with a following use-name entry exists.
    int CreateFromComponent(int& cursor, const olk::CAString& componentName,
                            std::vector<SComponentProperty>* properties, const Matrix4& transform);
    int FindArea(const char* useName);
    int FindAreaFrom(int start, const char* useName);
    int FindComponentArea(const char* useName, const char* componentName);
    bool FindAreaHitBySegment(const char* useName, const Vector3& start, const Vector3& end, int& area,
                              int& point) const;

    int GetPointCount(int index) const;
    bool GetPoint(int index, int point, Vector3& out) const;
    void GetFieldCentre(int index, int point, Vector3& out) const;
    bool GetRandomPoint(int index, Vector3& out) const;
    bool GetCentre(int index, Vector3& out) const;
    bool GetExtent(int index, float& x, float& y, float& z) const;
    bool ContainsPoint(int index, const Vector3& point, bool compareHeights);
    int GetPointRotation(int index, int point);
    bool ToAreaLocal(int index, const Vector3& point, Vector3& out) const;
    bool FromAreaLocal(int index, const Vector3& point, Vector3& out) const;
    bool GetComponentName(int index, olk::CAString& out) const;
    olk::CAString GetUseName(int index) const;

    AreaList TakeAll();
    void Append(AreaList& list);
    void TransformAll(const Matrix4& matrix);
    void PlaceModels(int index, UScene* scene, const char* modelFile);
    bool PlaceModelAt(int index, int point, UScene* scene, const char* modelFile);
    void RemoveModels(int index, UScene* scene);
    bool ShowAreaMesh(int index, ZUNUScene* scene, SceneNode* parent);
    void DrawDebug() const;

    // The "AreasMng" record: "areas" (PARRAY of "ItemsArea") and "selectedArea"; the cursor
    // restarts at the first area after a load.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // Reads the "AreasMng" record of a file (the program's file system when fs is null) with
    // load, open and close; -1 when the file cannot be opened, else the record's code.
    int LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options);

    AreaList areas;
    int selectedArea = -1;
    CMDSStream* recordStream = nullptr;

private:
    bool Matches(int index, const char* useName, const char* componentName) const;
    int FindFromCursor(const char* useName, const char* componentName);

    int m_cursor = 0;
};

class CAreaMng : public CTactMngBase
{
public:
    explicit CAreaMng(CTactGame* game);
    CAreaMng();   // for loading
    ~CAreaMng() override;
    CAreaMng(const CAreaMng&) = delete;
    CAreaMng& operator=(const CAreaMng&) = delete;

    // Installs the generator's set; the caller takes over the one returned.
    std::unique_ptr<CAreasMng> SetAreaSet(std::unique_ptr<CAreasMng> set);
    CAreasMng* GetAreaSet() const { return m_areas.get(); }
    // The platform manager and the engine scene the casts go through, for a manager made without
    // a game (by default they are the game's platform manager and its active scene's).
    void SetMapServices(CPlatformMng* platforms, UScene* scene);

    // Without an installed set every query answers -1, false or nothing.
    int FindArea(const char* useName);
    int FindAreaFrom(int start, const char* useName);
    int FindComponentArea(const char* useName, const char* componentName);
    bool GetComponentName(int index, olk::CAString& out) const;
    bool GetAreaCentre(int index, Vector3& out) const;
    bool GetAreaExtent(int index, float& x, float& y, float& z) const;
    bool ToAreaLocal(int index, const Vector3& point, Vector3& out) const;
    bool FromAreaLocal(int index, const Vector3& point, Vector3& out) const;
    bool ShowAreaMesh(int index, ZUNUScene* scene, SceneNode* parent);
    void DrawDebug() const;

    int FindAreaAt(const char* useName, const Vector3& point, bool compareHeights);
    // The fields under the area's squares, in point order, appended to the list: each square's centre
    // cast down through the scene onto the platforms, else looked up on the platforms directly.
    // True when the list holds a field afterwards.
    bool GetAreaFields(int index, std::vector<SFieldId>& fields) const;
    bool GetFieldAtAreaPoint(int index, const Vector3& point, SFieldId& field, bool retry) const;
    // The models come from the application window's model manager again (after a load).
    void RefreshModelManager();

    // The "AreaMng" record: "areas", the owned set ("PTR").
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;

    CMDSStream* recordStream = nullptr;

private:
    CPlatformMng* PlatformMng() const;
    bool CastDown(const Vector3& point, Vector3& hit) const;

    std::unique_ptr<CAreasMng> m_areas;
    ModelManager* m_models = nullptr;
    CTactScene* m_tactScene = nullptr;
    UScene* m_castScene = nullptr;
};
