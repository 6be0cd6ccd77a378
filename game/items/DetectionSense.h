#pragma once

// The senses of the detection enumeration of equipment, as configuration texts name them.

#include "game/items/Equipment.h"
#include "olk/CAString.h"

enum DetectionSense : int
{
    DETECTION_VISIBILITY = 1,
    DETECTION_HEARTBEAT = 2,
    DETECTION_MOVEMENT = 3,
    DETECTION_INFRA = 4,
    DETECTION_PSI = 5,
    DETECTION_EMP = 6,
    DETECTION_SOUND = 7,
    DETECTION_STEALTH = 8,
    DETECTION_BLANK = 9
};

// The sense named by text, compared exactly (case included); any other text leaves code as it is.
inline void ParseDetectionSense(const olk::CAString& text, int& code)
{
    if (const int sense = ParseDetectionKind(text.c_str()))
        code = sense;
}
