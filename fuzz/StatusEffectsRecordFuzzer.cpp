// A unit's status effects as a tactical save holds them ("CAuraManager" with its icons, keyed lists,
// single states, panic, confusion and the members held per caster), read from the input through
// the record file reader inside the returning scope, as the program reads a save. Effects that read
// are ticked through two whole cycles of the container (with the loaded counter, lengths and
// checks), read as the rules read them, and saved again.
#include "fuzz/RecordFuzzSupport.h"
#include "game/units/auras/CAuraManager.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

FUZZ_HARNESS_START()

namespace {

struct SavedEffects
{
    CAuraManager auras;
    int LoadSave(int flags, CMDSStream* stream, const char*, int mask)
    {
        return auras.LoadSave(flags, stream, "auraManager", mask);
    }
};

}   // namespace

static void WriteSeeds()
{
    SavedEffects saved;
    CAuraManager& a = saved.auras;
    a.tickCounter = 17;
    a.blinded.Add(0, 100.0f, false, 450);
    a.burning.Add(10000, 1.0f, 0.5f, 0.2f, true, 0);
    a.cloaked.Add(1, 2, 0.5f);
    a.confused.Start(300, 4.0f, 0.7f);
    a.dmgBonused.Add(3, 1.5f, true, 0);
    a.empShocked.Add(0, 1.0f);
    a.healBonused.AddTimed(1.2f, 30);
    a.hitBonused.Add(0, 1.2f, false, 40);
    a.interferred.Add(2, 1.0f, true, 0);
    a.panicked.Start(100.0f, false, 300);
    a.paralyzed.Start(450, 2.0f, 0.8f);
    a.poisoned.Start(450, 100.0f, 100.0f, 100.0f);
    a.psiProtected.Add(0, 0.5f, true, 0);
    a.quickened.Add(0, 1.1f, false, 20);
    a.safetyNetted.Add(4);
    a.skillBonused.Add(0, 3, 5.0f, true, 0, true, 2);
    a.stabilised.Add(0, false, 100);
    a.stealthBonused.Add(0, 0.8f, true, 0);
    a.willForced.Add(0, false, 15);
    a.leadershipped.Add(5, 1.0f, true, 0);
    a.enemyBonused.Add(6);
    a.vividImaged.Add(0, true, 0);
    a.controlled.controlled = true;
    a.controlled.controlledTicksLeft = a.controlled.controlledTicksTotal = 20;
    a.controlled.controlledTickCheck = 10;
    a.controlled.controlledProbability = 0.5f;
    fuzzsupport::SaveRecord("effects.txt", saved, lsmState);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::WriteFile("input.txt", data, size);
    olk::CAssertReturnScope returning;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAString path;
    path = "input.txt";
    SavedEffects saved;
    if (LoadRecordFile(&workingDirectory, path, saved, lsmState) != 0)
        return 0;
    CAuraManager& a = saved.auras;
    volatile float sink = 0.0f;
    for (int tick = 0; tick < 20; ++tick) {
        a.Tick();
        sink = sink + a.hitBonused.Sum() + a.psiProtected.Product() + a.cloaked.Product(2) + a.blinded.Sum() +
               a.skillBonused.Sum(3) + a.healBonused.Product() + a.dmgBonused.SumStrength() +
               float(a.poisoned.GetRemainingDamage()) + a.confused.GetStrength();
    }
    for (int i = -1; i <= a.gui.GetSlotCount(); ++i)
        sink = sink + float(a.gui.GetSlotText(i).GetLength());
    for (int effect = 11; effect <= 33; ++effect) {
        const int key = a.FirstFreeKey(effect);
        SAuraEffect values;
        values.strength = 1.0f;
        a.ApplyEffect(effect, key, values);
        a.RemoveEffect(effect, key);
    }
    olk::CAString out;
    out = "output.txt";
    SaveRecordFile(&workingDirectory, out, saved, lsmState);
    return 0;
}
