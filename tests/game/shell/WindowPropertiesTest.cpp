/*
 * Checks how a choice list is parsed and how a GUI window's properties are reached by name. The
 * first test runs ParseGUIEnumList over a table of strings and compares the names and the numbers
 * separately. The second puts a window on a desktop in design mode, reads the order of its
 * property names, then sets properties by name and reads them back.
 */
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"
#include "olk/CAString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const std::vector<GUIEnumValue>& values)
{
    std::vector<std::string> names;
    for (const GUIEnumValue& value : values)
        names.push_back(value.name.c_str());
    return names;
}

std::vector<int> Values(const std::vector<GUIEnumValue>& values)
{
    std::vector<int> result;
    for (const GUIEnumValue& value : values)
        result.push_back(value.value);
    return result;
}

TEST(WindowProperties, ChoiceListsCountOnFromEachGivenValue)
{
    struct Case { const char* list; std::vector<std::string> names; std::vector<int> values; };
    // In "A B=5 C", A takes 0, B takes its given 5 and C goes on at 6. In "A=x B" the given text
    // has no digits, so A becomes 0 and B follows with 1.
    const Case cases[] = {
        {"A B=5 C", {"A", "B", "C"}, {0, 5, 6}},
        {"X=2 Y", {"X", "Y"}, {2, 3}},
        {"NoResize Resize Move", {"NoResize", "Resize", "Move"}, {0, 1, 2}},
        {"", {}, {}},
        {"A=x B", {"A", "B"}, {0, 1}},   // no digits: 0
        {"A A", {"A", "A"}, {0, 1}},     // a repeated name is appended again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::vector<GUIEnumValue> values = ParseGUIEnumList(c.list);
        EXPECT_EQ(Names(values), c.names);
        EXPECT_EQ(Values(values), c.values);
    }
}

// A window published in design mode lists its own four properties before those of its drawable and
// base levels, and its choice properties take the names of their modes.
TEST(WindowProperties, WindowLevelComesFirstWithItsFourProperties)
{
    DesktopWnd desktop(new GUIWndManager, "", nullptr, 0, 0, 320, 240);
    // Design mode is switched on before the window is constructed, so the window comes into being
    // under it.
    desktop.GetGUIWndManager()->SetDesignMode(true);
    CGUIWnd window(&desktop);
    std::vector<olk::CAString> names;
    window.ListPropertyNames(names);
    // The assertion ends the test here if the list is short, since the next lines index entries 0
    // to 3.
    ASSERT_GE(names.size(), 4u);
    EXPECT_STREQ(names[0].c_str(), "Tooltip");
    EXPECT_STREQ(names[1].c_str(), "AutoResize");
    EXPECT_STREQ(names[2].c_str(), "Resize type X");
    EXPECT_STREQ(names[3].c_str(), "Resize type Y");
    EXPECT_GT(names.size(), 4u);   // the drawable's follow

    window.SetEnumProperty("Resize type X", "Move");
    window.SetEnumProperty("Resize type Y", "Resize");
    olk::CAString mode;
    EXPECT_STREQ(window.GetEnumProperty("Resize type X", mode).c_str(), "Move");
    EXPECT_STREQ(window.GetEnumProperty("Resize type Y", mode).c_str(), "Resize");
    window.SetBoolProperty("AutoResize", true);
    EXPECT_TRUE(window.IsAutoResize());
    window.SetStringProperty("Tooltip", "");
    olk::CAString tooltip;
    EXPECT_STREQ(window.GetStringProperty("Tooltip", tooltip).c_str(), "");
    EXPECT_TRUE(window.GetTooltip().GetText() == u"");
}

} // namespace
