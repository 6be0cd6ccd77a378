/*
 * Keeps the installed animation factory as an unowned pointer, null until one is set.
 */
#include "game/items/UnitAnimation.h"

namespace {

IUnitAnimation* s_unitAnimation = nullptr;

}   // namespace

void SetUnitAnimation(IUnitAnimation* animation)
{
    s_unitAnimation = animation;
}

IUnitAnimation* GetUnitAnimation()
{
    return s_unitAnimation;
}
