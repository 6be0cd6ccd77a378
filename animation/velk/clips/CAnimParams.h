#pragma once

// The parameter space of the animation library: the one global, ordered list of named parameters
// read at start ("AnimParams.txt"), and CAnimParamValues, a value vector over that list. A parameter
// is known everywhere by its index in the list. The list is filled once by the animation system and
// emptied when the library root goes; value objects must be made after it was read and must not
// outlive it. Main thread only.
//
// Indices reach the value accessors from lookups that may have failed (-1) or from a separated
// parameter's "next" slot past the list: a cell outside the values reads 0, a write there is
// dropped, and the first such access is logged.

#include "animation/velk/VelkBlocks.h"

#include <cstdint>
#include <string>
#include <vector>

class Loader;

struct CAnimParam
{
    enum Type : int32_t { TYPE_NONE = 0, TYPE_FLOAT = 1, TYPE_INT = 2 };
    enum Interpretation : int32_t { INTERP_NONE = 0, MATCH = 1, NEAREST = 2, INTERPOLATION = 3 };

    std::string name;          // compared exactly
    int32_t type = TYPE_NONE;
    int32_t interpretation = INTERP_NONE;
    bool prevNextSeparated = false;   // its next value lives in the following parameter's cell
    bool scalable = false;
};

// 0 at END_OF_ANIM_PARAM, -1 otherwise. Fields the block does not name keep their values.
int ReadAnimParam(Loader* loader, CAnimParam& param);
// Appends each parameter of an ANIM_PARAMS block; 0, or -1 with the parameters read so far kept.
int ReadAnimParamList(Loader* loader);
int FindAnimParam(const char* name);   // index, -1 for none (also for a null name, which is logged)
void ClearAnimParams();
const std::vector<CAnimParam>& GetAnimParams();
// A number that changes whenever the list does: indices looked up under one version hold while it lasts.
uint32_t GetAnimParamsVersion();

class CAnimParamValues
{
public:
    // Flag values: where a value came from.
    static constexpr int32_t FROM_DATA = 1;
    static constexpr int32_t DERIVED = 2;
    static constexpr int32_t RANGE_BOUND = 4;
    static constexpr int32_t RUN_TIME = 8;

    CAnimParamValues();                              // sized for the list as it is now; all 0
    CAnimParamValues(const CAnimParamValues& other);
    CAnimParamValues& operator=(const CAnimParamValues& other);
    // Becomes what a copy of the other would be, in the storage it already has.
    void CopyFrom(const CAnimParamValues& other);
    virtual ~CAnimParamValues();

    void Clear();                                     // flags 0; typed values 0
    void Scale(float factor);                         // set SCALABLE values; nothing for 1.0
    float GetFloat(int index, bool next) const;
    int32_t GetInt(int index, bool next) const;
    float GetRawFloat(int index) const;
    int32_t GetRawInt(int index) const;
    int32_t GetFlag(int index) const;
    // The index the value went to: one past a separated parameter's when next is set.
    int SetFloat(int index, float value, int32_t flag, bool next);
    int SetInt(int index, int32_t value, int32_t flag, bool next);
    int GetCount() const { return static_cast<int>(m_slots.size()); }

private:
    union Cell {
        float f;
        int32_t i;
    };
    bool InRange(int index) const;                    // logs the first index outside
    int NextIndex(int index, bool next) const;
    int Store(int index, Cell cell, int32_t flag, bool next);

    // A value with its flag, side by side: one block of storage for a whole set of values.
    struct Slot {
        Cell value;
        int32_t flag;
    };
    std::vector<Slot, velkblocks::Allocator<Slot>> m_slots;
};
