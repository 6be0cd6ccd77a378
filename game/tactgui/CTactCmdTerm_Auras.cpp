// The tactical console's commands that start status effects on the target unit. Durations are game
// ticks, except for will force, stabilisation and the healing bonus, whose lists count updates of
// ten ticks.

#include "game/tactgui/CTactCmdTerm.h"

#include "game/units/auras/AuraCaster.h"
#include "game/units/unit/CTactUnit.h"
#include "game/units/auras/CAuraManager.h"

namespace {

// The key of effects the console lays without a source.
constexpr int NO_SOURCE = -1;

}   // namespace

int CTactCmdTerm::AuraBurnUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().burning.Add(0, 1.0f, 1.0f, 1.0f, false, 450);
    return 0;
}

int CTactCmdTerm::AuraPoisonUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().poisoned.Start(450, 100.0f, 100.0f, 100.0f);
    return 0;
}

int CTactCmdTerm::AuraIncapUnit(int, Arg*)
{
    // The unit is found; what incapacitation the console could start is left open.
    (void)TargetUnit();
    return 0;
}

int CTactCmdTerm::AuraConfuseUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().confused.Start(450, 200.0f, 0.8f);
    return 0;
}

int CTactCmdTerm::AuraParalyzeUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().paralyzed.Start(450, 200.0f, 0.8f);
    return 0;
}

int CTactCmdTerm::AuraWillforceUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().willForced.Add(0, false, 900);
    return 0;
}

int CTactCmdTerm::AuraStabiliseUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().stabilised.Add(0, false, 900);
    return 0;
}

int CTactCmdTerm::AuraPsiprotectUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().psiProtected.Add(NO_SOURCE, 1.33f, false, 900);
    return 0;
}

int CTactCmdTerm::AuraHitbonusUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().hitBonused.Add(NO_SOURCE, 1.2f, false, 900);
    return 0;
}

int CTactCmdTerm::AuraDmgbonusUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().dmgBonused.Add(NO_SOURCE, 1.2f, false, 900);
    return 0;
}

int CTactCmdTerm::AuraHealbonusUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().healBonused.AddTimed(1.2f, 900);
    return 0;
}

int CTactCmdTerm::AuraBlindUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().blinded.Add(0, 100.0f, false, 900);
    return 0;
}

int CTactCmdTerm::AuraPanickUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->GetAuras().panicked.Start(10.0f, false, 300);
    return 0;
}

int CTactCmdTerm::AuraLeadershipUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->auraCaster.StartLeadershipAura();
    return 0;
}

int CTactCmdTerm::AuraEnemybonusUnit(int, Arg*)
{
    if (CTactUnit* unit = TargetUnit())
        unit->auraCaster.StartEnemyBonusAura();
    return 0;
}
