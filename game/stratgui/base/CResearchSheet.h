#pragma once

// The research page "SheetResearch" of the base management window: every technology of the game,
// filtered and sorted, the prerequisites and description of one, and the research queue of a
// laboratory type, which the player fills, reorders and empties. It estimates what the queued
// research of the marked laboratory types costs and shows the resource stocks. A plain object that
// the window owns: the window forwards its controls' events here and calls Refresh when the page is
// shown after something changed. The queues live in the building types; the page changes the model
// only through their queue operations and shows game time only when an operation refills it.
// Main thread only.

#include "game/strat/economy/CResearch.h"
#include "game/stratgui/base/ProductionSheetTools.h"

#include <cstdint>
#include <vector>

class CBaseManagementWnd;
class CBuildingType;
class CBuildingTypes;
class CGeosphere;
class CGUIListBox;
class CGUIWnd;
class CStratGame;

class CResearchSheet
{
public:
    // The five filters, each on to list the technologies in that state.
    struct SResearchFilters
    {
        uint8_t finished = 1, queued = 1, inProgress = 1, ready = 1, unready = 1;
    };

    CResearchSheet();
    void SetOwner(CBaseManagementWnd* owner, CStratGame* game);
    CStratGame* GetGame() const { return m_game; }

    // The window's entry for a full rebuild.
    void Refresh();

    // Handlers of the page's controls.
    void OnLabSelected();
    void OnTechnologySelected();
    void OnPrerequisiteSelected();
    void OnQueueRowSelected();
    void OnAdd();
    void OnRemove();
    void OnUp();
    void OnDown();
    void OnClear();
    void OnAllResearches();
    void OnAllLabs();
    void OnNoLabs();
    void OnFilterChanged();
    void OnSortLabs(int key);
    void OnSortTechnologies(int key);

    // State the page keeps between refreshes.
    const std::vector<SSheetListRow>& GetLabRows() const { return m_labs.rows; }
    const std::vector<TechnologyOrder>& GetSortEntries() const { return m_entries; }
    // The technologies listed, in display order.
    std::vector<const CTechnology*> GetShownTechnologies() const;
    const CTechnology* GetSelectedTechnology() const { return m_selected; }
    int GetRememberedLabType() const { return m_rememberedLab; }
    int GetNoLabsMode() const { return m_noLabsMode; }
    const SResearchFilters& GetFilters() const { return m_filters; }

    // What Add may do with the selected technology: queue it in the selected lab type.
    bool CanQueueSelected();
    bool IsSelectedQueued();

private:
    CGeosphere* Globe() const;
    CBuildingTypes* Types() const;
    CResearch* Research() const;
    CGUIListBox* List(const char* name) const;
    CBuildingType* SelectedLabType();
    CTechnology* TechnologyOfEntry(int position) const;
    // The technology's laboratory type, null for -1 or one past the list.
    const CBuildingType* LabTypeOf(const CTechnology& technology) const;
    bool IsFinished(const CTechnology& technology) const { return technology.IsResearched(); }

    void FillLabList(bool notify);
    void RebuildTechnologyModel();
    void ApplyFilters();
    void FillTechnologyList(bool skipQueueRebuild);
    void FillTechnologyRow(CGUIWnd* item, CTechnology& technology);
    void SetTechnologyStatusIcon(CGUIWnd* icon, const CTechnology& technology);
    void RefreshTechnologyStatus(const CTechnology& technology);
    void FillPrerequisiteList(const CTechnology* technology);
    void ShowPrerequisiteInfo();
    void ShowTechnologyInfo();
    void ShowInfo(const olk::CLocString& caption, const olk::CLocString* text);
    void FillQueueList();
    // The selected queue row one place up or down; nothing at the ends.
    void MoveQueueRow(bool up);
    bool AddQueueRow(CTechnology* technology, bool noModelChange, bool select);
    void RemoveQueueRow(int index);
    void UpdateLabBusyAndEta();
    void UpdateCostPanels();
    void SelectLabOfType(int type);
    void MarkLabRows(bool marked, bool clearSelection);
    void UpdateQueueButtons();
    void DisableQueueButtons();
    void EnableAddIfQueueable();
    void SelectRememberedLab();
    void WriteFilters();
    void ReadFilters();

    CBaseManagementWnd* m_window = nullptr;   // not owned
    CStratGame* m_game = nullptr;             // not owned
    sheettools::CTypeRows m_labs;
    int m_rememberedLab = -1;
    std::vector<TechnologyOrder> m_entries;
    int m_sortKey = 1;
    bool m_ascending = true;
    CTechnology* m_selected = nullptr;
    std::vector<int> m_shown;   // positions in m_entries
    SResearchFilters m_filters;
    int m_noLabsMode = 0;
};
