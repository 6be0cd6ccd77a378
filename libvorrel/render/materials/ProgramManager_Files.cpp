/*
 * Turns keyword text into effects, program combinations and parameters, and writes a material's
 * effects back in the same form. LoadEffectList takes the descriptions first, each ending in
 * RegisterEffect, then the combinations, each ending in AddCombination with the ids LoadProgram
 * gave. ReadMaterialEffects and WriteMaterialEffects are the two directions of one format and
 * share its table. Loader and stream work with the keyword table set last, so it is set again
 * after a parameter has been read or written.
 */
#include "libvorrel/render/materials/ProgramManager.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <memory>

namespace {
// The loader answers -1 both for a word outside the table and at the end of the input.
bool AtEnd(Loader& loader)
{
    // The empty buffer tells the two cases apart: an unknown word at the very end of the input is
    // still in the buffer, so it is skipped like other unknown words instead of being taken for
    // the end.
    return loader.Eof() && loader.TokenBuffer()[0] == 0;
}

std::string ReadString(Loader& loader)
{
    // A null token becomes an empty string, because building a std::string from a null pointer is
    // undefined.
    const char* token = loader.ReadToken();
    return token ? token : "";
}

enum DescKeyword { DK_PARAMETERS_BEGIN = 1, DK_PARAMETER, DK_END_OF_PARAMETERS };

KeywordTable& DescKeywords()
{
    static KeywordTable table{{1, "PARAMETERS_BEGIN"}, {2, "PARAMETER"}, {3, "END_OF_PARAMETERS"}};
    return table;
}

// The order has to follow the ids in the table below: MK_EFFECT is 1, so MK_DISABLED comes out as
// 7, the id of DISABLED. A word inserted in the middle shifts the later values and needs the table
// renumbered.
enum MaterialProgramKeyword
{
    MK_EFFECT = 1, MK_PARAMETERS_BEGIN, MK_PARAMETER, MK_END_OF_PARAMETERS, MK_END_OF_PROGRAM,
    MK_ENABLED, MK_DISABLED
};

KeywordTable& MaterialProgramKeywords()
{
    static KeywordTable table{{1, "EFFECT"}, {2, "PARAMETERS_BEGIN"}, {3, "PARAMETER"},
                              {4, "END_OF_PARAMETERS"}, {5, "END_OF_PROGRAM"}, {6, "ENABLED"},
                              {7, "DISABLED"}};
    return table;
}

// Besides matching the table ids, the four program and shader words must stay adjacent and in this
// order, 14 to 17, because ReadEffectCombination tests them as a range.
enum EffectListKeyword
{
    EK_EFFECT_LIST = 1, EK_EFFECT, EK_NAME, EK_PARAMETERS_BEGIN, EK_PARAMETER, EK_END_OF_PARAMETERS,
    EK_EFFECT_DESC_END, EK_EFFECT_LIST_END, EK_EFFECT_COMBINATIONS, EK_EFFECT_COMBINATION, EK_EFFECTS,
    EK_EFFECTS_END, EK_SHADERS, EK_VERTEX_PROGRAM, EK_FRAGMENT_PROGRAM, EK_VERTEX_SHADER,
    EK_FRAGMENT_SHADER, EK_SHADERS_END, EK_EFFECT_COMBINATION_END, EK_EFFECT_COMBINATIONS_END
};

KeywordTable& EffectListKeywords()
{
    static KeywordTable table{
        {1, "EFFECT_LIST"}, {2, "EFFECT"}, {3, "NAME"}, {4, "PARAMETERS_BEGIN"}, {5, "PARAMETER"},
        {6, "END_OF_PARAMETERS"}, {7, "EFFECT_DESC_END"}, {8, "EFFECT_LIST_END"},
        {9, "EFFECT_COMBINATIONS"}, {10, "EFFECT_COMBINATION"}, {11, "EFFECTS"}, {12, "EFFECTS_END"},
        {13, "SHADERS"}, {14, "VERTEX_PROGRAM"}, {15, "FRAGMENT_PROGRAM"}, {16, "VERTEX_SHADER"},
        {17, "FRAGMENT_SHADER"}, {18, "SHADERS_END"}, {19, "EFFECT_COMBINATION_END"},
        {20, "EFFECT_COMBINATIONS_END"}};
    return table;
}

// std::unique drops only adjacent equals, hence the sort first: 5, 2, 5 becomes 2, 5, 5 and then
// 2, 5.
void SortUnique(std::vector<int32_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}
}

// Returns 0 only after END_OF_PARAMETERS. Any other word than PARAMETER inside the block fails the
// read, which also covers the end of the input, where ReadKeyword gives -1.
int ReadProgramParameterFile(const char* fileName, std::vector<ProgramLocalParameter>& out,
                             olk::CVirtualFileSystem* fs)
{
    std::unique_ptr<Loader> loader(OpenLoader(fs, fileName));
    if (!loader)
        return -1;
    loader->SetKeywordTable(DescKeywords());
    if (loader->ReadKeyword() != DK_PARAMETERS_BEGIN)
        return -1;
    std::vector<ProgramLocalParameter> parameters;
    for (;;) {
        const int keyword = loader->ReadKeyword();
        if (keyword == DK_END_OF_PARAMETERS)
            break;
        if (keyword != DK_PARAMETER)
            return -1;
        ProgramLocalParameter parameter;
        parameter.name = ReadString(*loader);
        parameter.index = loader->ReadInt();
        parameters.push_back(std::move(parameter));
    }
    // Reached only on success, so a failed read leaves out as the caller passed it. Its former
    // contents are replaced, not appended to.
    out.swap(parameters);
    return 0;
}

int ProgramManager::LoadEffectList(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(m_fs, fileName));
    if (!loader)
        return -1;
    Loader& in = *loader;
    in.SetKeywordTable(EffectListKeywords());
    if (in.ReadKeyword() != EK_EFFECT_LIST)
        return -1;
    // Unknown words between descriptions are skipped. The end test is needed because ReadKeyword
    // goes on answering -1 there and the loop would never finish.
    for (;;) {
        const int keyword = in.ReadKeyword();
        if (keyword == EK_EFFECT_LIST_END)
            break;
        if (keyword == EK_EFFECT) {
            if (ReadEffectDescription(in) != 0)
                return -1;
        } else if (keyword == -1 && AtEnd(in)) {
            return -1;
        }
    }
    if (in.ReadKeyword() != EK_EFFECT_COMBINATIONS)
        return -1;
    // Stricter than the loop above: an unknown word between combinations fails the load. Effects
    // and combinations handed on before a failure are not taken back here.
    for (;;) {
        const int keyword = in.ReadKeyword();
        if (keyword != EK_EFFECT_COMBINATION)
            return keyword == EK_EFFECT_COMBINATIONS_END ? 0 : -1;
        if (ReadEffectCombination(in) != 0)
            return -1;
    }
}

// Expects EFFECT to be consumed already. Name and defaults may come in either order, and
// registration waits for EFFECT_DESC_END, so a description that is cut short registers nothing.
int ProgramManager::ReadEffectDescription(Loader& in)
{
    std::string name;
    std::vector<ProgramParameter> defaults;
    for (;;) {
        const int keyword = in.ReadKeyword();
        switch (keyword) {
        case EK_NAME:
            name = ReadString(in);
            break;
        case EK_PARAMETERS_BEGIN:
            for (;;) {
                const int inner = in.ReadKeyword();
                if (inner == EK_END_OF_PARAMETERS)
                    break;
                if (inner == EK_PARAMETER) {
                    ProgramParameter parameter;
                    const int result = parameter.Read(in);
                    // Done before the result is checked, so that the next ReadKeyword looks for
                    // this format's words whatever table Read left on the loader.
                    in.SetKeywordTable(EffectListKeywords());
                    if (result != 0)
                        return -1;
                    // WriteMaterialEffects skips parameters with this mark; Assign and
                    // SetSamplerTexture clear it, as does SetData when the bytes differ.
                    parameter.isDefault = 1;
                    defaults.push_back(std::move(parameter));
                } else if (inner == -1 && AtEnd(in)) {
                    return -1;
                }
            }
            break;
        case EK_EFFECT_DESC_END:
            RegisterEffect(name.c_str(), &defaults);
            return 0;
        case -1:
            if (AtEnd(in))
                return -1;
            break;
        default:
            break;
        }
    }
}

int ProgramManager::ReadEffectCombination(Loader& in)
{
    std::vector<std::string> names;
    std::vector<int32_t> programs;
    // Programs loaded so far are released on every failing exit. On success their ids go to
    // AddCombination instead and nothing is released here.
    auto giveBack = [&] {
        for (int32_t id : programs)
            ReleaseProgram(id);
        return -1;
    };
    for (;;) {
        const int keyword = in.ReadKeyword();
        switch (keyword) {
        case EK_EFFECTS:
            for (;;) {
                const int inner = in.ReadKeyword();
                if (inner == EK_EFFECTS_END)
                    break;
                if (inner == EK_EFFECT)
                    names.push_back(ReadString(in));
                else if (inner == -1 && AtEnd(in))
                    return giveBack();
            }
            break;
        case EK_SHADERS:
            for (;;) {
                const int inner = in.ReadKeyword();
                if (inner == EK_SHADERS_END)
                    break;
                if (inner >= EK_VERTEX_PROGRAM && inner <= EK_FRAGMENT_SHADER) {
                    const std::string file = ReadString(in);
                    // The distance from EK_VERTEX_PROGRAM selects the kind: FRAGMENT_SHADER is 17,
                    // so it gives PK_ARB_VERTEX + 3. The PK_ values must therefore run in the same
                    // order as these four words.
                    const int id = LoadProgram(inner - EK_VERTEX_PROGRAM + PK_ARB_VERTEX, file.c_str());
                    // A program that fails to load is left out, and the combination is still added
                    // with the remaining ones.
                    if (id >= 0)
                        programs.push_back(id);
                } else if (inner == -1 && AtEnd(in)) {
                    return giveBack();
                }
            }
            break;
        case EK_EFFECT_COMBINATION_END:
            AddCombination(names, programs);
            return 0;
        case -1:
            if (AtEnd(in))
                return giveBack();
            break;
        default:
            break;
        }
    }
}

// Reports no error: a cut-off or broken block just ends the reading, and what was read before it
// is kept. Results are appended to the caller's vectors, whose id lists are then sorted as a
// whole.
void ProgramManager::ReadMaterialEffects(Loader& in, std::vector<ProgramParameter>& values,
                                         std::vector<int32_t>& enabledIds, std::vector<int32_t>& disabledIds)
{
    in.SetKeywordTable(MaterialProgramKeywords());
    std::vector<std::string> enabledNames;
    std::vector<std::string> disabledNames;
    bool done = false;
    while (!done) {
        const int keyword = in.ReadKeyword();
        switch (keyword) {
        case MK_EFFECT: {
            std::string name = ReadString(in);
            const int state = in.ReadKeyword();
            if (state == MK_DISABLED) {
                disabledNames.push_back(std::move(name));
            } else {
                // The state word is optional and a missing one means enabled. The word read in its
                // place is pushed back so that the outer loop sees it.
                if (state != MK_ENABLED)
                    in.PushBack();
                enabledNames.push_back(std::move(name));
            }
            break;
        }
        case MK_PARAMETERS_BEGIN:
            for (;;) {
                const int inner = in.ReadKeyword();
                if (inner == MK_END_OF_PARAMETERS)
                    break;
                if (inner == MK_PARAMETER) {
                    ProgramParameter parameter;
                    const int result = parameter.Read(in);
                    in.SetKeywordTable(MaterialProgramKeywords());
                    if (result != 0) {
                        // The break leaves only the inner loop; done is what ends the outer one.
                        // The names collected so far are still resolved below.
                        done = true;
                        break;
                    }
                    parameter.id = FindParameter(parameter.name.c_str(), parameter.semantic,
                                                 parameter.type, parameter.count);
                    values.push_back(std::move(parameter));
                } else if (inner == -1 && AtEnd(in)) {
                    done = true;
                    break;
                }
            }
            break;
        case MK_END_OF_PROGRAM:
            done = true;
            break;
        case -1:
            done = AtEnd(in);
            break;
        default:
            break;
        }
    }
    // Names without a registered effect are dropped. An effect listed both as enabled and as
    // disabled ends up in both lists.
    for (const std::string& name : enabledNames) {
        const int id = GetEffectId(name.c_str());
        if (id >= 0)
            enabledIds.push_back(id);
    }
    for (const std::string& name : disabledNames) {
        const int id = GetEffectId(name.c_str());
        if (id >= 0)
            disabledIds.push_back(id);
    }
    SortUnique(enabledIds);
    SortUnique(disabledIds);
}

void ProgramManager::WriteMaterialEffects(MDSOutStream& stream, const std::vector<MaterialEffect>& effects,
                                          const std::vector<TexAnimRef>& textures) const
{
    stream.SetKeywordTable(MaterialProgramKeywords());
    for (const MaterialEffect& effect : effects) {
        const EffectEntry* entry = GetEffect(effect.effectId);
        stream.WriteKeyword(MK_EFFECT);
        stream.WriteString(entry ? entry->name.c_str() : "");
        stream.WriteKeyword(effect.enabled ? MK_ENABLED : MK_DISABLED);
        stream.NewLine();
    }
    // The parameters of all effects share one block without naming their effect; on reading,
    // FindParameter identifies each by name, semantic, type and count.
    stream.WriteKeywordLine(MK_PARAMETERS_BEGIN);
    stream.IncIndent();
    for (const MaterialEffect& effect : effects) {
        for (const ProgramParameter& parameter : effect.parameters) {
            if (parameter.isDefault)
                continue;
            int32_t samplerValue = -1;
            if (parameter.IsSampler()) {
                const int32_t value = parameter.GetSamplerValue();
                // An enabled effect's sampler is saved as the index of its texture in the list,
                // the first one if it occurs twice: a reference found at textures[2] is written as
                // 2, which ResolveSamplerStage can turn back. A disabled effect's value is written
                // as it stands, without a lookup.
                if (effect.enabled) {
                    const auto at = std::find(textures.begin(), textures.end(), value);
                    samplerValue = at == textures.end() ? -1 : int32_t(at - textures.begin());
                } else {
                    samplerValue = value;
                }
            }
            stream.WriteKeywordLine(MK_PARAMETER);
            parameter.Write(stream, samplerValue);
            stream.SetKeywordTable(MaterialProgramKeywords());
        }
    }
    stream.DecIndent();
    stream.WriteKeywordLine(MK_END_OF_PARAMETERS);
    stream.WriteKeywordLine(MK_END_OF_PROGRAM);
}
