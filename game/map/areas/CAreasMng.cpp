/*
 * Keeps the named areas of a map and answers questions about them by index. A set owns its areas,
 * which come from component properties, a file or another set's list; a search by use name yields
 * the index that the other queries take. FindArea, FindComponentArea and FindAreaFrom share one
 * cursor, so these lookups change the set. The manager owns one set at a time, forwards to it, and
 * combines it with downward casts into the scene and the platform manager to turn area points into
 * map fields.
 */
#include "game/map/areas/CAreasMng.h"

#include "game/map/areas/CComponent.h"
#include "game/map/generator/GeneratorHelpers.h"
#include "animation/velk/SFieldId.h"
#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "olk/LogFacility.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/model/ModelManager.h"

#include <cstring>

namespace {

// The comparison is case-sensitive, and a null name counts as an empty one.
bool NameEquals(const olk::CAString& a, const char* b)
{
    return std::strcmp(a.c_str(), b ? b : "") == 0;
}

ModelManager* AppModels()
{
    return SceneResources::Get().models;
}

} // namespace

// --- creation ----------------------------------------------------------------------------------

int CAreasMng::CreateFromComponent(int& cursor, const olk::CAString& componentName,
                                   std::vector<SComponentProperty>* properties, const Matrix4& transform)
{
    // Creates one area per call and is meant to be called again with the same cursor until it
    // answers -1. With the properties A, ItemsArea, gate, ItemsArea, yard and cursor 0, the first
    // call makes "gate" and leaves the cursor at 2, the second makes "yard" and leaves it at 4,
    // and the third sets it to 5 and answers -1.
    if (!properties || properties->empty() || cursor < 0 || cursor >= static_cast<int>(properties->size()))
        return -1;
    const int size = static_cast<int>(properties->size());
    while (cursor < size && !((*properties)[size_t(cursor)].name == "ItemsArea"))
        ++cursor;
    // A definition needs the property after it, which carries the use name and the points, so one
    // in last place yields no area.
    if (cursor >= size - 1) {
        cursor = size;
        return -1;
    }
    const SComponentProperty& definition = (*properties)[size_t(cursor)];
    ++cursor;
    const SComponentProperty& use = (*properties)[size_t(cursor)];
    auto area = std::make_unique<CItemsArea>(componentName, use.name, properties);
    area->SetSettings(definition.floats);
    area->SetPointsFromList(use.ints);
    area->ApplyTransform(transform);
    areas.push_back(std::move(area));
    return Count() - 1;
}

// --- searches ----------------------------------------------------------------------------------

bool CAreasMng::Matches(int index, const char* useName, const char* componentName) const
{
    // Disabled areas are invisible to the name searches, though their index still works in the
    // queries. A null component name accepts an area of any component.
    const CItemsArea& a = *areas[size_t(index)];
    return !a.disabled && NameEquals(a.areaUseName, useName) && (!componentName || NameEquals(a.componentName, componentName));
}

int CAreasMng::FindFromCursor(const char* useName, const char* componentName)
{
    // The search begins at the last hit itself, not after it, so asking again for the same name
    // gives the same area. It then wraps round: with five areas and the cursor at 3, the order is
    // 3, 4, 0, 1, 2.
    if (m_cursor < 0 || m_cursor >= Count())
        m_cursor = 0;
    for (int i = m_cursor; i < Count(); ++i)
        if (Matches(i, useName, componentName))
            return m_cursor = i;
    for (int i = 0; i < m_cursor; ++i)
        if (Matches(i, useName, componentName))
            return m_cursor = i;
    return -1;
}

int CAreasMng::FindArea(const char* useName)
{
    return FindFromCursor(useName, nullptr);
}

int CAreasMng::FindComponentArea(const char* useName, const char* componentName)
{
    // Null becomes an empty name here, because passing null on would match areas of any component.
    return FindFromCursor(useName, componentName ? componentName : "");
}

int CAreasMng::FindAreaFrom(int start, const char* useName)
{
    // Unlike the cursor search this one does not wrap, so a caller can go through all matches by
    // passing the last hit plus one and stop at -1.
    m_cursor = start;
    for (int i = start < 0 ? 0 : start; i < Count(); ++i)
        if (Matches(i, useName, nullptr))
            return m_cursor = i;
    return -1;
}

bool CAreasMng::FindAreaHitBySegment(const char* useName, const Vector3& start, const Vector3& end, int& area,
                                     int& point) const
{
    // Areas are tried in list order and the first one hit answers, even if a later one lies nearer
    // to the start. Both outputs stay untouched when nothing is hit.
    for (int i = 0; i < Count(); ++i) {
        if (!Matches(i, useName, nullptr))
            continue;
        const int hit = areas[size_t(i)]->FindPointHitBySegment(start, end);
        if (hit >= 0) {
            area = i;
            point = hit;
            return true;
        }
    }
    return false;
}

// --- forwarding queries ------------------------------------------------------------------------

int CAreasMng::GetPointCount(int index) const
{
    return IsValid(index) ? areas[size_t(index)]->GetPointCount() : 0;
}

bool CAreasMng::GetPoint(int index, int point, Vector3& out) const
{
    if (!IsValid(index))
        return false;
    // The local point keeps the caller's value unchanged when the area has no such point.
    Vector3 p;
    if (!areas[size_t(index)]->GetPoint(point, p))
        return false;
    out = p;
    return true;
}

void CAreasMng::GetFieldCentre(int index, int point, Vector3& out) const
{
    if (IsValid(index))
        areas[size_t(index)]->GetFieldCentre(point, out);
}

bool CAreasMng::GetRandomPoint(int index, Vector3& out) const
{
    return IsValid(index) && areas[size_t(index)]->GetRandomPoint(out);
}

bool CAreasMng::GetCentre(int index, Vector3& out) const
{
    if (!IsValid(index))
        return false;
    areas[size_t(index)]->GetCentre(out);
    return true;
}

bool CAreasMng::GetExtent(int index, float& x, float& y, float& z) const
{
    if (!IsValid(index))
        return false;
    areas[size_t(index)]->GetExtent(x, y, z);
    return true;
}

bool CAreasMng::ContainsPoint(int index, const Vector3& point, bool compareHeights)
{
    return IsValid(index) && areas[size_t(index)]->ContainsPoint(point, compareHeights);
}

int CAreasMng::GetPointRotation(int index, int point)
{
    return IsValid(index) ? areas[size_t(index)]->GetPointRotation(point) : 0;
}

bool CAreasMng::ToAreaLocal(int index, const Vector3& point, Vector3& out) const
{
    if (!IsValid(index))
        return false;
    // Area-local means shifted by the origin only, with no rotation: with origin (100, 200, 0),
    // the point (110, 195, 5) becomes (10, -5, 5). FromAreaLocal is the exact reverse.
    const Vector3 o = areas[size_t(index)]->GetOrigin();
    out = Vector3(point.x - o.x, point.y - o.y, point.z - o.z);
    return true;
}

bool CAreasMng::FromAreaLocal(int index, const Vector3& point, Vector3& out) const
{
    if (!IsValid(index))
        return false;
    const Vector3 o = areas[size_t(index)]->GetOrigin();
    out = Vector3(point.x + o.x, point.y + o.y, point.z + o.z);
    return true;
}

bool CAreasMng::GetComponentName(int index, olk::CAString& out) const
{
    if (!IsValid(index))
        return false;
    out = areas[size_t(index)]->componentName;
    return true;
}

olk::CAString CAreasMng::GetUseName(int index) const
{
    return IsValid(index) ? areas[size_t(index)]->areaUseName : olk::CAString();
}

CAreasMng::AreaList CAreasMng::TakeAll()
{
    // Ownership of the areas goes to the caller. The cursor returns to 0 along with the emptied
    // list, and indices found earlier no longer name anything.
    AreaList out = std::move(areas);
    areas.clear();
    m_cursor = 0;
    return out;
}

void CAreasMng::Append(AreaList& list)
{
    // New areas go to the end, so the indices of those already in the set stay valid. The source
    // list is left empty, as its pointers have been moved out.
    for (std::unique_ptr<CItemsArea>& area : list)
        areas.push_back(std::move(area));
    list.clear();
}

void CAreasMng::TransformAll(const Matrix4& matrix)
{
    for (int i = Count() - 1; i >= 0; --i) {
        m_cursor = i;
        areas[size_t(i)]->ApplyTransform(matrix);
    }
}

void CAreasMng::PlaceModels(int index, UScene* scene, const char* modelFile)
{
    ModelManager* models = AppModels();
    if (!IsValid(index) || !models)
        return;
    // The reference taken by this load is held only while the area places its models and is given
    // back below.
    BasicModelBase* model = reinterpret_cast<BasicModelBase*>(models->LoadModel(modelFile, true));
    areas[size_t(index)]->PlaceModels(scene, model);
    if (model)
        models->ReleaseModel(model, false);
}

bool CAreasMng::PlaceModelAt(int index, int point, UScene* scene, const char* modelFile)
{
    if (!IsValid(index))
        return false;
    ModelManager* models = AppModels();
    BasicModelBase* model = models ? reinterpret_cast<BasicModelBase*>(models->LoadModel(modelFile, true)) : nullptr;
    areas[size_t(index)]->PlaceModelAt(point, scene, model);
    if (model)
        models->ReleaseModel(model, false);
    return true;
}

void CAreasMng::RemoveModels(int index, UScene*)
{
    if (IsValid(index))
        areas[size_t(index)]->RemoveModels();
}

bool CAreasMng::ShowAreaMesh(int index, ZUNUScene* scene, SceneNode* parent)
{
    if (!IsValid(index))
        return false;
    return areas[size_t(index)]->BuildAreaMesh(scene, parent, 0.0f, 1.0f, 0.0f, 1.0f) != nullptr;
}

void CAreasMng::DrawDebug() const
{
    for (int i = 0; i < Count(); ++i)
        if (!areas[size_t(i)]->disabled)
            areas[size_t(i)]->DrawDebug(i == selectedArea);
}

// --- the manager -------------------------------------------------------------------------------

CAreaMng::CAreaMng(CTactGame* game)
    : CTactMngBase(game)
{
    // Without a game or an active scene the cast scene stays null, and CastDown then finds nothing
    // until SetMapServices provides one.
    m_models = AppModels();
    m_tactScene = game ? game->GetActiveScene() : nullptr;
    m_castScene = m_tactScene ? m_tactScene->GetScene() : nullptr;
}

void CAreaMng::SetMapServices(CPlatformMng* platforms, UScene* scene)
{
    m_managers[TMS_PLATFORM] = platforms;
    m_castScene = scene;
}

CAreaMng::CAreaMng() = default;

CAreaMng::~CAreaMng() = default;

// The previous set is handed back to the caller, and is deleted if the result is ignored. Area
// indices obtained before the exchange belong to that old set.
std::unique_ptr<CAreasMng> CAreaMng::SetAreaSet(std::unique_ptr<CAreasMng> set)
{
    std::unique_ptr<CAreasMng> previous = std::move(m_areas);
    m_areas = std::move(set);
    return previous;
}

int CAreaMng::FindArea(const char* useName)
{
    // Without a set the forwarding methods answer as for an area that was not found: -1 from
    // searches, false from queries.
    return m_areas ? m_areas->FindArea(useName) : -1;
}

int CAreaMng::FindAreaFrom(int start, const char* useName)
{
    return m_areas ? m_areas->FindAreaFrom(start, useName) : -1;
}

int CAreaMng::FindComponentArea(const char* useName, const char* componentName)
{
    return m_areas ? m_areas->FindComponentArea(useName, componentName) : -1;
}

bool CAreaMng::GetComponentName(int index, olk::CAString& out) const
{
    return m_areas && m_areas->GetComponentName(index, out);
}

bool CAreaMng::GetAreaCentre(int index, Vector3& out) const
{
    return m_areas && m_areas->GetCentre(index, out);
}

bool CAreaMng::GetAreaExtent(int index, float& x, float& y, float& z) const
{
    return m_areas && m_areas->GetExtent(index, x, y, z);
}

bool CAreaMng::ToAreaLocal(int index, const Vector3& point, Vector3& out) const
{
    return m_areas && m_areas->ToAreaLocal(index, point, out);
}

bool CAreaMng::FromAreaLocal(int index, const Vector3& point, Vector3& out) const
{
    return m_areas && m_areas->FromAreaLocal(index, point, out);
}

bool CAreaMng::ShowAreaMesh(int index, ZUNUScene* scene, SceneNode* parent)
{
    return m_areas && m_areas->ShowAreaMesh(index, scene, parent);
}

void CAreaMng::DrawDebug() const
{
    if (m_areas)
        m_areas->DrawDebug();
}

int CAreaMng::FindAreaAt(const char* useName, const Vector3& point, bool compareHeights)
{
    if (!m_areas)
        return -1;
    // Several areas may share a use name, so each enabled one is tried in turn until one contains
    // the point. Passing i + 1 moves past the area just rejected; the loop ends because a start at
    // the end of the list answers -1.
    for (int i = m_areas->FindAreaFrom(0, useName); i >= 0; i = m_areas->FindAreaFrom(i + 1, useName))
        if (m_areas->ContainsPoint(i, point, compareHeights))
            return i;
    return -1;
}

CPlatformMng* CAreaMng::PlatformMng() const
{
    // The result is null when the slot is empty or holds another type of manager, so callers must
    // check it.
    return dynamic_cast<CPlatformMng*>(GetManager(TMS_PLATFORM));
}

bool CAreaMng::CastDown(const Vector3& point, Vector3& hit) const
{
    if (!m_castScene)
        return false;
    // The cast covers 150 units either way, so a point at height 40 is tested from 190 down to
    // -110. This tolerates points lying somewhat above or below the ground.
    const Vector3 start(point.x, point.y, point.z + 150.0f);
    const Vector3 end(point.x, point.y, point.z - 150.0f);
    int material = -1;
    return IntersectSegmentAll(m_castScene, start, end, &hit, &material) != nullptr;
}

bool CAreaMng::GetAreaFields(int index, std::vector<SFieldId>& fields) const
{
    CPlatformMng* platforms = PlatformMng();
    if (!m_areas || !m_areas->IsValid(index) || !platforms)
        return false;
    // Fields are appended in point order. The list is not cleared and duplicates are kept, so two
    // points over the same field add it twice.
    const CItemsArea& area = *m_areas->GetArea(index);
    for (int i = 0; i < area.GetPointCount(); ++i) {
        Vector3 centre;
        area.GetFieldCentre(i, centre);
        Vector3 hit;
        SFieldId field;
        // The level's collision need not cover every walkable platform (a map without collision
        // models, a deck added later): where the cast meets nothing, the platforms answer for the
        // square's centre themselves.
        if ((CastDown(centre, hit) && platforms->GetFieldAtPosition(hit, field)) ||
            platforms->GetFieldAtPosition(centre, field))
            fields.push_back(field);
    }
    return !fields.empty();
}

bool CAreaMng::GetFieldAtAreaPoint(int index, const Vector3& point, SFieldId& field, bool retry) const
{
    CPlatformMng* platforms = PlatformMng();
    if (!m_areas || !platforms)
        return false;
    Vector3 candidate;
    // Set to false once a random point of the area has replaced the given one. The field may then
    // still be filled in, but the answer is false because it does not lie under the point that was
    // asked for.
    bool canSucceed = true;
    if (!CastDown(point, candidate)) {
        if (!m_areas->GetRandomPoint(index, candidate))
            return false;
        canSucceed = false;
    }
    SFieldId found;
    if (platforms->GetFieldAtPosition(candidate, found)) {
        field = found;
        return canSucceed;
    }
    // The last resort fills the field from another random point of the area, or failing that with
    // a random field of the map. The answer remains false, which tells the caller that the field
    // is only a substitute.
    if (retry) {
        Vector3 other;
        if (m_areas->GetRandomPoint(index, other) && platforms->GetFieldAtPosition(other, found))
            field = found;
        else
            platforms->GetRandomField(field);
    }
    return false;
}

void CAreaMng::RefreshModelManager()
{
    // The manager keeps its own copy of this pointer, so it has to be fetched again after the
    // shared one changes.
    m_models = AppModels();
}

MemoryUsageReport& CAreaMng::ReportMemory(MemoryUsageReport& report) const
{
    // Only the manager object itself is counted, not the area set it owns.
    report.Add(uint32_t(sizeof(CAreaMng)), "AreaMng");
    return report;
}

int CAreasMng::LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options)
{
    // ReadRecordFile supplies the flags and the stream; the lambda adds the caller's options and
    // leaves the reading to LoadSave.
    return ReadRecordFile(fs, path, "Area set",
                          [&](int flags, CMDSStream* in) { return LoadSave(flags, in, "", options); });
}
