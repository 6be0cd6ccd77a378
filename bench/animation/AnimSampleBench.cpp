// Playback cost of the animation library: sampling a 60-joint clip of 30 key frames and blending a
// masked partial frame of it in, beside the same work as a plain loop over flat arrays of the same
// quaternions (normalised linear interpolation with the same fast normalisation). Compare the
// time per iteration of the pair.

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/skeleton/CSkeletonMask.h"

#include "bench/animation/FlatQuat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr int JOINTS = 60;
constexpr int KEYS = 30;
constexpr int MASKED_FROM = 40;   // the mask lets the last 20 joints through

// The data both benchmarks play: two clips for the library and the same rotations as flat arrays.
// Both sides have to be filled from the same frames, or the two timings no longer describe the
// same work.
struct Scene
{
    CAnimSkeleton skeleton;
    std::unique_ptr<CAnimation> clip;
    std::unique_ptr<CAnimation> masked;
    std::vector<float> times;
    std::vector<Quaternion> keys;     // KEYS x JOINTS
    std::vector<Quaternion> partial;  // KEYS x (JOINTS - MASKED_FROM), of the other clip

    Scene()
    {
        // The skeleton is a single chain, each bone hanging from the one before it.
        CAnimBone* parent = new CAnimBone(&skeleton);
        for (int i = 1; i < JOINTS; ++i)
            parent = new CAnimBone(parent);
        clip = std::make_unique<CAnimation>(&skeleton);
        masked = std::make_unique<CAnimation>(&skeleton);
        clip->Reserve(KEYS);
        masked->Reserve(KEYS);
        clip->length = masked->length = 1000;
        uint32_t seed = 99;
        // A linear congruential generator with a fixed seed, so each run gets the same motion. The
        // unsigned product wraps by design, and 15 of its bits are scaled to -0.5 to 0.5.
        auto random = [&seed] {
            seed = seed * 214013u + 2531011u;
            return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f - 0.5f;
        };
        // Each joint turns smoothly about an axis of its own, as a clip's joints do between
        // neighbouring keys.
        std::vector<Vector3> axes;
        std::vector<float> starts;
        // The first JOINTS entries belong to the full clip, the next JOINTS to the masked one.
        for (int j = 0; j < 2 * JOINTS; ++j) {
            // The 0.6 keeps z at about 0.1 or more, so the axis never has zero length when it is
            // normalised.
            Vector3 axis(random(), random(), random() + 0.6f);
            axis.Normalize();
            axes.push_back(axis);
            starts.push_back(random() * 6.0f);
        }
        for (int k = 0; k < KEYS; ++k) {
            // Dividing by KEYS - 1 puts the first key at 0 and the last at exactly 1.
            times.push_back(static_cast<float>(k) / (KEYS - 1));
            CFrame a(&skeleton), b(&skeleton);
            a.Resize(JOINTS, false);
            b.Resize(JOINTS, false);
            for (int j = 0; j < JOINTS; ++j) {
                for (int which = 0; which < 2; ++which) {
                    CFrame* frame = which == 0 ? &a : &b;
                    const int n = j + which * JOINTS;
                    // A quaternion takes half the turning angle. Each key adds 0.15 radians, so
                    // neighbouring keys of a joint have a dot product of cos(0.075), about 0.997,
                    // and interpolating between them needs no sign change.
                    const float half = 0.5f * (starts[n] + 0.15f * static_cast<float>(k));
                    const Vector3& axis = axes[n];
                    frame->Joint(j).jointIndex = j;
                    frame->Joint(j).rotation = Quaternion(axis.x * std::sin(half), axis.y * std::sin(half),
                                                          axis.z * std::sin(half), std::cos(half));
                }
                keys.push_back(a.Joint(j).rotation);
                if (j >= MASKED_FROM)
                    partial.push_back(b.Joint(j).rotation);
            }
            clip->AddKeyFrame(a, times.back());
            masked->AddKeyFrame(b, times.back());
        }
        CSkeletonMask mask(&skeleton);
        for (int j = MASKED_FROM; j < JOINTS; ++j)
            mask.SetWeight(j, 1.0f);
        masked->ApplyMask(mask);
    }
};

// Built on the first call and then shared, so neither benchmark builds it inside its timed loop.
Scene& TheScene()
{
    static Scene scene;
    return scene;
}

using flatquat::Nlerp;

void BM_VelkSampleAndBlend(benchmark::State& state)
{
    Scene& scene = TheScene();
    CFrame full(&scene.skeleton), part(&scene.skeleton);
    float t = 0.0f;
    for (auto _ : state) {
        scene.clip->Sample(t, &full);
        scene.masked->Sample(t, &part);
        full.BlendInto(part, 0.5f);
        benchmark::DoNotOptimize(full.Joint(JOINTS - 1).rotation);
        // About 73 steps cross the clip, two or three between neighbouring keys. The flat
        // benchmark must use the same step and wrap to stay comparable.
        t += 0.0137f;
        if (t > 1.0f)
            t -= 1.0f;
    }
}
BENCHMARK(BM_VelkSampleAndBlend);

void BM_FlatArraysSampleAndBlend(benchmark::State& state)
{
    Scene& scene = TheScene();
    constexpr int PART = JOINTS - MASKED_FROM;
    std::vector<Quaternion> full(JOINTS), part(PART);
    float t = 0.0f;
    for (auto _ : state) {
        int lo = 0, hi = KEYS - 1;
        // Narrows to neighbouring keys with times[lo] <= t. For t = 0.5 the pair (lo, hi) goes (0,
        // 29), (14, 29), (14, 21), (14, 17), (14, 15), and f becomes 14.5 - 14 = 0.5. At t = 1 it
        // ends at 28 and 29 with f = 1, so the divisor is never zero.
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            if (scene.times[mid] <= t)
                lo = mid;
            else
                hi = mid;
        }
        const float f = (t - scene.times[lo]) / (scene.times[hi] - scene.times[lo]);
        const Quaternion* a = &scene.keys[size_t(lo) * JOINTS];
        const Quaternion* b = &scene.keys[size_t(hi) * JOINTS];
        for (int j = 0; j < JOINTS; ++j)
            Nlerp(a[j], b[j], f, full[j]);
        const Quaternion* pa = &scene.partial[size_t(lo) * PART];
        const Quaternion* pb = &scene.partial[size_t(hi) * PART];
        for (int j = 0; j < PART; ++j)
            Nlerp(pa[j], pb[j], f, part[j]);
        // Writing into an input is fine here, because Nlerp computes the whole result before it
        // assigns it.
        for (int j = 0; j < PART; ++j)
            Nlerp(full[MASKED_FROM + j], part[j], 0.5f, full[MASKED_FROM + j]);
        benchmark::DoNotOptimize(full[JOINTS - 1]);
        t += 0.0137f;
        if (t > 1.0f)
            t -= 1.0f;
    }
}
BENCHMARK(BM_FlatArraysSampleAndBlend);

} // namespace
