/*
 * Holds the global list of animation parameters, read from keyword blocks, and the value sets that
 * follow it. A parameter's position in the list is its index everywhere: FindAnimParam turns a
 * name into it, and slot i of a value set belongs to entry i. A set takes its size from the list
 * when it is made and does not follow later changes, so the list has to be read first. Getters and
 * setters go through NextIndex and InRange, so a bad index reads as 0 and stores nothing.
 */
#include "animation/velk/clips/CAnimParams.h"

#include "animation/velk/VelkLog.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"

#include <algorithm>
#include <cstring>

namespace {

std::vector<CAnimParam> g_animParams;
// Raised once for each entry appended and once for each clearing, so three blocks read raise it by
// 3. Whoever keeps indices can compare versions to learn that they may be stale.
uint32_t g_animParamsVersion = 1;   // changes whenever the list does

enum { P_ANIM_PARAM = 1, P_END, P_NAME, P_TYPE, P_INTERPRETATION, P_MATCH, P_NEAREST, P_INTERPOLATION,
       P_PREVNEXT, P_SCALABLE, P_INT, P_FLOAT };
enum { L_ANIM_PARAMS = 1, L_ANIM_PARAM, L_END };

KeywordTable& ParamTable()
{
    static KeywordTable table{{P_ANIM_PARAM, "ANIM_PARAM"}, {P_END, "END_OF_ANIM_PARAM"}, {P_NAME, "NAME"},
                              {P_TYPE, "TYPE"}, {P_INTERPRETATION, "INTERPRETATION"}, {P_MATCH, "MATCH"},
                              {P_NEAREST, "NEAREST"}, {P_INTERPOLATION, "INTERPOLATION"},
                              {P_PREVNEXT, "PREVNEXT_SEPARATED"}, {P_SCALABLE, "SCALABLE"}, {P_INT, "INT"},
                              {P_FLOAT, "FLOAT"}};
    return table;
}

KeywordTable& ListTable()
{
    static KeywordTable table{{L_ANIM_PARAMS, "ANIM_PARAMS"}, {L_ANIM_PARAM, "ANIM_PARAM"},
                              {L_END, "END_OF_ANIM_PARAMS"}};
    return table;
}

} // namespace

// Fields the block does not name keep what param held on entry. After a -1 from inside the block,
// the fields read before it stay changed.
int ReadAnimParam(Loader* loader, CAnimParam& param)
{
    loader->SetKeywordTable(ParamTable());
    if (loader->ReadKeyword() != P_ANIM_PARAM) {
        // The word is put back so that the caller can try it as something else.
        loader->PushBack();
        return -1;
    }
    for (;;) {
        switch (loader->ReadKeyword()) {
        case P_END:
            return 0;
        case P_NAME: {
            const char* name = loader->ReadToken();
            param.name = name ? name : "";
            break;
        }
        case P_TYPE:
            switch (loader->ReadKeyword()) {
            case P_INT: param.type = CAnimParam::TYPE_INT; break;
            case P_FLOAT: param.type = CAnimParam::TYPE_FLOAT; break;
            default: return -1;
            }
            break;
        case P_INTERPRETATION:
            switch (loader->ReadKeyword()) {
            case P_MATCH: param.interpretation = CAnimParam::MATCH; break;
            case P_NEAREST: param.interpretation = CAnimParam::NEAREST; break;
            case P_INTERPOLATION: param.interpretation = CAnimParam::INTERPOLATION; break;
            default: return -1;
            }
            break;
        case P_PREVNEXT:
            param.prevNextSeparated = loader->ReadBool();
            break;
        case P_SCALABLE:
            param.scalable = loader->ReadBool();
            break;
        default:
            return -1;
        }
    }
}

// Appends to the list instead of replacing it; ClearAnimParams has to come first for a fresh
// start. Entries appended before a -1 stay.
int ReadAnimParamList(Loader* loader)
{
    loader->SetKeywordTable(ListTable());
    if (loader->ReadKeyword() != L_ANIM_PARAMS) {
        loader->PushBack();
        return -1;
    }
    // One record for the whole list: a block that leaves a field out inherits it from the one before.
    CAnimParam scratch;
    for (;;) {
        const int id = loader->ReadKeyword();
        if (id == L_END)
            return 0;
        if (id != L_ANIM_PARAM)
            return -1;
        // ReadAnimParam expects to read the opening keyword itself, so it is handed back.
        loader->PushBack();
        ReadAnimParam(loader, scratch);
        // ReadAnimParam left its own table installed, in which the same ids stand for other words:
        // 3 is NAME there but END_OF_ANIM_PARAMS here.
        loader->SetKeywordTable(ListTable());
        g_animParams.push_back(scratch);
        ++g_animParamsVersion;
    }
}

int FindAnimParam(const char* name)
{
    if (!name) {
        VELK_LOG("NULL pointer");
        return -1;
    }
    // With duplicate names the first entry wins, as the reader does not refuse them.
    for (size_t i = 0; i < g_animParams.size(); ++i)
        if (g_animParams[i].name == name)
            return static_cast<int>(i);
    return -1;
}

void ClearAnimParams()
{
    g_animParams.clear();
    ++g_animParamsVersion;
}

uint32_t GetAnimParamsVersion()
{
    return g_animParamsVersion;
}

const std::vector<CAnimParam>& GetAnimParams()
{
    return g_animParams;
}

// One slot per entry of the list as it stands now, with value 0 and flag 0.
CAnimParamValues::CAnimParamValues()
    : m_slots(g_animParams.size())
{
    for (Slot& slot : m_slots) {
        slot.value.i = 0;
        slot.flag = 0;
    }
}

CAnimParamValues::CAnimParamValues(const CAnimParamValues& other)
{
    CopyFrom(other);
}

void CAnimParamValues::CopyFrom(const CAnimParamValues& other)
{
    // Made for the list as it is now: a copy of values made for the same list is taken whole, one
    // made for another list keeps what both hold, the rest 0. The storage held is reused.
    const size_t size = g_animParams.size();
    if (other.m_slots.size() == size) {
        m_slots = other.m_slots;
        return;
    }
    Slot empty;
    empty.value.i = 0;
    empty.flag = 0;
    // The assignment below never resizes, so the slots are made and zeroed first. From 5 slots to
    // a list of 8, slots 0 to 4 are copied and 5 to 7 stay 0.
    m_slots.assign(size, empty);
    *this = other;
}

// Slots beyond the shorter set are left as they were: assigning 5 slots to a set of 8 keeps the
// old values of 5 to 7. CopyFrom is the one that adapts the size.
CAnimParamValues& CAnimParamValues::operator=(const CAnimParamValues& other)
{
    // Both were made for the same list; copy what both hold.
    const size_t n = std::min(m_slots.size(), other.m_slots.size());
    for (size_t i = 0; i < n; ++i)
        m_slots[i] = other.m_slots[i];
    return *this;
}

CAnimParamValues::~CAnimParamValues() = default;

// Flags are reset in all slots, but the value is zeroed only where the list gives the slot a type;
// an untyped slot, or one past the end of the list, keeps its value.
void CAnimParamValues::Clear()
{
    for (size_t i = 0; i < m_slots.size(); ++i) {
        m_slots[i].flag = 0;
        const int32_t type = i < g_animParams.size() ? g_animParams[i].type : CAnimParam::TYPE_NONE;
        if (type == CAnimParam::TYPE_FLOAT)
            m_slots[i].value.f = 0.0f;
        else if (type == CAnimParam::TYPE_INT)
            m_slots[i].value.i = 0;
    }
}

// Touches only slots whose flag is set and whose parameter is scalable: with factor 1.5 a value of
// 2.0 becomes 3.0, while one with flag 0 stays 2.0.
void CAnimParamValues::Scale(float factor)
{
    if (factor == 1.0f)
        return;
    // Every scaled value is taken as a float, whatever the parameter's type.
    for (size_t i = 0; i < m_slots.size() && i < g_animParams.size(); ++i)
        if (m_slots[i].flag != 0 && g_animParams[i].scalable)
            m_slots[i].value.f *= factor;
}

bool CAnimParamValues::InRange(int index) const
{
    if (index >= 0 && index < static_cast<int>(m_slots.size()))
        return true;
    // Shared by all value sets, so only the first bad index in the whole run is logged and a fault
    // repeated each tick does not flood the log.
    static bool logged = false;
    if (!logged) {
        logged = true;
        VELK_LOG("animation parameter index %d outside the %d values\n", index, static_cast<int>(m_slots.size()));
    }
    return false;
}

// A parameter with separate previous and next values keeps the next one in the slot after its own:
// index 4 with next set gives 5. Without next, or for a parameter not separated, it stays 4. An
// index outside the list passes through for InRange to judge.
int CAnimParamValues::NextIndex(int index, bool next) const
{
    if (next && index >= 0 && index < static_cast<int>(g_animParams.size()) && g_animParams[index].prevNextSeparated)
        return index + 1;
    return index;
}

// The parameter's type is not checked, so the caller must ask for the kind of number that was
// stored. The raw getters skip the step to the next value and take the slot as given.
float CAnimParamValues::GetFloat(int index, bool next) const
{
    return GetRawFloat(NextIndex(index, next));
}

int32_t CAnimParamValues::GetInt(int index, bool next) const
{
    return GetRawInt(NextIndex(index, next));
}

float CAnimParamValues::GetRawFloat(int index) const
{
    return InRange(index) ? m_slots[index].value.f : 0.0f;
}

int32_t CAnimParamValues::GetRawInt(int index) const
{
    return InRange(index) ? m_slots[index].value.i : 0;
}

int32_t CAnimParamValues::GetFlag(int index) const
{
    return InRange(index) ? m_slots[index].flag : 0;
}

int CAnimParamValues::SetFloat(int index, float value, int32_t flag, bool next)
{
    Cell cell;
    cell.f = value;
    return Store(index, cell, flag, next);
}

int CAnimParamValues::SetInt(int index, int32_t value, int32_t flag, bool next)
{
    Cell cell;
    cell.i = value;
    return Store(index, cell, flag, next);
}

// Returns the slot index after the step to the next value, even when it was out of range and
// nothing was stored, so the result is no sign of success.
int CAnimParamValues::Store(int index, Cell cell, int32_t flag, bool next)
{
    index = NextIndex(index, next);
    if (InRange(index)) {
        m_slots[index].value = cell;
        m_slots[index].flag = flag;
    }
    return index;
}
