// One frame of 100 humanoid subjects of 60 bones, each with a base of two blended clips, a masked
// overlay inside its blend window, a fade after a base switch, head look and breathing; beside it
// the same samples, mask blends and matrix products as a plain loop over flat arrays. Compare the
// time per iteration of the pair.

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/playback/CAnimQueue.h"
#include "animation/velk/playback/CAnimRequest.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/skeleton/CFrame.h"
#include "animation/velk/subject/CHumanoidSubject.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "animation/velk/skeleton/CSkeletonType.h"

#include "bench/animation/FlatQuat.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int BONES = 60;
constexpr int KEYS = 20;
constexpr int SUBJECTS = 100;
constexpr int CLIPS = 4;             // two base clips, the overlay and its partner
constexpr int MASKED_FROM = 30;      // the overlay mask lets the upper 30 bones through

const char* BoneName(int i)
{
    static std::vector<std::string> names;
    if (names.empty()) {
        for (int b = 0; b < BONES; ++b)
            names.push_back("b" + std::to_string(b));
        names[2] = "Bip01 Spine1";
        names[3] = "Bip01 Spine2";
        names[4] = "Bip01 Head";
    }
    return names[size_t(i)].c_str();
}

// A type built in memory: a chain of 60 bones with Spine1, Spine2 and Head near the root, and the
// overlay mask.
class BenchType : public CSkeletonType
{
public:
    BenchType()
    {
        CAnimBone* parent = new CAnimBone(m_skeleton.get());
        parent->name = BoneName(0);
        for (int i = 1; i < BONES; ++i) {
            parent = new CAnimBone(parent);
            parent->name = BoneName(i);
            parent->offset = Vector3(0, 0, 3);
        }
        auto* mask = new CSkeletonMask(m_skeleton.get());
        mask->name = "UpperBodyMask";
        for (int i = MASKED_FROM; i < BONES; ++i)
            mask->SetWeight(i, 1.0f);
        m_masks.push_back(mask);
    }
};

// Binds the in-memory type; the renderable skeleton is not needed for the measurement.
class BenchSubject : public CHumanoidSubject
{
public:
    void Bind(CSkeletonType* type) { BindSkeletonType(type, true); }
};

struct Scene
{
    BenchType type;
    std::vector<std::unique_ptr<CAnimation>> clips;
    std::vector<float> times;
    std::vector<Quaternion> keys;   // CLIPS x KEYS x BONES
    std::vector<std::unique_ptr<BenchSubject>> subjects;

    Scene()
    {
        uint32_t seed = 7;
        auto random = [&seed] {
            seed = seed * 214013u + 2531011u;
            return static_cast<float>((seed >> 16) & 0x7FFF) / 32767.0f - 0.5f;
        };
        for (int k = 0; k < KEYS; ++k)
            times.push_back(static_cast<float>(k) / (KEYS - 1));
        for (int c = 0; c < CLIPS; ++c) {
            auto clip = std::make_unique<CAnimation>(type.GetSkeleton());
            clip->length = 1000;
            clip->Reserve(KEYS);
            std::vector<Vector3> axes;
            for (int b = 0; b < BONES; ++b) {
                Vector3 axis(random(), random(), random() + 0.6f);
                axis.Normalize();
                axes.push_back(axis);
            }
            for (int k = 0; k < KEYS; ++k) {
                CFrame frame(type.GetSkeleton());
                frame.Resize(BONES, false);
                for (int b = 0; b < BONES; ++b) {
                    const float half = 0.3f * random() + 0.05f * static_cast<float>(k);
                    const Quaternion q(axes[size_t(b)].x * std::sin(half), axes[size_t(b)].y * std::sin(half),
                                       axes[size_t(b)].z * std::sin(half), std::cos(half));
                    frame.Joint(b).jointIndex = b;
                    frame.Joint(b).rotation = q;
                    keys.push_back(q);
                }
                clip->AddKeyFrame(frame, times[size_t(k)]);
            }
            clips.push_back(std::move(clip));
        }
        for (int s = 0; s < SUBJECTS; ++s) {
            auto subject = std::make_unique<BenchSubject>();
            subject->Bind(&type);
            subject->InitQueues(2);
            subject->SetLookTarget(Vector3(50, 100, 80), 0.8f);
            auto add = [&](int queue, uint32_t start, uint32_t length, bool twoClips) {
                auto* r = new CAnimRequest();
                r->SetOwner(subject.get());
                CAdvCustomAnimation& a = *r->GetAnimation();
                a.AddSubAnim(clips[twoClips ? 0 : 2].get(), 0, 1, 0, 1, 1, 1, false, false, 0, 1);
                if (twoClips)
                    a.AddSubAnim(clips[1].get(), 0, 2, 0, 1, 1, 0.5f, false, false, 0, 1);
                r->start = start;
                r->SetDuration(length);
                subject->GetQueue(queue)->Add(r, false);
                return r;
            };
            add(0, 100, 900, true);
            add(0, 1000, 2000, true);
            CAnimRequest* before = add(1, 500, 600, false);
            CAnimRequest* overlay = add(1, 1100, 2000, false);
            before->mask = overlay->mask = type.FindMask("UpperBodyMask");
            overlay->blendToPrev = 1000;
            subject->Update(600, true, true);
            subject->Update(1000, true, true);   // the base switch: a fade of 200 ms begins
            subjects.push_back(std::move(subject));
        }
    }
    ~Scene()
    {
        // The subjects give the type back to a registry this bench does not have.
        subjects.clear();
    }
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_SubjectFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    uint32_t t = 1010;
    for (auto _ : state) {
        for (auto& subject : scene.subjects)
            subject->Update(t, true, true);
        benchmark::DoNotOptimize(scene.subjects.back()->GetPose()->GetBone(BONES - 1)->worldMatrix.m[12]);
        // Stay inside the fade and the overlay's blend window.
        t = t >= 1150 ? 1010 : t + 1;
    }
}
BENCHMARK(BM_SubjectFrame);

using flatquat::Nlerp;

// The flat loop: per subject, four clip samples, the base blend, the masked overlay blend with its
// partner, 60 model and world matrices, the fade's 60 matrix blends and products, and the head and
// chest products.
void BM_FlatArraysFrame(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<Quaternion> sampled(size_t(CLIPS) * BONES), pose(BONES);
    std::vector<Matrix4> model(BONES), world(BONES), fade(BONES, MATRIX4_IDENTITY);
    std::vector<Vector3> offsets(BONES, Vector3(0, 0, 3));
    std::vector<float> mask(BONES, 0.0f);
    for (int b = MASKED_FROM; b < BONES; ++b)
        mask[size_t(b)] = 1.0f;
    Matrix4 root;
    root.MakeTranslation(Vector3(10, 20, 0));
    uint32_t t = 1010;
    for (auto _ : state) {
        for (int s = 0; s < SUBJECTS; ++s) {
            const float u = static_cast<float>(t - 1000) / 2000.0f;
            for (int c = 0; c < CLIPS; ++c) {
                int lo = 0, hi = KEYS - 1;
                while (hi - lo > 1) {
                    const int mid = (lo + hi) / 2;
                    (scene.times[size_t(mid)] <= u ? lo : hi) = mid;
                }
                const float f = (u - scene.times[size_t(lo)]) / (scene.times[size_t(hi)] - scene.times[size_t(lo)]);
                const Quaternion* a = &scene.keys[(size_t(c) * KEYS + size_t(lo)) * BONES];
                const Quaternion* b = &scene.keys[(size_t(c) * KEYS + size_t(hi)) * BONES];
                for (int j = 0; j < BONES; ++j)
                    Nlerp(a[j], b[j], f, sampled[size_t(c) * BONES + size_t(j)]);
            }
            const float w = 1.0f - static_cast<float>(t - 1100 > 1000 ? 0 : t % 100) / 1000.0f;
            for (int j = 0; j < BONES; ++j) {
                Nlerp(sampled[size_t(j)], sampled[size_t(BONES + j)], 0.5f, pose[size_t(j)]);
                if (mask[size_t(j)] > 0.0f) {
                    Quaternion target;
                    Nlerp(sampled[size_t(2 * BONES + j)], sampled[size_t(3 * BONES + j)], w, target);
                    Nlerp(pose[size_t(j)], target, mask[size_t(j)], pose[size_t(j)]);
                }
            }
            for (int j = 0; j < BONES; ++j) {
                QuaternionToMatrix(pose[size_t(j)], model[size_t(j)]);
                if (j > 0) {
                    Vector3 p;
                    model[size_t(j - 1)].TransformPoint(offsets[size_t(j)], p);
                    model[size_t(j)].SetTranslation(p);
                }
                world[size_t(j)] = model[size_t(j)];
                world[size_t(j)].PostMultiply(root);
            }
            const float x = 0.05f;
            for (int j = 0; j < BONES; ++j) {
                Matrix4 f;
                for (int k = 0; k < 16; ++k)
                    f.m[k] = (1.0f - x) * fade[size_t(j)].m[k] + x * MATRIX4_IDENTITY.m[k];
                world[size_t(j)].PostMultiply(f);
                model[size_t(j)] = world[size_t(j)];
            }
            Matrix4 look;
            look.MakeRotationDeg(3.0f, Vector3(1, 0, 0));
            world[4].PreMultiply(look);
            model[4].PreMultiply(look);
            Matrix4 chest;
            chest.MakeScale(1.01f);
            world[3].PreMultiply(chest);
            model[3].PreMultiply(chest);
            // Everything that hangs on the chest moves with the breath, less with each generation.
            Vector3 shift(0.3f, 0, 0);
            for (int j = 4; j < BONES; ++j) {
                Matrix4 t;
                t.MakeTranslation(shift);
                world[size_t(j)].PostMultiply(t);
                model[size_t(j)].PostMultiply(t);
                shift = Vector3(shift.x * 0.7f, shift.y * 0.7f, shift.z * 0.7f);
            }
        }
        benchmark::DoNotOptimize(world[BONES - 1].m[12]);
        t = t >= 1150 ? 1010 : t + 1;
    }
}
BENCHMARK(BM_FlatArraysFrame);

} // namespace
