#pragma once

// Construction progress of whatever is built over game time (technologies, equipment in
// manufacture, bases, buildings, globe tracks). The owners decide when a step happens and how
// large it is; this class does the arithmetic and keeps onHold and inConstruction from both being
// set. The globe's time base is 504 units a game minute, 725,760 a game day. Owns no memory. Main
// thread.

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
    void Start();              // running, progress kept
    void Restart();            // running from progress 0
    // One step of work while running; the step that reaches the total stops construction and may
    // leave progress above the total.
    void Advance();
    // progress x 100 / totalCost, truncated toward zero; -1 when totalCost is 0.
    int GetPercent() const;
    bool IsComplete() const { return progress >= totalCost; }
    // This object's state becomes the source's; a complete source runs this object's Complete
    // before the total is copied, so that a derived class runs its completion effects.
    void CopyFrom(const CConstructable& source);

    // Record "Constructable": the state content only.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int constructionSpeed = 12096000;   // progress added per construction step
    int totalCost = 725760000;          // progress needed to finish
    int progress = 0;
    bool onHold = false;
    bool inConstruction = false;
};
