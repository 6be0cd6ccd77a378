#pragma once

// The units' bounding boxes kept side by side for the pick ray: one entry per unit index with its
// box and whether it is placed and seen by the player, stored axis by axis so that one sweep tests
// the ray against every box. The box test is the slab test: a ray from start along direction meets
// a box when the intervals of its parameter (from 0 on) inside the three slabs overlap; an axis the
// ray runs along (|component| below 1e-9) only asks whether the start lies within that slab.
// Main thread.

#include "libvorrel/core/math/Vector3.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

class CUnitMngRayBoxes
{
public:
    // Room for count units, every one unplaced.
    void Resize(int count)
    {
        const size_t n = count > 0 ? size_t(count) : 0;
        for (std::vector<float>* axis : {&m_lo[0], &m_lo[1], &m_lo[2], &m_hi[0], &m_hi[1], &m_hi[2]})
            axis->assign(n, 0.0f);
        m_flags.assign(n, 0);
    }
    int GetCount() const { return int(m_flags.size()); }
    // The unit's box (min below max on every axis) and its state; an index outside is ignored.
    void Set(int index, const Vector3& min, const Vector3& max, bool placed, bool seen)
    {
        if (index < 0 || index >= GetCount())
            return;
        const size_t i = size_t(index);
        m_lo[0][i] = min.x, m_lo[1][i] = min.y, m_lo[2][i] = min.z;
        m_hi[0][i] = max.x, m_hi[1][i] = max.y, m_hi[2][i] = max.z;
        m_flags[i] = (placed ? PLACED : 0u) | (seen ? SEEN : 0u);
    }

    // Whether the ray meets one box: the same test the sweep makes.
    static bool RayMeetsBox(const Vector3& start, const Vector3& direction, const Vector3& min, const Vector3& max)
    {
        const float s[3] = {start.x, start.y, start.z};
        const float d[3] = {direction.x, direction.y, direction.z};
        const float lo[3] = {min.x, min.y, min.z};
        const float hi[3] = {max.x, max.y, max.z};
        float near = 0.0f, far = 1e30f;
        for (int k = 0; k < 3; ++k) {
            if (std::fabs(d[k]) < 1e-9f) {
                if (s[k] < lo[k] || s[k] > hi[k])
                    return false;
                continue;
            }
            const float t0 = (lo[k] - s[k]) / d[k], t1 = (hi[k] - s[k]) / d[k];
            near = std::max(near, std::min(t0, t1));
            far = std::min(far, std::max(t0, t1));
        }
        return near <= far;
    }

    // The placed units (with visibleOnly, the seen ones) whose box the ray meets, by increasing
    // index, in place of what out held. The sweep multiplies by the reciprocals of the direction
    // and lets through every box whose intervals overlap within a margin far above the rounding of
    // that product; the boxes let through (a few) are then tested exactly, so the answer is the
    // box test's own.
    void Collect(const Vector3& start, const Vector3& direction, bool visibleOnly, std::vector<int>& out) const
    {
        out.clear();
        const size_t n = m_flags.size();
        m_hits.resize(n);
        // Per axis: the ray runs along it (the start must lie in the slab) or across it (the
        // parameter interval narrows). The choice is the ray's, taken once for all boxes.
        const float sx = start.x, sy = start.y, sz = start.z;
        const bool alongX = std::fabs(direction.x) < 1e-9f, alongY = std::fabs(direction.y) < 1e-9f,
                   alongZ = std::fabs(direction.z) < 1e-9f;
        const bool acrossX = !alongX, acrossY = !alongY, acrossZ = !alongZ;
        // 0 for an axis the ray runs along: its products are not used.
        const float ix = alongX ? 0.0f : 1.0f / direction.x, iy = alongY ? 0.0f : 1.0f / direction.y,
                    iz = alongZ ? 0.0f : 1.0f / direction.z;
        const uint32_t need = PLACED | (visibleOnly ? SEEN : 0u);
        const float* __restrict loX = m_lo[0].data();
        const float* __restrict loY = m_lo[1].data();
        const float* __restrict loZ = m_lo[2].data();
        const float* __restrict hiX = m_hi[0].data();
        const float* __restrict hiY = m_hi[1].data();
        const float* __restrict hiZ = m_hi[2].data();
        const uint32_t* __restrict flags = m_flags.data();
        uint8_t* __restrict hits = m_hits.data();
        if (acrossX & acrossY & acrossZ) {
            // The usual pick ray, oblique to every axis: no slab to test the start against.
            for (size_t i = 0; i < n; ++i) {
                const float x0 = (loX[i] - sx) * ix, x1 = (hiX[i] - sx) * ix;
                const float y0 = (loY[i] - sy) * iy, y1 = (hiY[i] - sy) * iy;
                const float z0 = (loZ[i] - sz) * iz, z1 = (hiZ[i] - sz) * iz;
                const float near = std::max(std::max(std::max(0.0f, std::min(x0, x1)), std::min(y0, y1)), std::min(z0, z1));
                const float far = std::min(std::min(std::min(1e30f, std::max(x0, x1)), std::max(y0, y1)), std::max(z0, z1));
                const bool overlap = near <= far + 1e-5f * (std::fabs(near) + std::fabs(far));
                hits[i] = uint8_t(overlap & ((flags[i] & need) == need));
            }
        } else {
            for (size_t i = 0; i < n; ++i) {
                const float x0 = (loX[i] - sx) * ix, x1 = (hiX[i] - sx) * ix;
                const float y0 = (loY[i] - sy) * iy, y1 = (hiY[i] - sy) * iy;
                const float z0 = (loZ[i] - sz) * iz, z1 = (hiZ[i] - sz) * iz;
                float near = 0.0f, far = 1e30f;
                near = alongX ? near : std::max(near, std::min(x0, x1));
                far = alongX ? far : std::min(far, std::max(x0, x1));
                near = alongY ? near : std::max(near, std::min(y0, y1));
                far = alongY ? far : std::min(far, std::max(y0, y1));
                near = alongZ ? near : std::max(near, std::min(z0, z1));
                far = alongZ ? far : std::min(far, std::max(z0, z1));
                const bool inside = (acrossX | ((sx >= loX[i]) & (sx <= hiX[i]))) &
                                    (acrossY | ((sy >= loY[i]) & (sy <= hiY[i]))) &
                                    (acrossZ | ((sz >= loZ[i]) & (sz <= hiZ[i])));
                const bool overlap = near <= far + 1e-5f * (std::fabs(near) + std::fabs(far));
                hits[i] = uint8_t(inside & overlap & ((flags[i] & need) == need));
            }
        }
        // The few boxes let through, eight answers at a time.
        for (size_t i = 0; i < n; i += 8) {
            uint64_t block = 0;
            std::memcpy(&block, hits + i, std::min<size_t>(8, n - i));
            for (size_t k = i; block != 0; ++k, block >>= 8)
                if ((block & 0xFF) &&
                    RayMeetsBox(start, direction, Vector3(loX[k], loY[k], loZ[k]), Vector3(hiX[k], hiY[k], hiZ[k])))
                    out.push_back(int(k));
        }
    }

private:
    static constexpr uint32_t PLACED = 1;
    static constexpr uint32_t SEEN = 2;
    std::vector<float> m_lo[3];
    std::vector<float> m_hi[3];
    std::vector<uint32_t> m_flags;
    mutable std::vector<uint8_t> m_hits;   // the sweep's answers before they are listed
};
