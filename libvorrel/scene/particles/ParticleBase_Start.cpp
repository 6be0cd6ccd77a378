/*
 * Turns a particle distribution into a point: a fixed place, a box, line, parallelogram, shell,
 * cylinder, cone, Gaussian cloud, path or mesh surface. SampleDistribution chooses the shape by
 * kind and reads its numbers from the flat array p, whose layout depends on that kind. Paths go to
 * SamplePath, which has BuildPath lay out the curve on first use and then shares it between
 * particles through m_pathPoints and m_pathParameters. Meshes go to SampleModelSurface, which may
 * also change the emitter matrix.
 */
#include "libvorrel/scene/particles/ParticleBase.h"

#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/LinkInfo.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "olk/Random.h"

#include <algorithm>
#include <cmath>

namespace {
const float UNIT_RANDOM = 1.0f / 32767.0f;
const float RANDOM_ANGLE = 0.00019175345f;   // 2 pi / 32767
// Makes the spread close to the mean absolute deviation of the result.
const float GAUSSIAN_SCALE = 1.2539185f;
const int MAX_PATH_POINTS = 500;
const int GENERATOR_CHILD_TRIES = 10;

float Unit()
{
    return static_cast<float>(olk::Rand()) * UNIT_RANDOM;
}

Vector3 VectorOf(const float* p)
{
    return Vector3(p[0], p[1], p[2]);
}

Vector3 Add(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x + b.x, a.y + b.y, a.z + b.z);
}

Vector3 Scale(const Vector3& v, float s)
{
    return Vector3(v.x * s, v.y * s, v.z * s);
}

Vector3 Sub(const Vector3& a, const Vector3& b)
{
    return Vector3(a.x - b.x, a.y - b.y, a.z - b.z);
}

float DistanceSquared(const float* a, const float* b)
{
    const float dx = a[0] - b[0];
    const float dy = a[1] - b[1];
    const float dz = a[2] - b[2];
    return dx * dx + dy * dy + dz * dz;
}
} // namespace

// The kind decides how much of p is read, from three entries for a point to nine for a
// parallelogram or a path. The index i matters to the path alone.
Vector3 ParticleBase::SampleDistribution(int i, const ParticleDistribution& distribution)
{
    const float* p = distribution.p;
    const Vector3 a = VectorOf(p);
    switch (distribution.kind) {
    case 1:
        return a;
    case 2: {
        const float x = p[0] + Unit() * (p[3] - p[0]);
        const float y = p[1] + Unit() * (p[4] - p[1]);
        const float z = p[2] + Unit() * (p[5] - p[2]);
        return Vector3(x, y, z);
    }
    case 3:
        // Here p[3] to p[5] hold a vector from a, not a second end point as in the box.
        return Add(a, Scale(VectorOf(p + 3), Unit()));
    case 4: {
        const float u1 = Unit();
        const float u2 = Unit();
        return Add(a, Add(Scale(VectorOf(p + 3), u1), Scale(VectorOf(p + 6), u2)));
    }
    case 5: {
        const float z = Unit() - 0.5f;
        const float y = Unit() - 0.5f;
        const float x = Unit() - 0.5f;
        Vector3 direction(x, y, z);
        direction.Normalize();
        // Equal radii give a thin shell and use up no draw. With radii 2 and 6, a draw of 0.5
        // gives 4.
        const float radius = p[3] == p[4] ? p[3] : p[3] + Unit() * (p[4] - p[3]);
        return Add(a, Scale(direction, radius));
    }
    case 6:
    case 7: {
        const float h = Unit();
        const float theta = static_cast<float>(olk::Rand()) * RANDOM_ANGLE;
        const float r = p[6] + Unit() * (p[7] - p[6]);
        float c1 = r * std::cos(theta);
        float c2 = r * std::sin(theta);
        // For kind 7 the offset from the axis grows with h, so the shape is a cone with its tip at
        // a. Kind 6 keeps the same spread along the whole axis.
        if (distribution.kind == 7) {
            c1 *= h;
            c2 *= h;
        }
        const Vector3 b = VectorOf(p + 3);
        Vector3 n = b;
        n.Normalize();
        // When n lies almost along x, taking away the part of x along n would leave next to
        // nothing, so y is used instead.
        const Vector3 e = std::fabs(n.x) <= 0.999f ? Vector3(1.0f, 0.0f, 0.0f) : Vector3(0.0f, 1.0f, 0.0f);
        const Vector3 e1 = Sub(e, Scale(n, e.Dot(n)));
        Vector3 e2;
        n.Cross(e1, e2);
        return Add(Add(a, Scale(b, h)), Add(Scale(e1, c1), Scale(e2, c2)));
    }
    case 8: {
        const float x = GaussianRandom(p[3]);
        const float y = GaussianRandom(p[3]);
        const float z = GaussianRandom(p[3]);
        return Vector3(p[0] + x, p[1] + y, p[2] + z);
    }
    case 9:
        return SamplePath(i, distribution);
    case 10:
        return SampleModelSurface(a);
    default:
        return Vector3(0.0f, 0.0f, 0.0f);
    }
}

// Keeps both ends fixed, throws the inner points at random along the line and pushes them
// sideways. The density p[6] counts inner points per 100 units of length, and p[7] is the most
// that a draw can add to it.
void ParticleBase::BuildPath(const ParticleDistribution& distribution)
{
    const float* p = distribution.p;
    const Vector3 a = VectorOf(p);
    const Vector3 b = VectorOf(p + 3);
    const Vector3 d = Sub(b, a);
    const float length = d.Length();
    const float extra = p[7] == 0.0f ? 0.0f : Unit() * p[7];
    const float inner = (extra + p[6]) * length * 0.01f;
    // Limited before the conversion so that huge, negative or undefined products stay in range.
    const float bounded = inner > 0.0f ? std::min(inner, static_cast<float>(MAX_PATH_POINTS)) : 0.0f;
    // The 2 stands for the end points, so a density of zero still leaves one segment. A length of
    // 200 with p[6] = 5 and p[7] = 0 gives 12 points.
    const int count = 2 + static_cast<int>(bounded);
    const int points = std::min(count, MAX_PATH_POINTS);

    m_pathPoints.assign(static_cast<size_t>(points) * 3, 0.0f);
    m_pathParameters.assign(points, 0.0f);
    float* out = m_pathPoints.data();
    out[0] = a.x;
    out[1] = a.y;
    out[2] = a.z;
    const int last = points - 1;
    out[last * 3 + 0] = b.x;
    out[last * 3 + 1] = b.y;
    out[last * 3 + 2] = b.z;
    for (int j = 1; j < last; ++j) {
        const float r1 = Unit();
        const float r2 = Unit();
        const float r3 = Unit();
        const float t = Unit();
        Vector3 side;
        // The cross product with d gives a direction perpendicular to the line, so the push does
        // not move the point along it.
        Vector3(r3, r2, r1).Cross(d, side);
        side.Normalize();
        const float offset = GaussianRandom(1.0f) * p[8] * 100.0f;
        const Vector3 point = Add(Add(a, Scale(d, t)), Scale(side, offset));
        out[j * 3 + 0] = point.x;
        out[j * 3 + 1] = point.y;
        out[j * 3 + 2] = point.z;
    }
    // Inner points in order of their distance from the start, nearest first.
    for (int j = 1; j < last; ++j)
        for (int k = j + 1; k < last; ++k)
            if (DistanceSquared(out + j * 3, out) > DistanceSquared(out + k * 3, out))
                for (int c = 0; c < 3; ++c)
                    std::swap(out[j * 3 + c], out[k * 3 + c]);

    // Parameters are the share of the path's length covered so far: segments of length 1 and 3
    // give 0, 0.25 and 1.
    float total = 0.0f;
    for (int j = 1; j < points; ++j) {
        total += std::sqrt(DistanceSquared(out + j * 3, out + (j - 1) * 3));
        m_pathParameters[j] = total;
    }
    for (int j = 1; j < points; ++j)
        m_pathParameters[j] = total > 0.0f ? m_pathParameters[j] / total : 0.0f;
    // Set outright, so that neither rounding nor a path of zero length leaves s = 1 of the last
    // particle outside the segments.
    m_pathParameters[last] = 1.0f;
}

// Spaces particles evenly by index, with no draw per particle. Index 2 of 5 particles has s = 0.5,
// which with parameters 0, 0.25 and 1 lies a third of the way along the second segment.
Vector3 ParticleBase::SamplePath(int i, const ParticleDistribution& distribution)
{
    if (m_pathPoints.empty())
        BuildPath(distribution);
    if (m_particleCount <= 1)
        return Vector3(0.0f, 0.0f, 0.0f);
    const float s = static_cast<float>(i) / static_cast<float>(m_particleCount - 1);
    const int points = static_cast<int>(m_pathParameters.size());
    int segment = -1;
    // The search goes on after a match, so an s exactly on a joint belongs to the later segment.
    for (int k = 0; k + 1 < points; ++k)
        if (m_pathParameters[k] <= s && s <= m_pathParameters[k + 1])
            segment = k;
    if (segment < 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    const float* p0 = &m_pathPoints[segment * 3];
    const float* p1 = &m_pathPoints[(segment + 1) * 3];
    const float span = m_pathParameters[segment + 1] - m_pathParameters[segment];
    const float f = span > 0.0f ? (s - m_pathParameters[segment]) / span : 0.0f;
    return Vector3(p0[0] + f * (p1[0] - p0[0]), p0[1] + f * (p1[1] - p0[1]), p0[2] + f * (p1[2] - p0[2]));
}

// A generator node in a physics scene takes precedence over the generator model. With no usable
// mesh the result is the origin, without the offset.
Vector3 ParticleBase::SampleModelSurface(const Vector3& offset)
{
    if (m_physicsScene && m_generatorNode) {
        SceneNode* node = m_generatorNode;
        Vector3 sample(0.0f, 0.0f, 0.0f);
        const std::vector<SceneNode*>& children = node->GetChildren();
        if ((node->GetType() & SceneNode::TYPE_DUMMY_NODE) != 0 && !children.empty()) {
            for (int attempt = 0; attempt < GENERATOR_CHILD_TRIES; ++attempt) {
                SceneNode* child = children[olk::Rand() % static_cast<int>(children.size())];
                if (!child || (child->GetType() & SceneNode::TYPE_DUMMY_LEAF) == 0)
                    continue;
                auto* leaf = dynamic_cast<SceneDummyModelLeaf*>(child);
                if (!leaf || !leaf->GetMesh())
                    continue;
                sample = RandomPointOnMesh(leaf->GetMesh(), offset);
                break;
            }
        }
        // Done even when no child gave a point, so the emitter follows the node in either case.
        if (node->GetWorldMatrix())
            SetEmitterMatrix(node->GetWorldMatrix());
        return sample;
    }
    if (m_generatorModel && m_generatorModel->GetMeshCount() > 0) {
        MeshBase* mesh = m_generatorModel->GetMesh(olk::Rand() % m_generatorModel->GetMeshCount());
        return RandomPointOnMesh(mesh, offset);
    }
    return Vector3(0.0f, 0.0f, 0.0f);
}

// Group and triangle are drawn without regard to their size, so finely divided parts of a mesh
// receive more points for their area.
Vector3 ParticleBase::RandomPointOnMesh(MeshBase* mesh, const Vector3& offset)
{
    if (!mesh || mesh->GetGroupCount() <= 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    const PrimitiveGroup& group = mesh->GetGroup(olk::Rand() % mesh->GetGroupCount());
    if (group.type != PT_LIST)
        return Vector3(0.0f, 0.0f, 0.0f);
    const int triangles = group.count / 3;
    if (triangles <= 0)
        return Vector3(0.0f, 0.0f, 0.0f);
    const int triangle = olk::Rand() % triangles;
    Vector3 corner[3];
    for (int k = 0; k < 3; ++k) {
        const uint32_t index = group.GetIndex(triangle * 3 + k);
        if (index >= static_cast<uint32_t>(mesh->GetVertexCount()))
            return Vector3(0.0f, 0.0f, 0.0f);
        corner[k] = VectorOf(mesh->GetVertex(static_cast<int>(index)));
    }
    float w1 = Unit();
    float w2 = Unit();
    // Weights that add up to more than 1 fall outside the triangle and are mirrored back into it:
    // 0.8 and 0.6 become 0.2 and 0.4.
    if (w1 + w2 > 1.0f) {
        w1 = 1.0f - w1;
        w2 = 1.0f - w2;
    }
    Vector3 point = Add(Add(corner[0], Scale(Sub(corner[1], corner[0]), w1)),
                        Add(Scale(Sub(corner[2], corner[0]), w2), offset));
    LinkInfo* links = mesh->GetLinkInfo();
    // The offset is already part of the point, so the bone's matrix carries it too.
    if (links && links->GetBoneCount() == 1)
        links->GetSkinMatrix(0).TransformPoint(point);
    return point;
}

// The draw u1 proposes a size and u2 decides whether it is kept. With u1 = 0.5, y is 0.693 and is
// kept if u2 is at most about 0.954; for s = 2 the result is then about 1.74 or -1.74.
float ParticleBase::GaussianRandom(float s)
{
    if (s == 0.0f)
        return 0.0f;
    // Rejection sampling of the half-normal from an exponential, then a random sign.
    float y = 0.0f;
    for (;;) {
        const float u1 = static_cast<float>(olk::Rand()) * UNIT_RANDOM;
        const float u2 = static_cast<float>(olk::Rand()) * UNIT_RANDOM;
        // A draw of 0 has no finite logarithm, so it counts as size 0.
        y = u1 > 0.0f ? -std::log(u1) : 0.0f;
        if (std::exp(-(y - 1.0f) * (y - 1.0f) * 0.5f) >= u2)
            break;
    }
    const float sign = (olk::Rand() & 1) ? 1.0f : -1.0f;
    return sign * GAUSSIAN_SCALE * s * y;
}
