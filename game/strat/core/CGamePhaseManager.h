#pragma once

// The current game phase: an index into the configuration database's Phase table. Record
// "GamePhaseManager" with "currentGamePhase". Main thread.

class CMDSStream;

class CGamePhaseManager
{
public:
    // currentGamePhase + 1 while that is still a row; the row count (0 without a database).
    int AdvanceGamePhase();
    // The phase number of the current row (0 when the index names no row).
    int GetPhaseNumber() const;
    // Whether the current row's number is one of 4, 5, 6, 7, 8 and 10.
    bool IsStoryPhase() const;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int currentGamePhase = 0;
};
