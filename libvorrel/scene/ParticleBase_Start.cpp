#include "libvorrel/scene/ParticleBase.h"

#include "olk/Random.h"

#include <cmath>

namespace {
const float UNIT_RANDOM = 1.0f / 32767.0f;
// Makes the spread close to the mean absolute deviation of the result.
const float GAUSSIAN_SCALE = 1.2539185f;
}

Vector3 ParticleBase::SampleDistribution(int, const ParticleDistribution& distribution)
{
    if (distribution.kind == 1)
        return Vector3(distribution.p[0], distribution.p[1], distribution.p[2]);
    return Vector3(0.0f, 0.0f, 0.0f);
}

float ParticleBase::GaussianRandom(float s)
{
    if (s == 0.0f)
        return 0.0f;
    // Rejection sampling of the half-normal from an exponential, then a random sign.
    float y = 0.0f;
    for (;;) {
        const float u1 = static_cast<float>(olk::Rand()) * UNIT_RANDOM;
        const float u2 = static_cast<float>(olk::Rand()) * UNIT_RANDOM;
        y = u1 > 0.0f ? -std::log(u1) : 0.0f;
        if (std::exp(-(y - 1.0f) * (y - 1.0f) * 0.5f) >= u2)
            break;
    }
    const float sign = (olk::Rand() & 1) ? 1.0f : -1.0f;
    return sign * GAUSSIAN_SCALE * s * y;
}
