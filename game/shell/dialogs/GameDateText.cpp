/*
 * Turns game time into date text through one registered function pointer, which a later
 * registration replaces; null removes it.
 */
#include "game/shell/dialogs/GameDateText.h"

namespace {

GameDateFormatter g_gameDateFormatter = nullptr;

}   // namespace

void SetGameDateFormatter(GameDateFormatter formatter)
{
    g_gameDateFormatter = formatter;
}

olk::CLocString FormatGameDate(int gameTime)
{
    olk::CLocString out;
    if (g_gameDateFormatter)
        g_gameDateFormatter(gameTime, out);
    return out;
}
