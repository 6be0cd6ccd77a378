// Every scroll bar of the shipped window definitions is whole: its slider comes from the definition,
// spans the bar across and can be dragged along a track that lies between its two scroll buttons
// (a value slider without buttons travels the whole bar). The bar of a list sits beside the list's
// panel, which clips to its own size, so the slider shows the share of the list that is in view.

#include "game/equipgui/CTactEquipWnd.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "game/tactgui/CTactGameWnd.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUIScrollPanel.h"
#include "libvorrel/gui/controls/CGUISlider.h"
#include "libvorrel/gui/drawables/GUIColours.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// The folders of the packed data that hold window definitions, searched with their subfolders.
constexpr const char* DEFINITION_FOLDERS[] = {"share/configs/interface", "strategic/configs/interface",
                                              "tactical/configs/interface"};

struct WindowBars
{
    const char* file;                 // in the pack, lower case as the pack lists it
    std::vector<std::string> bars;    // "owner/bar": the bar's name after its parent's
    bool codeClips = false;           // the window's code sets its list panels' clipping itself
};

// Every window definition of the pack with the scroll bars it holds.
const WindowBars WINDOWS[] = {
    {"share/configs/interface/cinematicswnd.txt", {}},
    {"share/configs/interface/keycodescandlgwnd_opt.txt", {}},
    {"share/configs/interface/loadingscreenwnd_opt.txt", {}},
    {"share/configs/interface/loadsavewnd_opt.txt", {"ListboxLoad/_ScrollBar", "ListboxSave/_ScrollBar"}},
    {"share/configs/interface/mainmenuwnd_opt.txt", {}},
    {"share/configs/interface/optionswnd_opt.txt",
     {"SheetSystem/sbGamma", "SheetSystem/sbMusicVolume", "SheetSystem/sbFxVolume", "SheetSystem/sbSpeechVolume",
      "SheetSystem/sbIfaceVolume", "LisboxGUIMap/_ScrollBar"}},
    {"share/configs/interface/profileswnd_opt.txt", {"ListboxProfiles/_ScrollBar"}},
    {"share/configs/interface/scrolldialogwnd_opt.txt", {"ListboxText/_ScrollBar"}},
    {"share/configs/interface/system/applicationconsolewnd.txt",
     {"_MessageLog/_ScrollBar", "_ConsoleLog/_ScrollBar", "LogTree/_ScrollBar", "TypeTree/_ScrollBar"}, true},
    {"share/configs/interface/systemmenuwnd_opt.txt", {}},
    {"share/configs/interface/tooltipwndzun_opt.txt", {}},
    {"share/configs/interface/tutorialwnd_opt.txt", {"ListboxTutorial/_ScrollBar"}},
    {"share/configs/interface/zundialogwnd_opt.txt", {}},
    {"strategic/configs/interface/askmaterialwnd_opt.txt", {}},
    {"strategic/configs/interface/askpeoplewnd_opt.txt", {"ListboxOffered/_ScrollBar"}},
    {"strategic/configs/interface/briefingwnd_opt.txt", {"Listbox text/_ScrollBar"}},
    {"strategic/configs/interface/geosphere/geospherewnd_opt.txt", {}},
    {"strategic/configs/interface/geosphere/myrmecolwnd_opt.txt", {}},
    {"strategic/configs/interface/loaditemswnd_opt.txt", {"LoadItemsWnd/sbAmount"}},
    {"strategic/configs/interface/managementwnd_opt.txt",
     {"ListboxBasesB/_ScrollBar", "ListboxBases/_ScrollBar", "ListboxBuildings/_ScrollBar", "Factories/_ScrollBar",
      "Labs/_ScrollBar", "Defense/_ScrollBar", "Knowledge/_ScrollBar", "ListboxInfo/_ScrollBar",
      "ListboxFacts/_ScrollBar", "ListboxProducts/_ScrollBar", "ListboxQueueM/_ScrollBar", "ListboxAmmo/_ScrollBar",
      "ListboxProdInfo/_ScrollBar", "ListboxLabs/_ScrollBar", "ListboxResearches/_ScrollBar",
      "ListboxQueueR/_ScrollBar", "ListboxPrereq/_ScrollBar", "ListboxResInfo/_ScrollBar",
      "ControlHumanFaction/ScrollBarRelation", "ListboxKonzole/_ScrollBar",
      "ControlCyborgFaction/ScrollBarRelation", "ListboxKonzole/_ScrollBar", "ControlPsionicFaction/ScrollBarRelation",
      "ListboxKonzole/_ScrollBar", "ControlCultistFaction/ScrollBarRelation", "ListboxKonzole/_ScrollBar",
      "ControlReticulanFaction/ScrollBarRelation", "ListboxKonzole/_ScrollBar", "ListboxDiplomacy/_ScrollBar"}},
    {"strategic/configs/interface/sendmaterialwnd_opt.txt",
     {"SendMaterialWnd/sbHuman", "SendMaterialWnd/sbCyber", "SendMaterialWnd/sbPsionic"}},
    {"strategic/configs/interface/spaceshipconstructionwnd_opt.txt",
     {"ListboxComponents/_ScrollBar", "ListboxInfo/_ScrollBar"}},
    {"strategic/configs/interface/teammanagementwnd_opt.txt",
     {"ListboxAvailable/_ScrollBar", "Store/_ScrollBar", "ListboxAmmo/_ScrollBar", "ListboxAvailTrains/_ScrollBar",
      "ListboxTrainingDesc/_ScrollBar"}},
    {"strategic/configs/interface/zunopediawnd_opt.txt",
     {"ListboxItems/_ScrollBar", "SelectboxItems/_ScrollBar", "ListboxDescription/_ScrollBar", "ListboxItems/_ScrollBar",
      "ListboxDescription/_ScrollBar", "ListboxItems/_ScrollBar", "ListboxDescription/_ScrollBar", "ListboxItems/_ScrollBar",
      "ListboxDescription/_ScrollBar", "ListboxItems/_ScrollBar", "ListboxDescription/_ScrollBar", "ListboxItems/_ScrollBar",
      "ListboxDescription/_ScrollBar", "ListboxItems/_ScrollBar", "ListboxAbilities/_ScrollBar", "ListboxItems/_ScrollBar",
      "ListboxDescription/_ScrollBar"}},
    {"tactical/configs/interface/debriefingwnd_opt.txt", {"ListboxItems/_ScrollBar"}},
    {"tactical/configs/interface/deploymentwnd_opt.txt", {}},
    {"tactical/configs/interface/radialinfownd_opt.txt", {}},
    {"tactical/configs/interface/tactequipwnd_opt.txt", {"Store/_ScrollBar"}},
    {"tactical/configs/interface/tactgamewnd_opt.txt", {}},
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The packed game data as the archive the program reads through.
class ShippedScrollBars : public testing::Test
{
protected:
    void SetUp() override
    {
        const std::string pack = std::string(TESSARINE_RUN_DIR) + "/GameData.vfs";
        archive = std::make_unique<olk::CFatVirtualFileSystem>(pack.c_str(), olk::VFS_READ);
        ASSERT_TRUE(archive->IsValid());
        previous = olk::g_vfs;
        olk::g_vfs = archive.get();
    }
    void TearDown() override { olk::g_vfs = previous; }

    // The definition files under a folder of the pack and its subfolders.
    void ListDefinitions(const std::string& folder, std::set<std::string>& files)
    {
        std::vector<std::string> subfolders;
        olk::CVirtualFileSystem::SDirectory dir;
        if (!archive->OpenDir(folder.c_str(), "*", dir))
            return;
        while (olk::CVirtualFileSystem::SFileInfo* info = archive->ReadDir(dir)) {
            const std::string name = archive->GetEntryName(info);
            if (name == "." || name == "..")
                continue;
            if (archive->IsEntryFile(info)) {
                if (name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".txt")
                    files.insert(Lower(folder + "/" + name));
            } else {
                subfolders.push_back(folder + "/" + name);
            }
        }
        archive->CloseDir(dir);
        for (const std::string& sub : subfolders)
            ListDefinitions(sub, files);
    }

    std::unique_ptr<olk::CFatVirtualFileSystem> archive;
    olk::CFatVirtualFileSystem* previous = nullptr;
    olk::CAssertReturnScope returning;
};

// The scroll bars under an object, each with the name of its parent before its own. A bar's own
// parts are not searched.
void FindBars(CGUIHierarchyObject* object, std::vector<std::pair<std::string, CGUIScrollBar*>>& bars)
{
    for (CGUIHierarchyObject* child : object->GetChildren()) {
        if (auto* bar = dynamic_cast<CGUIScrollBar*>(child)) {
            bars.emplace_back(std::string(object->GetName().c_str()) + "/" + bar->GetName().c_str(), bar);
            continue;
        }
        FindBars(child, bars);
    }
}

std::vector<std::string> Names(const std::vector<std::pair<std::string, CGUIScrollBar*>>& bars)
{
    std::vector<std::string> names;
    for (const auto& bar : bars)
        names.push_back(bar.first);
    return names;
}

// Lengths along the bar's axis and across it.
struct Axis
{
    int orientation;
    int Along(const CGUIDrawable* part) const
    {
        return orientation == CGUIScrollBar::HORIZONTAL ? part->GetPosX() : part->GetPosY();
    }
    int Length(const CGUIDrawable* part) const
    {
        return orientation == CGUIScrollBar::HORIZONTAL ? part->GetWidth() : part->GetHeight();
    }
    int Across(const CGUIDrawable* part) const
    {
        return orientation == CGUIScrollBar::HORIZONTAL ? part->GetPosY() : part->GetPosX();
    }
    int Thickness(const CGUIDrawable* part) const
    {
        return orientation == CGUIScrollBar::HORIZONTAL ? part->GetHeight() : part->GetWidth();
    }
    int AbsAlong(const CGUIDrawable* part) const
    {
        return orientation == CGUIScrollBar::HORIZONTAL ? part->GetAbsPosX() : part->GetAbsPosY();
    }
};

// A scroll button the player can see and press: present and of some length.
bool HasButton(const CGUIDrawable* button, const Axis& axis)
{
    return button && axis.Length(button) > 0 && axis.Thickness(button) > 0;
}

// Drags the slider from a point inside it by the given pixels along the bar, as the mouse does:
// press, a first small movement that starts the drag, the movement, the release.
void DragSlider(CGUIWnd& root, CGUISlider* slider, const Axis& axis, int pixels)
{
    const int x = slider->GetAbsPosX() + slider->GetWidth() / 2;
    const int y = slider->GetAbsPosY() + slider->GetHeight() / 2;
    const bool horizontal = axis.orientation == CGUIScrollBar::HORIZONTAL;
    slider->OnLeftButtonDown(x, y);
    slider->Press();
    slider->OnLeftDragMove(horizontal ? x + 1 : x, horizontal ? y : y + 1, true);
    ASSERT_TRUE(slider->IsDragging());
    slider->OnDragStep(horizontal ? x + pixels : x, horizontal ? y : y + pixels, true);
    slider->OnDragReleased(horizontal ? x + pixels : x, horizontal ? y : y + pixels);
    root.EndDrag(true);
}

// Reads each shipped definition into a window of its own (the globe, management, team and tactical
// windows' by their class).
std::unique_ptr<CGUIWnd> LoadWindow(const char* file)
{
    const std::string name = file;
    std::unique_ptr<CGUIWnd> window;
    if (name == "tactical/configs/interface/tactgamewnd_opt.txt")
        window = std::make_unique<CTactGameWnd>(nullptr);
    else if (name == "tactical/configs/interface/tactequipwnd_opt.txt")
        window = std::make_unique<CTactEquipWnd>(nullptr);
    else
        window = CGeosphereWnd::MakeDefinitionReader(file);
    if (window->LoadDefinition(file) != 0)
        return nullptr;
    return window;
}

} // namespace

// The table names every definition of the pack, and each definition holds exactly the bars the
// table gives it: a bar added to a window is checked below once it is named here.
TEST_F(ShippedScrollBars, TheTableNamesEveryDefinitionAndItsBars)
{
    std::set<std::string> packed;
    for (const char* folder : DEFINITION_FOLDERS)
        ListDefinitions(folder, packed);
    std::set<std::string> listed;
    for (const WindowBars& window : WINDOWS)
        listed.insert(window.file);
    EXPECT_EQ(packed, listed);
    for (const WindowBars& test : WINDOWS) {
        SCOPED_TRACE(test.file);
        std::unique_ptr<CGUIWnd> window = LoadWindow(test.file);
        ASSERT_NE(window, nullptr);
        std::vector<std::pair<std::string, CGUIScrollBar*>> bars;
        FindBars(window.get(), bars);
        EXPECT_EQ(Names(bars), test.bars);
    }
}

// Each bar: a slider from the definition that can be dragged, as thick as the bar; a scroll button
// at either end of the bar (or none: a value slider) and the track between them; the slider, a
// quarter of the track long, dragged half its free way sits half way, dragged past either end stops
// at that end of the track, never over a button.
TEST_F(ShippedScrollBars, EverySliderDragsAlongTheTrackBetweenItsButtons)
{
    int checked = 0;
    for (const WindowBars& test : WINDOWS) {
        if (test.bars.empty())
            continue;
        std::unique_ptr<CGUIWnd> window = LoadWindow(test.file);
        ASSERT_NE(window, nullptr) << test.file;
        window->RefreshLook();
        std::vector<std::pair<std::string, CGUIScrollBar*>> bars;
        FindBars(window.get(), bars);
        for (const auto& [name, bar] : bars) {
            SCOPED_TRACE(std::string(test.file) + ": " + name);
            ++checked;
            // A failed step ends the checks of this bar only.
            [&, bar = bar] {
                const Axis axis{bar->GetOrientation()};
                ASSERT_TRUE(axis.orientation == CGUIScrollBar::HORIZONTAL ||
                            axis.orientation == CGUIScrollBar::VERTICAL);
                CGUISlider* slider = bar->GetSlider();
                ASSERT_NE(slider, nullptr);
                EXPECT_TRUE(slider->IsDragEnabled());   // only a slider the definition gives is draggable
                ASSERT_TRUE(bar->GetPageButton0() && bar->GetPageButton1());
                EXPECT_EQ(axis.Across(slider), 0);
                EXPECT_EQ(axis.Thickness(slider), axis.Thickness(bar));

                const CGUISBButton* back = bar->GetScrollButton0();
                const CGUISBButton* forward = bar->GetScrollButton1();
                const bool buttons = HasButton(back, axis);
                EXPECT_EQ(HasButton(forward, axis), buttons) << "a scroll button at one end only";
                int trackStart = 0;
                int trackEnd = axis.Length(bar);
                if (buttons && HasButton(forward, axis)) {
                    EXPECT_EQ(axis.Along(back), 0);
                    EXPECT_EQ(axis.Along(forward) + axis.Length(forward), axis.Length(bar));
                    EXPECT_EQ(axis.Across(back), 0);
                    EXPECT_EQ(axis.Thickness(back), axis.Thickness(bar));
                    EXPECT_EQ(axis.Thickness(forward), axis.Thickness(bar));
                    trackStart = axis.Length(back);
                    trackEnd = axis.Along(forward);
                }
                EXPECT_EQ(bar->GetScrollAreaLength(), trackEnd - trackStart);
                EXPECT_EQ(axis.Along(bar->GetPageButton0()), trackStart);
                // Room for a slider a quarter of the track long to travel a good way.
                ASSERT_GE(bar->GetScrollAreaLength(), 64);

                bar->SetSliderLength(0.25f);
                bar->SetPosition(0.0f);
                bar->SetDragAnchor(0.0f);
                EXPECT_EQ(axis.Along(slider), trackStart);
                EXPECT_EQ(axis.Length(slider), bar->GetScrollAreaLength() / 4);
                const int free = bar->GetScrollAreaLength() - axis.Length(slider);

                DragSlider(*window, slider, axis, free / 2);
                bar->Layout();
                EXPECT_EQ(slider->GetParent(), bar);
                EXPECT_NEAR(bar->GetPosition(), 0.5f, 1.0f / float(free));
                EXPECT_NEAR(axis.Along(slider), trackStart + free / 2, 1);

                DragSlider(*window, slider, axis, 2 * axis.Length(bar));
                bar->Layout();
                EXPECT_FLOAT_EQ(bar->GetPosition(), 1.0f);
                EXPECT_EQ(axis.Along(slider) + axis.Length(slider), trackEnd);

                DragSlider(*window, slider, axis, -2 * axis.Length(bar));
                bar->Layout();
                EXPECT_FLOAT_EQ(bar->GetPosition(), 0.0f);
                EXPECT_EQ(axis.Along(slider), trackStart);
            }();
        }
    }
    EXPECT_EQ(checked, 76);
}

// The slider stands out from its track: the definition gives it a face colour of its own, clearly
// apart from the bar's and from the system scroll-bar colour that the page buttons fill the track
// with on either side of it.
TEST_F(ShippedScrollBars, SlidersStandOutFromTheirTrack)
{
    auto distance = [](const CGUIDrawable::InterfaceColor& a, const CGUIDrawable::InterfaceColor& b) {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    };
    const uint32_t system = GUISystemColour(SC_SCROLLBAR);
    CGUIDrawable::InterfaceColor track;
    track.r = uint8_t(system & 0xFF);
    track.g = uint8_t((system >> 8) & 0xFF);
    track.b = uint8_t((system >> 16) & 0xFF);
    int checked = 0;
    for (const WindowBars& test : WINDOWS) {
        if (test.bars.empty())
            continue;
        std::unique_ptr<CGUIWnd> window = LoadWindow(test.file);
        ASSERT_NE(window, nullptr) << test.file;
        std::vector<std::pair<std::string, CGUIScrollBar*>> bars;
        FindBars(window.get(), bars);
        for (const auto& [name, bar] : bars) {
            SCOPED_TRACE(std::string(test.file) + ": " + name);
            ++checked;
            ASSERT_NE(bar->GetSlider(), nullptr);
            const auto& face = bar->GetSlider()->GetInterfaceColor(CGUIDrawable::CI_BTNFACE);
            EXPECT_TRUE(face.set);
            EXPECT_GE(distance(face, bar->GetInterfaceColor(CGUIDrawable::CI_BTNFACE)), 60);
            EXPECT_GE(distance(face, track), 60);
        }
    }
    EXPECT_EQ(checked, 76);
}

// A list's bar runs the list's full length beside its panel, and the panel clips to its own size
// (the console's code sets that for its lists): the list counts the panel's length as the part in
// view, so with more rows than fit the slider is the shown share of the track.
TEST_F(ShippedScrollBars, ListBarsSitBesideAPanelThatClipsToItsSize)
{
    int lists = 0;
    for (const WindowBars& test : WINDOWS) {
        if (test.bars.empty())
            continue;
        std::unique_ptr<CGUIWnd> window = LoadWindow(test.file);
        ASSERT_NE(window, nullptr) << test.file;
        window->RefreshLook();
        std::vector<std::pair<std::string, CGUIScrollBar*>> bars;
        FindBars(window.get(), bars);
        for (const auto& [name, bar] : bars) {
            auto* list = dynamic_cast<CGUIListBox*>(bar->GetParent());
            if (!list)
                continue;
            SCOPED_TRACE(std::string(test.file) + ": " + name);
            ++lists;
            // A failed step ends the checks of this list only.
            [&, bar = bar] {
                ASSERT_EQ(list->GetScrollBar(), bar);
                CGUIScrollPanel* panel = list->GetItemContainer();
                ASSERT_NE(panel, nullptr);
                ASSERT_EQ(bar->GetOrientation(), CGUIScrollBar::VERTICAL);
                EXPECT_EQ(bar->GetPosY(), 0);
                EXPECT_EQ(bar->GetHeight(), list->GetHeight());
                EXPECT_EQ(bar->GetPosX(), panel->GetPosX() + panel->GetWidth());
                EXPECT_EQ(bar->GetPosX() + bar->GetWidth(), list->GetWidth());
                if (test.codeClips) {
                    panel->SetClipRect(0, 0, panel->GetWidth(), panel->GetHeight());
                    panel->SetClippingEnabled(true);
                }
                EXPECT_TRUE(panel->IsClippingEnabled());
                EXPECT_EQ(panel->GetClipX(), 0);
                EXPECT_EQ(panel->GetClipY(), 0);
                EXPECT_EQ(panel->GetClipWidth(), panel->GetWidth());
                EXPECT_EQ(panel->GetClipHeight(), panel->GetHeight());
                EXPECT_EQ(panel->GetHeight(), list->GetHeight());

                // Rows three times the panel's height: a slider a third of the track.
                list->UpdateLayout();
                EXPECT_EQ(list->GetVisibleLength(), panel->GetHeight());
                const int rows = list->GetItemCount();
                if (rows == 0)
                    return;
                const int rowHeight = list->GetItem(0)->GetHeight();
                ASSERT_GT(rowHeight, 0);
                const int wanted = (3 * panel->GetHeight() + rowHeight - 1) / rowHeight;
                CGUIControl* first = list->GetItem(0);
                for (int i = rows; i < wanted; ++i) {
                    CGUIControl* copy = first->Clone();
                    panel->AddChild(copy, true);
                }
                list->UpdateLayout();
                ASSERT_GT(list->GetTotalLength(), 2 * list->GetVisibleLength());
                const float share = float(list->GetVisibleLength()) / float(list->GetTotalLength());
                EXPECT_NEAR(bar->GetSliderLength(), share * float(bar->GetScrollAreaLength()), 1.0f);
            }();
        }
    }
    EXPECT_EQ(lists, 62);
}
