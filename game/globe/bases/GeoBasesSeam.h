#pragma once

// What the track network needs from the bases and the building types: the store asks through
// this interface, which the bases list implements. Base arguments are indices into the bases list;
// the store passes only indices below Count(). Main thread.

class CGeoBasesSeam
{
public:
    virtual ~CGeoBasesSeam() = default;

    virtual int Count() const = 0;   // number of bases
    virtual bool IsActive(int base) const = 0;
    virtual int GetArea(int base) const = 0;   // the area the base lies in, -1 none
    virtual float GetMiningFactor(int base) const = 0;
    virtual int GetState(int base) const = 0;   // 0 set up, 1 building, 2 waiting, 3 operational
    virtual bool IsOperational(int base) const = 0;
    virtual bool IsGettingTerminal(int base) const = 0;   // a terminal is placed and not complete
    virtual bool HasPort(int base) const = 0;             // ready or under construction
    virtual bool IsPortReady(int base) const = 0;
    virtual void PlaceTerminal(int base) = 0;   // with the building type named "Terminal"
    virtual void PlacePort(int base) = 0;       // with the building type named "Port"
    virtual void MakeOperational(int base) = 0;
    virtual void CompletePort(int base) = 0;
    virtual void Refresh(int base) = 0;
    virtual void Connect(int base) = 0;
    virtual void Disconnect(int base) = 0;
    // (human, cyborg, psionic) the building types' laboratories cost an hour.
    virtual void GetLaboratoryUpkeep(int out[3]) const = 0;
};
