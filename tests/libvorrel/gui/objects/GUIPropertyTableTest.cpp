/*
 * Covers the property table that lets GUI objects publish named values through getter and setter
 * callbacks. The first test parses the text lists that define enumerations; the next ones drive a
 * table over plain fields and check lookup by name and kind. The last test goes through a real
 * command target, which fills its table while it is constructed and does so when its desktop is in
 * design mode. In the table's own accessors the bool result says whether a fitting entry was
 * found, while the object's getters hand back the caller's value when none was.
 */
#include "libvorrel/gui/objects/GUIPropertyTable.h"

#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/window/DesktopWnd.h"
#include "tests/libvorrel/gui/GUITestTarget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Flattens the parsed list into one string, so that order, empty names and values are compared
// together.
std::string Describe(const std::vector<GUIEnumValue>& values)
{
    std::string text;
    for (const GUIEnumValue& value : values)
        text += "[" + std::string(value.name.c_str()) + "=" + std::to_string(value.value) + "]";
    return text;
}

TEST(GUIPropertyTable, ParsesEnumerationLists)
{
    struct Case { const char* list; const char* expected; };
    // A name without a number takes the previous value plus one, starting at 0: in "A B=5 C", C
    // becomes 6. Counting on past 2147483647 wraps to the lowest int, while a written number that
    // is too large or too small is clamped to the nearest limit.
    const Case cases[] = {
        {"", ""},
        {"A B=5 C", "[A=0][B=5][C=6]"},
        {"Left Centered Right", "[Left=0][Centered=1][Right=2]"},
        {"TopDown LeftRight", "[TopDown=0][LeftRight=1]"},
        {"A=-2 B", "[A=-2][B=-1]"},
        {"A=7x B", "[A=7][B=8]"},              // the number is read like atoi
        {"A= B", "[A=0][B=1]"},
        {"A  B", "[A=0][=1][B=2]"},            // one separator is skipped after each name
        {"A ", "[A=0]"},
        {"A=3=4 B", "[A=3][B=4]"},             // the number runs to the next space
        {"X=1 Y=1 Z", "[X=1][Y=1][Z=2]"},
        {"Top=2147483647 Over", "[Top=2147483647][Over=-2147483648]"},
        {"Big=99999999999 Small=-99999999999", "[Big=2147483647][Small=-2147483648]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(Describe(ParseGUIEnumList(c.list)), c.expected);
    }
    EXPECT_TRUE(ParseGUIEnumList(nullptr).empty());
}

// One table with an entry of every kind, backed by plain fields.
struct Fixture
{
    int number = 3;
    int rgb[3] = {1, 2, 3};
    std::string text = "start";
    bool flag = false;
    int choice = 0;
    std::vector<GUIPropertyEntry*> entries;
    // The table works on the vector above and not on a list of its own, so entries has to be
    // declared first to exist when the table is built.
    GUIPropertyTable table{nullptr, entries};

    // The vector holds raw pointers and would free nothing by itself. This body runs before the
    // members are destroyed, so table and entries are both still usable.
    ~Fixture() { table.Clear(); }
    Fixture()
    {
        // The callbacks capture this, so a Fixture must stay where it was built; in a copy they
        // would still reach the fields of the first one.
        table.AddInt("Number", [this](int32_t v) { number = v; }, [this] { return int32_t(number); });
        table.AddColor(
            "Colour", [this](int32_t r, int32_t g, int32_t b) { rgb[0] = r, rgb[1] = g, rgb[2] = b; },
            [this](int32_t& r, int32_t& g, int32_t& b) { r = rgb[0], g = rgb[1], b = rgb[2]; });
        table.AddString("Text", [this](const char* t) { text = t; },
                        [this] { return olk::CAString(text.c_str()); });
        table.AddBool("Flag", [this](bool v) { flag = v; }, [this] { return flag; });
        // The list yields Empty 0, Border 4, Caption 5, Twin 9 and Twin 10; the repeated name is
        // there to show which entry wins in each direction.
        table.AddEnum("Choice", "Empty Border=4 Caption Twin=9 Twin", [this](int32_t v) { choice = v; },
                      [this] { return int32_t(choice); });
    }
};

TEST(GUIPropertyTable, AccessorsReachTheirEntries)
{
    Fixture f;
    EXPECT_TRUE(f.table.SetInt("Number", 42));
    int number = -1;
    EXPECT_TRUE(f.table.GetInt("Number", number));
    EXPECT_EQ(number, 42);

    EXPECT_TRUE(f.table.SetColor("Colour", 10, 20, 30));
    int r = 0, g = 0, b = 0;
    EXPECT_TRUE(f.table.GetColor("Colour", r, g, b));
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({10, 20, 30}));

    EXPECT_TRUE(f.table.SetString("Text", "hello"));
    olk::CAString text;
    EXPECT_TRUE(f.table.GetString("Text", text));
    EXPECT_STREQ(text.c_str(), "hello");
    // The setter assigns its argument to a std::string, which must not be given null, so the table
    // has to turn null into an empty text before the call.
    EXPECT_TRUE(f.table.SetString("Text", nullptr));
    EXPECT_EQ(f.text, "");

    EXPECT_TRUE(f.table.SetBool("Flag", true));
    bool flag = false;
    EXPECT_TRUE(f.table.GetBool("Flag", flag));
    EXPECT_TRUE(flag);

    // ListNames appends in the order the entries were added and keeps what the caller's list
    // already held.
    std::vector<olk::CAString> names{olk::CAString("before")};
    f.table.ListNames(names);
    std::vector<std::string> listed;
    for (const olk::CAString& name : names)
        listed.push_back(name.c_str());
    EXPECT_EQ(listed, (std::vector<std::string>{"before", "Number", "Colour", "Text", "Flag", "Choice"}));
}

TEST(GUIPropertyTable, EnumerationsMapNamesAndValues)
{
    struct Case { const char* set; int stored; const char* readBack; };
    const Case cases[] = {
        {"Empty", 0, "Empty"},
        {"Border", 4, "Border"},
        {"Caption", 5, "Caption"},
        {"Twin", 10, "Twin"},          // the last entry with the name decides the value
        {"Missing", 0, "Empty"},       // an unknown name stores 0
        {"empty", 0, "Empty"},         // names are compared exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        Fixture f;
        // No name has the value 77, so a 0 found afterwards proves that the setter ran.
        f.choice = 77;
        // True means that the entry was found, not that the name was known: "Missing" also gives
        // true and stores 0.
        EXPECT_TRUE(f.table.SetEnum("Choice", c.set));
        EXPECT_EQ(f.choice, c.stored);
        olk::CAString name("unchanged");
        EXPECT_TRUE(f.table.GetEnum("Choice", name));
        EXPECT_STREQ(name.c_str(), c.readBack);
    }
    Fixture f;
    f.choice = 9;   // two names carry 9 and 10 follows the second: the last one with 9 is "Twin"
    olk::CAString name;
    f.table.GetEnum("Choice", name);
    EXPECT_STREQ(name.c_str(), "Twin");
    f.choice = 6;   // no name has 6: the caller's text stays
    name = "kept";
    EXPECT_TRUE(f.table.GetEnum("Choice", name));
    EXPECT_STREQ(name.c_str(), "kept");
}

TEST(GUIPropertyTable, OtherKindsAndUnknownNamesAreNotFound)
{
    Fixture f;
    int number = 123;
    bool flag = true;
    olk::CAString text("same");
    int r = 7, g = 8, b = 9;
    // Each accessor asked for an entry of another kind, or for a name in another case.
    EXPECT_FALSE(f.table.SetInt("Flag", 5));
    EXPECT_FALSE(f.table.GetInt("Colour", number));
    // An enumeration is stored as an int32_t but is a kind of its own, so the int accessors do not
    // reach it.
    EXPECT_FALSE(f.table.GetInt("Choice", number));
    EXPECT_FALSE(f.table.SetBool("Number", false));
    EXPECT_FALSE(f.table.GetBool("Text", flag));
    EXPECT_FALSE(f.table.SetString("Choice", "Border"));
    EXPECT_FALSE(f.table.GetString("Number", text));
    EXPECT_FALSE(f.table.SetColor("Number", 1, 1, 1));
    EXPECT_FALSE(f.table.GetColor("Flag", r, g, b));
    EXPECT_FALSE(f.table.SetEnum("Number", "Border"));
    EXPECT_FALSE(f.table.GetEnum("Text", text));
    EXPECT_FALSE(f.table.SetInt("number", 5));
    EXPECT_FALSE(f.table.SetInt(nullptr, 5));
    EXPECT_EQ(number, 123);
    EXPECT_TRUE(flag);
    EXPECT_STREQ(text.c_str(), "same");
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({7, 8, 9}));
    EXPECT_EQ(f.number, 3);
    EXPECT_FALSE(f.flag);
    EXPECT_EQ(f.choice, 0);
    EXPECT_EQ(f.text, "start");
    EXPECT_EQ(f.table.Find("Flag")->kind, GUI_PROPERTY_BOOL);
    EXPECT_EQ(f.table.Find("Absent"), nullptr);
    // The fixture's destructor clears once more, so Clear must also work on an empty table.
    f.table.Clear();
    EXPECT_TRUE(f.entries.empty());
}

std::vector<std::string> Names(CGUIHierarchyObject& object)
{
    std::vector<olk::CAString> names;
    object.ListPropertyNames(names);
    std::vector<std::string> result;
    for (const olk::CAString& name : names)
        result.push_back(name.c_str());
    return result;
}

// A desktop window that is never created: only its window manager and its design flag are used.
class DesignDesktop : public MainDesktopWnd
{
public:
    DesignDesktop() : MainDesktopWnd(nullptr, "", nullptr, 0, 0, 1024, 768) {}
    // Lets go of the window manager before the base class destructor runs.
    ~DesignDesktop() override { m_manager.reset(); }
};

// The test target can only be built without a desktop; its copy takes the source's desktop and so
// decides by that desktop's design flag.
class CopiedTarget : public GUITestTarget
{
public:
    CopiedTarget() : GUITestTarget("source") {}
    CopiedTarget(const CopiedTarget& source) : GUITestTarget(source) {}
};

TEST(GUIPropertyTable, CommandTargetPublishesNameHiddenAndDisabledInDesignMode)
{
    // Declared first so that it outlives the targets below, which keep a pointer to it.
    DesignDesktop desktop;
    CopiedTarget source;
    source.SetDesktop(&desktop);
    CopiedTarget plain(source);   // design flag off: no properties
    EXPECT_TRUE(Names(plain).empty());
    bool hidden = true;
    EXPECT_TRUE(plain.GetBoolProperty("Hidden", hidden));   // the caller's value comes back
    // Without an entry the call has no effect, so the object stays visible.
    plain.SetBoolProperty("Hidden", true);
    EXPECT_FALSE(plain.IsHidden());

    // The flag is consulted when a target is built, so it has to be on before the copy is made.
    desktop.GetGUIWndManager()->SetDesignMode(true);
    CopiedTarget design(source);
    EXPECT_EQ(Names(design), (std::vector<std::string>{"Name", "Hidden", "Disabled"}));
    design.SetStringProperty("Name", "renamed");
    EXPECT_STREQ(design.GetNameText(), "renamed");
    olk::CAString name;
    EXPECT_STREQ(design.GetStringProperty("Name", name).c_str(), "renamed");

    design.SetBoolProperty("Hidden", true);
    EXPECT_TRUE(design.IsHidden());
    // Starts as the opposite of the expected answer, so that true can come from the property
    // alone.
    hidden = false;
    EXPECT_TRUE(design.GetBoolProperty("Hidden", hidden));
    design.SetBoolProperty("Hidden", false);
    EXPECT_FALSE(design.IsHidden());

    design.SetBoolProperty("Disabled", true);
    EXPECT_TRUE(design.IsDisabled());
    bool disabled = false;
    EXPECT_TRUE(design.GetBoolProperty("Disabled", disabled));

    // Reached through an accessor of another kind, the entry is absent.
    int value = 5;
    // The getter hands back the 5 it was given, and the 0 set below does not reach the bool entry.
    EXPECT_EQ(design.GetIntProperty("Hidden", value), 5);
    design.SetIntProperty("Disabled", 0);
    EXPECT_TRUE(design.IsDisabled());
    desktop.GetGUIWndManager()->SetDesignMode(false);
}

} // namespace
