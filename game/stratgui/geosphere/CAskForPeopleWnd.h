#pragma once

// The reinforcement dialog of the diplomacy page: the soldiers the partner race offers (the
// barracks' candidates, prepared by the page) in "ListboxOffered", each with its face, level and hire
// costs; the selected one's attributes; the cost of the selection against the player's stocks. OK
// hires the offer whose face is selected and stays open: the list is filled again on the next frame.
// Cancel or Escape close the dialog and always set the change flag, so that the page shows the new
// relations. An offer the stocks cannot pay is disabled unless it is the selected one, and a hire
// the stocks cannot pay is refused by the model. Made once by the application from its definition;
// its face and attribute panels come from the definition's XICHT_PANEL and UNIT_ATTRS_PANEL blocks.
// Main thread only.

#include "game/stratgui/base/CMaterialDialogs.h"

#include <cstdint>

class CGUIListBox;
class CStratUnit;

class CAskForPeopleWnd : public CDiplomacyDialog
{
public:
    static constexpr int CMD_CLOSE = 134;
    static constexpr int ATTRIBUTE_CAP = 19999;
    // The attribute bars and the attribute each shows.
    static constexpr const char* ATTRIBUTE_BARS[6] = {"ProgressLevelStr", "ProgressLevelAgi", "ProgressLevelDex",
                                                      "ProgressLevelWil", "ProgressLevelInt", "ProgressLevelPer"};

    explicit CAskForPeopleWnd(GUIScreen* desktop);
    static CGUIWnd* Make(GUIScreen* desktop);

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    int ReadCustomChild(Loader& loader) override;

    // The game, and its equipment for the attributes panel.
    void SetGame(CStratGame* game) override;
    // Clears the change flag, fills the offers and shows the dialog.
    bool Show() override;
    // Enter hires, Escape closes, Up and Down move the selection; other keys are not handled (1).
    int OnKeyDown(int key, int repeat, int flags) override;
    // Fills the offers again once after a hire.
    void OnUpdate() override;

    void FillOffers();
    void RecomputeCosts();
    void SelectFace(CGUIWnd* face);
    void ShowAttributeBars(CStratUnit* unit);
    void ShowAttributeBar(CStratUnit* unit, const char* bar, int attribute);
    // percent = total x 100 / 19999, the total held in 0..19999.
    static int AttributePercent(int total);

    void OnOK(CGUIHierarchyObject* sender = nullptr);
    void OnCancel(CGUIHierarchyObject* sender = nullptr);
    void OnOfferSelected(CGUIHierarchyObject* sender = nullptr);
    void OnOfferDoubleClick(CGUIHierarchyObject* sender = nullptr);

    bool IsRefillPending() const { return m_refill; }
    CGUIWnd* GetSelectedFace() const { return m_selectedFace; }

private:
    CGUIWnd* OfferList() const { return Control("ListboxOffered"); }
    // The offers as items, the costs, the first affordable offer selected.
    void FillList(CGUIListBox& list);

    CGUIWnd* m_selectedFace = nullptr;   // not owned: a child of an offer item
    bool m_refill = false;
};
