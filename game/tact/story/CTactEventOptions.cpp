/*
 * Turns the options' per-situation keys into a table of switches and answers from it whether a
 * player's exclamation may be spoken. Read fills the table once the options are there. For an
 * exclamation the code is first mapped to a situation group, and the EXCLAIM switch of that group
 * then decides.
 */
#include "game/tact/story/CTactEventOptions.h"

#include "libvorrel/core/ConfigFile.h"

#include <string>

void CTactEventOptions::Read(ConfigFile& options)
{
    ConfigFile* events = options.GetStruct("tactical/event", true);
    if (events) {
        for (int group = 0; group < CONFIRMATION_GROUP; ++group) {
            const char* path = GROUP_PATHS[group];
            bool* flags = m_flags[group];
            flags[MOVE_CAMERA] = events->GetBool(path, "move_camera", true);
            flags[PAUSE] = events->GetBool(path, "pause", true);
            flags[LOG] = events->GetBool(path, "log", true);
            flags[EXCLAIM] = events->GetBool(path, "excl_own", true);
        }
        bool* confirmations = m_flags[CONFIRMATION_GROUP];
        // The file has one key for confirmations, so the other three switches are set off by hand.
        confirmations[LOG] = confirmations[PAUSE] = confirmations[MOVE_CAMERA] = false;
        confirmations[EXCLAIM] = events->GetBool("confirmation", true);
    }
    m_shadows = options.GetBool("system", "shadows", true);
}

bool CTactEventOptions::Get(int group, Flag flag) const
{
    return group >= 0 && group < GROUPS && flag >= 0 && flag < FLAGS && m_flags[group][flag];
}

int CTactEventOptions::GroupOfExclamation(int code)
{
    if (code < 1 || code > 37)
        return -2;
    if (code <= 4)
        return 8;
    switch (code) {
    case 5: case 16: return 7;
    case 6: case 8: case 21: return 6;
    case 10: case 11: case 18: return 3;
    case 13: case 14: case 15: return 4;
    case 22: case 23: case 24: case 25: case 26: return 0;
    case 28: case 29: case 37: return 1;
    case 30: case 31: case 32: case 33: return 2;
    case 34: case 35: case 36: return -1;
    default: return 5;   // 7, 9, 12, 17, 19, 20, 27
    }
}

bool CTactEventOptions::IsExclamationAllowed(int code) const
{
    const int group = GroupOfExclamation(code);
    if (group == -1)
        return true;
    // Code 9 maps to group 5 and follows "plan_failure/cannot_attack"; code 2 maps to group 8, the
    // confirmations; code 40 maps to -2 and is refused before the table is indexed.
    return group >= 0 && m_flags[group][EXCLAIM];
}
