// Particle motion on the processor: 10,000 particles of shape 0 with gravity, damping, one attractor
// and one collision plane advanced by 16 ms frames through ParticleBase, beside a plain loop over a
// flat array that does the same motion and plane bounce. The "ratio" counter is system time / plain
// time (goal 2 or less).

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/particles/ParticleBase.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr int PARTICLES = 10000;
constexpr int FRAME_MS = 16;
constexpr float DAMPING = 0.5f;
constexpr float GRAVITY = 981.0f;
constexpr float ATTRACTOR_INTENSITY = 50000.0f;
constexpr float KEPT_TANGENTIAL = 0.75f;
constexpr float RESILIENCE = 0.5f;

const char* const DEFINITION =
    "PARTICLE \"\" NUM_OF_PARTICLES 10000 END_TIME_MS 1000000 LIFE_TIME 1000000 GRAVITY TRUE "
    "DAMPING 0.5 CONTACT_COEF 1 START_POSITION 0 0 0 200 START_VELOCITY 0 150 40 300 "
    "ATTRACTOR START_TIME 0 END_TIME 1 START_POS 0 0 100 END_POS 0 0 100 "
    "START_INTENSITY 50000 END_INTENSITY 50000 END_OF_ATTRACTOR "
    "COLPLANE NORMAL 0 0 1 DISTANCE 0 FRICTION 0.25 RESILIENCE 0.5 END_OF_COLPLANE "
    "END_OF_PARTICLE";

struct PlainParticle
{
    Vector3 p;
    Vector3 v;
    float inverseMass;
};

// The same integration as the system's: forces from the velocity before the step, the position moved
// by that velocity, then the plane bounce.
void PlainFrame(std::vector<PlainParticle>& particles, float dt)
{
    const Vector3 attractor(0.0f, 0.0f, 100.0f);
    for (PlainParticle& q : particles) {
        const float dx = attractor.x - q.p.x;
        const float dy = attractor.y - q.p.y;
        const float dz = attractor.z - q.p.z;
        const float pull = ATTRACTOR_INTENSITY / (dx * dx + dy * dy + dz * dz + 0.001f);
        const float fx = dx * pull - DAMPING * q.v.x;
        const float fy = dy * pull - DAMPING * q.v.y;
        const float fz = dz * pull - DAMPING * q.v.z - GRAVITY;
        Vector3 n(q.p.x + q.v.x * dt, q.p.y + q.v.y * dt, q.p.z + q.v.z * dt);
        const float s = dt * q.inverseMass;
        q.v.Set(q.v.x + fx * s, q.v.y + fy * s, q.v.z + fz * s);
        if (n.z < 0.0f) {
            const float vn = q.v.z;
            q.v.Set(q.v.x * KEPT_TANGENTIAL, q.v.y * KEPT_TANGENTIAL, -vn * RESILIENCE);
            n.Set(q.p.x + q.v.x * dt, q.p.y + q.v.y * dt, q.p.z + q.v.z * dt);
        }
        q.p = n;
    }
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

void BM_ParticlesAgainstPlainLoop(benchmark::State& state)
{
    ParticleBase system(nullptr);
    TextLoader loader(DEFINITION);
    if (system.Load(loader) != 0) {
        state.SkipWithError("the definition did not load");
        return;
    }
    system.SetTextured(true);   // camera-facing quads, as most systems draw
    system.Advance(FRAME_MS);   // every particle is born in the first frame
    std::vector<PlainParticle> plain(PARTICLES);
    for (int i = 0; i < PARTICLES && i < system.GetActiveCount(); ++i) {
        const Particle& p = system.GetParticle(i);
        plain[size_t(i)] = {Vector3(p.transform.m[12], p.transform.m[13], p.transform.m[14]), p.velocity,
                            p.inverseMass};
    }

    double systemTime = 0.0;
    double plainTime = 0.0;
    const float dt = float(FRAME_MS) * 0.001f;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        system.Advance(FRAME_MS);
        const auto t1 = std::chrono::steady_clock::now();
        PlainFrame(plain, dt);
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(plain.data());
        systemTime += Seconds(t1 - t0);
        plainTime += Seconds(t2 - t1);
    }
    const double frames = double(state.iterations());
    state.counters["active"] = double(system.GetActiveCount());
    state.counters["system_ms"] = frames > 0 ? systemTime * 1e3 / frames : 0.0;
    state.counters["plain_ms"] = frames > 0 ? plainTime * 1e3 / frames : 0.0;
    state.counters["ratio"] = plainTime > 0.0 ? systemTime / plainTime : 0.0;
}
BENCHMARK(BM_ParticlesAgainstPlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace
