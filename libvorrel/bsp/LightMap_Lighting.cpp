// CPU lighting of lightmap samples: ambient plus every light without shadows, or the lights of
// one list with shadow rays against the occluders that the BSP volume queries gathered per face.
// Translucent occluders tint the light; alpha-tested ones are sampled at the hit point.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/render/images/RawImageBase.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Cutoff angles are held in degrees while std::cos and std::acos work in radians, so angles are
// divided by this on the way in and multiplied by it on the way out.
constexpr float RAD_TO_DEG = 57.29577951308232f;
constexpr int PIXEL_UNSIGNED_BYTE = 0x1401;
constexpr int PIXEL_5551 = 0x8034;
constexpr int PIXEL_1555_REV = 0x8366;
constexpr int FORMAT_BGRA = 0x80E1;
constexpr int WRAP_REPEAT = 1;   // a stage sampler's wrap value for repeating (0 clamps)

// What one light gives one sample before shadows. EvaluateLight fills it, and the values are
// usable only when it returned true, because an early return leaves the later fields at their
// defaults.
struct LightTerms
{
    Vector3 direction;   // from the light towards the sample (unit)
    float distance = 0.0f;
    float cone = 1.0f;
    float range = 1.0f;
    float lambert = 0.0f;
    float intensity = 0.0f;
};

// False when the light adds nothing to a sample at p whose normal, pointing away from the lit
// side, is n.
bool EvaluateLight(const LightmapLight& light, const Vector3& p, const Vector3& n, float worldScale,
                   double minLightCos, LightTerms& t)
{
    // A parallel light has no position, so cone and range do not weaken it. Its distance is a
    // fixed length that sets how far the shadow ray runs.
    if (light.kind == LightmapLight::KIND_PARALLEL) {
        t.direction = Vector3(light.direction[0], light.direction[1], light.direction[2]);
        t.distance = worldScale * 1000.0f;
        t.cone = 1.0f;
        t.range = 1.0f;
    } else {
        t.direction = Vector3(p.x - light.position[0], p.y - light.position[1], p.z - light.position[2]);
        t.distance = t.direction.Length();
        // A sample exactly at the light keeps a zero direction instead of dividing by zero; its
        // lambert term is then 0.
        if (t.distance > 0.0f)
            t.direction.Scale(1.0f / t.distance);
        t.cone = 1.0f;
        if (light.kind != LightmapLight::KIND_OMNI && light.kind != LightmapLight::KIND_OMNI_FLARE) {
            const Vector3 axis(light.direction[0], light.direction[1], light.direction[2]);
            const float k = t.direction.Dot(axis);
            // This rejection has to come before the falloff below: when cutoff equals cutoff2, it
            // leaves no angle for which the falloff would divide by zero.
            if (k < std::cos(light.cutoff2 / RAD_TO_DEG))
                return false;
            // Between the two angles the light fades linearly by angle, not by cosine. With cutoff
            // 20 and cutoff2 30, a sample 25 degrees off the axis gets 1 - 5 / 10 = 0.5.
            if (k < std::cos(light.cutoff / RAD_TO_DEG))
                t.cone = 1.0f - (std::acos(std::clamp(k, -1.0f, 1.0f)) * RAD_TO_DEG - light.cutoff) /
                                    (light.cutoff2 - light.cutoff);
        }
        if (t.distance > light.endRadius)
            return false;
        t.range = 1.0f;
        // Full strength up to fullRadius, then a linear fade to 0 at endRadius: with radii 100 and
        // 300, distance 150 gives 1 - 50 / 200 = 0.75. Equal radii never reach the division, since
        // greater distances were rejected above.
        if (t.distance > light.fullRadius)
            t.range = 1.0f - (t.distance - light.fullRadius) / (light.endRadius - light.fullRadius);
    }
    t.lambert = t.direction.Dot(n);
    if (t.lambert < minLightCos)
        return false;
    // Set only after the minLightCos test, so a flare ignores the angle of the faces it lights but
    // still skips those the test rejects.
    if (light.kind == LightmapLight::KIND_OMNI_FLARE)
        t.lambert = 1.0f;
    t.intensity = (light.color[0] + light.color[1] + light.color[2]) * 0.33333334f;
    return true;
}

int ClampToByte(float v)
{
    // Written as a negated comparison so that NaN gives 0 too. The upper bound is tested before
    // the cast, because converting a float too large for int is undefined.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255 : static_cast<int>(v);
}

Vector3 Sub(const Vector3& a, const Vector3& b) { return Vector3(a.x - b.x, a.y - b.y, a.z - b.z); }

// The three vertex indices of an occluder triangle: from the tree surface's own index buffer when it
// has one (the scene's trees keep their triangles so), else from the mesh's first group. False when
// the hit or an index lies outside its buffer or the mesh.
bool HitVertices(const BSPTriangleHit& hit, const MeshBase& mesh, uint32_t out[3])
{
    if (hit.firstIndex < 0)
        return false;
    const size_t first = static_cast<size_t>(hit.firstIndex);
    if (hit.ownIndices) {
        // All three indices must fit: with 12 indices, a triangle starting at 9 passes and one
        // starting at 10 fails.
        if (first + 3 > hit.ownIndices->GetCount())
            return false;
        for (size_t k = 0; k < 3; ++k)
            out[k] = hit.ownIndices->Get(first + k);
    } else {
        if (mesh.GetGroupCount() == 0 || first + 3 > static_cast<size_t>(mesh.GetGroup(0).count))
            return false;
        for (size_t k = 0; k < 3; ++k)
            out[k] = mesh.GetGroup(0).GetIndex(static_cast<int>(first + k));
    }
    for (size_t k = 0; k < 3; ++k)
        if (out[k] >= static_cast<uint32_t>(mesh.GetVertexCount()))
            return false;
    return true;
}

}  // namespace

// Sums the ambient light and every enabled light of all lists in use, without shadow tests.
// Contributions are added as integers and clamped once at the end. Colour mode 1 writes one byte
// to out, any other mode three.
void LightMapBase::LightTexel(uint8_t* out, const Vector3& position, const Vector3& normal) const
{
    int grey = ambientGrey;
    int channel[3] = {ambientRed, ambientGreen, ambientBlue};
    // EvaluateLight expects the normal pointing away from the lit side, so that its dot product
    // with the light's travel direction is positive on lit faces.
    const Vector3 n(-normal.x, -normal.y, -normal.z);
    const int lists = std::clamp(lightListCount, 0, LIGHT_LISTS);
    for (int k = 0; k < lists; ++k) {
        for (const LightmapLight* light : lightLists[k]) {
            LightTerms t;
            if (!light->enabled || !EvaluateLight(*light, position, n, worldScale, minLightCos, t))
                continue;
            // Each light is truncated before it is added: a white light at lambert 0.5 and full
            // cone and range adds 127, not 127.5.
            grey += static_cast<int>(t.cone * (t.range * (t.lambert * (t.intensity * 255.0f))));
            for (int c = 0; c < 3; ++c)
                channel[c] += static_cast<int>(t.cone * (t.range * (t.lambert * (light->color[c] * 255.0f))));
        }
    }
    if (colorMode == 1) {
        out[0] = static_cast<uint8_t>(std::clamp(grey, 0, 255));
        return;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(std::clamp(channel[c], 0, 255));
}

// Lights one sample from a single list, using the work records PrepareLightForFace filled for the
// sample's face. Ambient light is left out, since ComposeTextures adds it when it combines the
// lists. The normal arrives already negated, unlike in LightTexel.
void LightMapBase::LightTexelTraced(uint8_t* out, const Vector3& position, const Vector3& negatedNormal,
                                    std::vector<LightmapLightWork>& work, int list) const
{
    float accumulators[4] = {0, 0, 0, 0};
    if (list >= 0 && list < LIGHT_LISTS) {
        // The work records of all lists lie in one array, list after list. With 2 lights in list
        // 0, light 1 of list 1 uses work[3].
        size_t first = 0;
        for (int k = 0; k < list; ++k)
            first += lightLists[k].size();
        for (size_t i = 0; i < lightLists[list].size() && first + i < work.size(); ++i)
            if (work[first + i].reachesFace)
                AddLightToTexel(*lightLists[list][i], position, negatedNormal, work[first + i], accumulators);
    }
    if (colorMode == 1) {
        out[0] = static_cast<uint8_t>(ClampToByte(accumulators[0]));
        return;
    }
    for (int c = 0; c < 3; ++c)
        out[c] = static_cast<uint8_t>(ClampToByte(accumulators[1 + c]));
}

// Adds one light to the running totals, where accumulators[0] is grey and 1 to 3 are red, green
// and blue. A blocked light leaves them unchanged.
void LightMapBase::AddLightToTexel(const LightmapLight& light, const Vector3& position,
                                   const Vector3& negatedNormal, LightmapLightWork& work,
                                   float* accumulators) const
{
    LightTerms t;
    if (!EvaluateLight(light, position, negatedNormal, worldScale, minLightCos, t))
        return;
    // Copies, because IsShadowed tints them as the ray passes translucent occluders, and the
    // light's own record must stay the same for the next sample.
    float color[3] = {light.color[0], light.color[1], light.color[2]};
    float intensity = t.intensity;
    if (light.shadows && !work.candidates.empty()) {
        Vector3 toSample = t.direction;
        toSample.Scale(t.distance);
        if (IsShadowed(position, toSample, t.distance, color, intensity, work.candidates))
            return;
    }
    const float share = t.cone * t.range * t.lambert;
    // Each light takes its share of the headroom left, so the sum approaches 255 and never passes it.
    float& g = accumulators[0];
    // With a full share and intensity 0.5, the first light brings 0 to 127.5; a second equal one
    // finds half the headroom left and adds 63.75, giving 191.25.
    g += share * ((255.0f - g) / 255.0f * (intensity * 255.0f));
    for (int c = 0; c < 3; ++c) {
        float& h = accumulators[1 + c];
        h += share * ((255.0f - h) / 255.0f * (color[c] * 255.0f));
    }
}

// Walks the ray from the sample back to the light and returns true at the first candidate that
// blocks it. Translucent candidates on the way change intensity (colour modes below 2) or
// lightColor (the others). After a true return those values may be partly tinted, and the caller
// drops them.
bool LightMapBase::IsShadowed(const Vector3& position, const Vector3& lightVector, float distance,
                              float* lightColor, float& intensity, std::vector<BSPTriangleHit>& candidates) const
{
    if (!occluderMeshes || distance <= 0.0f)
        return false;
    const Vector3 far = Sub(position, lightVector);
    // lightVector is as long as distance, so this fraction moves the start 0.005 units towards the
    // light, off the sample's own surface, which could otherwise shadow itself.
    const float push = 0.005f / distance;
    const Vector3 start(position.x - push * lightVector.x, position.y - push * lightVector.y,
                        position.z - push * lightVector.z);
    for (size_t i = 0; i < candidates.size(); ++i) {
        const BSPTriangleHit& hit = candidates[i];
        if (hit.mesh < 0 || hit.mesh >= static_cast<int32_t>(occluderMeshes->size()))
            continue;
        const OptimizedMeshEntry& entry = (*occluderMeshes)[hit.mesh];
        const MeshBase* mesh = entry.mesh;
        uint32_t indices[3];
        if (!mesh || !HitVertices(hit, *mesh, indices))
            continue;
        Vector3 c[3];
        for (int k = 0; k < 3; ++k) {
            const float* v = mesh->GetVertex(static_cast<int>(indices[k]));
            c[k].Set(v[0], v[1], v[2]);
        }
        const Vector3 e1 = Sub(c[1], c[0]);
        const Vector3 e2 = Sub(c[2], c[0]);
        Vector3 n;
        e1.Cross(e2, n);
        // A triangle without area has no plane to intersect.
        if (n.Normalize() == 0.0f)
            continue;
        const float offset = -n.Dot(c[0]);
        const float ds = n.Dot(start) + offset;
        const float df = n.Dot(far) + offset;
        // Both ends on the same side, or one of them on the plane, means no crossing. Past this
        // test the signs differ, so the divisor below cannot be zero.
        if (ds * df >= 0.0f)
            continue;
        // With ds 2 and df -6 the crossing lies at 2 / 8 = 0.25 of the way to the light.
        const float along = ds / (ds - df);
        const Vector3 point(start.x + along * (far.x - start.x), start.y + along * (far.y - start.y),
                            start.z + along * (far.z - start.z));
        Vector3 weights;
        if (!Sub(point, c[0]).SolveBasis(e1, e2, n, weights))
            continue;
        // u is the weight of the second vertex and w that of the third; the first has the
        // remaining 1 - u - w, so the three tests together keep the point inside the triangle.
        const float u = weights.x;
        const float w = weights.y;
        if (u < 0.0f || w < 0.0f || u + w > 1.0f)
            continue;

        bool blocks = true;
        if (materials) {
            const bool alphaTested = materials->GetAlphaTest(entry.materialId);
            const int blend = materials->GetBlendMode(entry.materialId);
            const bool blended = blend != BM_NONE;
            if (alphaTested || blended) {
                // The negative alpha marks the texel as not filled in; only a blended lookup that
                // succeeds overwrites it.
                float texel[4] = {-1, -1, -1, -1};
                blocks = SampleOccluderTexture(hit, w, u, alphaTested, blended, texel);
                if (!blocks && blended && texel[3] >= 0.0f) {
                    const float alpha = texel[3];
                    if (alpha >= 1.0f) {
                        blocks = true;
                    } else if (colorMode < 2) {
                        // The light is mixed towards the texel by its alpha: intensity 0.8 through
                        // a texel averaging 0.4 with alpha 0.25 becomes 0.1 + 0.6 = 0.7.
                        intensity = alpha * (texel[0] + texel[1] + texel[2]) * 0.33333334f + (1.0f - alpha) * intensity;
                    } else {
                        for (int ch = 0; ch < 3; ++ch)
                            lightColor[ch] = (1.0f - alpha) * lightColor[ch] + alpha * texel[ch];
                    }
                }
            }
        }
        if (blocks) {
            // The blocker is tested first for the next sample: neighbours are usually blocked by it too.
            std::swap(candidates[0], candidates[i]);
            return true;
        }
    }
    return false;
}

// Looks up the occluder's first texture at the hit point, where a weights the third vertex and b
// the second. True means the texel blocks the light. False means it passes, also when the texture
// cannot be read; color is written only for a blended 32-bit texel.
bool LightMapBase::SampleOccluderTexture(const BSPTriangleHit& occluder, float a, float b, bool alphaTested,
                                         bool blended, float* color) const
{
    if (!materials || !textureManager || !occluderMeshes || occluder.mesh < 0 ||
        occluder.mesh >= static_cast<int32_t>(occluderMeshes->size()))
        return false;
    const OptimizedMeshEntry& entry = (*occluderMeshes)[occluder.mesh];
    const MeshBase* mesh = entry.mesh;
    uint32_t indices[3];
    if (!mesh || !mesh->HasVertexComponent(VC_TEX0, 2) || !HitVertices(occluder, *mesh, indices))
        return false;
    const int textureIndex = materials->GetTextureIndex(entry.materialId, 0);
    RawImageBase* image = textureIndex >= 0 ? textureManager->GetTextureImage(textureIndex) : nullptr;
    if (!image || image->IsCompressed())
        return false;
    const int texOffset = mesh->GetComponentOffset(VC_TEX0);
    float uv[3][2];
    for (int k = 0; k < 3; ++k) {
        const float* v = mesh->GetVertex(static_cast<int>(indices[k])) + texOffset;
        uv[k][0] = v[0];
        uv[k][1] = v[1];
    }
    float coord[2];
    for (int i = 0; i < 2; ++i) {
        float c = uv[0][i] + b * (uv[1][i] - uv[0][i]) + a * (uv[2][i] - uv[0][i]);
        const int wrap = i == 0 ? materials->GetStageWrapS(entry.materialId, 0)
                                : materials->GetStageWrapT(entry.materialId, 0);
        if (wrap == WRAP_REPEAT) {
            // Keeps the fractional part, also for negative coordinates: -0.25 becomes 0.75.
            c -= std::floor(c);
        } else {
            c = std::clamp(c, 0.0f, 1.0f);
        }
        coord[i] = std::isfinite(c) ? c : 0.0f;
    }
    const int width = image->GetLevelWidth(0);
    const int height = image->GetLevelHeight(0);
    const uint8_t* data = image->GetLevelData(0);
    // An image without mipmaps has no level table: its level 0 is the image itself.
    const RawImageBase::Level* level = image->GetLevelRecord(0, 0);
    const int64_t rowSize = level ? level->rowSize : image->GetRowSize();
    if (!data || width <= 0 || height <= 0 || rowSize <= 0)
        return false;
    // Half a texel below 1 rounds one past the last texel: keep the lookup inside the image.
    const int tx = std::min(static_cast<int>(coord[0] * width + 0.5f), width - 1);
    const int ty = std::min(static_cast<int>(coord[1] * height + 0.5f), height - 1);
    const int bits = image->GetBitsPerPixel();
    const uint8_t* texel =
        data + static_cast<size_t>(ty) * static_cast<size_t>(rowSize) + static_cast<size_t>(tx) * (bits / 8);
    const int type = image->GetType();
    if (bits == 16) {
        // The pixel is put together low byte first. Its single alpha bit alone decides whether it
        // blocks, so 16-bit textures never tint.
        const int value = texel[0] | (texel[1] << 8);
        if (type == PIXEL_1555_REV)
            return (value & 0x8000) != 0;
        if (type == PIXEL_5551)
            return (value & 1) != 0;
        return false;
    }
    if (bits == 32 && type == PIXEL_UNSIGNED_BYTE) {
        // The decision is left to IsShadowed, which reads the alpha from color. A material that is
        // also alpha-tested takes the threshold below instead: alpha 128 and up blocks.
        if (blended && !alphaTested) {
            const bool bgra = image->GetFormat() == FORMAT_BGRA;
            color[0] = texel[bgra ? 2 : 0] * 0.003921569f;
            color[1] = texel[1] * 0.003921569f;
            color[2] = texel[bgra ? 0 : 2] * 0.003921569f;
            color[3] = texel[3] * 0.003921569f;
            return false;
        }
        return (texel[3] & 0x80) != 0;
    }
    return false;
}

// Run for a face before LightTexelTraced lights its samples. Decides whether the light can reach
// the triangle and gathers the occluders for IsShadowed. On a false return reachesFace is 0 and
// the candidates are empty, so the light is skipped for the face.
bool LightMapBase::PrepareLightForFace(const LightmapLight& light, LightmapLightWork& work,
                                       const Vector3* corners) const
{
    work.candidates.clear();
    work.reachesFace = 0;
    // A light without shadows needs no occluders and counts as reaching the face; EvaluateLight
    // still applies its range and cone to each sample.
    if (light.shadows) {
        if (light.kind == LightmapLight::KIND_PARALLEL) {
            // Occluders lie between the face and the light, so the triangle is swept against the
            // light's direction.
            const Vector3 reversed(-light.direction[0], -light.direction[1], -light.direction[2]);
            for (const BSPTree* tree : shadowTrees)
                if (tree && occluderMeshes)
                    tree->CollectSweptTriangle(corners, 0.005f, reversed, *occluderMeshes, work.candidates);
        } else {
            const Vector3 lightPos(light.position[0], light.position[1], light.position[2]);
            // Compared as squares, which saves the root. If even the nearest point of the triangle
            // is out of range, EvaluateLight would reject every sample on it.
            if (PointTriangleDistanceSquared(lightPos, corners, nullptr, nullptr) > light.endRadius * light.endRadius)
                return false;
            if (light.cutoff2 <= 90.0f) {
                const Vector3 axis(light.direction[0], light.direction[1], light.direction[2]);
                if (!ConeIntersectsTriangle(corners, axis, lightPos, std::cos(light.cutoff2 / RAD_TO_DEG)))
                    return false;
            }
            // The face and the light span a tetrahedron that holds every shadow ray from the face
            // to the light.
            const Vector3 tetra[4] = {corners[0], corners[1], corners[2], lightPos};
            for (const BSPTree* tree : shadowTrees)
                if (tree && occluderMeshes)
                    tree->CollectTetrahedron(tetra, *occluderMeshes, work.candidates);
        }
    }
    work.reachesFace = 1;
    return true;
}
