#pragma once

// A squad as the units see it (its side and who steers it) and who answers for the squads by
// index. The squad manager's squads are these records; a unit manager without a squad manager keeps
// a plain list of them. Main thread.

// One squad as the units see it: its side and who steers it.
struct SUnitSquad
{
    int side = 7;
    bool playerControlled = false;
    bool aiControlled = false;
};

// Who answers the unit manager's questions about squads by index (the squad manager does).
class IUnitSquadSource
{
public:
    virtual ~IUnitSquadSource() = default;
    virtual const SUnitSquad* GetSquadRecord(int index) const = 0;
};
