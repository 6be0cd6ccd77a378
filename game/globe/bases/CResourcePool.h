#pragma once

// The player's stock of the three resources, owned by the globe model; amounts are plain counts
// and may go below zero when upkeep is deducted. Main thread.

class CMDSStream;

class CResourcePool
{
public:
    // Record "Resources"; state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int human = 0;
    int cyborg = 0;
    int psionic = 0;
};
