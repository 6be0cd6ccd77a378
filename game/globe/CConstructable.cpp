/*
 * Finishes or pauses a construction by setting its flags and progress.
 */
#include "game/globe/CConstructable.h"

void CConstructable::Complete()
{
    inConstruction = false;
    progress = totalCost;
}

void CConstructable::Hold()
{
    onHold = true;
    inConstruction = false;
}
