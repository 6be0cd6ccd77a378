#pragma once

// The OpenGL window's registry of GPU programs and shader effects. It owns the loaded programs (ARB
// assembly programs and GLSL shader objects), the effects (named sets of default parameters read
// from effect lists), the combinations (the programs that render one set of enabled effects, found
// through a decision tree), and the registry that gives every distinct parameter (name, semantic,
// type, count) a global id. Materials select a combination for their enabled effects and bind it
// with their parameter values before a mesh is drawn.
//
// Ids are slot numbers, -1 for none. Failures are return values: -1 from loads, false from queries
// and releases of bad ids. A program that does not compile or link keeps what GL gave it and its
// info log goes to the log; its combination then binds nothing, so materials draw with the fixed
// pipeline. The first manager alive answers meshes' look-ups of parameter ids. Main thread only,
// with the window's GL context current for every GL call.

#include "libvorrel/render/materials/ProgramCombination.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/texanim/TexAnimRef.h"
#include "libvorrel/render/mesh/VertexAttribRequest.h"

#include "olk/array_ptr"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Loader;
class MDSOutStream;
class GLExtensions;
class Timer;
namespace olk { class CVirtualFileSystem; }

enum ProgramKind : int32_t
{
    PK_ARB_VERTEX = 1,
    PK_ARB_FRAGMENT = 2,
    PK_GLSL_VERTEX = 3,
    PK_GLSL_FRAGMENT = 4
};

struct ProgramLocalParameter
{
    std::string name;
    int32_t index = 0;
};

struct ProgramEntry
{
    std::string fileName;
    uint32_t handle = 0;                   // ARB program name or GLSL shader object; 0 none
    int32_t refCount = 0;
    int32_t kind = 0;
    std::unique_ptr<std::vector<ProgramLocalParameter>> localParameters;   // ARB kinds only
    uint8_t pending = 0;                   // registered lazily: no source, no GL object yet
};

struct ParameterKey
{
    int32_t id = -1;
    std::string name;
    int32_t semantic = 0;
    int32_t type = 0;
    int32_t count = 0;
};

struct EffectEntry
{
    std::string name;
    int32_t id = -1;
    std::vector<ProgramParameter> defaults;   // sorted by name, registered, default flag set
};

// The local parameters of an ARB program from its ".desc" file on the file system (null: the global
// archive): 0, or -1 when the file cannot be read or breaks the format.
int ReadProgramParameterFile(const char* fileName, std::vector<ProgramLocalParameter>& out,
                             olk::CVirtualFileSystem* fs = nullptr);

class ProgramManager
{
public:
    static constexpr uint32_t TABLE_GROWTH = 10;
    static constexpr uint32_t CLOCK_PERIOD = 10;              // ms per real-time tick
    static constexpr uint32_t CLOCK_MODULUS = 10000000;

    // With a timer service, a 10 ms entry of it drives the real-time clock until destruction.
    explicit ProgramManager(Timer* timer = nullptr);
    ~ProgramManager();
    ProgramManager(const ProgramManager&) = delete;
    ProgramManager& operator=(const ProgramManager&) = delete;

    // Configuration and clocks.
    // Each kind is enabled when asked for and its extensions are in the window's record, which the
    // manager keeps (not owned) for binding; null enables nothing.
    void SetEnabledKinds(const GLExtensions* extensions, bool vertexPrograms, bool fragmentPrograms,
                         bool vertexShaders, bool fragmentShaders);
    const GLExtensions* GetExtensions() const { return m_extensions; }
    bool IsKindEnabled(int kind) const;
    bool AreGLSLProgramsEnabled() const { return m_glslPrograms != 0; }
    void SetLazy(bool lazy) { m_lazy = lazy ? 1 : 0; }
    // Where lists and programs are read from; null (the default) is the global archive.
    void SetFileSystem(olk::CVirtualFileSystem* fs) { m_fs = fs; }
    bool IsLazy() const { return m_lazy != 0; }
    void AdvanceGameTime(uint32_t milliseconds) { m_gameTime += milliseconds; }
    void OnTimerTick();                    // the 10 ms timer: the real-time clock moves on
    static void OnTimer(uint32_t index, void* manager);
    uint32_t GetRealTime() const { return m_realTime; }
    uint32_t GetGameTime() const { return m_gameTime; }
    // The float a TIME or GAME_TIME parameter uploads for a clock value (its first word a period).
    static float TimeValue(uint32_t clock, const ProgramParameter& parameter);
    static const char* GetQualityName(int level);   // null outside 0..4
    int LoadQuality(const char* quality, const char* prefix);   // 0, or -1 when nothing was loaded
    const std::string& GetCurrentQuality() const { return m_quality; }
    void RecreateAll();

    // Effects and parameters.
    int GetEffectId(const char* name) const;
    int RegisterEffect(const char* name, const std::vector<ProgramParameter>* defaults);
    const EffectEntry* GetEffect(int effectId) const;   // null for an unknown id
    int GetEffectCount() const { return int(m_effects.size()); }
    int FindParameter(const char* name, int semantic, int type, int count) const;
    int RegisterParameter(const char* name, int semantic, int type, int count);
    bool RegisterParameterOf(ProgramParameter& parameter);
    int GetParameterCount() const { return int(m_parameters.size()); }

    // Programs.
    int LoadProgram(int kind, const char* fileName);
    int ReloadProgram(int kind, const char* fileName, int programId);
    bool ReleaseProgram(int programId);
    const ProgramEntry* GetProgram(int programId) const;   // null for a bad id or an empty slot
    uint32_t GetProgramSlotCount() const { return m_programs.size(); }

    // Combinations.
    int CreateCombination(const std::vector<int32_t>& programIds, const std::vector<int32_t>& effectIds,
                          int combinationId, bool fallback);
    bool AddCombination(const std::vector<std::string>& effectNames,
                        const std::vector<int32_t>& programIds);
    int FindCombination(const std::vector<int32_t>& effectIds);
    int SelectCombination(const std::vector<MaterialEffect>& effects);
    bool ReleaseCombination(int combinationId);
    bool IsCombinationValid(int combinationId) const;
    bool CombinationUsesPrograms(int combinationId) const;
    bool IsFallbackCombination(int combinationId) const;
    const std::vector<int32_t>* GetCombinationEffects(int combinationId) const;
    const ProgramCombination* GetCombination(int combinationId) const;   // null when not valid
    uint32_t GetCombinationSlotCount() const { return m_combinations.size(); }
    void BuildMaterialEffects(const std::vector<int32_t>& enabledIds,
                              const std::vector<ProgramParameter>& values,
                              const std::vector<int32_t>& disabledIds,
                              std::vector<MaterialEffect>& out) const;
    int SetupMaterialEffects(const std::vector<int32_t>& enabledIds,
                             const std::vector<ProgramParameter>& values,
                             const std::vector<int32_t>& disabledIds, std::vector<MaterialEffect>& out);
    // textures: the sampler textures, the i-th bound by the caller on texture unit i.
    bool BindCombination(int combinationId, std::vector<VertexAttribRequest>& requests,
                         std::vector<MaterialEffect>& effects, const std::vector<TexAnimRef>& textures);
    bool UnbindCombination(int combinationId);

    // Effect lists and the material program block.
    int LoadEffectList(const char* fileName);
    void ReadMaterialEffects(Loader& loader, std::vector<ProgramParameter>& values,
                             std::vector<int32_t>& enabledIds, std::vector<int32_t>& disabledIds);
    void WriteMaterialEffects(MDSOutStream& stream, const std::vector<MaterialEffect>& effects,
                              const std::vector<TexAnimRef>& textures) const;

private:
    int StoreProgram(std::unique_ptr<ProgramEntry> entry);
    std::unique_ptr<ProgramEntry> MakeProgram(int kind, const char* fileName, bool lazy);
    void DestroyProgram(ProgramEntry& entry);
    void DestroyCombination(ProgramCombination& combination);
    void LinkCombination(ProgramCombination& combination);
    void CompleteLazyCombination(int combinationId);
    int AcquireCombination(const std::vector<int32_t>& effectIds);   // found, completed, counted; -1
    int InsertCombination(const std::vector<int32_t>& effectIds, int combinationId);
    int LookupCombination(const std::vector<int32_t>& effectIds) const;
    void BindArb(ProgramCombination& combination, std::vector<MaterialEffect>& effects);
    void BindGlsl(ProgramCombination& combination, std::vector<VertexAttribRequest>& requests,
                  std::vector<MaterialEffect>& effects, const std::vector<TexAnimRef>& textures);
    size_t ParameterLowerBound(const char* name) const;
    size_t EffectLowerBound(const char* name) const;
    int ReadEffectDescription(Loader& loader);
    int ReadEffectCombination(Loader& loader);

    olk::array_ptr<ProgramEntry> m_programs;
    olk::array_ptr<ProgramCombination> m_combinations;
    uint8_t m_arbVertex = 0;
    uint8_t m_arbFragment = 0;
    uint8_t m_glslVertex = 0;
    uint8_t m_glslFragment = 0;
    uint8_t m_glslPrograms = 0;
    std::vector<EffectEntry> m_effects;        // sorted by name
    std::vector<int32_t> m_effectPositions;    // by effect id: the place in m_effects
    std::unique_ptr<CombinationNode> m_tree;
    uint8_t m_lazy = 0;
    std::vector<ParameterKey> m_parameters;    // sorted by name
    const GLExtensions* m_extensions = nullptr;
    olk::CVirtualFileSystem* m_fs = nullptr;    // not owned
    Timer* m_timer = nullptr;
    uint32_t m_timerId = 0;
    uint32_t m_realTime = 0;
    uint32_t m_gameTime = 0;
    std::string m_prefix = "share/configs/shaders/configs_";
    std::string m_quality;
    std::string m_suffix = ".list";
};
