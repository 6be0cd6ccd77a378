/*
 * Tells binary from text loaders by runtime type and computes the fewest bytes a count needs.
 */
#include "libvorrel/render/LoaderLimits.h"

#include "libvorrel/core/Loader.h"

bool IsBinaryLoader(Loader& loader)
{
    return dynamic_cast<BinLoader*>(&loader) != nullptr;
}

bool LoaderCanHold(Loader& loader, int64_t count, int binaryBytes, int textValues)
{
    if (count < 0)
        return false;
    if (count == 0)
        return true;
    const int64_t left = loader.Remaining();
    // The last text value needs no separator: 3 items of 2 values take 3 * 2 * 2 - 1 = 11 bytes.
    const int64_t need = IsBinaryLoader(loader) ? count * binaryBytes : count * textValues * 2 - 1;
    return need <= left;
}
