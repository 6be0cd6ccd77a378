/*
 * Keeps a typed value as raw bytes and, for samplers, the texture reference count in step with
 * them. The type table gives component count and width, from which DataSize derives the buffer
 * length. ReleaseSampler gives back the old count by reading the current type and data, so it must
 * run before either is overwritten. Setters that store a new value mark it dirty and no longer
 * default, while ResolveSamplerStage changes the bytes and leaves both marks alone.
 */
#include "libvorrel/render/materials/ProgramParameter.h"

#include "olk/LogFacility.h"

#include <cstring>
#include <utility>

namespace {
struct TypeInfo
{
    int components;
    ProgramParameter::ComponentKind kind;
};

// Indexed by ParameterType, so the rows must keep the enum's order: PT_FLOAT_MAT3 is 14 and finds
// 9 floats. Samplers count as one int, which holds the stage or reference.
constexpr TypeInfo TYPES[PT_COUNT] = {
    {0, ProgramParameter::CK_NONE},
    {1, ProgramParameter::CK_FLOAT}, {2, ProgramParameter::CK_FLOAT},
    {3, ProgramParameter::CK_FLOAT}, {4, ProgramParameter::CK_FLOAT},
    {1, ProgramParameter::CK_INT}, {2, ProgramParameter::CK_INT},
    {3, ProgramParameter::CK_INT}, {4, ProgramParameter::CK_INT},
    {1, ProgramParameter::CK_BOOL}, {2, ProgramParameter::CK_BOOL},
    {3, ProgramParameter::CK_BOOL}, {4, ProgramParameter::CK_BOOL},
    {4, ProgramParameter::CK_FLOAT}, {9, ProgramParameter::CK_FLOAT}, {16, ProgramParameter::CK_FLOAT},
    {1, ProgramParameter::CK_INT}, {1, ProgramParameter::CK_INT}, {1, ProgramParameter::CK_INT},
    {1, ProgramParameter::CK_INT}, {1, ProgramParameter::CK_INT}, {1, ProgramParameter::CK_INT},
    {1, ProgramParameter::CK_INT}, {1, ProgramParameter::CK_INT},
};

// Bytes of count elements of a type; 0 for a negative count, an unknown type or an absurd size.
int32_t DataSize(int type, int count)
{
    if (count <= 0)
        return 0;
    // Multiplied in 64 bits so that a large count cannot wrap before the limit is tested. Three
    // PT_FLOAT_MAT4 give 3 x 16 x 4 = 192 bytes.
    const int64_t size = int64_t(count) * ProgramParameter::Components(type) *
                         ProgramParameter::ComponentWidth(type);
    return size > 0x7fffffff ? 0 : int32_t(size);
}
}

int ProgramParameter::Components(int type)
{
    return type >= 0 && type < PT_COUNT ? TYPES[type].components : 0;
}

int ProgramParameter::ComponentWidth(int type)
{
    switch (Kind(type)) {
    case CK_FLOAT:
    case CK_INT:
        return 4;
    case CK_BOOL:
        return 1;
    default:
        return 0;
    }
}

ProgramParameter::ComponentKind ProgramParameter::Kind(int type)
{
    return type >= 0 && type < PT_COUNT ? TYPES[type].kind : CK_NONE;
}

// The copy shares the texture, so it takes a count of its own, which its destructor gives back.
ProgramParameter::ProgramParameter(const ProgramParameter& other)
    : id(other.id), name(other.name), semantic(other.semantic), type(other.type), count(other.count),
      data(other.data), size(other.size), dirty(other.dirty), location(other.location),
      isDefault(other.isDefault)
{
    if (IsSampler())
        AddTexAnimRef(GetSamplerValue());
}

// Being noexcept lets a growing std::vector move its parameters instead of copying them, which
// spares a count taken and given back for each sampler.
ProgramParameter::ProgramParameter(ProgramParameter&& other) noexcept
    : id(other.id), name(std::move(other.name)), semantic(other.semantic), type(other.type),
      count(other.count), data(std::move(other.data)), size(other.size), dirty(other.dirty),
      location(other.location), isDefault(other.isDefault)
{
    // The moved-from parameter holds no data, so its destructor gives back no reference.
    other.data.clear();
    other.size = 0;
}

ProgramParameter& ProgramParameter::operator=(const ProgramParameter& other)
{
    if (this != &other) {
        // The copy takes its count before this parameter gives up its own, and if copying throws,
        // this parameter is still unchanged.
        ProgramParameter copy(other);
        *this = std::move(copy);
    }
    return *this;
}

ProgramParameter& ProgramParameter::operator=(ProgramParameter&& other) noexcept
{
    if (this != &other) {
        // Must precede the assignments below, which overwrite the type and data it reads.
        ReleaseSampler();
        id = other.id;
        name = std::move(other.name);
        semantic = other.semantic;
        type = other.type;
        count = other.count;
        data = std::move(other.data);
        size = other.size;
        dirty = other.dirty;
        location = other.location;
        isDefault = other.isDefault;
        other.data.clear();
        other.size = 0;
    }
    return *this;
}

ProgramParameter::~ProgramParameter()
{
    ReleaseSampler();
}

void ProgramParameter::ReleaseSampler()
{
    if (IsSampler())
        ReleaseTexAnimRef(GetSamplerValue());
}

int32_t ProgramParameter::GetSamplerValue() const
{
    if (data.size() < sizeof(int32_t))
        return -1;
    int32_t value;
    std::memcpy(&value, data.data(), sizeof value);
    return value;
}

void ProgramParameter::Assign(const char* newName, int newSemantic, int newType, int newCount,
                              const void* newData)
{
    const int32_t newSize = DataSize(newType, newCount);
    // The bytes are copied out before anything changes, so newData may point into this parameter's
    // own data.
    std::vector<uint8_t> bytes(size_t(newSize), 0);
    if (newData && newSize > 0)
        std::memcpy(bytes.data(), newData, size_t(newSize));
    // IsSampler() would still answer for the old type here.
    const bool newIsSampler = newType >= PT_SAMPLER_1D && newType <= PT_SAMPLER_2D_RECT_SHADOW;
    // The new reference is taken before the old one is given back: they may be the same texture.
    if (newIsSampler && newSize >= 4) {
        int32_t value;
        std::memcpy(&value, bytes.data(), sizeof value);
        AddTexAnimRef(value);
    }
    ReleaseSampler();
    name = newName ? newName : "";
    semantic = newSemantic;
    type = newType;
    count = newCount;
    data.swap(bytes);
    size = newSize;
    id = -1;
    location = -1;
    dirty = 1;
    isDefault = 0;
}

void ProgramParameter::Set(const char* newName, int newSemantic, int newType, int newCount,
                           const void* newData)
{
    const int32_t newSize = DataSize(newType, newCount);
    // Size is compared before memcmp, so both buffers hold that many bytes. Null data never counts
    // as equal and goes to Assign. When all is equal, id, location, dirty and isDefault stay as
    // they are.
    const bool same = name == (newName ? newName : "") && semantic == newSemantic && type == newType &&
                      count == newCount && size == newSize && newData &&
                      std::memcmp(data.data(), newData, size_t(size)) == 0;
    if (!same)
        Assign(newName, newSemantic, newType, newCount, newData);
}

void ProgramParameter::SetData(int n, int o, const void* newData)
{
    // The sum is 64-bit, so it cannot overflow. With a count of 4, o = 2 and n = 2 fits, while n =
    // 3 is reported.
    if (n < 0 || o < 0 || int64_t(o) + n > count) {
        OLK_REPORT("offset+size <= this->size");
        return;
    }
    if (n == 0 || count <= 0 || !newData)
        return;
    // Offsets are in elements, not components: four PT_FLOAT_VEC3 have size 48, so an element is
    // 12 bytes and o = 2 starts at byte 24.
    const int element = size / count;
    uint8_t* target = data.data() + size_t(o) * element;
    const size_t bytes = size_t(n) * element;
    if (std::memcmp(target, newData, bytes) == 0)
        return;
    // Only the first element carries a count. In a sampler array both values may be equal when
    // just a later element differs, so the new count is taken first.
    if (IsSampler() && o == 0) {
        int32_t value;
        std::memcpy(&value, newData, sizeof value);
        const int32_t old = GetSamplerValue();
        AddTexAnimRef(value);
        ReleaseTexAnimRef(old);
    }
    std::memcpy(target, newData, bytes);
    dirty = 1;
    isDefault = 0;
}

void ProgramParameter::SetSamplerTexture(int32_t value)
{
    if (data.size() < sizeof value)
        return;
    // No count is taken for value, as the caller's passes to this parameter.
    ReleaseSampler();
    std::memcpy(data.data(), &value, sizeof value);
    dirty = 1;
    isDefault = 0;
}

void ProgramParameter::ResolveSamplerStage(const std::vector<TexAnimRef>& textures)
{
    if (!IsSampler())
        return;
    const int32_t value = GetSamplerValue();
    // With three textures, stage 2 becomes textures[2] and stage 3 stays a number. A value already
    // resolved is left alone, so a second call takes no further count.
    if (value < 0 || IsTexAnimRef(value) || value >= int32_t(textures.size()))
        return;
    const TexAnimRef ref = textures[size_t(value)];
    AddTexAnimRef(ref);
    std::memcpy(data.data(), &ref, sizeof ref);
}
