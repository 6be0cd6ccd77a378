#pragma once

// The load/save window: the save games of the current profile, to load one, write a new or an
// overwriting save, or delete one. Mode 0 loads from the main menu, 1 and 2 save and load from the
// strategic system menu, 3 and 4 from the tactical one; the mode chooses the page ("SheetLoad" or
// "SheetSave") of "TabSheetLoadSave". Loading, a written save and Cancel hide the window and post
// the mode's application command; a deletion keeps it shown. Main thread only.

#include "game/shell/screens/ShellScreens.h"

#include "libvorrel/gui/objects/CGUICmdBinding.h"

class CGUIEdit;
class CGUIListBox;

class CLoadSaveWnd : public CLoadSaveScreen
{
public:
    explicit CLoadSaveWnd(GUIScreen* desktop);
    ~CLoadSaveWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    int ReadDefinition(Loader& loader) override;

    // Modes 0, 2 and 4 show the load page, 1 and 3 the save page; other modes change nothing.
    void SetMode(int mode) override;
    int GetMode() const { return m_mode; }
    void SetSaveManager(CSaveManager* saves) override { m_saves = saves; }
    // The game application's opening: Open.
    void Refresh() override { Open(); }
    // The game application's closing, after a load or a save was handled: SaveIndex.
    void CloseScreen() override { SaveIndex(); }
    // Reads and sorts the save index, fills both lists and empties the name box.
    void Open();
    void SaveIndex();
    bool Show() override;   // and the default cursor
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    // Esc, and on the shown page Enter, Up, Down and Delete: 0 (handled); other keys 1.
    int OnKeyDown(int key, int repeat, int flags) override;
    // Once a frame: the page's Load and Delete buttons follow the list's selection, Save the name box.
    void OnUpdate() override;

    void FillLists();
    void UpdateButtons();

    // The handlers of the bindings.
    void Cancel(CGUIHierarchyObject* sender = nullptr);
    void Load(CGUIHierarchyObject* sender = nullptr);
    void Save(CGUIHierarchyObject* sender = nullptr);
    void Delete(CGUIHierarchyObject* sender = nullptr);
    void DoubleClick(CGUIHierarchyObject* sender);
    void Sort(CGUIHierarchyObject* sender = nullptr);
    void LoadSelectionChanged(CGUIHierarchyObject* sender = nullptr) { (void)sender; }
    void SaveSelectionChanged(CGUIHierarchyObject* sender = nullptr);

    // The list of the mode: "ListboxSave" in modes 1 and 3, else "ListboxLoad".
    CGUIListBox* GetModeList() const;
    CGUIEdit* GetNameBox() const;

private:
    bool IsSaveMode() const { return m_mode == 1 || m_mode == 3; }
    void Post(int command);
    // The control of the name inside the mode's page; null when the page lacks it.
    CGUIWnd* PageControl(const char* name) const;
    void SetPageUsable(const char* name, bool usable);
    // The first control of the name anywhere in the window is there and usable.
    bool IsUsable(const char* name) const;
    bool IsShownChild(const char* name) const;
    void ShowChild(const char* name, bool show);

    CGUICmdBindingTable m_bindings;   // owned entries
    int m_mode = 0;
    CSaveManager* m_saves = nullptr;  // not owned: the current profile's
};
