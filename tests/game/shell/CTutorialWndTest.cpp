#include "game/shell/screens/CTutorialWnd.h"

#include "game/configdb/tables/TutorialList.h"
#include "game/shell/app/CGameRoot.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/shell/ShellTestApp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The tutorial texts of the test's localisation pack, by topic id (the shipped topic list gives
// index n the id n). Topic 4 has no text.
const char16_t* const SEPARATOR = u"<BR><next/><BR>";
std::u16string Texts(int id)
{
    const std::u16string sep = SEPARATOR;
    switch (id) {
    case 0: return u"Alpha" + sep + u"Beta" + sep + u"Gamma";
    case 1: return u"Only page";
    case 2: return u"First" + sep + u"Second" + sep;
    case 3: return sep + u"After an empty page";
    default: return u"";
    }
}

std::string Utf16File(const std::u16string& text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Writes the pack into the working directory; its path.
std::string WritePack()
{
    std::u16string blocks;
    for (int id = 0; id <= 3; ++id)
        blocks += u"STR_RES\r\n ID \"Tutorial/00" + std::u16string(1, char16_t(u'0' + id)) + u"::TEXT\"\r\n LOCALE \"" +
                  Texts(id) + u"\"\r\nEND_OF_STR_RES\r\n";
    const std::string files[][2] = {
        {"LanguageIndex.txt", "LOCALIZATION_PACK\r\nLANGUAGE English FILE tutorial.str END_OF_LANGUAGE\r\n"
                              "END_OF_LOCALIZATION_PACK\r\n"},
        {"tutorial.str", Utf16File(u"LIST_OF_STR_RES\r\n" + blocks + u"END_OF_LIST_OF_STR_RES\r\n")},
    };
    const std::string path = (std::filesystem::current_path() / "tutorial_pack.vfs").string();
    olk::CFatVirtualFileSystem archive(path.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE);
    for (const auto& file : files) {
        const int handle =
            archive.Open(file[0].c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE | olk::VFS_TRUNCATE);
        archive.Write(handle, file[1].data(), int(file[1].size()));
        archive.Close(handle);
    }
    return path;
}

std::string Narrow(const olk::CWString& text)
{
    std::string out;
    for (const char16_t* c = text.c_str(); *c; ++c)
        out += *c < 128 ? static_cast<char>(*c) : '?';
    return out;
}

struct TutorialFixture
{
    bool Start()
    {
        shell.packPath = WritePack();
        if (!shell.Start([](ConfigFile& config) {
                config.SetBool("nointro", true);
                config.SetBool("loadall", false);
            }))
            return false;
        shell.game->CreateGameRoot();
        list = CTutorialWnd::GetTutorialList();
        window = dynamic_cast<CTutorialWnd*>(shell.game->GetTutorialWnd());
        return list && window && list->Count() == 26;
    }
    std::string Text(const char* control) const
    {
        CGUIWnd* child = CGUIWnd::AsWnd(window->FindChild(control));
        return child ? Narrow(child->GetCaption().GetText()) : "<none>";
    }
    bool Enabled(const char* control) const
    {
        CGUIWnd* child = CGUIWnd::AsWnd(window->FindChild(control));
        return child && !child->IsDisabled();
    }
    void Click(const char* control) { window->HandleEvent(control, 5, window->FindChild(control)); }
    CGUICheckBox* TurnOff() const { return CGUICheckBox::AsCheckBox(window->FindChild("TurnOff")); }

    ShellTestApp shell;
    CTutorialList* list = nullptr;
    CTutorialWnd* window = nullptr;
};

} // namespace

TEST(CTutorialWnd, ClassNamesAndStacking)
{
    TutorialFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    EXPECT_STREQ(f.window->GetClassName(), "CTutorialWnd");
    EXPECT_TRUE(f.window->IsClass("CTutorialWnd"));
    EXPECT_FALSE(f.window->IsClass("CGUIWnd"));
    for (const char* base : {"CGUIWnd", "CGUIDrawable", "CGUICmdTarget", "CGUIHierarchyObject"})
        EXPECT_TRUE(f.window->IsDerivedFrom(base)) << base;
    EXPECT_TRUE(f.window->StaysInFront());
    EXPECT_TRUE(f.window->IsDragEnabled());
    EXPECT_TRUE(f.window->IsHidden());
    EXPECT_EQ(f.window->GetTopic(), -1);
    EXPECT_EQ(f.window->GetCurrentPage(), -1);
    ASSERT_NE(f.TurnOff(), nullptr);
    EXPECT_FALSE(f.TurnOff()->IsChecked());
}

// The pages of a text: split at the separator; a closing separator adds no page, a leading one gives
// an empty first page; a topic without text has none.
TEST(CTutorialWnd, TopicTextsSplitIntoPages)
{
    TutorialFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    const struct { int topic; std::vector<std::string> pages; } cases[] = {
        {0, {"Alpha", "Beta", "Gamma"}},
        {1, {"Only page"}},
        {2, {"First", "Second"}},
        {3, {"", "After an empty page"}},
        {4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.topic);
        std::vector<olk::CLocString> pages(1);
        f.list->GetTopic(c.topic).GetPages(pages);
        std::vector<std::string> texts;
        for (const olk::CLocString& page : pages)
            texts.push_back(Narrow(page.GetText()));
        EXPECT_EQ(texts, c.pages);
    }
}

// A three-page topic opens on its first page; next twice reaches 3/3 and stops there.
TEST(CTutorialWnd, PagingUpdatesTheLabelAndTheButtons)
{
    TutorialFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    ASSERT_TRUE(f.window->ShowTopic(0));
    EXPECT_EQ(f.window->GetTopic(), 0);
    EXPECT_TRUE(f.window->IsHidden());   // the caller shows it
    const struct { const char* click; const char* label; const char* body; bool previous; bool next; } steps[] = {
        {nullptr, "1/3", "Alpha", false, true},         {"ButtonNext", "2/3", "Beta", true, true},
        {"ButtonNext", "3/3", "Gamma", true, false},    {"ButtonNext", "3/3", "Gamma", true, false},
        {"ButtonPrevious", "2/3", "Beta", true, true},  {"ButtonPrevious", "1/3", "Alpha", false, true},
        {"ButtonPrevious", "1/3", "Alpha", false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click ? step.click : "opened");
        if (step.click)
            f.Click(step.click);
        EXPECT_EQ(f.Text("LabelPage"), step.label);
        EXPECT_EQ(f.Text("text"), step.body);
        EXPECT_EQ(f.Enabled("ButtonPrevious"), step.previous);
        EXPECT_EQ(f.Enabled("ButtonNext"), step.next);
        EXPECT_EQ(f.list->GetTopic(0).currentPage, f.window->GetCurrentPage());
    }
    // A one-page topic: 1/1, both buttons off.
    ASSERT_TRUE(f.window->ShowTopic(1));
    EXPECT_EQ(f.Text("LabelPage"), "1/1");
    EXPECT_FALSE(f.Enabled("ButtonPrevious"));
    EXPECT_FALSE(f.Enabled("ButtonNext"));
}

// A stored page inside the topic is where it resumes; one outside it opens the first page. A topic
// without text or an index outside the list changes nothing.
TEST(CTutorialWnd, StoredPageAndTopicsThatCannotShow)
{
    TutorialFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    f.list->GetTopic(0).currentPage = 1;
    ASSERT_TRUE(f.window->ShowTopic(0));
    EXPECT_EQ(f.Text("LabelPage"), "2/3");
    f.list->GetTopic(0).currentPage = 5;
    ASSERT_TRUE(f.window->ShowTopic(0));
    EXPECT_EQ(f.Text("LabelPage"), "1/3");
    f.Click("ButtonNext");
    for (int topic : {4, -1, 26, 1000}) {
        SCOPED_TRACE(topic);
        EXPECT_FALSE(f.window->ShowTopic(topic));
        EXPECT_EQ(f.window->GetTopic(), 0);
        EXPECT_EQ(f.window->GetCurrentPage(), 1);
    }
    // Topic 4's empty page list is kept: the page buttons then change nothing.
    f.Click("ButtonNext");
    f.Click("ButtonPrevious");
    EXPECT_EQ(f.Text("LabelPage"), "2/3");
    EXPECT_EQ(f.window->GetCurrentPage(), 1);
}

// Closing with the box ticked switches the tutorials off (and the option with them), takes the topic
// out of the queue and forgets its page; unticked it switches them on.
TEST(CTutorialWnd, ClosingReadsTheTurnOffBox)
{
    for (bool tick : {true, false}) {
        SCOPED_TRACE(tick);
        TutorialFixture f;
        ASSERT_TRUE(f.Start()) << f.shell.Failure();
        ConfigFile& config = *f.shell.App().GetConfig();
        f.list->SetEnabled(true);
        f.list->Trigger(0);
        ASSERT_EQ(f.list->FindQueuedTopic(0), 0);
        ASSERT_TRUE(f.window->ShowTopic(0));
        EXPECT_FALSE(f.TurnOff()->IsChecked());
        f.window->Show();
        f.Click("ButtonNext");
        f.TurnOff()->SetChecked(tick, false);
        f.list->SetEnabled(!tick);   // the opposite, so that the close visibly sets it
        f.Click("ButtonCancel");
        EXPECT_TRUE(f.window->IsHidden());
        EXPECT_EQ(f.window->GetTopic(), -1);
        EXPECT_EQ(f.list->IsEnabled(), !tick);
        EXPECT_EQ(config.GetBool("system/tutorial"), !tick);
        EXPECT_EQ(f.list->GetTopic(0).currentPage, -1);
        EXPECT_EQ(f.list->FindQueuedTopic(0), -1);
    }
}

// With tutorials off, a loaded topic ticks the box.
TEST(CTutorialWnd, TheBoxShowsWhetherTutorialsAreOff)
{
    TutorialFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    for (bool enabled : {false, true}) {
        f.list->SetEnabled(enabled);
        ASSERT_TRUE(f.window->ShowTopic(1));
        EXPECT_EQ(f.TurnOff()->IsChecked(), !enabled);
    }
}

// The game application shows the queued globe topic over the globe; a screen without tutorial hides
// it, and the topic comes back on the page it was left at.
TEST(CTutorialWnd, HiddenTopicResumesOnItsPage)
{
    TutorialFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CGameApp& game = *f.shell.game;
    f.list->SetEnabled(true);
    f.list->Trigger(0);
    f.shell.window->PostCommand(16, nullptr);   // into the strategic layer
    f.shell.Frame();
    ASSERT_EQ(game.GetState(), CGameApp::asGeosphere);
    f.shell.Frame();
    ASSERT_FALSE(f.window->IsHidden());
    EXPECT_EQ(f.window->GetTopic(), 0);
    EXPECT_EQ(f.Text("LabelPage"), "1/3");
    f.Click("ButtonNext");
    game.SetState(CGameApp::asStrategicSystemMenu);
    f.shell.Frame();
    EXPECT_TRUE(f.window->IsHidden());
    game.SetState(CGameApp::asGeosphere);
    f.shell.Frame();
    ASSERT_FALSE(f.window->IsHidden());
    EXPECT_EQ(f.Text("LabelPage"), "2/3");
    EXPECT_EQ(f.Text("text"), "Beta");
}

// A definition that starts with the window's name instead of "WINDOW" is read as that window; one
// without the optional controls still loads topics and pages through them.
TEST(CTutorialWnd, DefinitionWithoutHeaderOrControls)
{
    TutorialFixture f;
    ASSERT_TRUE(f.Start()) << f.shell.Failure();
    CTutorialWnd bare(f.shell.window);
    ASSERT_GE(bare.LoadDefinitionFromString("\"PlainTutorial\"\r\n"
                                            "  PROPERTIES POSX 10 POSY 20 WIDTH 200 HEIGHT 100 END_OF_PROPERTIES\r\n"
                                            "END_OF_GUI_COMPONENT \"PlainTutorial\"\r\n"),
              0);
    EXPECT_STREQ(bare.GetNameText(), "PlainTutorial");
    EXPECT_EQ(bare.GetPosX(), 10);
    EXPECT_EQ(bare.GetWidth(), 200);
    ASSERT_TRUE(bare.ShowTopic(0));
    bare.NextPage();
    bare.NextPage();
    bare.NextPage();
    EXPECT_EQ(bare.GetCurrentPage(), 2);
    EXPECT_EQ(f.list->GetTopic(0).currentPage, 2);
    f.list->SetEnabled(false);
    bare.Close();
    // Without the box the switch stays as it was.
    EXPECT_FALSE(f.list->IsEnabled());
    EXPECT_EQ(bare.GetTopic(), -1);
}
