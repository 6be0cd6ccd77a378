/*
 * Reads and writes one shader program parameter in the keyword text format. Read() gathers name,
 * semantic, type, count and data into locals, fits the data to the final type and count at
 * END_OF_PARAMETER, and passes the result to Assign(). Write() puts TYPE and SIZE ahead of DATA,
 * because Read() needs both to know how many values follow. Both install the shared keyword table
 * before they use the loader or stream.
 */
#include "libvorrel/render/materials/ProgramParameter.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <cstring>

namespace {
// Largest data size, in bytes, that Read() will fill up with zeros; beyond it the count is reduced
// instead.
constexpr int64_t MAX_PADDED_BYTES = 65536;

// These numbers must equal the ids in Keywords(). The type words form one unbroken run in
// type-code order, so Read() and Write() convert by offset: FLOAT_VEC4 is keyword 13, and 13 - 10
// + PT_FLOAT is type code 4. A word inserted inside the run would shift the types after it.
enum ParameterKeyword
{
    PK_NAME = 1, PK_SEMANTIC, PK_VALUE, PK_TIME, PK_COLOR, PK_VERT_ATTRIB_TANGENT,
    PK_VERT_ATTRIB_BINORMAL, PK_VERT_ATTRIB_GENERIC, PK_TYPE,
    PK_FIRST_TYPE = 10,   // FLOAT 10 ... SAMPLER_2D_RECT_SHADOW 32: type code + 9
    PK_LAST_TYPE = 32,
    PK_SIZE = 33, PK_DATA, PK_END_OF_PARAMETER, PK_GL_COLOR, PK_GAME_TIME
};

KeywordTable& Keywords()
{
    static KeywordTable table{
        {1, "NAME"}, {2, "SEMANTIC"}, {3, "VALUE"}, {4, "TIME"}, {5, "COLOR"},
        {6, "VERT_ATTRIB_TANGENT"}, {7, "VERT_ATTRIB_BINORMAL"}, {8, "VERT_ATTRIB_GENERIC"},
        {9, "TYPE"}, {10, "FLOAT"}, {11, "FLOAT_VEC2"}, {12, "FLOAT_VEC3"}, {13, "FLOAT_VEC4"},
        {14, "INT"}, {15, "INT_VEC2"}, {16, "INT_VEC3"}, {17, "INT_VEC4"}, {18, "BOOL"},
        {19, "BOOL_VEC2"}, {20, "BOOL_VEC3"}, {21, "BOOL_VEC4"}, {22, "FLOAT_MAT2"},
        {23, "FLOAT_MAT3"}, {24, "FLOAT_MAT4"}, {25, "SAMPLER_1D"}, {26, "SAMPLER_2D"},
        {27, "SAMPLER_3D"}, {28, "SAMPLER_CUBE"}, {29, "SAMPLER_1D_SHADOW"},
        {30, "SAMPLER_2D_SHADOW"}, {31, "SAMPLER_2D_RECT"}, {32, "SAMPLER_2D_RECT_SHADOW"},
        {33, "SIZE"}, {34, "DATA"}, {35, "END_OF_PARAMETER"}, {36, "GL_COLOR"}, {37, "GAME_TIME"}};
    return table;
}

int SemanticKeyword(int semantic)
{
    switch (semantic) {
    case PS_TIME: return PK_TIME;
    case PS_GAME_TIME: return PK_GAME_TIME;
    case PS_COLOR: return PK_COLOR;
    case PS_VALUE: return PK_VALUE;
    case PS_GL_COLOR: return PK_GL_COLOR;
    case PS_VERT_ATTRIB_TANGENT: return PK_VERT_ATTRIB_TANGENT;
    case PS_VERT_ATTRIB_BINORMAL: return PK_VERT_ATTRIB_BINORMAL;
    case PS_VERT_ATTRIB_GENERIC: return PK_VERT_ATTRIB_GENERIC;
    default: return -1;
    }
}
}

// Returns 0 once END_OF_PARAMETER is reached, or -1 when the input ends first. Everything is
// collected in locals, so on -1 the parameter keeps its previous contents. Keywords may come in
// any order or repeat, with the last one winning, but DATA uses the TYPE and SIZE seen so far.
int ProgramParameter::Read(Loader& loader)
{
    loader.SetKeywordTable(Keywords());
    std::string newName;
    int newSemantic = PS_VALUE;
    int newType = PT_NONE;
    int newCount = 0;
    int dataType = PT_NONE;
    std::vector<uint8_t> values;   // the values DATA read, in the component kind of dataType
    for (;;) {
        const int keyword = loader.ReadKeyword();
        switch (keyword) {
        case PK_NAME: {
            const char* token = loader.ReadToken();
            newName = token ? token : "";
            break;
        }
        case PK_SEMANTIC:
            switch (loader.ReadKeyword()) {
            case PK_VALUE: newSemantic = PS_VALUE; break;
            case PK_TIME: newSemantic = PS_TIME; break;
            case PK_GAME_TIME: newSemantic = PS_GAME_TIME; break;
            case PK_COLOR: newSemantic = PS_COLOR; break;
            case PK_GL_COLOR: newSemantic = PS_GL_COLOR; break;
            case PK_VERT_ATTRIB_TANGENT: newSemantic = PS_VERT_ATTRIB_TANGENT; break;
            case PK_VERT_ATTRIB_BINORMAL: newSemantic = PS_VERT_ATTRIB_BINORMAL; break;
            case PK_VERT_ATTRIB_GENERIC: newSemantic = PS_VERT_ATTRIB_GENERIC; break;
            // An unknown semantic word is consumed and leaves the semantic as it was, PS_VALUE
            // unless set earlier.
            default: break;
            }
            break;
        case PK_TYPE: {
            const int word = loader.ReadKeyword();
            if (word >= PK_FIRST_TYPE && word <= PK_LAST_TYPE)
                newType = word - PK_FIRST_TYPE + PT_FLOAT;
            break;
        }
        case PK_SIZE:
            newCount = loader.ReadInt();
            break;
        case PK_DATA: {
            values.clear();
            // TYPE may appear again after DATA, so the type the bytes were read with is kept for
            // the check at the end.
            dataType = newType;
            const int components = Components(newType);
            // Widened to 64 bits before multiplying, so a huge SIZE cannot overflow. A zero or
            // negative count, or DATA before SIZE, reads no values.
            const int64_t wanted = newCount > 0 ? int64_t(newCount) * components : 0;
            const ComponentKind kind = Kind(newType);
            // Values are read while the input lasts, so that a lying SIZE allocates nothing.
            for (int64_t i = 0; i < wanted && !loader.Eof(); ++i) {
                if (kind == CK_FLOAT) {
                    const float value = loader.ReadFloat();
                    values.insert(values.end(), reinterpret_cast<const uint8_t*>(&value),
                                  reinterpret_cast<const uint8_t*>(&value) + 4);
                } else if (kind == CK_INT) {
                    const int32_t value = loader.ReadInt();
                    values.insert(values.end(), reinterpret_cast<const uint8_t*>(&value),
                                  reinterpret_cast<const uint8_t*>(&value) + 4);
                } else {
                    // Booleans take one byte per component, unlike the four bytes of floats and
                    // integers.
                    values.push_back(loader.ReadBool() ? 1 : 0);
                }
            }
            break;
        }
        case PK_END_OF_PARAMETER: {
            // Attribute semantics are stored as a single FLOAT whatever TYPE and SIZE said. Data
            // read as another component kind is then dropped by the kind check below and replaced
            // by zeros.
            if (IsAttribSemantic(newSemantic)) {
                newType = PT_FLOAT;
                newCount = 1;
            }
            // Values DATA did not supply (DATA before TYPE or SIZE, data cut short) read as
            // zeros; a count far beyond what was read is cut to the elements read instead, so
            // that a lying SIZE allocates nothing.
            const int width = ComponentWidth(newType) * Components(newType);
            // Bytes of another component kind would be misread, for example integers taken as
            // floats. A change within one kind, such as FLOAT_VEC2 to FLOAT_VEC4, keeps them,
            // since the components are simply stored one after another.
            if (Kind(dataType) != Kind(newType))
                values.clear();
            if (newCount < 0)
                newCount = 0;
            const int64_t needed = int64_t(newCount) * width;
            // With FLOAT_VEC3 an element is 12 bytes. A count of 2 needs 24, so 16 bytes read are
            // padded with 8 zero bytes. A count of 10000 needs 120000, which is over the limit, so
            // the count becomes 16 / 12 = 1 whole element.
            if (needed > int64_t(values.size())) {
                if (needed <= MAX_PADDED_BYTES)
                    values.resize(size_t(needed), 0);
                else
                    newCount = width > 0 ? int(values.size() / size_t(width)) : 0;
            }
            Assign(newName.c_str(), newSemantic, newType, newCount, values.empty() ? nullptr : values.data());
            dirty = 1;
            isDefault = 0;
            return 0;
        }
        case -1:
            // A word that is not a keyword also gives -1, so the end of input is recognised by
            // Eof() together with an empty token. Other unknown words are skipped.
            if (loader.Eof() && loader.TokenBuffer()[0] == 0)
                return -1;
            break;
        default:
            break;
        }
    }
}

// For samplers the caller's samplerValue is written instead of the stored one. A value of -1 means
// that the texture animation reference is described in full right after it.
void ProgramParameter::Write(MDSOutStream& stream, int32_t samplerValue) const
{
    stream.SetKeywordTable(Keywords());
    stream.IncIndent();
    stream.WriteKeywordString(PK_NAME, name.c_str());
    stream.WriteKeyword(PK_SEMANTIC);
    const int semanticKeyword = SemanticKeyword(semantic);
    if (semanticKeyword > 0)
        stream.WriteKeyword(semanticKeyword);
    stream.NewLine();
    stream.WriteKeyword(PK_TYPE);
    if (type >= PT_FLOAT && type < PT_COUNT)
        stream.WriteKeyword(type - PT_FLOAT + PK_FIRST_TYPE);
    stream.NewLine();
    stream.WriteKeywordInt(PK_SIZE, count);
    stream.WriteKeyword(PK_DATA);
    if (IsSampler()) {
        stream.WriteInt(samplerValue);
        if (samplerValue == -1) {
            stream.NewLine();
            WriteTexAnimRefDescription(GetSamplerValue(), stream);
            // The description may have installed its own keyword table, and END_OF_PARAMETER below
            // must be looked up in this one.
            stream.SetKeywordTable(Keywords());
        }
    } else {
        const int values = count > 0 ? count * Components(type) : 0;
        const ComponentKind kind = Kind(type);
        // The second condition ends the loop when the stored bytes run out before the count does.
        for (int i = 0; i < values && size_t(i) * ComponentWidth(type) < data.size(); ++i) {
            if (kind == CK_FLOAT) {
                float value;
                // The data is a plain byte array, so values are copied out rather than read
                // through a cast pointer.
                std::memcpy(&value, data.data() + size_t(i) * 4, 4);
                stream.WriteFloat(value);
            } else if (kind == CK_INT) {
                int32_t value;
                std::memcpy(&value, data.data() + size_t(i) * 4, 4);
                stream.WriteInt(value);
            } else {
                stream.WriteBool(data[size_t(i)] != 0);
            }
        }
    }
    stream.NewLine();
    stream.DecIndent();
    stream.WriteKeywordLine(PK_END_OF_PARAMETER);
}
