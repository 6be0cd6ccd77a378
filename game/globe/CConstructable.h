#pragma once

// Construction progress of whatever is built over game time (technologies, equipment in
// manufacture, bases, buildings, globe tracks). Owns no memory. Main thread.

class CMDSStream;

class CConstructable
{
public:
    CConstructable() = default;
    CConstructable(const CConstructable&) = default;
    CConstructable& operator=(const CConstructable&) = default;
    CConstructable(CConstructable&&) = default;
    CConstructable& operator=(CConstructable&&) = default;
    virtual ~CConstructable() = default;

    virtual void Complete();   // stops construction with the progress at the total cost
    void Hold();               // paused: on hold and no longer in construction

    // Record "Constructable": the state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int constructionSpeed = 12096000;   // progress added per construction step
    int totalCost = 725760000;          // progress needed to finish
    int progress = 0;
    bool onHold = false;
    bool inConstruction = false;
};
