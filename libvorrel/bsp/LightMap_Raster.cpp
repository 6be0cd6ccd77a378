// CPU rasterization of face groups into supersampled lightmap samples: every sample a face covers
// in its texture, plus a conservative band along the group's outer edges so that chart borders get
// no dark seams, is lit and stored in the per-list layers and marked in a coverage mask. The
// samples are then averaged per texel, holes filled from covered neighbours, and the layers turned
// into texel blocks for composition.

#include "libvorrel/bsp/LightMapBase.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/core/math/IntersectionTests.h"
#include "libvorrel/core/math/PerlinNoise.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"

#include <algorithm>
#include <cmath>

namespace {

// Tolerance for the inside test. It is compared with unnormalised cross products, so it is
// measured in units of texture area, not of distance.
constexpr float EPSILON = 1.1920929e-7f;

// Twice the signed area of the triangle spanned by the two vectors. Swapping the vectors flips the
// sign, which SetupFace relies on.
float Cross2(float ax, float ay, float bx, float by) { return ax * by - ay * bx; }

// Barycentric weights of (px, py) in the texture triangle; all 0 for a triangle without area.
void Weights(const float* t, float px, float py, float& w0, float& w1, float& w2)
{
    // The winding of the triangle cancels out, because numerators and divisor change sign
    // together. For corners (0,0), (1,0), (0,1) and the point (0.25, 0.25), d is 1 and the weights
    // are 0.5, 0.25 and 0.25.
    const float d = Cross2(t[2] - t[0], t[3] - t[1], t[4] - t[0], t[5] - t[1]);
    if (d == 0.0f || !std::isfinite(d)) {
        w0 = w1 = w2 = 0.0f;
        return;
    }
    w0 = Cross2(t[2] - px, t[3] - py, t[4] - px, t[5] - py) / d;
    w1 = Cross2(t[4] - px, t[5] - py, t[0] - px, t[1] - py) / d;
    // Taking the last weight as the remainder makes the three add up to 1. A point outside the
    // triangle gets a negative weight, so blending extrapolates there.
    w2 = 1.0f - w0 - w1;
}

Vector3 Blend(const Vector3* v, float w0, float w1, float w2)
{
    return Vector3(w0 * v[0].x + w1 * v[1].x + w2 * v[2].x, w0 * v[0].y + w1 * v[1].y + w2 * v[2].y,
                   w0 * v[0].z + w1 * v[1].z + w2 * v[2].z);
}

// One edge of a face together with the values InBand needs, precomputed because the test runs for
// many samples.
struct Band
{
    float ax, ay, bx, by;   // the edge
    float mx, my, hx, hy;   // midpoint and half extent
};

// Separating axis test between the edge and a box around (px, py) with half sizes cellX and cellY.
// The first two comparisons test the box axes, the third the normal of the edge. The third is
// strict: a box that merely touches a horizontal or vertical edge along its side is not in the
// band, and an edge of zero length matches nothing.
bool InBand(const Band& e, float px, float py, float cellX, float cellY)
{
    return std::fabs(e.mx - px) <= std::fabs(e.hx) + cellX && std::fabs(e.my - py) <= std::fabs(e.hy) + cellY &&
           std::fabs(e.hx * (e.my - py) - e.hy * (e.mx - px)) < std::fabs(e.hx) * cellY + std::fabs(e.hy) * cellX;
}

// The geometry of one face in texture space.
struct FaceSetup
{
    // The corners as u, v pairs in the order of the face, never swapped, so that they stay in step
    // with the corner positions and normals.
    float t[6];
    // Edge vectors from corner 0 and twice the triangle's area. SetupFace may exchange e1 and e2
    // so that d is not negative, which Inside depends on.
    float e1x, e1y, e2x, e2y, d;
    Band bands[3];
    int bandCount = 0;

    bool Inside(float px, float py) const
    {
        // s and u are the weights along e1 and e2 multiplied by d, which saves a division per
        // sample. With corners (0,0), (0.5,0), (0,0.5), d is 0.25; the point (0.125, 0.125) gives
        // s = u = 0.0625, and their sum 0.125 is below d, so it is inside.
        const float rx = px - t[0], ry = py - t[1];
        const float s = Cross2(rx, ry, e2x, e2y);
        const float u = Cross2(e1x, e1y, rx, ry);
        return s >= -EPSILON && s <= d + EPSILON && u >= -EPSILON && u <= d + EPSILON && s + u <= d + EPSILON;
    }

    // The point to light for a sample centre, or false when the sample is not covered.
    bool Pick(float& px, float& py, float cellX, float cellY) const
    {
        if (Inside(px, py))
            return true;
        // A sample outside the face but in a band is moved onto the edge, so that position and
        // normal are interpolated at the border rather than extrapolated past it. The first
        // matching band wins, not the nearest. When the result is false, px and py are unchanged.
        for (int i = 0; i < bandCount; ++i) {
            if (InBand(bands[i], px, py, cellX, cellY)) {
                const float p[2] = {px, py}, a[2] = {bands[i].ax, bands[i].ay}, b[2] = {bands[i].bx, bands[i].by};
                float out[2];
                LightMapBase::ClosestPointOnSegment2D(p, a, b, out);
                px = out[0];
                py = out[1];
                return true;
            }
        }
        return false;
    }
};

void SetupFace(const float* tex, const LightmapFace& face, FaceSetup& f)
{
    std::copy(tex, tex + 6, f.t);
    f.e1x = tex[2] - tex[0];
    f.e1y = tex[3] - tex[1];
    f.e2x = tex[4] - tex[0];
    f.e2y = tex[5] - tex[1];
    f.d = f.e1x * f.e2y - f.e1y * f.e2x;
    // Mirrored texture triangles have negative area. Exchanging the two edge vectors negates the
    // cross product, so Inside can use one set of comparisons for both windings.
    if (f.d < 0.0f) {
        std::swap(f.e1x, f.e2x);
        std::swap(f.e1y, f.e2y);
        f.d = -f.d;
    }
    // Slot i names the edge opposite corner i, so slot 0 runs from corner 1 to corner 2. The
    // entries of face.neighbour are read in the same order.
    static const int ends[3][2] = {{1, 2}, {0, 2}, {0, 1}};
    f.bandCount = 0;
    for (int slot = 0; slot < 3; ++slot) {
        // An edge with a neighbour gets no band; samples beyond it are left to the inside test of
        // the other faces.
        if (face.neighbour[slot] != -1)
            continue;
        Band& b = f.bands[f.bandCount++];
        b.ax = tex[ends[slot][0] * 2];
        b.ay = tex[ends[slot][0] * 2 + 1];
        b.bx = tex[ends[slot][1] * 2];
        b.by = tex[ends[slot][1] * 2 + 1];
        b.hx = (b.bx - b.ax) / 2.0f;
        b.hy = (b.by - b.ay) / 2.0f;
        b.mx = b.ax + b.hx;
        b.my = b.ay + b.hy;
    }
}

void SampleRange(const float* t, int width, int height, int& x0, int& x1, int& y0, int& y1)
{
    // The result is an inclusive range limited to the image. If the triangle lies wholly beyond
    // the right or bottom border, the start exceeds the end and the callers' loops do not run.
    // With width 64 and u from 0.25 to 0.5 the range is 16 to 32.
    const float minU = std::min({t[0], t[2], t[4]}), maxU = std::max({t[0], t[2], t[4]});
    const float minV = std::min({t[1], t[3], t[5]}), maxV = std::max({t[1], t[3], t[5]});
    // Converting a float outside the int range is undefined behaviour, so huge values are clamped
    // first and NaN or infinity becomes 0.
    auto toInt = [](float v) {
        return std::isfinite(v) ? static_cast<int>(std::clamp(v, -1.0e9f, 1.0e9f)) : 0;
    };
    x0 = std::max(toInt(width * minU), 0);
    x1 = std::min(toInt(width * maxU), width - 1);
    y0 = std::max(toInt(height * minV), 0);
    y1 = std::min(toInt(height * maxV), height - 1);
}

}  // namespace

// The blended normal is normalised because a mean of unit vectors is shorter than 1: two at right
// angles average to a length of about 0.71. Without texture area all weights are 0 and the
// position collapses to the origin, so RasterizeFaces drops such faces beforehand.
void LightMapBase::InterpolatePositionNormal(const float* tex, const Vector3* positions, const Vector3* normals,
                                             float px, float py, Vector3& outPosition, Vector3& outNormal)
{
    float w0, w1, w2;
    Weights(tex, px, py, w0, w1, w2);
    outPosition = Blend(positions, w0, w1, w2);
    outNormal = Blend(normals, w0, w1, w2);
    outNormal.Normalize();
}

void LightMapBase::InterpolatePosition(const float* tex, const Vector3* positions, float px, float py,
                                       Vector3& outPosition)
{
    float w0, w1, w2;
    Weights(tex, px, py, w0, w1, w2);
    outPosition = Blend(positions, w0, w1, w2);
}

void LightMapBase::ClosestPointOnSegment2D(const float* p, const float* a, const float* b, float* out)
{
    const float dx = b[0] - a[0], dy = b[1] - a[1];
    const float lengthSq = dx * dx + dy * dy;
    // Relative position of the projection of p on the segment, 0 at a and 1 at b. For a = (0,0), b
    // = (4,0), p = (1,3) it is 4 / 16 = 0.25, giving (1,0). A segment of zero length yields a
    // instead of dividing by zero.
    const float t = lengthSq > 0.0f ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / lengthSq : 0.0f;
    if (t < 0.0f) {
        out[0] = a[0];
        out[1] = a[1];
    } else if (t > 1.0f) {
        out[0] = b[0];
        out[1] = b[1];
    } else {
        out[0] = a[0] + t * dx;
        out[1] = a[1] + t * dy;
    }
}

// Mean of the up to eight neighbours whose bit is set in the mask, or 0 when there are none. The
// result is packed as the texel is stored, lowest byte first, so the caller can write it out byte
// by byte.
uint32_t LightMapBase::DilateTexel(const uint8_t* texels, const uint32_t* mask, int width, int height, int y, int x,
                                   int format)
{
    uint32_t sum[3] = {0, 0, 0};
    uint32_t count = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= width || ny >= height)
                continue;
            const size_t i = static_cast<size_t>(ny) * width + nx;
            if (!(mask[i / 32] & (1u << (i % 32))))
                continue;
            ++count;
            if (format == 1) {
                sum[0] += texels[i];
            } else if (format == 2) {
                // The channels of a 16-bit texel are separated before summing, since adding packed
                // values would carry from one channel into the next. Each has five bits, and bit 0
                // is unused.
                const uint32_t t = texels[i * 2] | (texels[i * 2 + 1] << 8);
                sum[0] += (t >> 11) & 0x1F;
                sum[1] += (t >> 6) & 0x1F;
                sum[2] += (t >> 1) & 0x1F;
            } else {
                sum[0] += texels[i * 3];
                sum[1] += texels[i * 3 + 1];
                sum[2] += texels[i * 3 + 2];
            }
        }
    }
    if (count == 0)
        return 0;
    if (format == 1)
        return sum[0] / count;
    if (format == 2)
        return ((sum[0] / count) << 11) | ((sum[1] / count) << 6) | ((sum[2] / count) << 1);
    return (sum[0] / count) | ((sum[1] / count) << 8) | ((sum[2] / count) << 16);
}

// Either a shadow scene or a list of occluder meshes is enough to select the traced path, which
// keeps one layer per light list. The plain path writes layer 0 only.
void LightMapBase::RasterizeGroup(LightmapGroup* group)
{
    if (shadowScene || occluderMeshes) {
        RasterizeGroupTraced(group);
        return;
    }
    RasterizeFaces(group, false);
}

void LightMapBase::RasterizeGroupTraced(LightmapGroup* group)
{
    RasterizeFaces(group, true);
}

void LightMapBase::RasterizePrelightmappedGroup(LightmapGroup*, int, int) {}

// Expects the buffers from AllocateTexelBuffers and returns without writing if the group's mesh,
// its lightmap record, the image or the buffers are not there. Pass traced = true to cull lights
// per group and per face before lighting the samples.
void LightMapBase::RasterizeFaces(LightmapGroup* group, bool traced)
{
    if (!group || group->faces.empty() || group->mesh < 0 || group->mesh >= static_cast<int32_t>(meshInputs.size()) ||
        group->mesh >= static_cast<int32_t>(meshToLightmap.size()))
        return;
    const int32_t lm = meshToLightmap[group->mesh];
    if (lm < 0 || lm >= static_cast<int32_t>(lightmapMeshes.size()))
        return;
    LightmapMeshRecord& record = lightmapMeshes[lm];
    const int textureId = GetTextureId(lm);
    const LightmapImage* image = GetImage(textureId);
    if (!image || !record.coverageMask || !record.lightData[0])
        return;
    const LightmapMeshInput& input = meshInputs[group->mesh];
    const int W = image->width, H = image->height;
    // Size of the sample grid. A 64 by 32 image with supersample 2 has 128 by 64 samples, and x, y
    // and i below address samples, not texels.
    const int S = supersample * W, T = supersample * H;
    // Samples keep three full bytes even in colour mode 2; packing into 16 bits waits until
    // ResolveTexelBuffers has averaged them, so less precision is lost.
    const int sampleBytes = colorMode == 1 ? 1 : 3;
    std::vector<uint32_t>& mask = *record.coverageMask;
    // One bit per sample, 32 to a word: sample 70 is bit 6 of word 2.
    auto cover = [&mask](size_t i) { mask[i / 32] |= 1u << (i % 32); };
    // Yields null when the list has no layer or the layer ends before the sample, so each writer
    // has to check the pointer.
    auto layerAt = [&record, sampleBytes](int k, size_t i) -> uint8_t* {
        std::vector<uint8_t>* layer = record.lightData[k].get();
        return layer && (i + 1) * sampleBytes <= layer->size() ? layer->data() + i * sampleBytes : nullptr;
    };

    // The unlit group: one texel whose texture coordinates have no area. Its samples get no light.
    if (!group->planar && group->width == 1 && group->height == 1) {
        // The group's x and y are in samples, so one texel is a square of supersample by
        // supersample. The samples are marked covered although they are black; otherwise the texel
        // would be filled from its neighbours later.
        for (int y = group->y; y < group->y + supersample && y < T; ++y) {
            for (int x = group->x; x < group->x + supersample && x < S; ++x) {
                if (x < 0 || y < 0)
                    continue;
                const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * S;
                for (int k = 0; k < LIGHT_LISTS; ++k)
                    if (uint8_t* out = layerAt(k, i))
                        std::fill(out, out + sampleBytes, 0);
                cover(i);
            }
        }
        return;
    }

    // Per-group light culling for the traced path.
    std::vector<LightmapLightWork> work;
    std::vector<const LightmapLight*> workLights;
    std::vector<int> workList;
    const int lists = std::clamp(lightListCount, 0, LIGHT_LISTS);
    if (traced) {
        // The group is treated as a sphere around the centre of its box, with the radius that
        // ComputeBounds derives from the box diagonal.
        const Vector3 centre((group->boxMax[0] + group->boxMin[0]) * 0.5f, (group->boxMax[1] + group->boxMin[1]) * 0.5f,
                             (group->boxMax[2] + group->boxMin[2]) * 0.5f);
        for (int k = 0; k < lists; ++k) {
            for (const LightmapLight* light : lightLists[k]) {
                LightmapLightWork w;
                bool relevant = light->enabled != 0;
                if (relevant && light->kind != LightmapLight::KIND_PARALLEL) {
                    const Vector3 pos(light->position[0], light->position[1], light->position[2]);
                    // A light is kept if its range touches the sphere. With endRadius 300 and a
                    // group radius of 50, a light 340 away stays and one 360 away is dropped.
                    // Parallel lights have no range and skip this test.
                    relevant = light->endRadius + group->radius >= pos.Distance(centre);
                    if (relevant && light->cutoff2 <= 90.0f) {
                        const Vector3 axis(light->direction[0], light->direction[1], light->direction[2]);
                        relevant = SphereIntersectsCone(centre, group->radius, pos, axis, light->cutoff2);
                    }
                }
                // Lights that were ruled out get an entry too, so the index into work keeps
                // matching the order of the lists.
                w.relevant = relevant ? 1 : 0;
                work.push_back(std::move(w));
                workLights.push_back(light);
                workList.push_back(k);
            }
        }
    }

    // Half the size of a sample in texture space, so the band test covers the sample's own square
    // and no more.
    const float cellX = 1.0f / (2.0f * S), cellY = 1.0f / (2.0f * T);
    const size_t triangleCount = input.triangles.size() / 3;
    for (const LightmapFace& face : group->faces) {
        if (face.triangle < 0 || static_cast<size_t>(face.triangle) >= triangleCount)
            continue;
        const uint16_t* tri = input.triangles.data() + face.triangle * 3;
        float tex[6];
        Vector3 corners[3], normals[3];
        bool valid = true;
        for (int c = 0; c < 3; ++c) {
            // Positions and texture coordinates are looked up by vertex, but normals by triangle
            // corner, so triangles sharing a vertex can have different normals there. A face with
            // an index out of range is skipped as a whole.
            const size_t v = tri[c];
            if (v >= input.positions.size() || (v + 1) * 2 > record.texCoords.size() ||
                static_cast<size_t>(face.triangle) * 3 + c >= input.normals.size()) {
                valid = false;
                break;
            }
            tex[c * 2] = record.texCoords[v * 2];
            tex[c * 2 + 1] = record.texCoords[v * 2 + 1];
            corners[c] = input.positions[v];
            normals[c] = input.normals[face.triangle * 3 + c];
        }
        if (!valid)
            continue;
        FaceSetup setup;
        // After this d is zero or positive, or NaN for broken coordinates; the negated comparison
        // that follows rejects NaN as well as zero.
        SetupFace(tex, face, setup);
        // Texture coordinates without area cannot be interpolated: such a face gets no samples.
        if (!(setup.d > 0.0f))
            continue;

        // Noise is stored once per texel, not per sample, so this pass uses the image size and
        // half a texel as the band width. It does not touch the coverage mask.
        if (noise && record.noiseData) {
            int x0, x1, y0, y1;
            SampleRange(tex, W, H, x0, x1, y0, y1);
            const float hx = 1.0f / (2.0f * W), hy = 1.0f / (2.0f * H);
            const int noiseBytes = colorMode == 1 ? 1 : 3;
            for (int y = y0; y <= y1; ++y) {
                for (int x = x0; x <= x1; ++x) {
                    const float px = (x + 0.5f) / W, py = (y + 0.5f) / H;
                    bool hit = setup.Inside(px, py);
                    for (int b = 0; !hit && b < setup.bandCount; ++b)
                        hit = InBand(setup.bands[b], px, py, hx, hy);
                    if (!hit)
                        continue;
                    Vector3 p;
                    InterpolatePosition(tex, corners, px, py, p);
                    // A turbulence of 0.2 with amplitude 1 gives 0.5 * 64 = 32, while 0.7 with
                    // amplitude 8 gives about 512 and is clamped to 255. The finite check is
                    // needed because clamp passes NaN through and the conversion to a byte would
                    // be undefined.
                    const float n = (noise->Turbulence(p, noise->lowFrequency, noise->highFrequency) + 0.3f) *
                                    noise->amplitude * 64.0f;
                    const uint8_t value = static_cast<uint8_t>(std::clamp(std::isfinite(n) ? n : 0.0f, 0.0f, 255.0f));
                    const size_t at = (static_cast<size_t>(y) * W + x) * noiseBytes;
                    if (at + noiseBytes <= record.noiseData->size())
                        std::fill(record.noiseData->begin() + static_cast<std::ptrdiff_t>(at),
                                  record.noiseData->begin() + static_cast<std::ptrdiff_t>(at + noiseBytes), value);
                }
            }
        }

        bool listReaches[LIGHT_LISTS] = {false, false, false, false};
        bool anyReaches = false;
        if (traced) {
            Vector3 e1(corners[1].x - corners[0].x, corners[1].y - corners[0].y, corners[1].z - corners[0].z);
            Vector3 e2(corners[2].x - corners[0].x, corners[2].y - corners[0].y, corners[2].z - corners[0].z);
            Vector3 nf;
            // The face normal is left unnormalised because only the signs of its products are used
            // below.
            e1.Cross(e2, nf);
            const float d = -nf.Dot(corners[0]);
            for (size_t i = 0; i < work.size(); ++i) {
                // The work entries are reused for each face, so the results of the previous face
                // must be cleared before any light is skipped.
                work[i].reachesFace = 0;
                work[i].candidates.clear();
                if (!work[i].relevant)
                    continue;
                const LightmapLight& light = *workLights[i];
                // A light is dropped only when the plane of the face and all three corner normals
                // turn away from it. One corner normal facing the light is enough to keep it, so
                // smoothly shaded faces do not lose light abruptly.
                bool backFacing = true;
                if (light.kind == LightmapLight::KIND_PARALLEL) {
                    const Vector3 dir(light.direction[0], light.direction[1], light.direction[2]);
                    backFacing = nf.Dot(dir) >= 0.0f;
                    for (int c = 0; c < 3 && backFacing; ++c)
                        backFacing = normals[c].Dot(dir) >= 0.0f;
                } else {
                    const Vector3 pos(light.position[0], light.position[1], light.position[2]);
                    backFacing = nf.Dot(pos) + d <= 0.0f;
                    for (int c = 0; c < 3 && backFacing; ++c) {
                        const Vector3 toLight(pos.x - corners[c].x, pos.y - corners[c].y, pos.z - corners[c].z);
                        backFacing = toLight.Dot(normals[c]) <= 0.0f;
                    }
                }
                if (backFacing)
                    continue;
                if (PrepareLightForFace(light, work[i], corners)) {
                    listReaches[workList[i]] = true;
                    anyReaches = true;
                }
                if (materials && occluderMeshes) {
                    std::vector<BSPTriangleHit>& c = work[i].candidates;
                    // Hits on meshes whose material blends with BM_SCREEN are removed from the
                    // candidates. This must follow PrepareLightForFace, because the list was
                    // emptied above. Hits with a mesh index outside occluderMeshes stay in.
                    c.erase(std::remove_if(c.begin(), c.end(),
                                           [this](const BSPTriangleHit& hit) {
                                               return hit.mesh >= 0 &&
                                                      hit.mesh < static_cast<int32_t>(occluderMeshes->size()) &&
                                                      materials->GetBlendMode((*occluderMeshes)[hit.mesh].materialId) ==
                                                          BM_SCREEN;
                                           }),
                            c.end());
                }
            }
        }

        int x0, x1, y0, y1;
        SampleRange(tex, S, T, x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x) {
                float px = (x + 0.5f) / S, py = (y + 0.5f) / T;
                if (!setup.Pick(px, py, cellX, cellY))
                    continue;
                // The index comes from the sample's own grid position, even if Pick has moved the
                // point to be lit onto an edge.
                const size_t i = static_cast<size_t>(x) + static_cast<size_t>(y) * S;
                if (!traced) {
                    Vector3 p, n;
                    InterpolatePositionNormal(tex, corners, normals, px, py, p, n);
                    if (uint8_t* out = layerAt(0, i)) {
                        // The layer holds the light alone: composing the layers adds the ambient colour
                        // once. Taking it off the clamped sample keeps ambient + light clamped as before.
                        LightTexel(out, p, n);
                        // With an ambient of 40, a sample of 100 is stored as 60 and a saturated
                        // 255 as 215. The minimum stops the subtraction from wrapping around below
                        // zero.
                        if (colorMode == 1) {
                            out[0] = static_cast<uint8_t>(out[0] - std::min<int>(out[0], ambientGrey));
                        } else {
                            const int ambient[3] = {ambientRed, ambientGreen, ambientBlue};
                            for (int c = 0; c < 3; ++c)
                                out[c] = static_cast<uint8_t>(out[c] - std::min<int>(out[c], ambient[c]));
                        }
                    }
                } else if (anyReaches) {
                    Vector3 p, n;
                    InterpolatePositionNormal(tex, corners, normals, px, py, p, n);
                    const Vector3 negated(-n.x, -n.y, -n.z);
                    for (int k = 0; k < lists; ++k)
                        if (listReaches[k])
                            if (uint8_t* out = layerAt(k, i))
                                LightTexelTraced(out, p, negated, work, k);
                }
                // Covered samples are marked even if no light reaches the face, so that shadowed
                // areas count as dark in the average instead of being filled from neighbours.
                cover(i);
            }
        }
    }
}

void LightMapBase::ReleaseTexelBuffers()
{
    // Records of one texture hold the same buffers through shared pointers, so the memory is freed
    // only when the last of them lets go.
    for (LightmapMeshRecord& record : lightmapMeshes) {
        for (auto& layer : record.lightData)
            layer.reset();
        record.coverageMask.reset();
        record.noiseData.reset();
    }
}

void LightMapBase::AllocateTexelBuffers()
{
    // The loop below takes an existing coverage mask as the sign that a record was already served
    // by an earlier one. Leftover masks would make it skip the allocation.
    ReleaseTexelBuffers();
    const int sampleBytes = colorMode == 1 ? 1 : 3;
    // At least one layer is created even without light lists, as the plain path writes to layer 0
    // and RasterizeFaces gives up without it.
    const int lists = std::max(1, std::clamp(lightListCount, 0, LIGHT_LISTS));
    for (size_t r = 0; r < lightmapMeshes.size(); ++r) {
        LightmapMeshRecord& record = lightmapMeshes[r];
        const LightmapImage* image = GetImage(GetTextureId(static_cast<int>(r)));
        if (!image || record.coverageMask)
            continue;
        const size_t S = static_cast<size_t>(supersample) * image->width;
        const size_t T = static_cast<size_t>(supersample) * image->height;
        for (int k = 0; k < lists; ++k)
            record.lightData[k] = std::make_shared<std::vector<uint8_t>>(S * T * sampleBytes, 0);
        // The extra word holds the remainder when the number of samples is not a multiple of 32.
        record.coverageMask = std::make_shared<std::vector<uint32_t>>(S * T / 32 + 1, 0);
        if (noise)
            record.noiseData = std::make_shared<std::vector<uint8_t>>(
                static_cast<size_t>(image->width) * image->height * (colorMode == 1 ? 1 : 3), 0);
        // Records of the same texture share the buffers.
        for (size_t o = r + 1; o < lightmapMeshes.size(); ++o) {
            LightmapMeshRecord& other = lightmapMeshes[o];
            if (other.textureIndex != record.textureIndex)
                continue;
            for (int k = 0; k < LIGHT_LISTS; ++k)
                other.lightData[k] = record.lightData[k];
            other.coverageMask = record.coverageMask;
            other.noiseData = record.noiseData;
        }
    }
}

// Turns the sample layers into texel blocks in the same lightData members. It may run only after
// every group has been rasterized, since the samples and the coverage mask are gone afterwards.
void LightMapBase::ResolveTexelBuffers()
{
    const int sampleBytes = colorMode == 1 ? 1 : 3;
    const int texelBytes = colorMode == 1 ? 1 : (colorMode == 2 ? 2 : 3);
    // Masks already handled. Records sharing a mask also share their layers, and averaging those a
    // second time would read texels as samples.
    std::vector<const std::vector<uint32_t>*> done;
    for (size_t r = 0; r < lightmapMeshes.size(); ++r) {
        LightmapMeshRecord& record = lightmapMeshes[r];
        const LightmapImage* image = GetImage(GetTextureId(static_cast<int>(r)));
        if (!image || !record.coverageMask ||
            std::find(done.begin(), done.end(), record.coverageMask.get()) != done.end())
            continue;
        done.push_back(record.coverageMask.get());
        const int W = image->width, H = image->height, ss = supersample;
        const size_t S = static_cast<size_t>(ss) * W;
        const std::vector<uint32_t>& sampleMask = *record.coverageMask;
        std::vector<uint32_t> texelMask(static_cast<size_t>(W) * H / 32 + 1, 0);
        std::shared_ptr<std::vector<uint8_t>> blocks[LIGHT_LISTS];
        for (int k = 0; k < LIGHT_LISTS; ++k) {
            const std::vector<uint8_t>* layer = record.lightData[k].get();
            if (!layer)
                continue;
            std::vector<uint8_t> texels(static_cast<size_t>(W) * H * texelBytes, 0);
            for (int ty = 0; ty < H; ++ty) {
                for (int tx = 0; tx < W; ++tx) {
                    uint32_t sum[3] = {0, 0, 0};
                    uint32_t count = 0;
                    for (int sy = 0; sy < ss; ++sy) {
                        for (int sx = 0; sx < ss; ++sx) {
                            const size_t i = static_cast<size_t>(tx * ss + sx) + static_cast<size_t>(ty * ss + sy) * S;
                            // Only covered samples enter the mean, so chart borders are not
                            // darkened: with two covered samples of 100 and 60 out of four, the
                            // texel becomes 80, not 40.
                            if (!(sampleMask[i / 32] & (1u << (i % 32))))
                                continue;
                            // A layer shorter than its texture holds nothing for the samples past its end.
                            if ((i + 1) * sampleBytes > layer->size())
                                continue;
                            ++count;
                            for (int c = 0; c < sampleBytes; ++c)
                                sum[c] += (*layer)[i * sampleBytes + c];
                        }
                    }
                    const size_t t = static_cast<size_t>(ty) * W + tx;
                    if (count == 0)
                        continue;
                    texelMask[t / 32] |= 1u << (t % 32);
                    uint8_t* out = texels.data() + t * texelBytes;
                    if (colorMode == 1) {
                        out[0] = static_cast<uint8_t>(sum[0] / count);
                    } else if (colorMode == 2) {
                        // Each mean loses its low three bits. The colour (200, 100, 50) becomes
                        // 25, 12 and 6, packed as 0xCB0C and stored as 0x0C, 0xCB, the byte order
                        // DilateTexel reads back.
                        const uint32_t packed = (((sum[0] / count) >> 3) << 11) | (((sum[1] / count) >> 3) << 6) |
                                                (((sum[2] / count) >> 3) << 1);
                        out[0] = static_cast<uint8_t>(packed & 0xFF);
                        out[1] = static_cast<uint8_t>(packed >> 8);
                    } else {
                        for (int c = 0; c < 3; ++c)
                            out[c] = static_cast<uint8_t>(sum[c] / count);
                    }
                }
            }
            // One rim of uncovered texels takes the mean of its covered neighbours (read from a copy).
            const std::vector<uint8_t> copy = texels;
            for (int ty = 0; ty < H; ++ty) {
                for (int tx = 0; tx < W; ++tx) {
                    const size_t t = static_cast<size_t>(ty) * W + tx;
                    if (texelMask[t / 32] & (1u << (t % 32)))
                        continue;
                    // The texel mask is not updated here, so filled texels do not spread further.
                    // Texels without a covered neighbour get 0 and stay black.
                    const uint32_t value = DilateTexel(copy.data(), texelMask.data(), W, H, ty, tx, colorMode);
                    uint8_t* out = texels.data() + t * texelBytes;
                    for (int c = 0; c < texelBytes; ++c)
                        out[c] = static_cast<uint8_t>(value >> (8 * c));
                }
            }
            blocks[k] = std::make_shared<std::vector<uint8_t>>(std::move(texels));
        }
        // Starts at the record itself and hands the blocks to each record that shares its mask.
        // The masks therefore have to survive until the outer loop is finished. Lists without a
        // layer receive a null block.
        for (size_t o = r; o < lightmapMeshes.size(); ++o) {
            LightmapMeshRecord& other = lightmapMeshes[o];
            if (other.coverageMask.get() != &sampleMask)
                continue;
            for (int k = 0; k < LIGHT_LISTS; ++k) {
                other.lightData[k] = blocks[k];
                // The rectangle of each list spans the whole texture, with inclusive end
                // coordinates.
                other.x1[k] = 0;
                other.y1[k] = 0;
                other.x2[k] = W - 1;
                other.y2[k] = H - 1;
            }
        }
    }
    for (LightmapMeshRecord& record : lightmapMeshes)
        record.coverageMask.reset();
}

// The order matters: allocation clears old data, all groups must be rasterized before the samples
// are averaged, and composition needs the finished texel blocks.
void LightMapBase::BakeCpu()
{
    AllocateTexelBuffers();
    for (auto& group : groups)
        RasterizeGroup(group.get());
    ResolveTexelBuffers();
    for (float& factor : listFactors)
        factor = 0.0f;
    ComposeTextures(1.0f, 1.0f, 1.0f, 1.0f);
}

// Computes the box and radius that the traced path uses for light culling. A group without
// vertices or positions keeps its previous values.
void LightmapGroup::ComputeBounds()
{
    if (vertices.empty() || !positions)
        return;
    const Vector3& first = positions[vertices[0].vertex];
    // Starting from the first vertex rather than from zero keeps the origin out of the box of a
    // group that lies elsewhere.
    float lo[3] = {first.x, first.y, first.z};
    float hi[3] = {first.x, first.y, first.z};
    for (const LightmapGroupVertex& record : vertices) {
        const Vector3& p = positions[record.vertex];
        const float c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], c[i]);
            hi[i] = std::max(hi[i], c[i]);
        }
    }
    float diagonal = 0.0f;
    for (int i = 0; i < 3; ++i) {
        boxMin[i] = lo[i];
        boxMax[i] = hi[i];
        diagonal += (hi[i] - lo[i]) * (hi[i] - lo[i]);
    }
    // Half the box diagonal, so a sphere of this radius around the box centre encloses every
    // vertex. A box of 3 by 4 by 12 has a diagonal of 13 and a radius of 6.5.
    radius = std::sqrt(diagonal) * 0.5f;
}
