#pragma once

// A contact of a box or a capsule with a solid cell of a BSP tree: how deep the shape sinks, the
// contact normal and the contact position, all in the tree's frame.

#include "libvorrel/core/math/Vector3.h"

#include <vector>

struct BSPContact
{
    float depth = 0.0f;
    Vector3 normal{0.0f, 0.0f, 0.0f};
    Vector3 position{0.0f, 0.0f, 0.0f};
};

// Appends the contact unless one already listed lies within a squared distance of 0.001 with a normal
// within a squared difference of 0.001; that one then keeps the smaller depth.
void AddContact(std::vector<BSPContact>& contacts, const BSPContact& contact);
