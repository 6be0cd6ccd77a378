/*
 * Turns particle systems and groups into keyword records and back, in two kinds: a definition,
 * handled by Load and Save, and a running state, handled by LoadState and SaveState on an object
 * whose definition is already in place. Readers loop over keywords until the block's end word, so
 * entries may come in nearly free order, and nested blocks go to helpers. A group member is either
 * a system read from the same loader or a named file fetched through the particle manager, which
 * may be another group; the names of groups under way are kept at file level to stop cycles.
 * Systems and groups use separate keyword tables on one loader or stream, so the caller sets its
 * own table again after a call into the other.
 */
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/images/TextureDesc.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The PARTICLE definition record and the PARTICLE_CURRENT state record of a particle system, and
// the PARTICLEGR / PARTICLEGR_CURRENT records of a group. The readers take outside data: every
// malformed record is reported and answered with -1, leaving what was read so far in place.

namespace {

// One numbering serves the definition and the state record, because both are read through the same
// table. Several words therefore have two meanings, decided by the block being read: K_PARTICLE
// opens a definition and also a single particle's state, K_COLOR opens a colour phase in a
// definition but carries four floats in a state, and K_RADIUS belongs to the system's shape or to
// a collision sphere.
enum ParticleKeyword
{
    K_PARTICLE = 1, K_END_OF_PARTICLE, K_MAXIMAL_STEP, K_PART_MODELS, K_END_OF_PART_MODELS, K_PART_TEXTURES,
    K_END_OF_PART_TEXTURES, K_EXT_NAMES, K_END_OF_EXT_NAMES, K_PNAME, K_END_TIME_MS, K_START_TIME_MS,
    K_START_TIME_DELTA, K_NUM_OF_PARTICLES, K_START_CREATION, K_END_CREATION, K_CYCLE, K_RESPAWN,
    K_CANT_SLOW_DOWN, K_CONTACT_COEF, K_HOME_INTENSITY, K_DAMPING, K_ANGULAR_DAMPING, K_DRIFT, K_CLIP, K_MASS,
    K_MASS_SIGMA, K_SHAPE, K_ASIZE, K_RADIUS, K_LENGTH, K_LIFE_TIME, K_LIFE_SIGMA, K_BLEND_TYPE,
    K_BILLBOARD_ANGLE, K_BILLBOARD_SIGMA, K_ALWAYS_RECOMPUTE_BBOX, K_GRAVITY, K_BOUNDBOX, K_GEN_MODEL,
    K_START_POSITION, K_START_VELOCITY, K_START_ANGVELOCITY, K_ATTRACTOR, K_END_OF_ATTRACTOR, K_FORCE,
    K_END_OF_FORCE, K_COLOR, K_END_OF_COLOR, K_SIZE, K_END_OF_SIZE, K_COLPLANE, K_END_OF_COLPLANE, K_COLSPHERE,
    K_END_OF_COLSPHERE, K_START_TIME, K_END_TIME, K_START_POS, K_END_POS, K_START_INTENSITY, K_END_INTENSITY,
    K_START_VECTOR, K_END_VECTOR, K_MIN_START_COLORA, K_MIN_END_COLORA, K_MAX_START_COLORA, K_MAX_END_COLORA,
    K_MIN_START_SIZE, K_MIN_END_SIZE, K_MAX_START_SIZE, K_MAX_END_SIZE, K_NORMAL, K_DISTANCE, K_FRICTION,
    K_RESILIENCE, K_CUTOFF, K_POSITION,
    // state
    K_PARTICLE_CURRENT, K_END_OF_PARTICLE_CURRENT, K_TIME, K_DURATION_TIME, K_NPARTICLES, K_VELOCITY,
    K_ANGULAR_VELOCITY, K_MATRIX, K_ANGLE, K_ANGLE_D, K_PARTICLE_TIME, K_COLOR_DIF, K_SIZE_DIF,
    K_HOME_POSITION, K_MODEL_NUM, K_CONTACT,
};

// Pairs each number with its word for reading and writing alike. A keyword missing here could be
// neither recognised nor written, so a new enumerator needs an entry in this table too.
KeywordTable& ParticleKeywords()
{
    // Built on the first call and kept for the life of the program, so the reference handed to
    // loaders and streams stays valid.
    static KeywordTable table{
        {K_PARTICLE, "PARTICLE"}, {K_END_OF_PARTICLE, "END_OF_PARTICLE"}, {K_MAXIMAL_STEP, "MAXIMAL_STEP"},
        {K_PART_MODELS, "PART_MODELS"}, {K_END_OF_PART_MODELS, "END_OF_PART_MODELS"},
        {K_PART_TEXTURES, "PART_TEXTURES"}, {K_END_OF_PART_TEXTURES, "END_OF_PART_TEXTURES"},
        {K_EXT_NAMES, "EXT_NAMES"}, {K_END_OF_EXT_NAMES, "END_OF_EXT_NAMES"}, {K_PNAME, "PNAME"},
        {K_END_TIME_MS, "END_TIME_MS"}, {K_START_TIME_MS, "START_TIME_MS"}, {K_START_TIME_DELTA, "START_TIME_DELTA"},
        {K_NUM_OF_PARTICLES, "NUM_OF_PARTICLES"}, {K_START_CREATION, "START_CREATION"},
        {K_END_CREATION, "END_CREATION"}, {K_CYCLE, "CYCLE"}, {K_RESPAWN, "RESPAWN"},
        {K_CANT_SLOW_DOWN, "CANT_SLOW_DOWN"}, {K_CONTACT_COEF, "CONTACT_COEF"}, {K_HOME_INTENSITY, "HOME_INTENSITY"},
        {K_DAMPING, "DAMPING"}, {K_ANGULAR_DAMPING, "ANGULAR_DAMPING"}, {K_DRIFT, "DRIFT"}, {K_CLIP, "CLIP"},
        {K_MASS, "MASS"}, {K_MASS_SIGMA, "MASS_SIGMA"}, {K_SHAPE, "SHAPE"}, {K_ASIZE, "ASIZE"}, {K_RADIUS, "RADIUS"},
        {K_LENGTH, "LENGTH"}, {K_LIFE_TIME, "LIFE_TIME"}, {K_LIFE_SIGMA, "LIFE_SIGMA"}, {K_BLEND_TYPE, "BLEND_TYPE"},
        {K_BILLBOARD_ANGLE, "BILLBOARD_ANGLE"}, {K_BILLBOARD_SIGMA, "BILLBOARD_SIGMA"},
        {K_ALWAYS_RECOMPUTE_BBOX, "ALWAYS_RECOMPUTE_BBOX"}, {K_GRAVITY, "GRAVITY"}, {K_BOUNDBOX, "BOUNDBOX"},
        {K_GEN_MODEL, "GEN_MODEL"}, {K_START_POSITION, "START_POSITION"}, {K_START_VELOCITY, "START_VELOCITY"},
        {K_START_ANGVELOCITY, "START_ANGVELOCITY"}, {K_ATTRACTOR, "ATTRACTOR"},
        {K_END_OF_ATTRACTOR, "END_OF_ATTRACTOR"}, {K_FORCE, "FORCE"}, {K_END_OF_FORCE, "END_OF_FORCE"},
        {K_COLOR, "COLOR"}, {K_END_OF_COLOR, "END_OF_COLOR"}, {K_SIZE, "SIZE"}, {K_END_OF_SIZE, "END_OF_SIZE"},
        {K_COLPLANE, "COLPLANE"}, {K_END_OF_COLPLANE, "END_OF_COLPLANE"}, {K_COLSPHERE, "COLSPHERE"},
        {K_END_OF_COLSPHERE, "END_OF_COLSPHERE"}, {K_START_TIME, "START_TIME"}, {K_END_TIME, "END_TIME"},
        {K_START_POS, "START_POS"}, {K_END_POS, "END_POS"}, {K_START_INTENSITY, "START_INTENSITY"},
        {K_END_INTENSITY, "END_INTENSITY"}, {K_START_VECTOR, "START_VECTOR"}, {K_END_VECTOR, "END_VECTOR"},
        {K_MIN_START_COLORA, "MIN_START_COLORA"}, {K_MIN_END_COLORA, "MIN_END_COLORA"},
        {K_MAX_START_COLORA, "MAX_START_COLORA"}, {K_MAX_END_COLORA, "MAX_END_COLORA"},
        {K_MIN_START_SIZE, "MIN_START_SIZE"}, {K_MIN_END_SIZE, "MIN_END_SIZE"}, {K_MAX_START_SIZE, "MAX_START_SIZE"},
        {K_MAX_END_SIZE, "MAX_END_SIZE"}, {K_NORMAL, "NORMAL"}, {K_DISTANCE, "DISTANCE"}, {K_FRICTION, "FRICTION"},
        {K_RESILIENCE, "RESILIENCE"}, {K_CUTOFF, "CUTOFF"}, {K_POSITION, "POSITION"},
        {K_PARTICLE_CURRENT, "PARTICLE_CURRENT"}, {K_END_OF_PARTICLE_CURRENT, "END_OF_PARTICLE_CURRENT"},
        {K_TIME, "TIME"}, {K_DURATION_TIME, "DURATION_TIME"}, {K_NPARTICLES, "NPARTICLES"},
        {K_VELOCITY, "VELOCITY"}, {K_ANGULAR_VELOCITY, "ANGULAR_VELOCITY"}, {K_MATRIX, "MATRIX"},
        {K_ANGLE, "ANGLE"}, {K_ANGLE_D, "ANGLE_D"}, {K_PARTICLE_TIME, "PARTICLE_TIME"}, {K_COLOR_DIF, "COLOR_DIF"},
        {K_SIZE_DIF, "SIZE_DIF"}, {K_HOME_POSITION, "HOME_POSITION"}, {K_MODEL_NUM, "MODEL_NUM"},
        {K_CONTACT, "CONTACT"},
    };
    return table;
}

// A separate numbering for group records. The word PARTICLE is in both tables under different
// numbers (K_PARTICLE is 1, G_PARTICLE is 4), so a keyword means something only together with the
// table that was set when it was read.
enum GroupKeyword
{
    G_PARTICLEGR = 1, G_PARTICLE_GROUP, G_END_OF_PARTICLE_GROUP, G_PARTICLE, G_NAME, G_MAXIMAL_STEP, G_START_TIME,
    G_TRANSF_MATRIX, G_END_OF_PARTICLEGR, G_PARTICLEGR_CURRENT, G_TIME, G_END_OF_PARTICLEGR_CURRENT,
};

// The group counterpart of ParticleKeywords, also built once. It has to be set again after a
// member's Load, Save, LoadState or SaveState, because those set the table of their own record.
KeywordTable& GroupKeywords()
{
    static KeywordTable table{
        {G_PARTICLEGR, "PARTICLEGR"}, {G_PARTICLE_GROUP, "PARTICLE_GROUP"},
        {G_END_OF_PARTICLE_GROUP, "END_OF_PARTICLE_GROUP"}, {G_PARTICLE, "PARTICLE"}, {G_NAME, "NAME"},
        {G_MAXIMAL_STEP, "MAXIMAL_STEP"}, {G_START_TIME, "START_TIME"}, {G_TRANSF_MATRIX, "TRANSF_MATRIX"},
        {G_END_OF_PARTICLEGR, "END_OF_PARTICLEGR"}, {G_PARTICLEGR_CURRENT, "PARTICLEGR_CURRENT"}, {G_TIME, "TIME"},
        {G_END_OF_PARTICLEGR_CURRENT, "END_OF_PARTICLEGR_CURRENT"},
    };
    return table;
}

// The longest name accepted, not counting the terminating zero. Longer names are reported as
// errors instead of being cut, since a cut name would point to another file.
constexpr size_t MAX_FILE_NAME = 1023;
// A pool larger than this is taken for a damaged record rather than allocated.
constexpr int MAX_PARTICLES = 1 << 20;
// Counts the groups open at the same time: with 16 being read, a seventeenth inside them is
// refused.
constexpr int MAX_GROUP_DEPTH = 16;

// Replaces a null last word by an empty string, so that the result can go straight to a %s in a
// report.
const char* LastWordOf(Loader& loader)
{
    return loader.LastWord() ? loader.LastWord() : "";
}

Vector3 ReadVector(Loader& loader)
{
    float v[3];
    loader.ReadFloats(v, 3);
    return Vector3(v[0], v[1], v[2]);
}

Vector4 ReadColour(Loader& loader)
{
    float v[4];
    loader.ReadFloats(v, 4);
    return Vector4(v[0], v[1], v[2], v[3]);
}

void WriteVector(MDSOutStream& out, int keyword, const Vector3& v)
{
    const float xyz[3] = {v.x, v.y, v.z};
    out.WriteKeywordVector(keyword, xyz);
}

void WriteColour(MDSOutStream& out, int keyword, const float rgb[3], float alpha)
{
    const float rgba[4] = {rgb[0], rgb[1], rgb[2], alpha};
    out.WriteKeyword4Floats(keyword, rgba);
}

// The number of floats after the code of a distribution: p0 and the further values of its kind.
int DistributionFloats(int code)
{
    // Indexed by the code as it stands in the file, which is the kind minus 1. Code 4 takes 5
    // floats, for example: three for p0 and two more. Nothing here exceeds 9, the size of the p
    // array, and a code outside 0 to 9 is taken to have p0 alone. Reader and writer share this
    // table, so that both handle the same number of values.
    static const int floats[10] = {3, 6, 6, 9, 5, 8, 8, 4, 9, 3};
    return code >= 0 && code < 10 ? floats[code] : 3;
}

// Compares the sixteen elements exactly, without a tolerance, so a matrix that is off by a
// rounding error counts as a real transform and gets written.
bool IsIdentity(const Matrix4& m)
{
    for (int i = 0; i < 16; ++i)
        if (m.m[i] != MATRIX4_IDENTITY.m[i])
            return false;
    return true;
}

// The names of the group files being read inside one another (a group's members may name groups),
// and whether one of them was found to name a group already being read: such a cycle fails every
// group of it instead of recursing without end.
std::vector<std::string> g_groupsBeingRead;
// Raised by ReadMember where a cycle is found and left up while the enclosing groups unwind, so
// that their own member reads fail as well. GroupReadScope lowers it with the outermost group.
bool g_groupCycle = false;

// Compares names letter by letter, so a group is recognised only when it is named exactly as it
// was when its own reading began.
bool IsBeingRead(const char* name)
{
    for (const std::string& reading : g_groupsBeingRead)
        if (reading == name)
            return true;
    return false;
}

// Keeps a group's name on the list for as long as its Load runs and takes it off on whichever
// return ends it. The scopes nest strictly, so popping the last name removes the one this scope
// added.
struct GroupReadScope
{
    explicit GroupReadScope(const char* name)
    {
        // An empty list means this is the outermost group, where a new chain of reads begins with
        // no cycle found yet.
        if (g_groupsBeingRead.empty())
            g_groupCycle = false;
        g_groupsBeingRead.emplace_back(name ? name : "");
    }
    ~GroupReadScope()
    {
        g_groupsBeingRead.pop_back();
        // The flag may be lowered only here, after the last open group: lowering it in an inner
        // scope would hide the cycle from the groups still being read around it.
        if (g_groupsBeingRead.empty())
            g_groupCycle = false;
    }
};

}

// --- distributions --------------------------------------------------------------------------------

int ParticleBase::ReadDistribution(Loader& loader, ParticleDistribution& distribution)
{
    const int code = loader.ReadInt();
    // Kinds are codes + 1; an unknown code is kept as it is, wrapping rather than overflowing, so
    // that it writes back unchanged.
    distribution.kind = int(uint32_t(code) + 1u);
    // Kinds with few values leave the rest of p at zero. Without this, a second entry with the
    // same keyword, or a second load, would keep numbers from the earlier distribution.
    std::fill(distribution.p, distribution.p + 9, 0.0f);
    loader.ReadFloats(distribution.p, DistributionFloats(code));
    return 0;
}

// The reverse of ReadDistribution. The subtraction wraps like the addition there, so a file's code
// 4 is held as kind 5 and written as 4 again, and a code of -1, held as kind 0, comes out as -1.
void ParticleBase::WriteDistribution(MDSOutStream& out, int keyword, const ParticleDistribution& distribution)
{
    const int code = int(uint32_t(distribution.kind) - 1u);
    out.WriteKeyword(keyword);
    out.WriteInt(code);
    out.WriteFloats(distribution.p, DistributionFloats(code));
    out.NewLine();
}

// --- resources named by the record ----------------------------------------------------------------

void ParticleBase::AddModel(const char* fileName)
{
    // Adding a model turns the system into one drawn with models, so what was prepared for
    // textured drawing is dropped first. This happens even when the model then fails to load or
    // there is no manager.
    m_textured = false;
    m_texCoords.clear();
    m_vertices.clear();
    m_indices.clear();
    m_texCoordBuffer = m_vertexBuffer = m_indexBuffer = -1;
    ReleaseDrawingBuffers();
    BasicModelBase* model = m_manager ? m_manager->Load(fileName, true) : nullptr;
    // A model that fails to load is left out, so that drawing never meets a missing entry.
    if (!model)
        return;
    m_models.push_back(model);   // the load's reference is the system's
}

// Makes a material around the texture file and adds its identifier to the system. Without a
// manager, with a material source that is not a MaterialManager, or when the material cannot be
// created, the texture is left out without a report and the record goes on being read.
void ParticleBase::AddTexture(const char* fileName)
{
    auto* materials = m_manager ? dynamic_cast<MaterialManager*>(m_manager->GetMaterialManager()) : nullptr;
    if (!materials)
        return;
    Material material;
    material.name = "ParticleMat1";
    material.AddEffectByName("prtGeneric");
    // The sampler parameter is given the index of the texture stage, not a texture, so the stage
    // has to be added before the parameter is set.
    const int stage = material.AddTextureStage(fileName, 0, true, true, false);
    material.SetParameter("prtGenericTex0", PS_VALUE, PT_SAMPLER_2D, 1, &stage);
    // The blend mode goes into the material at this moment, so BLEND_TYPE has to come before
    // PART_TEXTURES in a record to affect its textures. Save writes them in that order. Values
    // other than 0, 1 and 2 give no blending.
    switch (m_blendType) {
    case 0: material.blendMode = BM_DEFAULT; break;
    case 1: material.blendMode = BM_SCREEN; break;
    case 2: material.blendMode = BM_MULTIPLY; break;
    default: material.blendMode = BM_NONE; break;
    }
    const int id = materials->CreateMaterial(material, false);
    if (id < 0)
        return;
    AddMaterial(id);
    // The texture coordinates do not depend on the file just added, so they are made for the first
    // texture and kept for later ones, until AddModel clears them.
    if (m_texCoords.empty())
        CreateTexCoords();
}

// --- PARTICLE -------------------------------------------------------------------------------------

namespace {

// Reads PNAME entries up to the list's end keyword; each name goes to take. -1 for anything else.
template <class Take>
int ReadNameList(Loader& loader, int endKeyword, const char* list, Take take)
{
    // Names are handed over one at a time as they are read, so when a later entry is malformed the
    // earlier ones have already been added to the system.
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == endKeyword)
            return 0;
        if (keyword != K_PNAME)
            return OLK_REPORT("unexpected keyword \"%s\" in %s", LastWordOf(loader), list);
        const char* name = loader.ReadToken();
        if (!name)
            return OLK_REPORT("%s ends inside a PNAME", list);
        if (std::strlen(name) > MAX_FILE_NAME)
            return OLK_REPORT("%s name longer than %d characters", list, int(MAX_FILE_NAME));
        // Take may load a model or a texture. Copying the name first makes it independent of the
        // loader's own storage while that goes on.
        const std::string copy(name);
        take(copy.c_str());
        // Whatever take did with the loader, the next word has to be looked up among the particle
        // keywords again.
        loader.SetKeywordTable(ParticleKeywords());
    }
}

}

// Reads a definition into this object and returns 0, or -1 after a report. Entries fall into two
// groups: those held in local variables are assigned at END_OF_PARTICLE even when absent from the
// record, while the others are stored straight away and keep the object's present value when
// absent. A record without CYCLE thus sets m_cycle to true, but one without MASS leaves m_mass
// alone. After a failure the first group is untouched and the second may be partly changed.
int ParticleBase::Load(Loader& loader)
{
    loader.SetKeywordTable(ParticleKeywords());
    if (loader.ReadKeyword() != K_PARTICLE)
        return OLK_REPORT("PARTICLE record expected, \"%s\" found", LastWordOf(loader));
    // One word follows the opening keyword. Its content is not used, but it has to be consumed, or
    // it would be taken for the first entry.
    loader.ReadToken();

    // The entries that are always assigned at the record's end, from the file or their defaults.
    int particleCount = 0;
    float startCreation = 0.0f;
    float endCreation = 0.0f;
    bool cycle = true;
    bool respawn = true;
    float homeIntensity = 0.0f;
    float damping = 0.0f;
    float angularDamping = 0.0f;
    float drift = 0.0f;
    int lifeTime = 0;
    float lifeSigma = 0.0f;

    for (;;) {
        const int keyword = loader.ReadKeyword();
        switch (keyword) {
        case K_MAXIMAL_STEP: m_maximalStep = loader.ReadInt(); break;
        case K_PART_MODELS:
            if (ReadNameList(loader, K_END_OF_PART_MODELS, "PART_MODELS", [this](const char* name) { AddModel(name); }))
                return -1;
            break;
        case K_PART_TEXTURES:
            if (ReadNameList(loader, K_END_OF_PART_TEXTURES, "PART_TEXTURES",
                             [this](const char* name) { AddTexture(name); }))
                return -1;
            break;
        case K_EXT_NAMES:
            if (ReadNameList(loader, K_END_OF_EXT_NAMES, "EXT_NAMES", [this](const char* name) {
                    // The array starts out zeroed and at most 7 characters are copied, so the
                    // eighth stays a terminating zero. A longer name is cut: "WINDFIELD" is stored
                    // as "WINDFIE", and that is the form to compare with.
                    std::array<char, 8> stored{};
                    std::strncpy(stored.data(), name, 7);
                    m_externalNames.push_back(stored);
                }))
                return -1;
            break;
        case K_END_TIME_MS: m_endTime = loader.ReadInt(); break;
        case K_START_TIME_MS: m_startTime = loader.ReadInt(); break;
        case K_START_TIME_DELTA: m_startTimeDelta = loader.ReadInt(); break;
        case K_NUM_OF_PARTICLES:
            particleCount = loader.ReadInt();
            // Checked before the number gets anywhere near Reallocate. Both ends are accepted: 0
            // gives a system without particles, and 1048576 is the largest pool.
            if (particleCount < 0 || particleCount > MAX_PARTICLES)
                return OLK_REPORT("NUM_OF_PARTICLES %d outside 0 to %d", particleCount, MAX_PARTICLES);
            break;
        case K_START_CREATION: startCreation = loader.ReadFloat(); break;
        case K_END_CREATION: endCreation = loader.ReadFloat(); break;
        case K_CYCLE: cycle = loader.ReadBool(); break;
        case K_RESPAWN: respawn = loader.ReadBool(); break;
        case K_CANT_SLOW_DOWN: m_cantSlowDown = loader.ReadBool(); break;
        case K_CONTACT_COEF: m_contactCoefficient = loader.ReadFloat(); break;
        case K_HOME_INTENSITY: homeIntensity = loader.ReadFloat(); break;
        case K_DAMPING: damping = loader.ReadFloat(); break;
        case K_ANGULAR_DAMPING: angularDamping = loader.ReadFloat(); break;
        case K_DRIFT: drift = loader.ReadFloat(); break;
        case K_CLIP: m_clip = loader.ReadInt(); break;
        case K_MASS: m_mass = loader.ReadFloat(); break;
        case K_MASS_SIGMA: m_massSigma = loader.ReadFloat(); break;
        case K_SHAPE: m_shape = loader.ReadInt(); break;
        case K_ASIZE: m_boxSize = ReadVector(loader); break;
        case K_RADIUS: m_radius = loader.ReadFloat(); break;
        case K_LENGTH: m_length = loader.ReadFloat(); break;
        case K_LIFE_TIME: lifeTime = loader.ReadInt(); break;
        case K_LIFE_SIGMA: lifeSigma = loader.ReadFloat(); break;
        case K_BLEND_TYPE: m_blendType = loader.ReadInt(); break;
        case K_BILLBOARD_ANGLE: m_billboardAngle = loader.ReadFloat(); break;
        case K_BILLBOARD_SIGMA: m_billboardSigma = loader.ReadFloat(); break;
        case K_ALWAYS_RECOMPUTE_BBOX: m_alwaysRecomputeBox = loader.ReadBool(); break;
        case K_GRAVITY: m_gravity = loader.ReadBool(); break;
        case K_BOUNDBOX: {
            // The file holds the maximum corner first and the minimum second, the order in which
            // Save writes them.
            float v[6];
            loader.ReadFloats(v, 6);
            m_box.max.Set(v[0], v[1], v[2]);
            m_box.min.Set(v[3], v[4], v[5]);
            break;
        }
        case K_GEN_MODEL: {
            const char* name = loader.ReadToken();
            if (!name)
                return OLK_REPORT("PARTICLE ends inside GEN_MODEL");
            if (std::strlen(name) > MAX_FILE_NAME)
                return OLK_REPORT("GEN_MODEL name longer than %d characters", int(MAX_FILE_NAME));
            // Copied for the same reason as in ReadNameList, since the name is used while another
            // file is being loaded.
            const std::string copy(name);
            // A generator model loaded earlier, by a previous record or a repeated GEN_MODEL, is
            // given back before its pointer is overwritten. One that the system does not own is
            // simply forgotten.
            if (m_ownsGeneratorModel && m_generatorModel && m_manager)
                m_manager->ReleaseModel(m_generatorModel, false);
            m_generatorModel = m_manager ? m_manager->Load(copy.c_str(), true) : nullptr;
            // Ownership follows success: a model that failed to load leaves a null pointer and
            // nothing to release, and the record still goes on.
            m_ownsGeneratorModel = m_generatorModel != nullptr;
            loader.SetKeywordTable(ParticleKeywords());
            break;
        }
        case K_START_POSITION: ReadDistribution(loader, m_startPosition); break;
        case K_START_VELOCITY: ReadDistribution(loader, m_startVelocity); break;
        case K_START_ANGVELOCITY: ReadDistribution(loader, m_startAngularVelocity); break;
        case K_ATTRACTOR:
            if (ReadAttractor(loader))
                return -1;
            break;
        case K_FORCE:
            if (ReadForce(loader))
                return -1;
            break;
        case K_COLOR:
            if (ReadColorPhase(loader))
                return -1;
            break;
        case K_SIZE:
            if (ReadSizePhase(loader))
                return -1;
            break;
        case K_COLPLANE:
            if (ReadPlane(loader))
                return -1;
            break;
        case K_COLSPHERE:
            if (ReadSphere(loader))
                return -1;
            break;
        case K_END_OF_PARTICLE: {
            // The external name EXTCOL acts as a switch: it turns on collision with the scene. The
            // comparison is exact, and the flag is set here but not cleared when the name is
            // absent.
            for (const std::array<char, 8>& name : m_externalNames)
                if (std::strcmp(name.data(), "EXTCOL") == 0)
                    m_sceneCollision = true;
            m_particleCount = particleCount;
            m_startCreation = startCreation;
            m_endCreation = endCreation;
            m_cycle = cycle;
            m_respawn = respawn;
            m_homeIntensity = homeIntensity;
            m_damping = damping;
            m_angularDamping = angularDamping;
            m_drift = drift;
            m_lifeTime = lifeTime;
            m_lifeSigma = lifeSigma;
            // Attractors and force gathered for an earlier step belong to the old definition, so
            // they are dropped before the new one runs.
            m_activeAttractors.clear();
            m_stepForce.Set(0.0f, 0.0f, 0.0f);
            // Comes last, when the particle count and the other entries have been stored, because
            // the storage has to match the definition just read.
            Reallocate();
            return 0;
        }
        // Unknown words are errors and are not skipped: the reader cannot tell how many values
        // follow a word it does not know.
        default: return OLK_REPORT("unexpected keyword \"%s\" in PARTICLE", LastWordOf(loader));
        }
    }
}

// The file gives start and end values, but the attractor keeps a start value and a rate of change.
// For times 0 to 4 and an intensity from 2 to 10, the span is 4 and the rate (10 - 2) / 4 = 2. The
// division waits for the end keyword because the times and values may come in any order. An end
// value that is not given counts as zero, so the attractor fades towards it.
int ParticleBase::ReadAttractor(Loader& loader)
{
    ParticleAttractor a;
    Vector3 endPosition(0.0f, 0.0f, 0.0f);
    float endIntensity = 0.0f;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_START_TIME: a.startTime = loader.ReadFloat(); break;
        case K_END_TIME: a.endTime = loader.ReadFloat(); break;
        case K_START_POS: a.startPosition = ReadVector(loader); break;
        case K_END_POS: endPosition = ReadVector(loader); break;
        case K_START_INTENSITY: a.startIntensity = loader.ReadFloat(); break;
        case K_END_INTENSITY: endIntensity = loader.ReadFloat(); break;
        case K_END_OF_ATTRACTOR: {
            const float span = a.endTime - a.startTime;
            a.positionRate.Set((endPosition.x - a.startPosition.x) / span, (endPosition.y - a.startPosition.y) / span,
                               (endPosition.z - a.startPosition.z) / span);
            a.intensityRate = (endIntensity - a.startIntensity) / span;
            m_attractors.push_back(a);
            return 0;
        }
        default: return OLK_REPORT("unexpected keyword \"%s\" in ATTRACTOR", LastWordOf(loader));
        }
    }
}

// Works like ReadAttractor on a single vector: a force going from (0, 0, 0) to (0, -10, 0) between
// times 0 and 5 is kept with a rate of (0, -2, 0). It joins m_forces only when the block is
// complete, so a broken block adds nothing.
int ParticleBase::ReadForce(Loader& loader)
{
    ParticleForce f;
    Vector3 endVector(0.0f, 0.0f, 0.0f);
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_START_TIME: f.startTime = loader.ReadFloat(); break;
        case K_END_TIME: f.endTime = loader.ReadFloat(); break;
        case K_START_VECTOR: f.startVector = ReadVector(loader); break;
        case K_END_VECTOR: endVector = ReadVector(loader); break;
        case K_END_OF_FORCE: {
            const float span = f.endTime - f.startTime;
            f.vectorRate.Set((endVector.x - f.startVector.x) / span, (endVector.y - f.startVector.y) / span,
                             (endVector.z - f.startVector.z) / span);
            m_forces.push_back(f);
            return 0;
        }
        default: return OLK_REPORT("unexpected keyword \"%s\" in FORCE", LastWordOf(loader));
        }
    }
}

// Collects one colour phase and passes it to AddColorPhase at the end keyword. A bare block means
// times 0 to 1 and opaque white throughout.
int ParticleBase::ReadColorPhase(Loader& loader)
{
    float start = 0.0f;
    float end = 1.0f;
    const Vector4 white(1.0f, 1.0f, 1.0f, 1.0f);
    Vector4 minStart = white, minEnd = white, maxStart = white, maxEnd = white;
    bool hasMaxStart = false;
    bool hasMaxEnd = false;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_START_TIME: start = loader.ReadFloat(); break;
        case K_END_TIME: end = loader.ReadFloat(); break;
        case K_MIN_START_COLORA: minStart = ReadColour(loader); break;
        case K_MIN_END_COLORA: minEnd = ReadColour(loader); break;
        case K_MAX_START_COLORA: maxStart = ReadColour(loader); hasMaxStart = true; break;
        case K_MAX_END_COLORA: maxEnd = ReadColour(loader); hasMaxEnd = true; break;
        case K_END_OF_COLOR:
            // One maximum is enough to make the phase a range, and the one not given is then
            // white. With neither, the shorter call tells AddColorPhase that there is no separate
            // maximum, which is different from passing white.
            if (hasMaxStart || hasMaxEnd)
                AddColorPhase(start, end, minStart, minEnd, &maxStart, &maxEnd);
            else
                AddColorPhase(start, end, minStart, minEnd);
            return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in COLOR", LastWordOf(loader));
        }
    }
}

// The same scheme as ReadColorPhase with single numbers: times 0 to 1 and sizes of 1 unless given.
// When just one maximum is read, the other takes part as 1.
int ParticleBase::ReadSizePhase(Loader& loader)
{
    float start = 0.0f, end = 1.0f;
    float minStart = 1.0f, minEnd = 1.0f, maxStart = 1.0f, maxEnd = 1.0f;
    bool hasMax = false;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_START_TIME: start = loader.ReadFloat(); break;
        case K_END_TIME: end = loader.ReadFloat(); break;
        case K_MIN_START_SIZE: minStart = loader.ReadFloat(); break;
        case K_MIN_END_SIZE: minEnd = loader.ReadFloat(); break;
        case K_MAX_START_SIZE: maxStart = loader.ReadFloat(); hasMax = true; break;
        case K_MAX_END_SIZE: maxEnd = loader.ReadFloat(); hasMax = true; break;
        case K_END_OF_SIZE:
            if (hasMax)
                AddSizePhase(start, end, minStart, minEnd, &maxStart, &maxEnd);
            else
                AddSizePhase(start, end, minStart, minEnd);
            return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in SIZE", LastWordOf(loader));
        }
    }
}

// Friction is turned into the share of tangential speed that is kept: friction 0.25 is stored as
// 0.75. The cutoff is stored squared, so 3 becomes 9, and can be compared with a squared speed
// without a square root.
int ParticleBase::ReadPlane(Loader& loader)
{
    ParticlePlane plane;
    plane.keptTangential = 1.0f;   // friction 0
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_NORMAL: plane.normal = ReadVector(loader); break;
        case K_DISTANCE: plane.distance = loader.ReadFloat(); break;
        case K_FRICTION: plane.keptTangential = 1.0f - loader.ReadFloat(); break;
        case K_RESILIENCE: plane.resilience = loader.ReadFloat(); break;
        case K_CUTOFF: {
            const float cutoff = loader.ReadFloat();
            plane.cutoffSquared = cutoff * cutoff;
            break;
        }
        case K_END_OF_COLPLANE: m_planes.push_back(plane); return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in COLPLANE", LastWordOf(loader));
        }
    }
}

// Builds a sphere as ReadPlane builds a plane. The radius is squared too, so that a squared
// distance from the centre can be tested against it directly: a radius of 2 is held as 4.
int ParticleBase::ReadSphere(Loader& loader)
{
    ParticleSphere sphere;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_POSITION: sphere.centre = ReadVector(loader); break;
        case K_RADIUS: {
            const float radius = loader.ReadFloat();
            sphere.radiusSquared = radius * radius;
            break;
        }
        case K_FRICTION: sphere.keptTangential = 1.0f - loader.ReadFloat(); break;
        case K_RESILIENCE: sphere.resilience = loader.ReadFloat(); break;
        case K_CUTOFF: {
            const float cutoff = loader.ReadFloat();
            sphere.cutoffSquared = cutoff * cutoff;
            break;
        }
        case K_END_OF_COLSPHERE: m_spheres.push_back(sphere); return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in COLSPHERE", LastWordOf(loader));
        }
    }
}

// Writes the definition in a form Load accepts, undoing the conversions made while reading: rates
// become end values again, squares become roots and kept shares become friction. The order matters
// in one place, where BLEND_TYPE has to precede PART_TEXTURES. Switches are left out when unset,
// and some numbers when they are zero.
int ParticleBase::Save(MDSOutStream& out)
{
    out.SetKeywordTable(ParticleKeywords());
    // Supplies the word after the keyword that Load consumes without using.
    out.WriteKeywordString(K_PARTICLE, "");
    out.IncIndent();
    if (!m_models.empty()) {
        out.WriteKeywordLine(K_PART_MODELS);
        out.IncIndent();
        // A model without a name is written as an empty entry instead of being passed over.
        for (BasicModelBase* model : m_models)
            out.WriteKeywordString(K_PNAME, model && model->GetName() ? model->GetName() : "");
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_PART_MODELS);
    }
    if (!m_externalNames.empty()) {
        out.WriteKeywordLine(K_EXT_NAMES);
        out.IncIndent();
        for (const std::array<char, 8>& name : m_externalNames)
            out.WriteKeywordString(K_PNAME, name.data());
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_EXT_NAMES);
    }
    out.WriteKeywordInt(K_END_TIME_MS, m_endTime);
    out.WriteKeywordInt(K_START_TIME_MS, m_startTime);
    if (m_startTimeDelta != 0)
        out.WriteKeywordInt(K_START_TIME_DELTA, m_startTimeDelta);
    out.WriteKeywordInt(K_NUM_OF_PARTICLES, m_particleCount);
    out.WriteKeywordFloat(K_START_CREATION, m_startCreation);
    out.WriteKeywordFloat(K_END_CREATION, m_endCreation);
    out.WriteKeywordBool(K_CYCLE, m_cycle);
    out.WriteKeywordBool(K_RESPAWN, m_respawn);
    if (m_cantSlowDown)
        out.WriteKeywordBool(K_CANT_SLOW_DOWN, true);
    out.WriteKeywordFloat(K_CONTACT_COEF, m_contactCoefficient);
    out.WriteKeywordFloat(K_HOME_INTENSITY, m_homeIntensity);
    out.WriteKeywordFloat(K_DAMPING, m_damping);
    // May be left out at zero, because Load assigns 0 when the entry is absent.
    if (m_angularDamping != 0.0f)
        out.WriteKeywordFloat(K_ANGULAR_DAMPING, m_angularDamping);
    out.WriteKeywordFloat(K_DRIFT, m_drift);
    out.WriteKeywordInt(K_CLIP, m_clip);
    // Zero or less means that frames are not cut, so there is nothing to write.
    if (m_maximalStep >= 1)
        out.WriteKeywordInt(K_MAXIMAL_STEP, m_maximalStep);
    out.WriteKeywordInt(K_LIFE_TIME, m_lifeTime);
    out.WriteKeywordFloat(K_LIFE_SIGMA, m_lifeSigma);
    out.WriteKeywordFloat(K_MASS, m_mass);
    out.WriteKeywordFloat(K_MASS_SIGMA, m_massSigma);
    out.WriteKeywordInt(K_BLEND_TYPE, m_blendType);
    out.WriteKeywordFloat(K_BILLBOARD_ANGLE, m_billboardAngle);
    out.WriteKeywordFloat(K_BILLBOARD_SIGMA, m_billboardSigma);
    // Written when set, so that a saved system keeps recomputing its box after the next load.
    if (m_alwaysRecomputeBox)
        out.WriteKeywordBool(K_ALWAYS_RECOMPUTE_BBOX, true);
    // Writes just the measures that belong to the shape: a radius for 1, a box size for 2, a
    // radius and a length for 3. With another value neither SHAPE nor a measure is written.
    switch (m_shape) {
    case 1:
        out.WriteKeywordInt(K_SHAPE, 1);
        out.WriteKeywordFloat(K_RADIUS, m_radius);
        break;
    case 2:
        out.WriteKeywordInt(K_SHAPE, 2);
        WriteVector(out, K_ASIZE, m_boxSize);
        break;
    case 3:
        out.WriteKeywordInt(K_SHAPE, 3);
        out.WriteKeywordFloat(K_RADIUS, m_radius);
        out.WriteKeywordFloat(K_LENGTH, m_length);
        break;
    default: break;
    }
    if (m_gravity)
        out.WriteKeywordBool(K_GRAVITY, true);
    WriteDistribution(out, K_START_POSITION, m_startPosition);
    WriteDistribution(out, K_START_VELOCITY, m_startVelocity);
    WriteDistribution(out, K_START_ANGVELOCITY, m_startAngularVelocity);
    // Written whether or not the system owns the model. A system that loads this record loads the
    // model by name and then owns it.
    if (m_generatorModel)
        out.WriteKeywordString(K_GEN_MODEL, m_generatorModel->GetName() ? m_generatorModel->GetName() : "");
    const float box[6] = {m_box.max.x, m_box.max.y, m_box.max.z, m_box.min.x, m_box.min.y, m_box.min.z};
    out.WriteKeyword(K_BOUNDBOX);
    out.WriteFloats(box, 6);
    out.NewLine();
    if (!m_materialIds.empty()) {
        out.WriteKeywordLine(K_PART_TEXTURES);
        out.IncIndent();
        // The system holds only material identifiers, so the file names that Load needs are looked
        // up again in the material manager.
        MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr;
        for (int id : m_materialIds)
            out.WriteKeywordString(K_PNAME, TextureFileOf(materials, id).c_str());
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_PART_TEXTURES);
    }
    // The end values are worked out as start plus rate times span. The attractor with times 0 to
    // 4, start intensity 2 and rate 2 gives 2 + 2 * 4 = 10, the end intensity it was read with,
    // apart from rounding.
    for (const ParticleAttractor& a : m_attractors) {
        const float span = a.endTime - a.startTime;
        out.WriteKeywordLine(K_ATTRACTOR);
        out.IncIndent();
        out.WriteKeywordFloat(K_START_TIME, a.startTime);
        out.WriteKeywordFloat(K_END_TIME, a.endTime);
        WriteVector(out, K_START_POS, a.startPosition);
        WriteVector(out, K_END_POS,
                    Vector3(a.startPosition.x + a.positionRate.x * span, a.startPosition.y + a.positionRate.y * span,
                            a.startPosition.z + a.positionRate.z * span));
        out.WriteKeywordFloat(K_START_INTENSITY, a.startIntensity);
        out.WriteKeywordFloat(K_END_INTENSITY, a.startIntensity + a.intensityRate * span);
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_ATTRACTOR);
    }
    for (const ParticleForce& f : m_forces) {
        const float span = f.endTime - f.startTime;
        out.WriteKeywordLine(K_FORCE);
        out.IncIndent();
        out.WriteKeywordFloat(K_START_TIME, f.startTime);
        out.WriteKeywordFloat(K_END_TIME, f.endTime);
        WriteVector(out, K_START_VECTOR, f.startVector);
        WriteVector(out, K_END_VECTOR,
                    Vector3(f.startVector.x + f.vectorRate.x * span, f.startVector.y + f.vectorRate.y * span,
                            f.startVector.z + f.vectorRate.z * span));
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_FORCE);
    }
    // Both maxima are written for each phase, even if it was read without them. Loading the result
    // therefore takes the branch of ReadColorPhase with explicit maxima.
    for (const ParticleColorPhase& phase : m_colorPhases) {
        const float span = phase.end - phase.start;
        float minEnd[3], maxEnd[3];
        for (int c = 0; c < 3; ++c) {
            minEnd[c] = phase.minStartColor[c] + phase.minColorRate[c] * span;
            maxEnd[c] = phase.maxStartColor[c] + phase.maxColorRate[c] * span;
        }
        out.WriteKeywordLine(K_COLOR);
        out.IncIndent();
        out.WriteKeywordFloat(K_START_TIME, phase.start);
        out.WriteKeywordFloat(K_END_TIME, phase.end);
        WriteColour(out, K_MIN_START_COLORA, phase.minStartColor, phase.minStartAlpha);
        WriteColour(out, K_MIN_END_COLORA, minEnd, phase.minStartAlpha + phase.minAlphaRate * span);
        WriteColour(out, K_MAX_START_COLORA, phase.maxStartColor, phase.maxStartAlpha);
        WriteColour(out, K_MAX_END_COLORA, maxEnd, phase.maxStartAlpha + phase.maxAlphaRate * span);
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_COLOR);
    }
    // As with colours, the maximum is written in every case. A minimum starting at 1 with a rate
    // of 4 over a span of 0.5 is written with the end size 1 + 4 * 0.5 = 3.
    for (const ParticleSizePhase& phase : m_sizePhases) {
        const float span = phase.end - phase.start;
        out.WriteKeywordLine(K_SIZE);
        out.IncIndent();
        out.WriteKeywordFloat(K_START_TIME, phase.start);
        out.WriteKeywordFloat(K_END_TIME, phase.end);
        out.WriteKeywordFloat(K_MIN_START_SIZE, phase.minStart);
        out.WriteKeywordFloat(K_MIN_END_SIZE, phase.minStart + phase.minRate * span);
        out.WriteKeywordFloat(K_MAX_START_SIZE, phase.maxStart);
        out.WriteKeywordFloat(K_MAX_END_SIZE, phase.maxStart + phase.maxRate * span);
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_SIZE);
    }
    for (const ParticlePlane& plane : m_planes) {
        out.WriteKeywordLine(K_COLPLANE);
        out.IncIndent();
        WriteVector(out, K_NORMAL, plane.normal);
        out.WriteKeywordFloat(K_DISTANCE, plane.distance);
        // Turns the kept share back into friction: 0.75 gives 0.25.
        out.WriteKeywordFloat(K_FRICTION, 1.0f - plane.keptTangential);
        out.WriteKeywordFloat(K_RESILIENCE, plane.resilience);
        // The root gives the size of the cutoff but not its sign: a cutoff read as -3 was squared
        // to 9 and is written as 3.
        out.WriteKeywordFloat(K_CUTOFF, std::sqrt(plane.cutoffSquared));
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_COLPLANE);
    }
    for (const ParticleSphere& sphere : m_spheres) {
        out.WriteKeywordLine(K_COLSPHERE);
        out.IncIndent();
        WriteVector(out, K_POSITION, sphere.centre);
        out.WriteKeywordFloat(K_RADIUS, std::sqrt(sphere.radiusSquared));
        out.WriteKeywordFloat(K_FRICTION, 1.0f - sphere.keptTangential);
        out.WriteKeywordFloat(K_RESILIENCE, sphere.resilience);
        out.WriteKeywordFloat(K_CUTOFF, std::sqrt(sphere.cutoffSquared));
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_COLSPHERE);
    }
    out.DecIndent();
    out.WriteKeywordLine(K_END_OF_PARTICLE);
    return 0;
}

// Finds the file of a material's first texture stage. It answers with an empty string when the
// source is not a MaterialManager, the identifier is unknown or the material has no stage, so Save
// can use the result without a check.
std::string ParticleBase::TextureFileOf(MaterialSource* materials, int id)
{
    auto* manager = dynamic_cast<MaterialManager*>(materials);
    Material material;
    if (!manager || !manager->GetMaterial(material, id) || material.stageCount < 1)
        return std::string();
    return material.Stage(0).fileName;
}

// --- PARTICLE_CURRENT -----------------------------------------------------------------------------

int ParticleBase::SaveState(MDSOutStream& out)
{
    // Writes the clock, the active count and one block for each active particle. Values that match
    // what ReadParticleState assumes beforehand are left out to keep the record short. The two
    // functions must agree on those values: changing a default in one of them alone, or in
    // Particle itself, would silently alter restored particles.
    out.SetKeywordTable(ParticleKeywords());
    out.WriteKeywordLine(K_PARTICLE_CURRENT);
    out.IncIndent();
    // The time goes first: particle blocks read after it take it as their default.
    out.WriteKeywordInt(K_TIME, m_time);
    // The value -1 stands for unlimited and is expressed by leaving the entry out.
    if (m_duration != -1)
        out.WriteKeywordInt(K_DURATION_TIME, m_duration);
    out.WriteKeywordInt(K_NPARTICLES, m_activeCount);
    // A definition mass of zero counts as 1 here. LoadState uses the same expression, so the
    // comparison below decides correctly whether a particle's mass can be left out.
    const float inverseDefinitionMass = m_mass != 0.0f ? 1.0f / m_mass : 1.0f;
    // The second condition keeps the loop inside the pool should the active count be larger than
    // it.
    for (int i = 0; i < m_activeCount && i < static_cast<int>(m_particles.size()); ++i) {
        const Particle& p = m_particles[i];
        // These are exact comparisons with zero: a tiny velocity is still written, so that leaving
        // out an entry loses nothing.
        const bool zeroVelocity = p.velocity.x == 0.0f && p.velocity.y == 0.0f && p.velocity.z == 0.0f;
        const bool zeroSpin = p.angularVelocity.x == 0.0f && p.angularVelocity.y == 0.0f && p.angularVelocity.z == 0.0f;
        const bool zeroHome = p.home.x == 0.0f && p.home.y == 0.0f && p.home.z == 0.0f;
        out.WriteKeywordInt(K_PARTICLE, i);
        out.IncIndent();
        if (!zeroVelocity)
            WriteVector(out, K_VELOCITY, p.velocity);
        if (!zeroSpin)
            WriteVector(out, K_ANGULAR_VELOCITY, p.angularVelocity);
        // The matrix is written for each particle without a test for a default, since it holds
        // where the particle is.
        out.WriteKeyword(K_MATRIX);
        out.WriteMatrixLine(p.transform.m);
        if (p.angle != 0.0f)
            out.WriteKeywordFloat(K_ANGLE, p.angle);
        if (p.angleSpeed != 0.0f)
            out.WriteKeywordFloat(K_ANGLE_D, p.angleSpeed);
        // A particle as old as the system itself needs no entry. If m_time is 5000, an age of 5000
        // is left out and comes back from TIME, while an age of 1200 is written.
        if (p.age != m_time)
            out.WriteKeywordInt(K_PARTICLE_TIME, p.age);
        if (!m_colors.empty()) {
            // Colours are kept apart from the particles, in one flat array with COLOR_FLOATS
            // values for each, so particle i begins at i * COLOR_FLOATS. The index is widened
            // before multiplying to avoid overflowing an int.
            const float* c = &m_colors[static_cast<size_t>(i) * COLOR_FLOATS];
            if (c[0] != 1.0f || c[1] != 1.0f || c[2] != 1.0f || c[3] != 1.0f)
                out.WriteKeyword4Floats(K_COLOR, c);
        }
        if (p.size != 1.0f)
            out.WriteKeywordFloat(K_SIZE, p.size);
        if (p.colorBlend != 0.0f)
            out.WriteKeywordFloat(K_COLOR_DIF, p.colorBlend);
        if (p.sizeBlend != 0.0f)
            out.WriteKeywordFloat(K_SIZE_DIF, p.sizeBlend);
        if (!zeroHome)
            WriteVector(out, K_HOME_POSITION, p.home);
        if (p.life != m_lifeTime)
            out.WriteKeywordInt(K_LIFE_TIME, p.life);
        // Particles keep the reciprocal, but the file holds the mass: with a definition mass of 1,
        // an inverse mass of 0.25 is written as 4.
        if (p.inverseMass != inverseDefinitionMass)
            out.WriteKeywordFloat(K_MASS, p.inverseMass != 0.0f ? 1.0f / p.inverseMass : 0.0f);
        if (p.modelNumber != 0)
            out.WriteKeywordInt(K_MODEL_NUM, p.modelNumber);
        if (p.contact)
            out.WriteKeywordBool(K_CONTACT, true);
        out.DecIndent();
        out.WriteKeywordLine(K_END_OF_PARTICLE);
    }
    out.DecIndent();
    out.WriteKeywordLine(K_END_OF_PARTICLE_CURRENT);
    return 0;
}

// Restores a running system from its state record. The definition must have been loaded first,
// because the pool size, the default life and mass and the permitted model numbers come from it. A
// failure returns -1 with the blocks read so far already applied.
int ParticleBase::LoadState(Loader& loader)
{
    loader.SetKeywordTable(ParticleKeywords());
    if (loader.ReadKeyword() != K_PARTICLE_CURRENT)
        return OLK_REPORT("PARTICLE_CURRENT record expected, \"%s\" found", LastWordOf(loader));
    // The pool may not exist yet when a state is loaded straight after a definition. One that is
    // large enough is kept, together with the physics objects its particles refer to.
    if (m_particles.size() < static_cast<size_t>(std::max(m_particleCount, 0)))
        AllocateParticles();
    const float inverseDefinitionMass = m_mass != 0.0f ? 1.0f / m_mass : 1.0f;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_TIME: m_time = loader.ReadInt(); break;
        case K_DURATION_TIME:
            // A duration of 0 also switches respawning off, whatever the definition said.
            m_duration = loader.ReadInt();
            if (m_duration == 0)
                m_respawn = false;
            break;
        case K_NPARTICLES: {
            const int count = loader.ReadInt();
            // The count has to fit both the definition and the pool actually allocated, as later
            // loops run up to it. On a bad count the active number is set to 0, so the earlier one
            // does not stay in force beside a state that was only half read.
            if (count < 0 || count > m_particleCount || count > static_cast<int>(m_particles.size())) {
                m_activeCount = 0;
                return OLK_REPORT("NPARTICLES %d outside the pool of %d", count, m_particleCount);
            }
            m_activeCount = count;
            break;
        }
        case K_PARTICLE: {
            const int i = loader.ReadInt();
            // The index is tested against the pool, not against NPARTICLES, so a block beyond the
            // active count is accepted and fills a slot that is not active. Blocks may come in any
            // order, and a repeated index overwrites the earlier block.
            if (i < 0 || i >= static_cast<int>(m_particles.size()))
                return OLK_REPORT("PARTICLE %d outside the pool of %d", i, int(m_particles.size()));
            if (ReadParticleState(loader, i, inverseDefinitionMass))
                return -1;
            break;
        }
        case K_END_OF_PARTICLE_CURRENT:
            // Reached only by a complete record. Restored colours have to be picked up by drawing,
            // and the system counts as already started, so its beginning is not played over the
            // restored state.
            m_colorsChanged = true;
            m_started = true;
            return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in PARTICLE_CURRENT", LastWordOf(loader));
        }
    }
}

// Fills slot i from one block. The slot is first reset to defaults, so nothing of the particle
// that used it before shows through where the block leaves out an entry. The body and geometry
// pointers are carried across the reset, which would otherwise lose them.
int ParticleBase::ReadParticleState(Loader& loader, int i, float inverseDefinitionMass)
{
    Particle& p = m_particles[i];
    const dxBody* body = p.body;
    const dxGeom* geometry = p.geometry;
    p = Particle();
    p.body = const_cast<dxBody*>(body);   // the physics objects are left as they are
    p.geometry = const_cast<dxGeom*>(geometry);
    // Takes the system time read so far, which is why TIME has to come before the particle blocks.
    p.age = m_time;
    p.life = m_lifeTime;
    p.inverseMass = inverseDefinitionMass;
    // SaveState leaves out a white colour, so white has to be put in place before reading. A
    // system without a colour array skips it.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (!m_colors.empty())
        SetParticleColor(i, white);
    const int choices = m_textured ? static_cast<int>(m_materialIds.size()) : static_cast<int>(m_models.size());
    for (;;) {
        switch (loader.ReadKeyword()) {
        case K_VELOCITY: p.velocity = ReadVector(loader); break;
        case K_ANGULAR_VELOCITY: p.angularVelocity = ReadVector(loader); break;
        case K_MATRIX: loader.ReadMatrix(p.transform.m); break;
        case K_ANGLE: p.angle = loader.ReadFloat(); break;
        case K_ANGLE_D: p.angleSpeed = loader.ReadFloat(); break;
        case K_PARTICLE_TIME: p.age = loader.ReadInt(); break;
        case K_COLOR: {
            // The four floats are read even if the system keeps no colours: left in the stream,
            // they would be taken for the next keyword.
            float rgba[4];
            loader.ReadFloats(rgba, 4);
            if (!m_colors.empty())
                SetParticleColor(i, rgba);
            break;
        }
        case K_SIZE: p.size = loader.ReadFloat(); break;
        case K_COLOR_DIF: p.colorBlend = loader.ReadFloat(); break;
        case K_SIZE_DIF: p.sizeBlend = loader.ReadFloat(); break;
        case K_HOME_POSITION: p.home = ReadVector(loader); break;
        case K_LIFE_TIME: p.life = loader.ReadInt(); break;
        case K_MASS: {
            const float mass = loader.ReadFloat();
            // The reciprocal is taken once here. A mass of 0 gives 1, as for the definition's
            // mass, which avoids a division by zero.
            p.inverseMass = mass != 0.0f ? 1.0f / mass : 1.0f;
            break;
        }
        case K_MODEL_NUM:
            p.modelNumber = loader.ReadInt();
            // A number must index a model of a model system or, with textures, one of the textures.
            if (p.modelNumber != 0 && (p.modelNumber < 0 || p.modelNumber >= choices)) {
                // The number is put back to 0 before the report, so a particle is not left
                // pointing past the list even if the caller goes on using the system. With 3
                // models, 0 to 2 pass and 3 is refused. Zero is accepted even when there are no
                // models or textures at all.
                const int bad = p.modelNumber;
                p.modelNumber = 0;
                return OLK_REPORT("MODEL_NUM %d outside the %d models or textures", bad, choices);
            }
            break;
        case K_CONTACT: p.contact = loader.ReadBool(); break;
        case K_END_OF_PARTICLE: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in a PARTICLE state block", LastWordOf(loader));
        }
    }
}

// --- PARTICLEGR -----------------------------------------------------------------------------------

int ParticleGrBase::Load(Loader& loader)
{
    // Reads the member blocks of a group one by one. Members completed before an error stay in the
    // group.
    loader.SetKeywordTable(GroupKeywords());
    if (loader.ReadKeyword() != G_PARTICLEGR)
        return OLK_REPORT("PARTICLEGR record expected, \"%s\" found", LastWordOf(loader));
    loader.ReadToken();
    // Tested before this group's name goes on the list. The limit stops long chains of different
    // groups, which the search for cycles does not catch.
    if (static_cast<int>(g_groupsBeingRead.size()) >= MAX_GROUP_DEPTH)
        return OLK_REPORT("particle groups nested deeper than %d", MAX_GROUP_DEPTH);
    // Must stay alive for the whole loop, because members are loaded inside it and compare their
    // names with the list. If A names B and B names A, the read of B finds A on the list.
    GroupReadScope reading(GetName());
    for (;;) {
        switch (loader.ReadKeyword()) {
        case G_MAXIMAL_STEP: m_maximalStep = loader.ReadInt(); break;
        case G_PARTICLE_GROUP:
            if (ReadMember(loader))
                return -1;
            break;
        case G_END_OF_PARTICLEGR: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in PARTICLEGR", LastWordOf(loader));
        }
    }
}

// Reads one PARTICLE_GROUP block, builds the member aside and moves it into m_members at the end
// keyword. Until then the pending object is responsible for the system, so the many early returns
// need no cleanup of their own.
int ParticleGrBase::ReadMember(Loader& loader)
{
    // The member's system goes back to the particle manager unless the block completes.
    struct PendingMember
    {
        ParticleManager* particles;
        ParticleMember member;
        // Gives the system back and forgets it, so calling it again does no harm. It runs before a
        // second PARTICLE or NAME in the same block, where the last one counts, and from the
        // destructor.
        void ReleaseSystem()
        {
            if (member.system && particles)
                particles->ReleaseParticle(member.system);
            member.system = nullptr;
        }
        ~PendingMember() { ReleaseSystem(); }
    } pending{m_particleManager, {}};
    ParticleMember& member = pending.member;

    for (;;) {
        switch (loader.ReadKeyword()) {
        case G_PARTICLE: {
            // The system's Load expects to read the PARTICLE keyword itself and under its own
            // table, so the word just read is returned to the loader first.
            loader.PushBack();
            pending.ReleaseSystem();
            // The unique_ptr owns the system until the manager takes it over. Without a manager it
            // destroys the system at the end of this case.
            auto system = std::make_unique<ParticleBase>(m_manager);
            system->SetParticleManager(m_particleManager);
            const int result = system->Load(loader);
            // Makes Save write the whole definition inside the group again and not a reference by
            // name.
            system->SetInlineDefinition(true);
            // The system is handed over even if its Load failed, so that the failure below
            // releases it through the manager like any other pending member.
            if (m_particleManager) {
                member.system = system.release();
                m_particleManager->AddUnshared(member.system);
            }
            // Load left the particle table set. It is replaced before the result is examined, so
            // that on failure too the caller gets the loader back with the group table.
            loader.SetKeywordTable(GroupKeywords());
            if (result != 0)
                return -1;
            if (!member.system)
                return OLK_REPORT("inline particle system without a particle manager");
            break;
        }
        case G_NAME: {
            const char* name = loader.ReadToken();
            if (!name)
                return OLK_REPORT("PARTICLEGR ends inside NAME");
            if (std::strlen(name) > MAX_FILE_NAME)
                return OLK_REPORT("member name longer than %d characters", int(MAX_FILE_NAME));
            const std::string copy(name);
            pending.ReleaseSystem();
            // Has to come before the load, which would otherwise start reading a group that is
            // still open and go round without end.
            if (IsBeingRead(copy.c_str())) {
                g_groupCycle = true;
                return OLK_REPORT("particle group \"%s\" names itself through its members", copy.c_str());
            }
            member.system = m_particleManager ? m_particleManager->LoadParticle(copy.c_str(), false, false) : nullptr;
            loader.SetKeywordTable(GroupKeywords());
            // Set when a group somewhere below this member closed a cycle. It is tested before the
            // null check so that the report gives the cycle as the reason, and it fails this group
            // even if a system was returned.
            if (g_groupCycle)
                return OLK_REPORT("member \"%s\" is part of a cycle of groups", copy.c_str());
            if (!member.system)
                return OLK_REPORT("particle group member \"%s\" cannot be loaded", copy.c_str());
            break;
        }
        case G_START_TIME: member.startTime = loader.ReadInt(); break;
        case G_TRANSF_MATRIX: {
            auto transform = std::make_unique<Matrix4>();
            loader.ReadMatrix(transform->m);
            member.transform = std::move(transform);
            member.hasTransform = true;
            break;
        }
        case G_END_OF_PARTICLE_GROUP: {
            if (!member.system)
                return OLK_REPORT("PARTICLE_GROUP names no system");
            // A copy, so transforming it below leaves the system's own box as it is.
            AABBox box = member.system->GetBoundingBox();
            if (member.transform) {
                // A transform can swap the order of the two corners: with x scaled by -1, a box
                // from 1 to 3 gives -1 and -3. Sorting each axis afterwards makes it -3 to -1, so
                // min stays below max.
                Vector3 a, b;
                member.transform->TransformPoint(box.min, a);
                member.transform->TransformPoint(box.max, b);
                box.min.Set(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
                box.max.Set(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
                // SetWorldMatrix copies the matrix, so the system does not depend on the member's
                // own copy.
                if (ParticleInterface* system = SystemOf(member))
                    system->SetWorldMatrix(member.transform.get());
            }
            // Widens the group's box by the member's. It can grow here but not shrink, so with
            // members spanning 0 to 2 and 5 to 6 on an axis it covers at least 0 to 6.
            m_box.max.Set(std::max(m_box.max.x, box.max.x), std::max(m_box.max.y, box.max.y),
                          std::max(m_box.max.z, box.max.z));
            m_box.min.Set(std::min(m_box.min.x, box.min.x), std::min(m_box.min.y, box.min.y),
                          std::min(m_box.min.z, box.min.z));
            m_members.push_back(std::move(member));
            // Moving the member copies the plain system pointer without clearing the original.
            // Were it not cleared here, the pending object would release a system that the group
            // now holds.
            member.system = nullptr;
            return 0;
        }
        default: return OLK_REPORT("unexpected keyword \"%s\" in PARTICLE_GROUP", LastWordOf(loader));
        }
    }
}

// Writes the group with its members in order. A member with a file of its own is written as a
// name, and one that is nameless or marked as an inline definition is written out in full, which
// corresponds to the two ways ReadMember can obtain a system.
int ParticleGrBase::Save(MDSOutStream& out)
{
    out.WriteHeader("PARTICLEGR");
    out.SetKeywordTable(GroupKeywords());
    out.WriteKeywordString(G_PARTICLEGR, "");
    out.IncIndent();
    if (m_maximalStep > 0)
        out.WriteKeywordInt(G_MAXIMAL_STEP, m_maximalStep);
    for (const ParticleMember& member : m_members) {
        ParticleInterface* system = SystemOf(member);
        if (!system)
            continue;
        out.WriteKeywordLine(G_PARTICLE_GROUP);
        out.IncIndent();
        const char* name = system->GetName();
        if (name && name[0] && !system->IsInlineDefinition()) {
            out.WriteKeywordString(G_NAME, name);
        } else {
            system->Save(out);
            // The member's Save has set its own keyword table on the stream, and the entries that
            // follow need the group's.
            out.SetKeywordTable(GroupKeywords());
        }
        // An identity matrix changes nothing, so the member is written as if it had none.
        if (member.transform && !IsIdentity(*member.transform)) {
            out.WriteKeyword(G_TRANSF_MATRIX);
            out.WriteMatrixLine(member.transform->m);
        }
        if (member.startTime > 0)
            out.WriteKeywordInt(G_START_TIME, member.startTime);
        out.DecIndent();
        out.WriteKeywordLine(G_END_OF_PARTICLE_GROUP);
    }
    out.DecIndent();
    out.WriteKeywordLine(G_END_OF_PARTICLEGR);
    return 0;
}

int ParticleGrBase::SaveState(MDSOutStream& out)
{
    // Writes the group's time and then the members' states one after another, without names or
    // numbers. Their order in m_members is all that ties a state to its member.
    out.SetKeywordTable(GroupKeywords());
    out.WriteKeywordLine(G_PARTICLEGR_CURRENT);
    out.IncIndent();
    out.WriteKeywordInt(G_TIME, m_time);
    for (const ParticleMember& member : m_members) {
        if (ParticleInterface* system = SystemOf(member)) {
            system->SaveState(out);
            out.SetKeywordTable(GroupKeywords());
        }
    }
    out.DecIndent();
    out.WriteKeywordLine(G_END_OF_PARTICLEGR_CURRENT);
    return 0;
}

int ParticleGrBase::LoadState(Loader& loader)
{
    // Expects exactly what SaveState writes: TIME first, then one state for each member in order.
    // The group must therefore hold the same members in the same order as when it was saved. A
    // member that is itself a group reads its nested record through the same call.
    loader.SetKeywordTable(GroupKeywords());
    if (loader.ReadKeyword() != G_PARTICLEGR_CURRENT)
        return OLK_REPORT("PARTICLEGR_CURRENT record expected, \"%s\" found", LastWordOf(loader));
    if (loader.ReadKeyword() != G_TIME)
        return OLK_REPORT("TIME expected in PARTICLEGR_CURRENT, \"%s\" found", LastWordOf(loader));
    m_time = loader.ReadInt();
    for (const ParticleMember& member : m_members) {
        // Members without a system are passed over here just as in SaveState, so the remaining
        // states still meet the right members.
        if (ParticleInterface* system = SystemOf(member)) {
            const int result = system->LoadState(loader);
            // Restored before the result is tested, so the loader has the group table again on
            // success and failure alike.
            loader.SetKeywordTable(GroupKeywords());
            if (result != 0)
                return -1;
        }
    }
    // Also notices a record with more states than the group has members: the next word is then
    // another state and not the end keyword.
    if (loader.ReadKeyword() != G_END_OF_PARTICLEGR_CURRENT)
        return OLK_REPORT("END_OF_PARTICLEGR_CURRENT expected, \"%s\" found", LastWordOf(loader));
    return 0;
}
