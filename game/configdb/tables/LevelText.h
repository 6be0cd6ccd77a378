#pragma once

// The word of a soldier's level for the team management screens.

#include "olk/CLocString.h"

// Levels 0 to 7 give "ID_LEVEL_AWFUL" ... "ID_LEVEL_SUPER_HEROIC" translated in the section
// "TeamManagementWnd"; any other level an empty text.
olk::CLocString GetLevelText(int level);
