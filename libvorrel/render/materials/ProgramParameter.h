#pragma once

// One shader parameter value: a uniform, vertex attribute or ARB local parameter by name, with its
// meaning (semantic), type, element count and data. Effects hold their defaults as parameters,
// materials their own copies. A sampler's 32-bit value is a texture stage of the owning material
// (0 to 16) or a texture-animation reference (TexAnimRef.h), of which the parameter then holds one
// count: taken when the value is stored, given back when it is replaced or the parameter dies.

#include "libvorrel/render/texanim/TexAnimRef.h"

#include <cstdint>
#include <string>
#include <vector>

class Loader;
class MDSOutStream;

enum ParameterSemantic : int32_t
{
    PS_TIME = 0,
    PS_GAME_TIME = 1,
    PS_COLOR = 2,
    PS_VALUE = 3,
    PS_GL_COLOR = 5,
    PS_VERT_ATTRIB_TANGENT = 6,
    PS_VERT_ATTRIB_BINORMAL = 7,
    PS_VERT_ATTRIB_GENERIC = 8
};

enum ParameterType : int32_t
{
    PT_NONE = 0,
    PT_FLOAT = 1, PT_FLOAT_VEC2, PT_FLOAT_VEC3, PT_FLOAT_VEC4,
    PT_INT = 5, PT_INT_VEC2, PT_INT_VEC3, PT_INT_VEC4,
    PT_BOOL = 9, PT_BOOL_VEC2, PT_BOOL_VEC3, PT_BOOL_VEC4,
    PT_FLOAT_MAT2 = 13, PT_FLOAT_MAT3, PT_FLOAT_MAT4,
    PT_SAMPLER_1D = 16, PT_SAMPLER_2D, PT_SAMPLER_3D, PT_SAMPLER_CUBE, PT_SAMPLER_1D_SHADOW,
    PT_SAMPLER_2D_SHADOW, PT_SAMPLER_2D_RECT, PT_SAMPLER_2D_RECT_SHADOW,
    PT_COUNT = 24
};

class ProgramParameter
{
public:
    enum ComponentKind { CK_NONE, CK_FLOAT, CK_INT, CK_BOOL };
    static int Components(int type);        // per element; 0 for none or an unknown type
    static int ComponentWidth(int type);    // bytes: 4 float and int, 1 bool, 0 none
    static ComponentKind Kind(int type);
    static bool IsAttribSemantic(int semantic) { return semantic >= PS_VERT_ATTRIB_TANGENT &&
                                                        semantic <= PS_VERT_ATTRIB_GENERIC; }

    ProgramParameter() = default;
    ProgramParameter(const ProgramParameter& other);
    ProgramParameter(ProgramParameter&& other) noexcept;
    ProgramParameter& operator=(const ProgramParameter& other);
    ProgramParameter& operator=(ProgramParameter&& other) noexcept;
    ~ProgramParameter();

    // Stores everything anew: id -1, location -1, dirty, not default. data may be null (zeros);
    // otherwise it holds count x components values of the type.
    void Assign(const char* name, int semantic, int type, int count, const void* data);
    // As Assign, unless name, semantic, type, count and every data byte are already equal.
    void Set(const char* name, int semantic, int type, int count, const void* data);
    // n elements at element offset o; o + n beyond the count is reported ("offset+size <= this->size").
    void SetData(int n, int o, const void* data);
    // Stores a stage number or a reference the caller has already counted.
    void SetSamplerTexture(int32_t value);
    // A stage number below the list's length becomes that texture's reference, counted.
    void ResolveSamplerStage(const std::vector<TexAnimRef>& textures);
    bool IsSampler() const { return type >= PT_SAMPLER_1D && type <= PT_SAMPLER_2D_RECT_SHADOW; }
    int32_t GetSamplerValue() const;        // the first data word of a sampler, -1 when it has none
    const float* Floats() const { return reinterpret_cast<const float*>(data.data()); }

    // The parameter block after PARAMETER, up to END_OF_PARAMETER: 0, or -1 when the input ends first.
    int Read(Loader& loader);
    // samplerValue: written for a sampler; -1 writes the description of the held texture after it.
    void Write(MDSOutStream& stream, int32_t samplerValue) const;

    int32_t id = -1;
    std::string name;
    int32_t semantic = PS_VALUE;
    int32_t type = PT_NONE;
    int32_t count = 0;
    std::vector<uint8_t> data;      // size bytes: count x components x component width
    int32_t size = 0;
    uint8_t dirty = 1;
    int32_t location = -1;          // -1 not looked up, -2 absent from the program
    uint8_t isDefault = 0;

private:
    void ReleaseSampler();
};
