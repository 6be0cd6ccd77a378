#pragma once

// The tutorial window: pages through the text of one tutorial topic and is closed by the player.
// The game application hands it the lowest queued topic of the screen it shows (SetTopic) and shows
// it; paging stores the page reached in the topic, so a topic hidden by a screen change resumes
// there. Closing takes the topic out of the queue and, from its "TurnOff" box, switches the
// tutorials off or on. Every control is optional: what the definition lacks is skipped. The topics
// are those of the configuration database's tutorial list; without one the window shows nothing.
// Main thread only.

#include "game/shell/screens/ShellScreens.h"

#include "libvorrel/gui/objects/CGUICmdBinding.h"
#include "olk/CLocString.h"

#include <vector>

class CGUICheckBox;
class CGUIListBox;
class CTutorialList;

class CTutorialWnd : public CTutorialScreen
{
public:
    explicit CTutorialWnd(GUIScreen* desktop);
    ~CTutorialWnd() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    bool HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender) override;
    int ReadDefinition(Loader& loader) override;
    // "WINDOW" answers 1; any other first word is given back to the reader, which then takes it as
    // the window's name (0).
    int ReadHeader(Loader& loader) override;

    // The topic the game application chose: loaded with ShowTopic.
    void SetTopic(int topic) override;
    // Loads the topic into the window (it does not show it): false when the index is not a topic or
    // the topic has no pages, the window then unchanged.
    bool ShowTopic(int topic);
    void Refresh();
    void PreviousPage(CGUIHierarchyObject* sender = nullptr);
    void NextPage(CGUIHierarchyObject* sender = nullptr);
    void Close(CGUIHierarchyObject* sender = nullptr);

    int GetCurrentPage() const { return m_currentPage; }
    const std::vector<olk::CLocString>& GetPages() const { return m_pages; }
    // The list of the configuration database; null without one.
    static CTutorialList* GetTutorialList();

private:
    void FindControls();
    void SetWindowTopic(int topic) { CTutorialScreen::SetTopic(topic); }

    CGUICmdBindingTable m_bindings;   // owned entries
    std::vector<olk::CLocString> m_pages;
    int m_currentPage = -1;
    CGUIListBox* m_listBox = nullptr;   // not owned: controls of the definition, null when missing
    CGUIWnd* m_body = nullptr;
    CGUICheckBox* m_turnOff = nullptr;
    CGUIWnd* m_pageLabel = nullptr;
    CGUIWnd* m_nextButton = nullptr;
    CGUIWnd* m_previousButton = nullptr;
};
