#pragma once

// A queued notification of the strategic game: the scroll dialog's flags, caption key and body,
// the globe point to centre on, and the names under which the player's settings switch the kind
// of message off. The strategic game keeps a queue of them and shows one per game minute; the
// queue is saved with the game, the body as its key and the base64 of its finished text, so a
// message keeps its text whatever language is active when it is loaded.

#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <cstdint>

class CMDSStream;

struct StratGameDialogMessage
{
    // Scroll dialog flags: the controls offered, and in the result the pressed button and the
    // ticked check box.
    enum Flags : int32_t
    {
        CHECKBOX_DO_NOT_SHOW_AGAIN = 0x200,
        BUTTON_CONFIRM = 0x400,
        BUTTON_CENTER_AND_PAUSE = 0x800,
        BUTTON_EQUIPMENT = 0x1000,
        BUTTON_MANUFACTURE = 0x2000,
        BUTTON_RESEARCH = 0x4000,
        BUTTON_GLOSSARY = 0x8000,
        BUTTON_BASE_MANAGEMENT = 0x10000,
        ICON_ALERT = 0x20000,
        ICON_BAN = 0x40000,
        ICON_EVENT = 0x80000,
    };
    enum Type : int32_t
    {
        TYPE_PLAIN = 1,
        TYPE_NEW_MISSION = 5,
    };

    // Record "StratGameDialogMessage" (game-state content only).
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int32_t bitvector = 0;
    olk::CAString caption;
    olk::CLocString body;
    int32_t geoPoint = -1;
    olk::CAString messageName;
    olk::CAString flagName;
    int32_t type = 0;
    int32_t param = -1;   // the mission id of a new-mission message
    olk::CAString bodyKeyCopy;
    olk::CAString bodyEncodedCopy;
};
