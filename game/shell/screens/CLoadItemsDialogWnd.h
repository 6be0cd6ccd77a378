#pragma once

// The load-items dialog (dialog kind 5): splits a store item's quantity between its two store
// counts with the scroll bar "sbAmount", which shows count 2 as its text. The run works on item A,
// or on item B with flag 0x20; a non-null extra object of the run takes the place of both. Flag 0x2
// shows "ButtonYes", which writes the split back and answers 0x2; "ButtonCancel" answers 0x1; 0x80
// lets a close request end the run with 128 (for that run only). Only the answer 0x2 changed the
// counts: a caller goes on for it alone. Main thread only.

#include "libvorrel/gui/dialogs/CGUIDialogWnd.h"

#include <cstdint>

// What the dialog reads and writes of a store item: its counts of kinds 1 and 2 and, for
// ammunition with its flag set, the rounds of one unit (the dialog works in whole units then).
struct LoadItemsCounts
{
    int32_t storeCount1 = 0;
    int32_t storeCount2 = 0;
    bool ammo = false;          // ammunition whose ammunition flag is set
    int32_t ammoValue = 1;      // rounds per unit; a value <= 0 is taken as 1
};

class CLoadItemsDialogWnd : public CGUIDialogWnd
{
public:
    enum Flag { FLAG_OK = 0x2, FLAG_USE_B = 0x20, FLAG_CLOSABLE = 0x80 };
    static constexpr int AMOUNT_CHANGED = 3;   // the scroll bar's value-changed event

    CLoadItemsDialogWnd(const char* definitionFile, GUIScreen* desktop);
    ~CLoadItemsDialogWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Enter applies the counts while "ButtonYes" is usable; every key is consumed.
    int OnKeyDown(int key, int repeat, int flags) override;
    bool Show() override;   // and the default cursor

    // The two items the runs work on (not owned; null: none).
    void SetItems(LoadItemsCounts* itemA, LoadItemsCounts* itemB);
    // A run's extra object: a LoadItemsCounts that the run works on instead of item A or B.
    void SetExtra(void* extra) override;
    void SetButtons(int bits) override;

    void OnAmountChanged(CGUIHierarchyObject* sender = nullptr);
    void ApplyCounts(CGUIHierarchyObject* sender = nullptr);

    int GetCount1() const { return m_count1; }
    int GetCount2() const { return m_count2; }
    LoadItemsCounts* GetRunItem() const;

private:
    int AmmoUnit() const;   // 1 unless the run's item is ammunition with its flag set
    void ShowAmount();

    CGUICmdBindingTable m_bindings;        // owned entries
    LoadItemsCounts* m_itemA = nullptr;    // not owned
    LoadItemsCounts* m_itemB = nullptr;    // not owned
    LoadItemsCounts* m_extra = nullptr;    // not owned; the current run's extra object
    bool m_useB = false;
    int32_t m_count1 = 0;
    int32_t m_count2 = 0;
    int32_t m_remainder = 0;   // rounds that are no whole unit; kept in count 1 when applied
};
