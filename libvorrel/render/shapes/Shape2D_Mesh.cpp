// What a shape's objects make for drawing: their texture's material, meshes swept from an outline
// along a circle arc, and the great-circle tracks of the globe.
#include "libvorrel/render/shapes/Shape2D.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double DEG = 0.017453292519943295;
const Vector3 AXIS_X(1, 0, 0);
const Vector3 AXIS_Y(0, 1, 0);
const Vector3 AXIS_Z(0, 0, 1);

// The clip angle margin: the arc (in degrees on a circle of the given radius) that half the width of a
// profile cut at the given slant reaches beyond the cutting plane; 360 when it reaches past the circle.
double ClipMargin(float angleA, float angleB, float width, float radius)
{
    const double slant = std::max(std::fabs(angleA), std::fabs(angleB));
    if (!(slant > 0.0))
        return 0.0;
    const double reach = std::tan(slant * DEG) * width / 2.0;
    if (reach < radius)
        return std::asin(reach / radius) / DEG;
    return 360.0;
}

Matrix4 Translation(float x, float y, float z)
{
    Matrix4 m;
    m.MakeTranslation(x, y, z);
    return m;
}

Matrix4 RotationDeg(float angle, const Vector3& axis)
{
    Matrix4 m;
    m.MakeRotationDeg(angle, axis);
    return m;
}

// translation (0, a, 0), then the rotation about X, then translation (0, -a, 0): the circle the
// profile travels on has its centre at (0, -a, 0).
Matrix4 SweepTransform(float radius, double angle)
{
    Matrix4 n = Translation(0, radius, 0);
    n.PostMultiply(RotationDeg(static_cast<float>(angle), AXIS_X));
    n.PostMultiply(Translation(0, -radius, 0));
    return n;
}

// The profile's edge normal for the edge from a to b: the unit direction turned by (x, y) -> (y, -x).
bool EdgeNormal(const float* a, const float* b, float out[2])
{
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) {
        out[0] = out[1] = 0.0f;
        return false;
    }
    out[0] = dy / length;
    out[1] = -dx / length;
    return true;
}

// Directions on the sphere are worked out in double precision: the heading comes from an arc cosine,
// which float rounding near -1 and 1 would turn into a visible drift along long tracks.
struct Direction
{
    double x, y, z;

    double Dot(const Direction& o) const { return x * o.x + y * o.y + z * o.z; }
    Direction Cross(const Direction& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    Direction Reversed() const { return {-x, -y, -z}; }
    double Normalize()
    {
        const double length = std::sqrt(x * x + y * y + z * z);
        if (length > 0.0) {
            x /= length;
            y /= length;
            z /= length;
        }
        return length;
    }
    Vector3 ToVector3() const { return Vector3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)); }
};

Direction UnitOnSphere(double longitude, double latitude)
{
    const double lon = longitude * DEG, lat = latitude * DEG;
    return {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)};
}

double AcosDeg(double cosine)
{
    return std::acos(std::clamp(cosine, -1.0, 1.0)) / DEG;
}

// The clip angles of one end of a track: for every point, the angle between the plane through the end
// and the point and the track's plane; the smallest angle on either side gives the two cuts.
// false when no point gives a plane.
bool ClipAngles(const Direction& end, const Direction& trackAxis, const Direction& otherEnd,
                const std::vector<float>& points, double& leastG, double& leastH)
{
    leastG = leastH = 360.0;
    bool any = false;
    for (size_t i = 0; i + 1 < points.size(); i += 2) {
        Direction plane = end.Cross(UnitOnSphere(points[i], points[i + 1]));
        if (plane.Normalize() == 0.0)
            continue;   // the point is the end itself or its antipode: it spans no plane
        double g = AcosDeg(plane.Dot(trackAxis));
        if (plane.Dot(otherEnd) < 0.0)
            g = 360.0 - g;
        leastG = std::min(leastG, g);
        leastH = std::min(leastH, 360.0 - g);
        any = true;
    }
    return any;
}
}

void Shape2D::SetManagers(MeshManager* meshes, MaterialManager* materials)
{
    m_meshManager = meshes;
    m_materialManager = materials;
}

int Shape2D::CreateShapeMaterial(int object)
{
    if (!m_materialManager || object < 0 || object >= static_cast<int>(m_objects.size()))
        return 0;
    const Shape2DObject& shape = m_objects[object];
    if (shape.texture.empty())
        return 0;
    Material material(m_materialManager->GetTextureManager());
    material.name = "ShapeMat";
    material.AddTextureStage(shape.texture.c_str(), 0, true, true, false);
    material.colour = Vector4(shape.backgroundColour[0], shape.backgroundColour[1], shape.backgroundColour[2], 1.0f);
    return m_materialManager->CreateMaterial(material, false);
}

void Shape2D::BuildSweptMesh(MeshBase*& out, int object, float radius, float arcAngle, float angleStep, float c,
                             float d, float e, float f, const Matrix4* matrix)
{
    out = nullptr;
    if (!m_meshManager || object < 0 || object >= static_cast<int>(m_objects.size()))
        return;
    const Shape2DObject& shape = m_objects[object];
    if (shape.polygons.empty())
        return;
    const Shape2DPolygon& profile = shape.polygons[0];
    const int k = profile.mergedCount;
    // A step below a hundredth of a degree or a profile without an edge makes no sensible mesh.
    if (k < 2 || static_cast<int>(profile.merged.size()) < 2 * k || !(angleStep >= 0.01f) || !std::isfinite(angleStep) ||
        !std::isfinite(radius) || !std::isfinite(arcAngle))
        return;

    const float width = GetObjectWidth(object);
    const float minX = GetObjectMinX(object);
    double startMargin = ClipMargin(c, d, width, radius) + 0.5;
    const double endMargin = ClipMargin(e, f, width, radius);

    const int fullRings = static_cast<int>(std::floor(360.0 / angleStep + 1.0));
    const double sweep = endMargin + startMargin + arcAngle;
    const bool full = sweep >= 360.0;
    int rings = fullRings;
    if (full)
        startMargin = 0.0;
    else
        rings = static_cast<int>(std::floor(sweep / angleStep + 2.0));
    if (rings < 2)
        return;

    const bool textured = !shape.texture.empty();
    const bool sharp = shape.normalsMode == 2;
    const bool withNormals = shape.normalsMode != 0;
    const bool coloured = static_cast<int>(profile.colours.size()) >= 4 * k && k > 0 && !profile.colours.empty();
    const int layout[VC_COUNT] = {3, textured ? 2 : 0, withNormals ? 3 : 0, coloured ? 4 : 0, 0, 0, 0};
    const int ringSize = sharp ? (shape.open ? 2 * k - 2 : 2 * k) : k;
    const long long vertexTotal = static_cast<long long>(rings) * ringSize;
    if (vertexTotal > 0x7fffffffLL / 16)
        return;

    // Per profile position: the 2D point and its normal (sharp profiles list a vertex once per edge).
    struct ProfilePoint
    {
        int vertex;
        float normal[2];
    };
    std::vector<ProfilePoint> points;
    points.reserve(static_cast<size_t>(ringSize));
    const float* xy = profile.merged.data();
    for (int i = 0; i < k; ++i) {
        const bool hasPrevious = !shape.open || i > 0;
        const bool hasNext = !shape.open || i + 1 < k;
        float incoming[2] = {0, 0}, outgoing[2] = {0, 0};
        if (hasPrevious)
            EdgeNormal(xy + 2 * ((i + k - 1) % k), xy + 2 * i, incoming);
        if (hasNext)
            EdgeNormal(xy + 2 * i, xy + 2 * ((i + 1) % k), outgoing);
        if (sharp) {
            if (hasPrevious)
                points.push_back({i, {incoming[0], incoming[1]}});
            if (hasNext)
                points.push_back({i, {outgoing[0], outgoing[1]}});
        } else {
            ProfilePoint point = {i, {incoming[0] + outgoing[0], incoming[1] + outgoing[1]}};
            const float length = std::sqrt(point.normal[0] * point.normal[0] + point.normal[1] * point.normal[1]);
            if (length > 0.0f) {
                point.normal[0] /= length;
                point.normal[1] /= length;
            }
            points.push_back(point);
        }
    }

    MeshBase* mesh = m_meshManager->CreateNamedMesh(0, 0, "shape", -1);
    if (!mesh)
        return;
    mesh->SetVertexType(layout);
    mesh->ReserveVertices(static_cast<int>(vertexTotal));
    const int texOffset = mesh->GetComponentOffset(VC_TEX0);
    const int normalOffset = mesh->GetComponentOffset(VC_NORMAL);
    const int colourOffset = mesh->GetComponentOffset(VC_COLOUR);
    // Without a width or a count of shapes the texture falls back to one shape at its left edge.
    const float shapes = shape.shapesInTexture > 0 ? static_cast<float>(shape.shapesInTexture) : 1.0f;
    std::vector<float> vertex(static_cast<size_t>(mesh->GetFloatsPerVertex()));
    for (int r = 0; r < rings; ++r) {
        Matrix4 n = SweepTransform(radius, r * 360.0 / fullRings - startMargin);
        if (matrix)
            n.PostMultiply(*matrix);
        for (const ProfilePoint& point : points) {
            const float x = xy[2 * point.vertex], y = xy[2 * point.vertex + 1];
            Vector3 position(x, y, 0.0f);
            n.TransformPoint(position);
            vertex[0] = position.x;
            vertex[1] = position.y;
            vertex[2] = position.z;
            if (textured) {
                const float across = width > 0.0f ? (x - minX) / width : 0.0f;
                vertex[texOffset] = (across + static_cast<float>(shape.currentTextureShape)) / shapes;
                vertex[texOffset + 1] = 0.0f;
            }
            if (withNormals) {
                Vector3 normal(point.normal[0], point.normal[1], 0.0f);
                n.RotateVector(normal);
                vertex[normalOffset] = normal.x;
                vertex[normalOffset + 1] = normal.y;
                vertex[normalOffset + 2] = normal.z;
            }
            if (coloured)
                std::copy_n(&profile.colours[4 * static_cast<size_t>(point.vertex)], 4, &vertex[colourOffset]);
            mesh->AddVertex(vertex.data());
        }
    }

    // Quads between each ring and the next; a sharp profile uses every other doubled position.
    std::vector<uint32_t> indices;
    const int quadRings = full ? rings : rings - 1;
    const int firstPosition = sharp ? (shape.open ? 0 : 1) : 0;
    const int positionStep = sharp ? 2 : 1;
    const int positionEnd = sharp ? ringSize : (shape.open ? k - 1 : k);
    for (int r = 0; r < quadRings; ++r) {
        const uint32_t base = static_cast<uint32_t>(r * ringSize);
        const uint32_t next = static_cast<uint32_t>(((r + 1) % rings) * ringSize);
        for (int j = firstPosition; j < positionEnd; j += positionStep) {
            const uint32_t j1 = static_cast<uint32_t>((j + 1) % ringSize);
            indices.insert(indices.end(), {base + j, base + j1, next + j1, next + j});
        }
    }
    PrimitiveGroup group;
    group.type = PT_QUADS;
    group.indexSize = vertexTotal > 65536 ? 4 : 2;
    group.Resize(static_cast<int>(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i)
        group.SetIndex(static_cast<int>(i), indices[i]);
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);

    // Cuts through the origin of the result: the matrix is expected to put the circle's centre there.
    auto clip = [mesh](const Vector3& normal, const Matrix4& turn, const Matrix4* then) {
        Vector3 v = normal;
        turn.RotateVector(v);
        if (then)
            then->RotateVector(v);
        const float plane[3] = {v.x, v.y, v.z};
        mesh->ClipByPlane(plane, 0.0f);
    };
    auto startNormal = [](float angle) {
        return Vector3(static_cast<float>(std::sin(angle * DEG)), 0.0f, static_cast<float>(std::cos(angle * DEG)));
    };
    clip(startNormal(c), MATRIX4_IDENTITY, matrix);
    if (d != c)
        clip(startNormal(d), MATRIX4_IDENTITY, matrix);
    const Matrix4 endTransform = SweepTransform(radius, arcAngle);
    Vector3 endNormal = startNormal(e);
    clip(Vector3(-endNormal.x, 0.0f, -endNormal.z), endTransform, matrix);
    if (f != e) {
        endNormal = startNormal(f);
        clip(Vector3(-endNormal.x, 0.0f, -endNormal.z), endTransform, matrix);
    }

    if (mesh->GetVertexCount() == 0) {
        m_meshManager->ReleaseMesh(mesh, true);
        return;
    }
    mesh->MergeGroupsToTriangleList();
    mesh->ReleaseBuffers();
    out = mesh;
}

void Shape2D::BuildTrackMesh(MeshBase*& out, int object, float longitude1, float latitude1, float longitude2,
                             float latitude2, float radius, const std::vector<float>* startPoints,
                             const std::vector<float>* endPoints)
{
    out = nullptr;
    const Direction p1 = UnitOnSphere(longitude1, latitude1);
    const Direction p2 = UnitOnSphere(longitude2, latitude2);
    const double arc = AcosDeg(p1.Dot(p2));
    Direction axis = p1.Cross(p2);
    if (axis.Normalize() < 1e-9)
        return;   // equal or opposite ends: no single great circle joins them

    Direction meridian = p1.Cross(UnitOnSphere(longitude1, latitude1 + 1.0));
    meridian.Normalize();
    double heading = AcosDeg(meridian.Dot(axis));
    if (meridian.Dot(p2) < 0.0)
        heading = 360.0 - heading;

    Matrix4 m = RotationDeg(-90.0f, AXIS_Z);
    m.PostMultiply(Translation(radius, 0, 0));
    m.PostMultiply(RotationDeg(-latitude1, AXIS_Y));
    m.PostMultiply(RotationDeg(longitude1, AXIS_Z));
    m.PostMultiply(RotationDeg(static_cast<float>(heading), p1.ToVector3()));

    float c = 0, d = 0, e = 0, f = 0;
    double leastG, leastH;
    if (startPoints && ClipAngles(p1, axis, p2, *startPoints, leastG, leastH)) {
        c = static_cast<float>(90.0 - leastG / 2.0);
        d = static_cast<float>(-(90.0 - leastH / 2.0));
    }
    if (endPoints && ClipAngles(p2, axis.Reversed(), p1, *endPoints, leastG, leastH)) {
        e = static_cast<float>(-(90.0 - leastH / 2.0));
        f = static_cast<float>(90.0 - leastG / 2.0);
    }
    BuildSweptMesh(out, object, radius, static_cast<float>(arc), 5.0f, c, d, e, f, &m);
}
