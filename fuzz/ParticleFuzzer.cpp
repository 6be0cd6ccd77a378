// A particle file from the global archive, as the particle manager opens it: a PARTICLE or a
// PARTICLEGR record (whose members may name files of the archive, the input itself among them),
// followed by the state record of what was read, in text or binary form, inside the returning scope.
// Whatever reads is saved again in both forms.
#include "fuzz/FuzzSupport.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/scene/particles/ParticleBase.h"
#include "libvorrel/scene/particles/ParticleGrBase.h"
#include "olk/LogFacility.h"

#include <memory>
#include <string>

FUZZ_HARNESS_START()

namespace {

const char* const SYSTEM =
    "PARTICLE \"\"\r\n  END_TIME_MS 2000\r\n  NUM_OF_PARTICLES 4\r\n  LIFE_TIME 500\r\n"
    "  EXT_NAMES PNAME \"EXTCOL\" END_OF_EXT_NAMES\r\n  SHAPE 3 RADIUS 2 LENGTH 4 GRAVITY TRUE\r\n"
    "  START_POSITION 8 0 0 0 100 0 0 5 2 0.5\r\n  START_VELOCITY 5 0 0 0 0 0 1 1 2\r\n"
    "  ATTRACTOR START_POS 0 0 0 END_POS 1 1 1 START_INTENSITY 1 END_OF_ATTRACTOR\r\n"
    "  FORCE START_VECTOR 0 0 -1 END_OF_FORCE\r\n"
    "  COLOR MIN_START_COLORA 1 0 0 1 MIN_END_COLORA 1 0 0 0 END_OF_COLOR\r\n"
    "  SIZE MIN_START_SIZE 1 MAX_END_SIZE 3 END_OF_SIZE\r\n"
    "  COLPLANE NORMAL 0 0 1 FRICTION 0.25 CUTOFF 3 END_OF_COLPLANE\r\n"
    "  COLSPHERE POSITION 0 0 5 RADIUS 2 END_OF_COLSPHERE\r\n"
    "END_OF_PARTICLE\r\n"
    "PARTICLE_CURRENT\r\n  TIME 100\r\n  NPARTICLES 2\r\n"
    "  PARTICLE 1 VELOCITY 1 2 3 MATRIX 1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1 COLOR 1 0 0 0.5 MASS 2 CONTACT TRUE "
    "END_OF_PARTICLE\r\nEND_OF_PARTICLE_CURRENT\r\n";

const char* const GROUP =
    "PARTICLEGR \"\"\r\n  MAXIMAL_STEP 40\r\n  PARTICLE_GROUP\r\n    PARTICLE \"\" NUM_OF_PARTICLES 2 "
    "END_OF_PARTICLE\r\n    TRANSF_MATRIX 1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1\r\n    START_TIME 200\r\n"
    "  END_OF_PARTICLE_GROUP\r\n  PARTICLE_GROUP NAME \"particle.txt\" END_OF_PARTICLE_GROUP\r\n"
    "END_OF_PARTICLEGR\r\n"
    "PARTICLEGR_CURRENT TIME 20 PARTICLE_CURRENT TIME 20 NPARTICLES 1 PARTICLE 0 END_OF_PARTICLE "
    "END_OF_PARTICLE_CURRENT END_OF_PARTICLEGR_CURRENT\r\n";

// How many particles advancing the system moves: a file may ask for up to a million in every
// member, which is legal but too slow to step under the sanitizers within the harness's time.
long long ParticlesIn(BasicModelBase* model, int depth)
{
    if (auto* system = dynamic_cast<ParticleBase*>(model))
        return system->GetParticleCount();
    auto* group = dynamic_cast<ParticleGrBase*>(model);
    if (!group)
        return 0;
    if (depth > 8)
        return 1LL << 40;
    long long total = 0;
    for (int i = 0; i < group->GetMemberCount(); ++i)
        total += ParticlesIn(group->GetMemberSystem(i), depth + 1);
    return total;
}

constexpr long long MAX_ADVANCED_PARTICLES = 20000;

} // namespace

static void WriteSeeds()
{
    fuzzsupport::WriteFile("system.txt", std::string(SYSTEM));
    fuzzsupport::WriteFile("group.txt", std::string(GROUP));
    olk::CVirtualFileSystem workingDirectory;
    MDSBinOutStream binary("system.bin", &workingDirectory);
    binary.WriteHeader("PARTICLE");   // the opener takes the binary form by its header
    TextLoader loader(SYSTEM);
    ParticleBase system(nullptr);
    if (system.Load(loader) == 0 && system.LoadState(loader) == 0) {
        system.Save(binary);
        system.SaveState(binary);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::PutArchiveFile("particle.txt", data, size);
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, "particle.txt"));
    if (!loader)
        return 0;
    ParticleManager particles(nullptr, &GetParticleFactory());
    BasicModelBase* read = particles.CreateFromLoader(*loader, "particle.txt", true);
    if (!read)
        return 0;
    auto* system = static_cast<ParticleInterface*>(read);
    system->LoadState(*loader);
    MDSTextOutStream text(false);
    system->Save(text);
    system->SaveState(text);
    MDSBinOutStream binary;
    system->Save(binary);
    system->SaveState(binary);
    if (ParticlesIn(read, 0) <= MAX_ADVANCED_PARTICLES)
        system->Advance(50);
    particles.ReleaseParticle(read);
    return 0;
}
