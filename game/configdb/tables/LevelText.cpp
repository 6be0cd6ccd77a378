/*
 * Turns a level number into a translated word through a table of text keys.
 */
#include "game/configdb/tables/LevelText.h"

#include "game/items/ItemServices.h"

#include <iterator>

olk::CLocString GetLevelText(int level)
{
    // The position is the level, so the order matters: level 2 gives ID_LEVEL_AVERAGE. The range
    // check follows the table's size.
    static const char* const KEYS[] = {"ID_LEVEL_AWFUL",     "ID_LEVEL_POOR",      "ID_LEVEL_AVERAGE",
                                       "ID_LEVEL_GOOD",      "ID_LEVEL_VERY_GOOD", "ID_LEVEL_EXCELLENT",
                                       "ID_LEVEL_HEROIC",    "ID_LEVEL_SUPER_HEROIC"};
    olk::CLocString text;
    if (level < 0 || level >= int(std::size(KEYS)))
        return text;
    text = KEYS[level];
    itemsvc::Translate(text, "TeamManagementWnd");
    return text;
}
