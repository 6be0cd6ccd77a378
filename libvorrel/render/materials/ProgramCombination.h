#pragma once

// The records of effect combinations: the programs that render one set of enabled effects, the
// decision tree that finds the combination of a set, and the effects as a material holds them.

#include "libvorrel/render/materials/ProgramParameter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One effect of a material: copies of the effect's default parameters with the material's values.
struct MaterialEffect
{
    std::string name;                          // left empty
    int32_t effectId = -1;
    std::vector<ProgramParameter> parameters;  // sorted by name
    uint8_t enabled = 0;
};

struct ProgramCombination
{
    enum Mode : int32_t
    {
        MODE_NONE = 0,        // nothing to bind
        MODE_GLSL = 1,        // a linked GLSL program object
        MODE_ARB = 2,         // ARB vertex and fragment programs
        MODE_FALLBACK = 3     // made for a set that no effect list names
    };

    std::vector<int32_t> programIds;   // each holds one reference of its program
    uint32_t glProgram = 0;            // the linked GLSL program object, 0 otherwise
    int32_t refCount = 0;
    int32_t mode = MODE_NONE;
    std::vector<int32_t> effectIds;    // ascending
    uint8_t pending = 0;               // registered lazily, not linked yet
};

// Inner nodes test an effect id: right holds the sets that contain it, left the others. A leaf
// holds a combination id, -1 when empty.
struct CombinationNode
{
    int32_t value = -1;
    bool inner = false;
    std::unique_ptr<CombinationNode> left;
    std::unique_ptr<CombinationNode> right;
};
