/*
 * Checks how window definitions in text form become a tree of windows and controls, and how such a
 * tree is written out as text again. The tests load a fixture or an inline string into a CGUIWnd
 * without a desktop, then read the properties back through the getters. The round trip writes the
 * loaded window, reads the text into a second window and compares the two trees recursively.
 * Broken input has to give -1 and a line in a ReportLog, which is created before the load so that
 * it can catch the reports. MeterWnd steps into the reading of custom controls to show who makes
 * them and which parent they get.
 */
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIControl.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "olk/LogFacility.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The search goes below the direct children: "Hint", whose parent is "Body", is found from the
// window itself.
CGUIControl* Control(CGUIWnd& window, const char* name)
{
    return CGUIControl::AsControl(window.FindChild(name));
}

// Every property the writer emits, compared between two windows.
void ExpectSameProperties(CGUIWnd& a, CGUIWnd& b, const std::string& where)
{
    // The recursion keeps the traces of the outer calls alive, so a failure deep in the tree
    // prints the names from the root down to the differing window.
    SCOPED_TRACE(where + " " + a.GetNameText());
    EXPECT_EQ(a.GetName(), b.GetName());
    EXPECT_EQ(a.GetPosX(), b.GetPosX());
    EXPECT_EQ(a.GetPosY(), b.GetPosY());
    EXPECT_EQ(a.GetWidth(), b.GetWidth());
    EXPECT_EQ(a.GetHeight(), b.GetHeight());
    EXPECT_EQ(a.GetLayer(), b.GetLayer());
    EXPECT_EQ(a.IsClippingEnabled(), b.IsClippingEnabled());
    EXPECT_EQ(a.GetClipX(), b.GetClipX());
    EXPECT_EQ(a.GetClipY(), b.GetClipY());
    EXPECT_EQ(a.GetClipWidth(), b.GetClipWidth());
    EXPECT_EQ(a.GetClipHeight(), b.GetClipHeight());
    EXPECT_EQ(a.IsGraphicsRoot(), b.IsGraphicsRoot());
    EXPECT_EQ(a.IsNeverClip(), b.IsNeverClip());
    EXPECT_EQ(a.IsDisabled(), b.IsDisabled());
    EXPECT_EQ(a.IsHidden(), b.IsHidden());
    EXPECT_EQ(a.IsDebug(), b.IsDebug());
    // A root always writes its clear colour, which reads back as given.
    if (!a.IsRoot()) {
        EXPECT_EQ(a.IsClearColorSet(), b.IsClearColorSet());
    }
    // The components have passed through decimal text, so a small rounding difference is accepted.
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(a.GetClearColor()[i], b.GetClearColor()[i], 1e-5f);
    for (int i = 0; i < CGUIDrawable::COLOR_COUNT; ++i) {
        const CGUIDrawable::InterfaceColor& ca = a.GetInterfaceColor(i);
        const CGUIDrawable::InterfaceColor& cb = b.GetInterfaceColor(i);
        EXPECT_EQ(ca.set, cb.set) << i;
        // The components count only for a colour that is set; two unset entries are equal whatever
        // they hold.
        if (ca.set) {
            EXPECT_TRUE(ca.r == cb.r && ca.g == cb.g && ca.b == cb.b) << i;
        }
    }
    // Tooltips and text blocks are compared by key, which is what the definition carries, not by
    // the text shown for it.
    EXPECT_EQ(a.GetTooltip().GetKey(), b.GetTooltip().GetKey());
    EXPECT_EQ(a.GetLongTooltip().GetKey(), b.GetLongTooltip().GetKey());
    EXPECT_EQ(a.GetMouseOverSound(), b.GetMouseOverSound());
    EXPECT_EQ(a.IsAutoResize(), b.IsAutoResize());
    // The resize types matter only with auto resize on. A window without it is written without
    // AUTO_RESIZE, so its types are not compared.
    if (a.IsAutoResize()) {
        EXPECT_EQ(a.GetResizeTypeX(), b.GetResizeTypeX());
        EXPECT_EQ(a.GetResizeTypeY(), b.GetResizeTypeY());
    }
    EXPECT_EQ(a.GetDummyStyle(), b.GetDummyStyle());
    EXPECT_EQ(a.GetScaleType(), b.GetScaleType());
    EXPECT_FLOAT_EQ(a.GetScale(), b.GetScale());
    EXPECT_EQ(a.GetTextModel()->GetText().GetKey(), b.GetTextModel()->GetText().GetKey());
    EXPECT_EQ(a.GetTextModel()->GetX(), b.GetTextModel()->GetX());
    // WIDTH gives a block without limits the object's width, so compare limits only of written blocks.
    if (!a.GetTextModel()->GetText().IsEmpty()) {
        EXPECT_EQ(a.GetTextModel()->GetWidthLimit(), b.GetTextModel()->GetWidthLimit());
    }
    CGUIControl* ctlA = CGUIControl::AsControl(&a);
    CGUIControl* ctlB = CGUIControl::AsControl(&b);
    // Both must be controls or both plain windows, or the block below would use a null ctlB. The
    // assertion leaves only this call; the caller goes on with the next sibling.
    ASSERT_EQ(ctlA == nullptr, ctlB == nullptr);
    if (ctlA) {
        EXPECT_EQ(ctlA->GetControlType(), ctlB->GetControlType());
        EXPECT_EQ(ctlA->GetCustomClassName(), ctlB->GetCustomClassName());
    }
    // Equal counts are required before the loop, because it uses the same index in both trees.
    // Children are paired by position, so a changed order fails as well.
    ASSERT_EQ(a.GetChildCount(), b.GetChildCount());
    for (int i = 0; i < a.GetChildCount(); ++i)
        ExpectSameProperties(*CGUIWnd::AsWnd(a.GetChild(i)), *CGUIWnd::AsWnd(b.GetChild(i)), where);
}

// A window class that makes its own control for CUSTOM_CONTROL "Meter" and counts the offers.
class MeterWnd : public CGUIWnd
{
public:
    MeterWnd() : CGUIWnd(nullptr) {}
    // The result tells the reader what happened: 0 declines the offer, 1 means the control was
    // made and added, -1 fails the load. Declining after the class token has been read is allowed:
    // "Dial" is refused here, and the control made in its place still has "Dial" as its class
    // name.
    int ReadCustomChild(Loader& loader) override
    {
        // Counted before the class is checked, so a declined offer counts too.
        ++offers;
        const char* token = loader.ReadToken();
        if (!token || std::string(token) != "Meter")
            return 0;
        // During a delegation the originator is the container that holds the custom child, and the
        // control belongs there. Without one the window is reading its own child and is itself the
        // parent.
        CGUIWnd* target = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
        auto* meter = new CGUIControl(target);
        // A marker instead of "Meter", so that the tests can tell this control from one made by
        // the default path.
        meter->SetCustomClassName("built-by-window");
        // The definition is read before the control joins a parent, so on failure it is still held
        // only here and must be deleted here.
        if (meter->ReadDefinition(loader) != 0) {
            delete meter;
            return -1;
        }
        target->AddChild(meter, true);
        return 1;
    }
    int offers = 0;
};

}

TEST(GUIDefinition, ReadsEveryWindowKeywordAndTheControlFactory)
{
    ReportLog log;
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinitionFromString(Fixture("WindowDefinition.txt").c_str()), 0) << log.Lines().size();
    EXPECT_EQ(window.GetName(), "OptionsWnd");
    EXPECT_EQ(window.GetPosX(), 200);
    EXPECT_EQ(window.GetPosY(), 150);
    EXPECT_EQ(window.GetWidth(), 330);   // the second PROPERTIES section wins
    EXPECT_EQ(window.GetHeight(), 240);
    EXPECT_EQ(window.GetLayer(), 3);
    EXPECT_TRUE(window.IsClippingEnabled());
    EXPECT_EQ(window.GetClipX(), 4);
    EXPECT_EQ(window.GetClipHeight(), 200);
    EXPECT_TRUE(window.IsGraphicsRoot());
    EXPECT_TRUE(window.IsNeverClip());
    EXPECT_TRUE(window.IsClearColorSet());
    EXPECT_FLOAT_EQ(window.GetClearColor()[1], 0.5f);
    EXPECT_EQ(window.GetInterfaceColor(CGUIDrawable::CI_BTNFACE).g, 8);
    // Only the low byte of a component is kept: 274 is 256 + 18, so 18 remains.
    EXPECT_EQ(window.GetInterfaceColor(CGUIDrawable::CI_3DDKSHADOW).r, 274 & 0xFF);
    EXPECT_TRUE(window.GetInterfaceColor(CGUIDrawable::CI_WINDOW).set);
    EXPECT_EQ(window.GetTooltip().GetKey(), "Options.Tip");
    EXPECT_EQ(window.GetLongTooltip().GetKey(), "Options.LongTip");
    EXPECT_EQ(window.GetMouseOverSound(), "Share/Sounds/Interface/Over.wav");
    EXPECT_EQ(window.GetMouseOverSoundHandle(), 0);   // no sound engine
    EXPECT_TRUE(window.IsAutoResize());
    EXPECT_EQ(window.GetResizeTypeX(), CGUIWnd::RT_MOVE);
    EXPECT_EQ(window.GetResizeTypeY(), CGUIWnd::RT_NO_RESIZE);   // BOGUS left it alone
    EXPECT_EQ(window.GetDummyStyle(), 5);
    EXPECT_EQ(window.GetScaleType(), 2);
    EXPECT_FLOAT_EQ(window.GetScale(), 1.5f);
    EXPECT_EQ(window.GetTextModel()->GetText().GetKey(), "Options.Title");
    EXPECT_EQ(window.GetTextModel()->GetWidthLimit(), 240);

    ASSERT_EQ(window.GetChildCount(), 5);
    EXPECT_EQ(window.FindChild("TitleBar"), nullptr);
    CGUIControl* caption = Control(window, "_Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->IsDocked());
    EXPECT_EQ(caption->GetDockMode(), CGUIWnd::DOCK_TOP);
    EXPECT_TRUE(caption->IsStretchedHorizontally());
    EXPECT_FALSE(caption->IsStretchedVertically());
    EXPECT_EQ(caption->GetTextModel()->GetWidthLimit(), 288);   // the block takes the control's width

    CGUIControl* body = Control(window, "Body");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetControlType(), CGUIControl::CT_CONTAINER);
    EXPECT_TRUE(body->IsDisabled());
    EXPECT_EQ(Control(window, "Hint")->GetControlType(), CGUIControl::CT_LABEL);
    EXPECT_EQ(Control(window, "Plain")->GetControlType(), CGUIControl::CT_LABEL);
    EXPECT_EQ(Control(window, "Hint")->GetParent(), body);
    CGUIControl* fuel = Control(window, "Fuel");
    // The base kind and the custom class are kept apart: the type says container, the class name
    // says which one.
    EXPECT_EQ(fuel->GetControlType(), CGUIControl::CT_CUSTOM_CONTAINER);
    EXPECT_EQ(fuel->GetCustomClassName(), "Gauge");
    CGUIControl* news = Control(window, "News");
    EXPECT_EQ(news->GetControlType(), CGUIControl::CT_CUSTOM_LABEL);
    EXPECT_EQ(news->GetCustomClassName(), "Ticker");
    CGUIControl* probe = Control(window, "Probe");
    EXPECT_TRUE(probe->IsDebug());
    EXPECT_TRUE(probe->IsHidden());
    // Show does not reveal a debug control; it stays hidden after the call.
    probe->Show();
    EXPECT_TRUE(probe->IsHidden());
    // The BOGUS resize type is passed over without a report, so even with it the log stays empty.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(GUIDefinition, WrittenDefinitionsReadBackToTheSameProperties)
{
    ReportLog log;
    CGUIWnd window(nullptr);
    ASSERT_EQ(window.LoadDefinitionFromString(Fixture("WindowDefinition.txt").c_str()), 0);
    const std::string written = Written(window);
    EXPECT_EQ(written.find("CLEAR_OFF"), std::string::npos);
    // The first DEBUG in the text must be the prefix of "Probe", so both searches give the same
    // position; a prefix on an earlier control would move the second one.
    EXPECT_EQ(written.find("DEBUG CONTROL \"Probe\""), written.find("DEBUG"));
    EXPECT_NE(written.find("CAPTION \"_Caption\""), std::string::npos);
    EXPECT_NE(written.find("CUSTOM_CONTROL \"Gauge\" \"Fuel\""), std::string::npos);
    EXPECT_NE(written.find("CONTROL_TYPE CONTAINER"), std::string::npos);

    CGUIWnd again(nullptr);
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    ExpectSameProperties(window, again, "first read");
    // Writing the copy must give the identical text, which also catches differences in order or in
    // properties the comparison above does not look at.
    EXPECT_EQ(Written(again), written);

    // Defaults are left out and come back as defaults.
    CGUIWnd plain(nullptr);
    plain.SetName("Plain");
    const std::string bare = Written(plain);
    // These are plain substring searches, so the window's name and the other keywords in the text
    // must not contain one of these words either.
    for (const char* omitted : {"LAYER", "DUMMY_STYLE", "SCALE_TYPE", "SCALE_SIZE", "AUTO_RESIZE", "TOOLTIP", "TEXT"})
        EXPECT_EQ(bare.find(omitted), std::string::npos) << omitted;
    EXPECT_NE(bare.find("CLEAR_COLOR"), std::string::npos);   // a root always writes its clear colour
    CGUIWnd plainAgain(nullptr);
    ASSERT_EQ(plainAgain.LoadDefinitionFromString(bare.c_str()), 0) << bare;
    ExpectSameProperties(plain, plainAgain, "defaults");
}

TEST(GUIDefinition, BrokenDefinitionsFailWithAReason)
{
    // The reason is a part of the expected report, and childrenLeft is the number of children the
    // window keeps after the failure. A child read to its end stays when a later one breaks: with
    // "A" complete and "B" holding the unknown NOPE, one child is left. A child that fails itself
    // is not kept, as with "A" closed under the name "B", which leaves none.
    struct Case { const char* text; const char* reason; int childrenLeft; } cases[] = {
        {R"(WINDOW "W" END_OF_GUI_COMPONENT "w")", "closes with", 0},
        {R"(CONTROL "W" END_OF_GUI_COMPONENT "W")", "must start with WINDOW", 0},
        {R"(WINDOW "W" PROPERTIES POSX 1 BOGUS 2 END_OF_PROPERTIES END_OF_GUI_COMPONENT "W")", "unknown property", 0},
        {R"(WINDOW "W" PROPERTIES RESIZE END_OF_PROPERTIES END_OF_GUI_COMPONENT "W")", "unknown property", 0},
        {R"(WINDOW "W" CONTROLS WINDOW "X" END_OF_GUI_COMPONENT "X" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
         "not a control keyword", 0},
        {R"(WINDOW "W" CONTROLS CONTROL "A" END_OF_GUI_COMPONENT "A" CONTROL "B" PROPERTIES NOPE END_OF_PROPERTIES
            END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")", "unknown property", 1},
        {R"(WINDOW "W" CONTROLS DEBUG DEBUG CONTROL "A" END_OF_GUI_COMPONENT "A" END_OF_CONTROLS
            END_OF_GUI_COMPONENT "W")", "not a control keyword", 0},
        {R"(WINDOW "W" CONTROLS TREE_LOG "A" END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
         "closes with", 0},
        {R"(WINDOW "W" PROPERTIES TEXT "k" BOLD END_OF_TEXT END_OF_PROPERTIES END_OF_GUI_COMPONENT "W")", "TEXT", 0},
        {R"(WINDOW "W" PROPERTIES MODEL MODEL7 END_OF_MODEL END_OF_PROPERTIES END_OF_GUI_COMPONENT "W")", "MODEL", 0},
        {R"(WINDOW "W" PROPERTIES TOOLTIP)", "missing", 0},
        {R"(WINDOW "W" PROPERTIES POSX 1)", "unknown property", 0},
        {R"(WINDOW "W" CONTROLS CONTROL "A")", "", 0},
        {R"(WINDOW)", "before its name", 0},
        {"", "must start with WINDOW", 0},
        {R"(WINDOW "W" STRAY END_OF_GUI_COMPONENT "W")", "unexpected keyword", 0},
    };
    for (const Case& c : cases) {
        // A new log and window for each row, so that reports and children of one case cannot
        // satisfy the next.
        ReportLog log;
        CGUIWnd window(nullptr);
        EXPECT_EQ(window.LoadDefinitionFromString(c.text), -1) << c.text;
        EXPECT_FALSE(log.Lines().empty()) << c.text;
        EXPECT_TRUE(log.Contains(c.reason)) << c.text << " -> " << (log.Lines().empty() ? "" : log.Lines()[0]);
        EXPECT_EQ(window.GetChildCount(), c.childrenLeft) << c.text;
    }
}

TEST(GUIDefinition, MissingFilesAndStringsAreReported)
{
    ReportLog log;
    CGUIWnd window(nullptr);
    EXPECT_EQ(window.LoadDefinition("nope.txt"), -1);
    EXPECT_TRUE(log.Contains("Unable to open file: nope.txt"));
    // A null string is an ordinary failure with its own report. Both reports go to the same log,
    // and their different wording keeps the two checks apart.
    EXPECT_EQ(window.LoadDefinitionFromString(nullptr), -1);
    EXPECT_TRUE(log.Contains("Unable to open string"));
}

TEST(GUIDefinition, CustomChildrenAreOfferedUpToTheWindowThatMakesThem)
{
    ReportLog log;
    MeterWnd window;
    const char* text = R"(WINDOW "Dash" CONTROLS
        CUSTOM_CONTROL "Meter" "Speed" PROPERTIES POSX 3 END_OF_PROPERTIES END_OF_GUI_COMPONENT "Speed"
        CUSTOM_CONTROL "Dial" "Rpm" END_OF_GUI_COMPONENT "Rpm"
      END_OF_CONTROLS END_OF_GUI_COMPONENT "Dash")";
    ASSERT_EQ(window.LoadDefinitionFromString(text), 0) << (log.Lines().empty() ? "" : log.Lines()[0]);
    CGUIControl* speed = Control(window, "Speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->GetCustomClassName(), "built-by-window");
    // The position shows that the control made by the window read its own PROPERTIES section.
    EXPECT_EQ(speed->GetPosX(), 3);
    CGUIControl* rpm = Control(window, "Rpm");
    ASSERT_NE(rpm, nullptr);
    // The window declined "Dial", so the reader made an ordinary custom control and gave it the
    // class name from the text.
    EXPECT_EQ(rpm->GetCustomClassName(), "Dial");
    EXPECT_EQ(rpm->GetControlType(), CGUIControl::CT_CUSTOM_CONTROL);

    // A container whose subtree delegates: its custom children are made by the window and added to
    // the container, which is their originator.
    MeterWnd outer;
    // Set before loading, because the container takes the setting over while it is read: "Box"
    // reports it below although only the window was given it.
    outer.SetCustomChildrenByParent(true);
    const char* nested = R"(WINDOW "Dash" CONTROLS
        CONTAINER "Box" CONTROLS
          CUSTOM_CONTROL "Meter" "Inner" END_OF_GUI_COMPONENT "Inner"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "Box"
      END_OF_CONTROLS END_OF_GUI_COMPONENT "Dash")";
    ASSERT_EQ(outer.LoadDefinitionFromString(nested), 0) << (log.Lines().empty() ? "" : log.Lines()[0]);
    CGUIControl* box = Control(outer, "Box");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->GetCustomChildrenByParent());
    CGUIControl* inner = Control(outer, "Inner");
    ASSERT_NE(inner, nullptr);
    // The maker and the parent differ: the marker class name shows that the window built the
    // control, yet it hangs under "Box".
    EXPECT_EQ(inner->GetParent(), box);
    EXPECT_EQ(inner->GetCustomClassName(), "built-by-window");
    // An originator left behind would send the window's own next custom child into "Box".
    EXPECT_EQ(outer.GetCustomChildOriginator(), nullptr);   // cleared after the delegation
}
