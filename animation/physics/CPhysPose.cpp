/*
 * Sizes, copies and empties the two parallel arrays of a pose, clearing before each allocation, so
 * an empty or reversed range leaves no entries behind.
 */
#include "animation/physics/CPhysPose.h"

void CPhysPose::Allocate(int first_, int end)
{
    Clear();
    if (end <= first_)
        return;
    first = first_;
    count = end - first_;
    rotations.assign(size_t(count), Quaternion(0, 0, 0, 1));
    positions.assign(size_t(count), Vector3(0, 0, 0));
}

void CPhysPose::CopyFrom(const CPhysPose& other)
{
    Allocate(other.first, other.first + other.count);
    rotations = other.rotations;
    positions = other.positions;
    time = other.time;
}

void CPhysPose::Clear()
{
    if (count <= 0)
        return;
    rotations.clear();
    positions.clear();
    first = 0;
    count = 0;
    time = -1.0f;
}
