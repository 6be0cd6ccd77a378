/*
 * Shows one tutorial topic at a time as numbered pages. A topic arrives through SetTopic or
 * ShowTopic, which copies its pages, picks the start page and calls Refresh; the page buttons move
 * m_currentPage and call Refresh again. Refresh fills the controls from m_pages and m_currentPage
 * and writes the page back to the tutorial list, so the window's topic must be set before it runs.
 * Button events reach PreviousPage, NextPage and Close through m_bindings. The control pointers
 * are looked up by name once the definition has been read.
 */
#include "game/shell/screens/CTutorialWnd.h"

#include "game/configdb/core/GameConfigDB.h"
#include "game/configdb/tables/TutorialList.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/text/CGUITextModel.h"

#include <cstring>

namespace {

constexpr int CLICKED = 5;

KeywordTable& HeaderWords()
{
    static KeywordTable table = {{1, "WINDOW"}};
    return table;
}

// Takes the key itself as the caption's text, so that a made-up string such as "2/5" is displayed
// as it stands.
olk::CLocString Untranslated(const char* text)
{
    olk::CLocString caption(text);
    caption.SetTextFromKey();
    return caption;
}

} // namespace

CTutorialWnd::CTutorialWnd(GUIScreen* desktop)
    : CTutorialScreen(desktop)
{
    // The bindings name their buttons by string, so they can be made here, before the definition
    // has created any control. The destructor frees them.
    m_bindings.push_back(new CGUICmdBinding(this, &CTutorialWnd::PreviousPage, CLICKED, "ButtonPrevious"));
    m_bindings.push_back(new CGUICmdBinding(this, &CTutorialWnd::NextPage, CLICKED, "ButtonNext"));
    m_bindings.push_back(new CGUICmdBinding(this, &CTutorialWnd::Close, CLICKED, "ButtonCancel"));
    Hide();
    // Shown, the window comes above the screen it explains, as dialogs do; the player may move it.
    SetStaysInFront(true);
    SetDragEnabled(true);
}

CTutorialWnd::~CTutorialWnd()
{
    FreeNamedEntries(m_bindings);
}

const char* CTutorialWnd::GetClassName() const
{
    return "CTutorialWnd";
}

bool CTutorialWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CTutorialWnd") == 0;
}

bool CTutorialWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

bool CTutorialWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

int CTutorialWnd::ReadHeader(Loader& loader)
{
    loader.SetKeywordTable(HeaderWords());
    char word[64] = "";
    if (loader.ReadKeyword(word, sizeof word) == 1)
        return 1;
    loader.PushBack();
    return 0;
}

// The lookup has to follow the base call, because the children it searches for come from the
// definition. The base's result is returned whatever controls were found.
int CTutorialWnd::ReadDefinition(Loader& loader)
{
    const int result = CTutorialScreen::ReadDefinition(loader);
    SetTextColorState(1);
    FindControls();
    return result;
}

void CTutorialWnd::FindControls()
{
    m_listBox = dynamic_cast<CGUIListBox*>(FindChild("ListboxTutorial"));
    // The text normally sits inside the list box; a definition without the list box may have it
    // directly under the window.
    m_body = AsWnd(m_listBox ? m_listBox->FindChild("text") : FindChild("text"));
    m_turnOff = CGUICheckBox::AsCheckBox(FindChild("TurnOff"));
    m_pageLabel = AsWnd(FindChild("LabelPage"));
    m_nextButton = AsWnd(FindChild("ButtonNext"));
    m_previousButton = AsWnd(FindChild("ButtonPrevious"));
    if (m_turnOff)
        m_turnOff->SetChecked(false, false);
}

// Points into the database object, so callers fetch it anew each time instead of keeping it.
CTutorialList* CTutorialWnd::GetTutorialList()
{
    return g_GameConfigDB ? &g_GameConfigDB->tutorialList : nullptr;
}

void CTutorialWnd::SetTopic(int topic)
{
    ShowTopic(topic);
}

bool CTutorialWnd::ShowTopic(int topic)
{
    CTutorialList* list = GetTutorialList();
    if (!list || !list->IsValidIndex(topic))
        return false;
    std::vector<olk::CLocString> pages;
    list->GetTopic(topic).GetPages(pages);
    m_pages.swap(pages);
    if (m_pages.empty())
        return false;
    const int stored = list->GetTopic(topic).currentPage;
    // A stored page outside the topic starts it from the beginning. With 3 pages, a stored 2
    // resumes on the last page, while -1 (left by Close) or 5 gives page 0.
    m_currentPage = stored < 0 || stored >= int(m_pages.size()) ? 0 : stored;
    // Goes to the base's SetTopic, since this class's own override would call ShowTopic again
    // without end. It must precede Refresh, which would otherwise store the new page under the
    // former topic.
    SetWindowTopic(topic);
    if (m_turnOff)
        m_turnOff->SetChecked(!list->IsEnabled(), true);
    Refresh();
    return true;
}

void CTutorialWnd::Refresh()
{
    const int count = int(m_pages.size());
    if (m_currentPage < 0 || m_currentPage >= count)
        return;
    if (m_body) {
        m_body->SetCaption(m_pages[size_t(m_currentPage)], false);
        // The text is rebuilt before its height is asked for, so that the body is sized to the new
        // page and not to the previous one.
        if (CGUITextModel* text = m_body->GetTextModel())
            text->Rebuild();
        m_body->SetHeight(m_body->GetTextHeight());
        if (m_listBox)
            m_listBox->SetScroll(0.0f);
    }
    if (m_pageLabel) {
        olk::CAString label;
        // Pages count from 0 inside and from 1 on the label: page 0 of 3 reads "1/3".
        label.Format("%d/%d", m_currentPage + 1, count);
        m_pageLabel->SetCaption(Untranslated(label.c_str()), false);
    }
    // Each button is disabled at its end of the topic; with a single page both are.
    if (m_nextButton) {
        if (m_currentPage < count - 1)
            m_nextButton->Enable();
        else
            m_nextButton->Disable();
    }
    if (m_previousButton) {
        if (m_currentPage < 1)
            m_previousButton->Disable();
        else
            m_previousButton->Enable();
    }
    CTutorialList* list = GetTutorialList();
    if (list && list->IsValidIndex(GetTopic()))
        list->GetTopic(GetTopic()).currentPage = m_currentPage;
}

void CTutorialWnd::PreviousPage(CGUIHierarchyObject*)
{
    if (m_currentPage > 0)
        --m_currentPage;
    Refresh();
}

void CTutorialWnd::NextPage(CGUIHierarchyObject*)
{
    // The unsigned comparison also covers a window that has had no topic: page -1 and 0 - 1 both
    // become the largest unsigned value, so the page stays -1. With 3 pages, page 1 moves to 2,
    // and 2 stays because 2 < 2 fails.
    if (unsigned(m_currentPage) < unsigned(m_pages.size()) - 1u)
        ++m_currentPage;
    Refresh();
}

void CTutorialWnd::Close(CGUIHierarchyObject*)
{
    CTutorialList* list = GetTutorialList();
    // The box means "off", hence the negation. Without the box the list keeps its setting.
    if (list && m_turnOff)
        list->SetEnabled(!m_turnOff->IsChecked());
    // Read before the window's topic is reset below, as both the queue and the stored page need
    // it.
    const int topic = GetTopic();
    if (list && topic != -1)
        list->RemoveFromQueue(topic);
    if (list && list->IsValidIndex(topic))
        list->GetTopic(topic).currentPage = -1;
    SetWindowTopic(-1);
    Hide();
}
