#pragma once

// The pose the animation layer hands to the physics: a run of joints (indexed by body joint: entry
// i - first belongs to joints[i]) with one rotation and one position each, and its time.

#include "libvorrel/core/math/Quaternion.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstddef>
#include <vector>

class CPhysPose
{
public:
    CPhysPose() = default;
    virtual ~CPhysPose() = default;

    void Allocate(int first, int end);   // identity rotations, zero positions
    void CopyFrom(const CPhysPose& other);
    void Clear();
    bool Contains(int joint) const { return joint >= first && joint < first + count; }
    const Quaternion& RotationOf(int joint) const { return rotations[size_t(joint - first)]; }
    const Vector3& PositionOf(int joint) const { return positions[size_t(joint - first)]; }

    int first = 0;
    int count = 0;
    std::vector<Quaternion> rotations;
    std::vector<Vector3> positions;
    float time = -1.0f;
};
