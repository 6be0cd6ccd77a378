// A soldier's character as a save game holds it: the record "Character" with its health,
// trainings, statistics, attributes and skills, read from the input through the record file reader
// (game-state content strictly), inside the returning scope, as the program reads a save. The
// character is then used as the game would: derived values, texts and healing.
#include "fuzz/FuzzSupport.h"
#include "game/strat/CCharacter.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSRecords.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedCharacter
{
    CCharacter character{3, 12, 1};
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return character.LoadSave(flags, stream, "character", mask);
    }
};

} // namespace

static void WriteSeeds()
{
    SavedCharacter saved;
    saved.character.health.AddDamage(100, 250, 30);
    saved.character.health.GetTooltip();
    saved.character.stats.AddHits(3);
    saved.character.trainings.trainings[2].StartImproving();
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "character.txt";
    SaveRecordFile(&workingDirectory, path, saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedCharacter saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) == 0) {
        CCharacter& c = saved.character;
        c.RecomputeSkills();
        c.health.Heal(5, 1.0f);
        c.health.GetTooltip();
        c.health.GetHealTimeText(2.0f);
        c.health.GetHealthLevel();
        c.GetAccuracyText();
        c.GetExperienceText();
        c.UpdateLevel();
        c.RaiseAttribute(1);
        c.ConfirmDistribution();
        c.trainings.IsTraining();
        if (CUnitTraining* t = c.trainings.GetCurrentTraining()) {
            t->GetProgressPercent();
            t->GetTimeText();
            t->Advance(7);
        }
        for (int i = 0; i < 16; ++i)
            c.GetSkillFactor(i, i % 4);
    }
    return 0;
}
