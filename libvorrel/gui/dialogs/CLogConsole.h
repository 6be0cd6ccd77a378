#pragma once

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "libvorrel/gui/controls/CGUIControl.h"

class CGUIDraggingEdge;
class CGUIListBox;
namespace olk {
class CLocString;
}

// What the log console reads and changes of the game's event logger (its list of strategic and
// tactical events); the game's logger implements it. Entries are indexed from 0, oldest first.
class IGUIEventLog
{
public:
    virtual ~IGUIEventLog() = default;

    virtual int GetEntryCount() const = 0;
    virtual bool IsEntryShown(int index) const = 0;   // the entry's event type has its "show" option
    virtual bool IsEntryNew(int index) const = 0;
    virtual void ClearEntryNew(int index) = 0;
    virtual int GetMaxEventsToPrint() const = 0;      // the visible-line count
    // Set by the logger's owner when entries were replaced; the console clears it.
    virtual bool IsChanged() const = 0;
    virtual void ClearChanged() = 0;
    // Deletes the oldest entries beyond the maximum entry count.
    virtual void TrimToMax() = 0;
    // The oldest of the last visible-line-count entries whose type is shown; -1 when none is.
    virtual int FirstVisibleIndex() const = 0;
    // Where the run of new entries at the end begins (the entry count when the last is not new).
    virtual int FirstNewIndex() const = 0;
    // Builds the entry's display text (hypertext in its event type's colour) and returns it; the
    // text stays the logger's.
    virtual const olk::CLocString& ComposeText(int index) = 0;
};

// The roll-up message panel of the game screens: a container that mirrors the event log into the
// list box "ListboxConsole", one line per shown event, keeping at most one line more than the log's
// visible-line count. The button "ButtonUnrollConsole" hides and shows the list together with the
// decoration "ContainerBazmeks" and the resize handle "DraggingEdge". The parts are found by
// OnRefresh; each is optional. Main thread only.
class CLogConsole : public CGUIControl
{
public:
    explicit CLogConsole(CGUIWnd* parent);
    // Follows the same event log; the clone's parts are found by its OnRefresh.
    CLogConsole(const CLogConsole& source);
    ~CLogConsole() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    void OnRefresh() override;
    void OnUpdate() override;
    CGUIControl* Clone() override;

    // Operations added by the console, in slot order.
    virtual void RegisterHandlers();
    virtual void FreeHandlers();

    void SetLogger(IGUIEventLog* eventLog) { m_eventLog = eventLog; }   // not owned; null for none
    IGUIEventLog* GetLogger() const { return m_eventLog; }
    void ToggleRollUp(CGUIHierarchyObject* sender = nullptr);
    void AddEntry(const olk::CLocString& text);
    // Empties the list and shows the visible part of the trimmed log again.
    void RebuildAll();

    bool IsRolledUp() const { return m_rolledUp; }
    int GetShownCount() const { return m_shownCount; }
    CGUIListBox* GetList() const { return m_list; }
    CGUIControl* GetContainer() const { return m_container; }
    CGUIDraggingEdge* GetEdge() const { return m_edge; }

private:
    CGUICmdBindingTable m_bindings;       // owned entries
    IGUIEventLog* m_eventLog = nullptr;   // not owned
    bool m_rolledUp = false;
    CGUIListBox* m_list = nullptr;        // not owned: a child
    CGUIControl* m_container = nullptr;   // not owned: a child
    CGUIDraggingEdge* m_edge = nullptr;   // not owned: a child
    int m_shownCount = 0;
};
