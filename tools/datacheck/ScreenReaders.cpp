#include "tools/datacheck/ScreenReaders.h"

#include "game/shell/screens/ShellScreens.h"
#include "game/stratgui/base/CDraggingControl.h"
#include "game/stratgui/geosphere/CGeosphereWnd.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "tools/screengen/ScreenLayouts.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <span>
#include <vector>

namespace datacheck {

namespace {

// Both sides of a path comparison go through this, so "GUI\Main" and "gui/main" match. The cast to
// unsigned char is needed because tolower is undefined for negative values.
std::string Normal(std::string path)
{
    for (char& c : path)
        c = c == '\\' ? '/' : char(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

const screengen::ScreenFile* FindScreen(const std::string& path)
{
    const std::string wanted = Normal(path);
    for (const screengen::ScreenFile& file : screengen::ScreenFiles())
        if (Normal(file.path) == wanted)
            return &file;
    return nullptr;
}

// A control standing in for a custom block's class: it reads the block as a container and answers
// to the class's name.
class StandInPanel : public CGUIControl
{
public:
    StandInPanel(CGUIWnd* parent, const char* className) : CGUIControl(parent), m_className(className)
    {
        MakeContainer();
    }
    const char* GetClassName() const override { return m_className; }
    bool IsClass(const char* name) const override { return name && std::strcmp(name, m_className) == 0; }
    bool IsDerivedFrom(const char* name) const override
    {
        return (name && std::strcmp(name, "CGUIControl") == 0) || CGUIControl::IsDerivedFrom(name);
    }
    CGUIControl* Clone() override { return new StandInPanel(*this); }

private:
    // Borrowed, not copied: the name must outlive the control and its clones, which share the
    // pointer.
    const char* m_className;
};

// A strategic window read with the custom blocks of its class.
class StandInScreen : public CGUIWnd
{
public:
    explicit StandInScreen(std::vector<const char*> blocks) : CGUIWnd(nullptr), m_blocks(std::move(blocks))
    {
        SetCustomChildrenByParent(true);
        std::vector<KeywordTable::Entry> entries;
        // Keyword numbers start at 1, so three blocks get 1 to 3. ReadCustomChild subtracts 1 to
        // get back to the index, which ties the table to the order of m_blocks.
        for (size_t k = 0; k < m_blocks.size(); ++k)
            entries.push_back({int(k) + 1, m_blocks[k]});
        m_table = std::make_unique<KeywordTable>(std::span<const KeywordTable::Entry>(entries));
    }

    // Returns 1 when a block was read and added, 0 when the word is not one of this window's
    // blocks, and -1 when the control refused its definition.
    int ReadCustomChild(Loader& loader) override
    {
        loader.SetKeywordTable(*m_table);
        const int keyword = loader.ReadKeyword();
        if (keyword < 1 || keyword > int(m_blocks.size()))
            return 0;
        const std::string block = m_blocks[size_t(keyword - 1)];
        CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
        CGUIControl* control = nullptr;
        if (block == "DRAGGING_CONTROL")
            control = new CDraggingControl(container);
        else
            control = new StandInPanel(container, screengen::CustomBlockClass(block));
        // The control is not yet a child of the container at this point, so a refusal has to
        // delete it here.
        if (control->ReadDefinition(loader) != 0) {
            delete control;
            return -1;
        }
        // The people dialog names its panels itself, whatever the block calls them.
        if (block == "XICHT_PANEL")
            control->SetName("ControlFace");
        else if (block == "UNIT_ATTRS_PANEL")
            control->SetName("PanelQuickInfo");
        // Added only after the renaming above, so the control already carries its final name when
        // it joins the container.
        container->AddChild(control, true);
        return 1;
    }

private:
    std::vector<const char*> m_blocks;
    std::unique_ptr<KeywordTable> m_table;
};

} // namespace

std::unique_ptr<CGUIWnd> MakeScreenReader(const std::string& path)
{
    if (const screengen::ScreenFile* screen = FindScreen(path))
        return std::make_unique<StandInScreen>(screen->customBlocks);
    return CGeosphereWnd::MakeDefinitionReader(path.c_str());
}

// The list of screens is asked first, and the globe window's blocks are spelled out only when it
// has no entry for the path. Names are joined by single spaces, with none in front of the first.
std::string CustomBlocksOf(const std::string& path)
{
    std::string blocks;
    if (const screengen::ScreenFile* screen = FindScreen(path))
        for (const char* block : screen->customBlocks)
            blocks += (blocks.empty() ? "" : " ") + std::string(block);
    else if (Normal(path) == Normal(GetGameWindowFile(GW_GEOSPHERE)))
        blocks = "BASE_VIEW_PANEL LOG_CONSOLE DRAGGING_CONTROL";
    return blocks;
}

} // namespace datacheck
