#pragma once

// The research tree of the strategic game: research templates and technologies, read once from
// the configuration files "Strategic/Configs/StratGame/Research/Research.txt" and
// "Technology.txt" and afterwards only loaded into by save games, which match their state to the
// templates and technologies by position. The strategic game owns the tree. Main thread.

#include "game/globe/CConstructable.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"

#include <vector>

class CMDSStream;

// One research template. Record "SubResearch".
class CResearchTemplate
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void AfterLoad();   // kind, display name and availability from the values read

    int id = 0;                       // 0: available from the start
    olk::CAString name;
    olk::CAString type = "Unknown";   // "Technology", "Event" or "Item"
    int kind = 0;                     // 1 Technology, 2 Event, 3 Item, 0 none
    olk::CAString remark;
    int start = 0;                    // non-zero: available from the start
    bool isAvailable = false;
    bool listed = true;
    int visible = 1;                  // non-zero: the template has a translated name
    olk::CLocString displayName;
};

// Record "Research": the templates.
class CResearchList : public std::vector<CResearchTemplate>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    int FindByName(const char* name) const;   // index, -1 when none is named so
};

// A condition on a research template for a technology to be offered.
struct STechPrerequisite
{
    int kind = 0;            // 1: the template must be available; 3: it must not be
    int researchIndex = -1;  // position in the research list
};

// One technology, with its construction progress. Record "SubTechnology" of a technology.
class CTechnology : public CConstructable
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void AfterConfigLoad(int mask);   // only with exactly the template content
    bool RequiredMet(const CResearchList& research) const;

    int id = 0;
    olk::CAString purpose;         // "sci", "use", "mfg" or "plan"
    int purposeKind = 4;           // 0 sci, 1 use, 2 mfg, 3 plan, 4 none
    int building = -1;             // the building whose text names the technology
    olk::CAString buildingName;
    float baseTime = 0.0f;
    float time = 0.0f;
    int voiceover = 0;
    olk::CAString researchName;    // the research template the technology belongs to
    float timeDivider = 1.0f;
    bool prerequisitesMet = false;
    olk::CLocString displayName;
    std::vector<STechPrerequisite> prerequisites;   // not in any record
};

// Record "Technology": the technologies.
class CTechnologyList : public std::vector<CTechnology>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// What the research tree tells its owner, the strategic game.
class IResearchOwner
{
public:
    virtual ~IResearchOwner() = default;
    virtual void SetActiveSquadCapacity(int capacity) = 0;
};

// The research tree. Record "SubTechnology" of the tree: the state content only.
class CResearch
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // After a state load: the squad capacity from "Bigger capsula", and the prerequisites-met flag
    // of every technology whose prerequisites are met (set, never cleared).
    void RestoreAfterLoad(int mask);

    CResearchList researchTemplates;
    CTechnologyList technologies;
    IResearchOwner* owner = nullptr;   // not owned
};
