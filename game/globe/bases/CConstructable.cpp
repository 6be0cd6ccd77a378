#include "game/globe/bases/CConstructable.h"

#include <cstdint>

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

void CConstructable::Start()
{
    onHold = false;
    inConstruction = true;
}

void CConstructable::Restart()
{
    progress = 0;
    Start();
}

void CConstructable::Advance()
{
    if (!inConstruction)
        return;
    // Saved records may carry any values: the sum is formed wide and kept in range rather than
    // wrapping past the total.
    const int64_t sum = int64_t(progress) + constructionSpeed;
    progress = sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : int(sum);
    if (progress >= totalCost)
        inConstruction = false;
}

int CConstructable::GetPercent() const
{
    if (totalCost == 0)
        return -1;
    // The default total is 725,760,000: progress x 100 needs 64 bits.
    const int64_t percent = int64_t(progress) * 100 / totalCost;
    return percent > INT32_MAX ? INT32_MAX : percent < INT32_MIN ? INT32_MIN : int(percent);
}

void CConstructable::CopyFrom(const CConstructable& source)
{
    progress = source.progress;
    if (source.onHold)
        Hold();
    else
        Start();
    if (source.progress >= source.totalCost)
        Complete();
    totalCost = source.totalCost;
    constructionSpeed = source.constructionSpeed;
    inConstruction = source.inConstruction;
}
