#pragma once

// The research tree of the strategic game: research templates (what the player can come to know),
// technologies (research projects that laboratories work off minute by minute), the prerequisites
// between them and the descriptions that choose a technology's texts. The tree reads its four
// configuration files once, when the strategic game is built, and later save games only update its
// state by position. Everything is found by name at load time and by index afterwards. A name that
// finds nothing gives -1 and is skipped. The strategic game owns the tree and tells it, through
// IResearchOwner, what lies outside it (squad capacity, laboratory queues, notifications, the
// Laputa, the diplomacy log). Main thread.

#include "game/globe/bases/CConstructable.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"
#include "olk/CWString.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

class CBuildingTypes;
class CMDSStream;
class CResearch;

namespace olk {
class CVirtualFileSystem;
}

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
    int start = 0;                    // non-zero: available from the start; 1 also completes its technology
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
    // The index must be valid.
    CResearchTemplate& GetAt(int index) { return (*this)[std::size_t(index)]; }
    const CResearchTemplate& GetAt(int index) const { return (*this)[std::size_t(index)]; }
    bool IsValidIndex(int index) const { return index >= 0 && std::size_t(index) < size(); }
    int FindByName(const char* name) const;   // index of the first exact match, -1 when none
};

// Prerequisite kinds.
enum PrerequisiteKind
{
    PREREQUISITE_REQUIRED = 1,   // must be known before the technology can be researched
    PREREQUISITE_VISIBLE = 2,    // makes the technology visible; once known, shortens it
    PREREQUISITE_NEGATIVE = 3,   // must not be known
    PREREQUISITE_HELPING = 4,    // once known, shortens the technology
};

// A prerequisite between two research templates. Record "SubPreq" of "Preq.txt".
class CPrerequisite
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    static int KindOf(const char* typeText);   // "Req" 1, "Vis" 2, "Neg" 3, "Hlp" 4, else 0

    int technology = 0;     // informative: links go by name
    int prerequisite = 0;   // informative
    olk::CAString type;
    olk::CAString _technology_name;     // template of the technology that has the prerequisite
    olk::CAString _prerequisite_name;   // template that is the prerequisite
    int kind = 0;
};

// Record "Preq" with "ListOfPreq".
class CPrerequisiteList : public std::vector<CPrerequisite>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// A technology description: which texts of table "TechDesc" a technology shows, and the template
// they depend on. Record "SubTechDesc" of "TechDesc.txt".
class CTechDescription
{
public:
    static constexpr const char* UNRESEARCHABLE = "Unresearchable technology";

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    int id = 0;
    olk::CAString _technology_name;
    olk::CAString _cond_tech_name;
    olk::CAString _head_name;   // read and written only
    int conditionIndex = -1;    // the template named by _cond_tech_name
    bool unresearchable = false;
};

// Record "TechDesc" with "ListOfTechDesc".
class CTechDescList : public std::vector<CTechDescription>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

// One prerequisite of a technology, as the research screens show it.
struct STechPrerequisite
{
    int researchIndex = -1;        // the prerequisite template, -1 when none is named so
    olk::CLocString displayName;   // CResearch::PrerequisiteName of the template
    int kind = 0;                  // PrerequisiteKind
    bool listed = true;            // copied from the template
};

// One technology: a research project with its construction progress. Record "SubTechnology" of a
// technology. Cost units: 504 a game minute, 725,760 a game day.
class CTechnology : public CConstructable
{
public:
    static constexpr int UNITS_PER_MINUTE = 504;
    static constexpr int UNITS_PER_DAY = 725760;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    void AfterConfigLoad(int mask);   // only with exactly the template content

    void SetResearchTime(float days);   // after the difficulty factor
    // The laboratories set it to their number of active buildings; research speeds up with it.
    void SetSpeedFactor(float factor);
    // The remaining work shrinks by a fifth for each known helping or visibility prerequisite.
    void RecomputeCost();
    bool AdvanceResearch();   // one game minute; true when this minute completed it
    bool IsResearched() const { return progress >= totalCost; }
    float GetEta() const { return progress < totalCost ? eta : 0.0f; }   // days
    bool RequiredMet() const;
    bool IsVisible() const;
    bool IsTemplateVisible() const;
    int GetDescriptionId() const;   // -1 without any description
    const olk::CLocString& GetNameText();
    const olk::CLocString& GetPrerequisiteText();
    const olk::CLocString& GetCompleteText();
    const olk::CLocString& GetVisibleText();
    // Entries for the prerequisite records at the indices, sorted by display name; then the cost
    // is recomputed.
    void SetPrerequisites(const std::vector<int>& prerequisiteIndices);
    void ClearQueuedMark() { queued = false; }
    // The template becomes known, the technologies are refreshed and the building's race logs the
    // discovery.
    void Complete() override;

    int id = 0;
    olk::CAString purpose;         // "sci", "use", "mfg" or "plan"
    int purposeKind = 4;           // research kind: 0 sci, 1 use, 2 mfg, 3 plan, 4 none
    int building = -1;             // the building whose text names the technology
    int buildingTypeIndex = -1;    // the building type named buildingName
    olk::CAString buildingName;    // the building type that researches it
    float researchTime = 0.0f;     // days, after the difficulty factor
    float time = 0.0f;             // days as configured
    int voiceover = 0;
    int researchIndex = -1;        // the template named researchName
    bool queued = false;           // stands in a laboratory's research queue
    olk::CAString researchName;    // the research template the technology makes known
    float eta = 0.0f;              // remaining days at the current speed
    float timeDivider = 1.0f;      // speed factor
    float researchTimeCopy = 0.0f;
    bool announced = false;        // announced as ready, or ready at load; set, never cleared
    olk::CLocString nameText;
    olk::CLocString prerequisiteText;
    olk::CLocString completeText;
    olk::CLocString visibleText;
    olk::CLocString buildingText;
    CResearch* owner = nullptr;    // not owned
    std::vector<STechPrerequisite> prerequisites;   // not in any record
    int unresearchableDescription = -1;
    int normalDescription = -1;

private:
    friend class CResearch;
    bool IsTemplateKnown(int templateIndex) const;
    bool IsVisibleAlong(std::vector<const CTechnology*>& path,
                        std::unordered_map<const CTechnology*, bool>& decided) const;
    bool DecideVisible(std::vector<const CTechnology*>& path,
                       std::unordered_map<const CTechnology*, bool>& decided) const;
    void UpdateEta();
    const olk::CLocString& RebuildText(olk::CLocString& text, const char* suffix);
};

// Record "Technology": the technologies.
class CTechnologyList : public std::vector<CTechnology>
{
public:
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The index must be valid.
    CTechnology& GetAt(int index) { return (*this)[std::size_t(index)]; }
    const CTechnology& GetAt(int index) const { return (*this)[std::size_t(index)]; }
    bool IsValidIndex(int index) const { return index >= 0 && std::size_t(index) < size(); }
    int FindByName(const char* researchName) const;   // by researchName; -1 when none
};

// What the research tree asks of the strategic game (the strategic game answers for all of them;
// the bodies here are what an owner without that part answers: nothing, or null).
class IResearchOwner
{
public:
    virtual ~IResearchOwner() = default;
    virtual void SetActiveSquadCapacity(int capacity) = 0;
    // The globe's building types; null when there are none.
    virtual const CBuildingTypes* GetBuildingTypes() const { return nullptr; }
    // A finished technology leaves its laboratory's research queue: it is held and loses its
    // queued mark, and the queue's next entry starts when it stood at the head.
    virtual void RemoveFromResearchQueue(int buildingTypeIndex, CTechnology& technology);
    // The technology-ready notification for the technology at the index.
    virtual void PostTechnologyReady(int technologyIndex) { (void)technologyIndex; }
    // The strategic events re-check their research triggers for the technology at the index.
    virtual void CheckResearchTriggers(int technologyIndex) { (void)technologyIndex; }
    virtual void ShowGreaterLaputaRange() {}
    virtual void SetLaputaSpeed(float speed) { (void)speed; }
    // A faction's laboratory discovered a technology: the diplomacy log records it.
    virtual void LogTechDiscovered(int faction) { (void)faction; }
};

// The research tree. Record "SubTechnology" of the tree: the state content only.
class CResearch
{
public:
    enum StoryResearch
    {
        STORY_CULTIST_MISSION,
        STORY_CULTIST_CODES,
        STORY_CULTIST_MENTION_WARGOTS,
        STORY_LIVE_WARGOT,
        STORY_PSIONIC_EQUIPMENT,
        STORY_PSI_ITEM,
        STORY_STARGHOSTS_APPEARANCE,
    };
    enum Effect
    {
        EFFECT_BIGGER_CAPSULA,
        EFFECT_GREATER_LAPUTA_RANGE,
        EFFECT_GREATER_LAPUTA_SPEED,
        EFFECT_RECONCILLATION,
    };
    // An entry of the research screens' selection list.
    struct SelectionEntry
    {
        CTechnology* technology = nullptr;   // not owned
        int value = 0;
        bool flag = false;
        uint8_t cleared = 0;
    };

    static constexpr float GREATER_LAPUTA_SPEED = 0.00013962622f;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    // Reads "Research.txt", "Technology.txt", "Preq.txt" and "TechDesc.txt" from the folder
    // "Strategic/Configs/StratGame/Research/" of the file system (null: the global archive), then
    // links them. A missing file leaves its list empty; a malformed one keeps what was read.
    void LoadConfiguration(olk::CVirtualFileSystem* fs = nullptr);
    // The link steps of a configuration load over the lists as they stand.
    void LinkConfiguration();

    // Every template that the Research_Item table maps from the item name becomes known.
    void UnlockResearchFor(const char* itemName);
    void UnlockStoryResearch(StoryResearch which);   // an absent template does nothing
    bool IsEffectResearched(Effect which) const;     // false when the template is absent
    // A technology template's technology name text, else the template's display name; empty
    // outside the list.
    olk::CLocString PrerequisiteName(int templateIndex);
    void FindDependents(int technologyIndex, std::vector<int>& out, bool clear, bool requiredOrVisibleOnly) const;
    void ListTechnologiesOfKind(int kind, std::vector<std::pair<int, olk::CWString>>& out, bool clear,
                                bool sort);
    void MakeSelectionList(std::vector<SelectionEntry>& out, int value, bool flag);
    void RefreshTechnologies();
    // One game minute of research: finished technologies leave their queues, complete and are
    // announced; newly known effects are applied.
    void UpdateResearch();
    // After a state load: the squad capacity from "Bigger capsula", and the announced flag of
    // every technology whose required prerequisites are met (set, never cleared).
    void RestoreAfterLoad(int mask);

    bool IsTemplateKnown(int templateIndex) const;
    void MakeKnown(int templateIndex);   // and refreshes the technologies; no-op outside the list

    CResearchList researchTemplates;
    CTechnologyList technologies;
    CPrerequisiteList prerequisites;      // not saved
    CTechDescList technologyDescriptions; // not saved
    IResearchOwner* owner = nullptr;      // not owned

private:
    bool IsNamedKnown(const char* templateName) const;
    void MakeNamedKnown(const char* templateName);
};

// "ID_RESEARCH", "ID_HANDLING", "ID_MANUFACTURING" or "ID_FLOORPLANS" by research kind; the key is
// left as it is for any other kind.
void ResearchKindKey(int kind, olk::CAString& key);

// The research screens' order of technologies: by building text (0), name text (1), queued mark
// (2) or ETA (3), each but 1 with the name text as tie-break.
struct TechnologyOrder
{
    const CTechnology* technology = nullptr;
    int key = 1;
    bool ascending = true;

    bool Less(const CTechnology& other) const;         // false for an unknown key
    bool NotGreater(const CTechnology& other) const;   // true for an unknown key
};
