/*
 * Keeps a set of 50 x 50 map squares as corner points and answers geometric questions about them.
 * Set-up has an order: the settings come first, because their fourth value decides how the point
 * list is split, then the points, then the transform, which rewrites the points in place. One
 * point index is shared by the envelope, the rotations and the model nodes. Hit tests depend on
 * the model box that PlaceModels records, and the save helpers pass the corners through one static
 * float list.
 */
#include "game/map/areas/CItemsArea.h"

#include "game/map/areas/CComponent.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/scene/game/ZUNUScene.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/Random.h"

#include <GL/gl.h>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

constexpr float ANGLE_FACTOR = 57.29578f;   // radians to degrees as the area transform counts them

// An inverted box, max below min on every axis, so that the first point added sets both ends.
void EmptyBox(AABBox& box)
{
    box.max = Vector3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    box.min = Vector3(FLT_MAX, FLT_MAX, FLT_MAX);
}

} // namespace

CItemsArea::CItemsArea()
    : settings{0.0f, 0.0f, 360.0f, 0.0f}
{
    EmptyBox(modelBox);
}

CItemsArea::CItemsArea(const olk::CAString& component, const olk::CAString& useName,
                       std::vector<SComponentProperty>* properties)
    : CItemsArea()
{
    componentName = component;
    areaUseName = useName;
    propertyList = properties;
}

CItemsArea::~CItemsArea()
{
    // False keeps the destructor away from the borrowed property list, which may be gone by now.
    Clear(false);
}

void CItemsArea::SetSettings(const std::vector<float>& values)
{
    settings = values;
    settings.resize(4, 0.0f);
}

// The list holds one leading value, then x, y, z per point, then, if the fourth setting is not
// zero, one rotation per point. With rotations a list of 9 gives (9 - 1) / 4 = 2 points from
// indices 1 to 6 and rotations from 7 and 8; without them it gives 8 / 3 = 2 points and the last
// two numbers are ignored.
void CItemsArea::SetPointsFromList(const std::vector<int>& list)
{
    envelope.clear();
    rotArray.clear();
    if (list.empty()) {
        // Nothing to take the first value from.
        firstValue = 0;
        return;
    }
    const bool ownRotations = settings.size() > 3 && settings[3] != 0.0f;
    const int n = static_cast<int>(list.size());
    const int m = ownRotations ? (n - 1) / 4 : (n - 1) / 3;
    firstValue = list[0];
    for (int j = 0; j < m; ++j) {
        const Vector3 p(static_cast<float>(list[size_t(1 + 3 * j)]), static_cast<float>(list[size_t(2 + 3 * j)]),
                        static_cast<float>(list[size_t(3 + 3 * j)]));
        envelope.push_back(p);
        originPointX = std::min(originPointX, p.x);
        originPointY = std::min(originPointY, p.y);
        originPointZ = std::min(originPointZ, p.z);
    }
    if (ownRotations)
        rotArray.assign(list.begin() + 3 * m + 1, list.end());
}

// The corners are overwritten and the matrix is replaced, not multiplied, so a second call moves
// corners that were already moved while transform holds just the last step.
void CItemsArea::ApplyTransform(const Matrix4& m)
{
    for (Vector3& p : envelope)
        m.TransformPoint(p);
    if (!envelope.empty()) {
        // The minimum starts again from a moved corner; the old origin could be a value that no
        // point has any more.
        originPointX = envelope[0].x;
        originPointY = envelope[0].y;
        originPointZ = envelope[0].z;
        for (const Vector3& p : envelope) {
            originPointX = std::min(originPointX, p.x);
            originPointY = std::min(originPointY, p.y);
            originPointZ = std::min(originPointZ, p.z);
        }
    }
    Vector3 axis;
    float angle = 0.0f;
    m.GetRotationAxisAngle(axis, angle);
    // Cut to whole degrees, since the rotations are integers. A turn of 90 on a rotation of 300
    // gives 390 % 360 = 30; a negative sum stays negative.
    const int a = static_cast<int>(angle * ANGLE_FACTOR);
    settings.resize(4, 0.0f);
    settings[1] = static_cast<float>(static_cast<int>(a + settings[1]) % 360);
    settings[2] = static_cast<float>(static_cast<int>(a + settings[2]) % 450);
    if (settings[3] != 0.0f)
        for (int& r : rotArray)
            r = (a + r) % 360;
    transform = m;
}

bool CItemsArea::GetPoint(int i, Vector3& out) const
{
    if (i < 0 || i >= GetPointCount()) {
        out = Vector3(0.0f, 0.0f, 0.0f);
        return false;
    }
    out = envelope[size_t(i)];
    return true;
}

// The half-square offset is added in the area's own axes and then carried back to the world,
// because a turned area's squares extend in turned directions: after a quarter turn
// counterclockwise (25, 25) becomes (-25, 25). This needs transform to be the matrix that moved
// the corners.
bool CItemsArea::GetFieldCentre(int i, Vector3& out) const
{
    if (i < 0 || i >= GetPointCount())
        return false;
    Matrix4 inverse;
    transform.GetInverse(inverse);
    Vector3 local;
    inverse.TransformPoint(envelope[size_t(i)], local);
    local.x += SQUARE / 2;
    local.y += SQUARE / 2;
    transform.TransformPoint(local, out);
    return true;
}

// The mean corner plus half a square: corners at x = 0, 50 and 100 give 50 + 25 = 75, the middle
// of the strip from 0 to 150.
void CItemsArea::GetCentre(Vector3& out) const
{
    out = Vector3(0.0f, 0.0f, 0.0f);
    if (envelope.empty())
        return;
    for (const Vector3& p : envelope) {
        out.x += p.x;
        out.y += p.y;
        out.z += p.z;
    }
    const float n = static_cast<float>(envelope.size());
    out = Vector3(out.x / n + SQUARE / 2, out.y / n + SQUARE / 2, out.z / n);
}

// Measures from corner to corner, without the width of the last square: corners at x = 0, 50 and
// 100 give 100, not 150.
void CItemsArea::GetExtent(float& x, float& y, float& z) const
{
    AABBox box;
    EmptyBox(box);
    for (const Vector3& p : envelope)
        box.AddPoint(p);
    x = box.max.x - box.min.x;
    y = box.max.y - box.min.y;
    z = box.max.z - box.min.z;
}

bool CItemsArea::GetRandomPoint(Vector3& out) const
{
    if (envelope.empty())
        return false;
    out = envelope[size_t(olk::Rand()) % envelope.size()];
    return true;
}

// The upper x and y edges are excluded so that neighbours do not both claim a shared edge: with
// corners at 100 and 150, x = 150 belongs to the second. The first match wins; after a miss
// lastFoundPoint keeps its old value.
bool CItemsArea::ContainsPoint(const Vector3& point, bool testHeight)
{
    for (size_t i = 0; i < envelope.size(); ++i) {
        const Vector3& c = envelope[i];
        if (c.x <= point.x && point.x < c.x + SQUARE && c.y <= point.y && point.y < c.y + SQUARE &&
            (!testHeight || (c.z - SQUARE <= point.z && point.z <= c.z + SQUARE))) {
            lastFoundPoint = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Tests the model's box at each corner instead of the flat square, so PlaceModels must have been
// given a model first. The hit nearest to the start wins, and on equal distances the lower index
// stays.
int CItemsArea::FindPointHitBySegment(const Vector3& start, const Vector3& end) const
{
    const Vector3 direction(end.x - start.x, end.y - start.y, end.z - start.z);
    int best = -1;
    float bestDistance = FLT_MAX;
    for (size_t i = 0; i < envelope.size(); ++i) {
        const Vector3& c = envelope[i];
        AABBox box = modelBox;
        // The same lift of 20 as in PointMatrix, so that the boxes match the placed models.
        box.max = Vector3(box.max.x + c.x, box.max.y + c.y, box.max.z + c.z + 20.0f);
        box.min = Vector3(box.min.x + c.x, box.min.y + c.y, box.min.z + c.z + 20.0f);
        Vector3 hit;
        if (!box.IntersectSegment(start, direction, hit))
            continue;
        const float dx = hit.x - start.x, dy = hit.y - start.y, dz = hit.z - start.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Not const, because missing rotations are stored as 0 on request: with six points and two
// rotations, index 4 grows the list to five. A bad index reads the last point's rotation.
int CItemsArea::GetPointRotation(int i)
{
    if (envelope.empty())
        return 0;
    if (i < 0 || i >= GetPointCount())
        i = GetPointCount() - 1;
    if (static_cast<int>(rotArray.size()) < i + 1)
        rotArray.resize(size_t(i + 1), 0);
    return rotArray[size_t(i)];
}

// Ground at height 4 under a point at 10 gives 24. On a miss the point stays as it was, so a
// caller may ignore the answer and go on with the old height.
bool CItemsArea::SnapToGround(UScene* scene, Vector3& point)
{
    if (!scene)
        return false;
    const Vector3 start(point.x, point.y, point.z + 150.0f);
    const Vector3 end(point.x, point.y, point.z - 150.0f);
    Vector3 hit;
    int material = -1;
    if (!IntersectSegmentAll(scene, start, end, &hit, &material))
        return false;
    point = Vector3(hit.x, hit.y, hit.z + 20.0f);
    return true;
}

// --- visuals and models ------------------------------------------------------------------------

SceneNode* CItemsArea::BuildAreaMesh(ZUNUScene* target, SceneNode* parent, float r, float g, float b, float a)
{
    const SceneResources resources = SceneResources::Get();
    if (!target || !resources.meshes)
        return nullptr;
    MeshBase* mesh = resources.meshes->CreateMesh(0, 0);
    if (!mesh)
        return nullptr;
    static const int AREA_LAYOUT[VC_COUNT] = {3, 2, 0, 0, 0, 0, 0};
    mesh->SetVertexType(AREA_LAYOUT);
    mesh->SetName("areaMesh");
    const int points = GetPointCount();
    mesh->ReserveVertices(4 * points);
    mesh->AllocGroups(1);
    PrimitiveGroup group;
    group.type = PT_LIST;
    group.indexSize = 4;
    group.Resize(6 * points);
    int index = 0;
    for (int i = 0; i < points; ++i) {
        const Vector3& p = envelope[size_t(i)];
        bool ok = true;
        Vector3 first = p;
        SnapToGround(target, first);
        const float h = first.z;
        const float v0[5] = {first.x, first.y, first.z, 0.0f, 0.0f};
        mesh->AddVertex(v0);
        const float offsets[3][4] = {{SQUARE, 0.0f, 1.0f, 0.0f}, {0.0f, SQUARE, 0.0f, 1.0f}, {SQUARE, SQUARE, 1.0f, 1.0f}};
        for (const auto& o : offsets) {
            // The search starts from the first corner's height; a corner without ground keeps that
            // height and so passes the steepness test.
            Vector3 corner(p.x + o[0], p.y + o[1], h);
            SnapToGround(target, corner);
            if (std::fabs(corner.z - h) > 60.0f)
                ok = false;
            const float v[5] = {corner.x, corner.y, corner.z, o[2], o[3]};
            mesh->AddVertex(v);
        }
        const uint32_t base = static_cast<uint32_t>(4 * i);
        const uint32_t quad[6] = {base, base + 1, base + 3, base, base + 3, base + 2};
        // A rejected square keeps its six indices, but they all name its first vertex, which gives
        // two triangles of no area. The index count reserved above stays right.
        for (uint32_t q : quad)
            group.SetIndex(index++, ok ? q : base);
    }
    mesh->SetGroupMove(group, 0);
    mesh->ReleaseBuffers();

    auto* leaf = static_cast<SceneModelLeaf*>(target->CreateNodeOfType(SceneNode::TYPE_MODEL_LEAF));
    if (!leaf)
        return nullptr;
    leaf->SetBSPObject(true, true);
    leaf->SetFlags(SceneNode::FLAG_FRUSTUM_CULLED, false, true);
    leaf->SetMaterialOverride(false, false);
    leaf->SetMesh(mesh, resources.meshes);
    if (!target->AreFxMaterialsMade())
        target->CreateFxMaterials();
    leaf->SetMaterial(target->GetAreaMaterial());
    leaf->SetDefaultColor(r, g, b, a);
    if (parent)
        parent->AddChild(leaf, nullptr);
    else
        target->AddNode(leaf, nullptr);
    return leaf;
}

Matrix4 CItemsArea::PointMatrix(int i) const
{
    const Vector3& p = envelope[size_t(i)];
    Matrix4 m;
    m.MakeTranslation(p.x, p.y, p.z + 20.0f);
    if (settings.size() > 3 && settings[3] != 0.0f && i < static_cast<int>(rotArray.size()))
        m.RotateDeg(static_cast<float>(rotArray[size_t(i)]), Vector3(0.0f, 0.0f, 1.0f));
    return m;
}

// Nodes are pushed in point order so that pointModels[i] belongs to envelope[i]. A null scene just
// removes the old models; a null model keeps the previous box for the hit tests.
void CItemsArea::PlaceModels(UScene* target, BasicModelBase* model)
{
    if (model)
        modelBox = model->GetBoundingBox();
    scene = target;
    RemoveModels();
    if (!scene)
        return;
    modelGroup = scene->CreateModelNode(nullptr, nullptr, nullptr, -1, false);
    if (!modelGroup)
        return;
    for (int i = 0; i < GetPointCount(); ++i) {
        const Matrix4 m = PointMatrix(i);
        pointModels.push_back(scene->CreateModelNode(modelGroup, model, &m, -1, false));
    }
    modelGroup->SetRenderMode(renderMode, true);
    modelGroup->UnhideRecursive();
}

// Works without an earlier PlaceModels if a scene is passed. The model box is not updated here, so
// hit tests go on using the one from PlaceModels.
void CItemsArea::PlaceModelAt(int i, UScene* target, BasicModelBase* model)
{
    if (i < 0 || i >= GetPointCount())
        return;
    if (!target)
        target = scene;
    if (!target)
        return;
    if (!modelGroup)
        modelGroup = target->CreateModelNode(nullptr, nullptr, nullptr, -1, false);
    if (!modelGroup)
        return;
    if (i < static_cast<int>(pointModels.size()) && pointModels[size_t(i)]) {
        delete pointModels[size_t(i)]->Detach();
        pointModels[size_t(i)] = nullptr;
    }
    const Matrix4 m = PointMatrix(i);
    SceneNode* node = target->CreateModelNode(modelGroup, model, &m, -1, false);
    // Gaps are filled with null: index 4 in an empty list makes five slots, and the check above
    // skips the null ones.
    if (static_cast<int>(pointModels.size()) < i + 1)
        pointModels.resize(size_t(i + 1), nullptr);
    pointModels[size_t(i)] = node;
    modelGroup->SetRenderMode(renderMode, true);
    modelGroup->UnhideRecursive();
}

// The model nodes were created under the group, so their pointers are dropped with it instead of
// being deleted one by one.
void CItemsArea::RemoveModels()
{
    if (modelGroup)
        delete modelGroup->Detach();
    modelGroup = nullptr;
    pointModels.clear();
}

// Two crossing diagonals per square, repeated in three colours one unit apart so that they show
// side by side, 10 units above the corner.
void CItemsArea::DrawDebug(bool selected) const
{
    if (disabled || hidden)
        return;
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_LINES);
    auto diagonals = [](float x, float y, float z, float dx) {
        glVertex3f(x + dx, y, z);
        glVertex3f(x + dx + SQUARE, y + SQUARE, z);
        glVertex3f(x + dx + SQUARE, y, z);
        glVertex3f(x + dx, y + SQUARE, z);
    };
    for (auto it = envelope.rbegin(); it != envelope.rend(); ++it) {
        const float x = it->x, y = it->y, z = it->z + 10.0f;
        glColor3f(1.0f, 1.0f, 1.0f);
        diagonals(x, y, z, 0.0f);
        glColor3f(0.0f, 1.0f, 0.0f);
        diagonals(x, y, z, 1.0f);
        glColor3f(0.0f, 0.0f, 1.0f);
        diagonals(x, y, z, -1.0f);
        if (selected) {
            glColor3f(1.0f, 1.0f, 1.0f);
            glVertex3f(x - 3.0f, y + 1.0f, z);
            glVertex3f(x + 47.0f, y + 51.0f, z);
            glVertex3f(x + 47.0f, y - 1.0f, z);
            glVertex3f(x - 3.0f, y + 49.0f, z);
            diagonals(x, y, z, -2.0f);
        }
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

// --- saving and removal ------------------------------------------------------------------------

std::vector<float>& CItemsArea::SharedFloats()
{
    static std::vector<float> floats;
    return floats;
}

// Overwrites the list that all areas share, so the numbers must be used before another area
// flattens its own.
void CItemsArea::FlattenEnvelope() const
{
    std::vector<float>& floats = SharedFloats();
    floats.clear();
    for (const Vector3& p : envelope) {
        floats.push_back(p.x);
        floats.push_back(p.y);
        floats.push_back(p.z);
    }
}

// The shared list must hold this area's numbers by now. An incomplete rest is ignored: 7 floats
// give 2 corners.
void CItemsArea::RestoreEnvelope()
{
    const std::vector<float>& floats = SharedFloats();
    envelope.clear();
    for (size_t i = 0; i + 3 <= floats.size(); i += 3)
        envelope.emplace_back(floats[i], floats[i + 1], floats[i + 2]);
    settings.resize(4, 0.0f);
}

bool CItemsArea::DropFirstPoint()
{
    if (!envelope.empty())
        envelope.erase(envelope.begin());
    return true;
}

// The matching entry goes together with the one in front of it: a name found at index 3 erases
// entries 2 and 3. A match at index 0 has no entry in front, so nothing is erased.
bool CItemsArea::RemoveFromComponent()
{
    if (!propertyList)
        return false;
    std::vector<SComponentProperty>& list = *propertyList;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].name == areaUseName.c_str()) {
            if (i == 0)
                return false;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i - 1), list.begin() + static_cast<std::ptrdiff_t>(i + 1));
            return true;
        }
    }
    return false;
}

// Forgets the model nodes without deleting them; RemoveModels is the call that deletes. The count
// is taken before the envelope is emptied.
int CItemsArea::Clear(bool removeFromComponent)
{
    const int count = GetPointCount();
    envelope.clear();
    rotArray.clear();
    if (removeFromComponent)
        RemoveFromComponent();
    scene = nullptr;
    pointModels.clear();
    return count;
}
