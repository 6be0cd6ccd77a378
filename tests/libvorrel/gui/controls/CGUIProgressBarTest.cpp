/*
 * Loads progress bars and stacked bars from definition text, feeds them values, and compares piece
 * counts, pixel positions and captions with figures worked out by hand. The value tests share two
 * definitions, HEALTH and MIX. Tests that measure pixels need a BarScene with a ready scene, whose
 * desktop is given to the window before the definition is loaded. Tests that look only at counts,
 * captions or written text do without the desktop. The remaining cases cover writing definitions
 * back, cloning, broken blocks and design mode, with the parsed window owning the controls and the
 * tests borrowing them by static_cast after loading.
 */
#include "libvorrel/gui/controls/CGUIProgressBar.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/controls/CGUIStackedBar.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/DrawableTestModels.h"
#include "tests/libvorrel/gui/DrawableTestScene.h"
#include "tests/libvorrel/render/ResourceArchive.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

using drawabletest::SkinModel;

namespace {

// A health display: BAR_0 grows up from its bottom (middle pieces 3 pixels high), BAR_1 grows left
// from BAR_0's left side (middle pieces 4 pixels wide).
const char* const HEALTH = R"(WINDOW "W" PROPERTIES WIDTH 200 HEIGHT 100 END_OF_PROPERTIES CONTROLS
  PROGRESS "Health"
    PROPERTIES POSX 10 POSY 10 WIDTH 120 HEIGHT 80 MAX_SIZE_0 10 MAX_SIZE_1 4 TEXT "Health.Value" END_OF_TEXT
    END_OF_PROPERTIES
    CONTROLS
      BAR_0 "Up" PROPERTIES POSX 60 POSY 40 MODEL MODEL1 "bar_v.mdl" UP_DOWN_ORIENTATION END_OF_MODEL END_OF_PROPERTIES
      END_OF_GUI_COMPONENT "Up"
      BAR_1 "Left" PROPERTIES POSX 40 POSY 30 MODEL MODEL1 "bar_h.mdl" LEFT_RIGHT_ORIENTATION END_OF_MODEL
      END_OF_PROPERTIES END_OF_GUI_COMPONENT "Left"
    END_OF_CONTROLS
  END_OF_GUI_COMPONENT "Health"
END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";

// The segments carry no size or position of their own, so whatever the tests read from them was
// worked out by the stacked bar. With a width of 100, one percent of share is exactly one pixel.
const char* const MIX = R"(WINDOW "W" PROPERTIES WIDTH 200 HEIGHT 100 END_OF_PROPERTIES CONTROLS
  STACKEDBAR "Mix"
    PROPERTIES WIDTH 100 HEIGHT 8 DRAW_NOTHING_WHEN_ZERO END_OF_PROPERTIES
    CONTROLS
      BAR "Red" PROPERTIES MODEL MODEL1 "pixel.mdl" END_OF_MODEL END_OF_PROPERTIES END_OF_GUI_COMPONENT "Red"
      BAR "Green" PROPERTIES MODEL MODEL1 "pixel.mdl" END_OF_MODEL END_OF_PROPERTIES END_OF_GUI_COMPONENT "Green"
      BAR "Blue" PROPERTIES MODEL MODEL1 "pixel.mdl" END_OF_MODEL END_OF_PROPERTIES END_OF_GUI_COMPONENT "Blue"
    END_OF_CONTROLS
  END_OF_GUI_COMPONENT "Mix"
END_OF_CONTROLS END_OF_GUI_COMPONENT "W")";

// Must outlive the window that uses its desktop, which is why each test declares it first: locals
// are destroyed in reverse order.
struct BarScene
{
    BarScene()
    {
        // Piece sizes are chosen so that pixels and counts can't be confused: a vertical piece
        // adds 3 to the height, a horizontal one adds 4 to the width, and pixel.mdl is one pixel
        // wide. The files are written in the constructor, so they exist before a test loads a
        // definition that names them.
        archive.Write("bar_v.mdl", SkinModel({{"D_mid", 6, 3}}));
        archive.Write("bar_h.mdl", SkinModel({{"D_mid", 4, 6}}));
        archive.Write("pixel.mdl", SkinModel({{"D_px", 1, 8}}));
    }
    DrawableScene scene;
    ResourceArchive archive;
};

// Gives the number of middle pieces the skin shows. A missing bar or skin yields -1, which keeps
// it apart from a real bar with 0 pieces, so an expected 0 also proves that the skin exists.
int Count(const CGUIControl* bar)
{
    return bar && bar->GetSkin() ? bar->GetSkin()->GetComponentCount() : -1;
}

}

TEST(CGUIProgressBar, PercentSetsTheBarCountAndTheCaption)
{
    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(HEALTH), 0);
    ASSERT_TRUE(window.GetChild(0)->IsClass("CGUIProgressBar"));
    auto* bar = static_cast<CGUIProgressBar*>(window.GetChild(0));
    EXPECT_TRUE(bar->IsDerivedFrom("CGUIControl"));
    ASSERT_NE(bar->GetBar0(), nullptr);
    ASSERT_NE(bar->GetBar1(), nullptr);
    EXPECT_EQ(bar->GetBar0()->GetName(), "Up");
    EXPECT_EQ(bar->GetMaxSize0(), 10);
    EXPECT_EQ(bar->GetMaxSize1(), 4);
    // -1 lies outside the range 0 to 100 and marks that no percentage has been applied yet.
    EXPECT_EQ(bar->GetPercent(), -1);

    // 55 percent of MAX_SIZE_0 10 is 5.5, and the fraction is dropped, giving 5 pieces. A
    // percentage fills only BAR_0; BAR_1 serves the negative side of ranges and stays at 0.
    bar->SetPercent(55);
    EXPECT_EQ(bar->GetPercent(), 55);
    EXPECT_EQ(Count(bar->GetBar0()), 5);
    EXPECT_EQ(Count(bar->GetBar1()), 0);
    EXPECT_EQ(bar->GetCaption().GetText(), olk::CWString(u"55 %"));

    // Values are clamped before they are stored: 150 is kept as 100 and -5, further down, as 0.
    // The caption shows the clamped value too.
    bar->SetPercent(150);
    EXPECT_EQ(bar->GetPercent(), 100);
    EXPECT_EQ(Count(bar->GetBar0()), 10);
    // The count is changed behind the bar's back as a probe. If the repeated 100 were applied
    // again, the skin would return to 10 pieces instead of keeping 3.
    bar->GetBar0()->GetSkin()->SetComponentCount(3);
    bar->SetPercent(100);   // the same value changes nothing
    EXPECT_EQ(Count(bar->GetBar0()), 3);
    bar->SetPercent(-5);
    EXPECT_EQ(bar->GetPercent(), 0);
    EXPECT_EQ(Count(bar->GetBar0()), 0);
    EXPECT_EQ(bar->GetCaption().GetText(), olk::CWString(u"0 %"));

    // Refreshing forgets the percentage, so the next one applies again.
    bar->RefreshLook();
    EXPECT_EQ(bar->GetPercent(), -1);
}

TEST(CGUIProgressBar, WithoutACaptionTextTheCaptionStaysEmpty)
{
    ControlTestWindow window;
    // This definition has no TEXT entry and only one bar. The count must still follow the
    // percentage, 30 percent of 20 being 6, while the absent BAR_1 has to be tolerated and
    // reported as null.
    ASSERT_EQ(window.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS PROGRESS "P" PROPERTIES MAX_SIZE_0 20
        END_OF_PROPERTIES CONTROLS BAR_0 "B" PROPERTIES MODEL MODEL1 "x.mdl" END_OF_MODEL END_OF_PROPERTIES
        END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "P" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"),
              0);
    auto* bar = static_cast<CGUIProgressBar*>(window.GetChild(0));
    bar->SetPercent(30);
    EXPECT_EQ(Count(bar->GetBar0()), 6);
    EXPECT_TRUE(bar->GetCaption().GetKey().IsEmpty());
    EXPECT_TRUE(bar->GetCaption().GetText().IsEmpty());
    EXPECT_EQ(bar->GetBar1(), nullptr);
}

TEST(CGUIProgressBar, RangeValuesGrowTheBarsAwayFromTheirAnchors)
{
    BarScene scene;
    ASSERT_TRUE(scene.scene.IsReady());
    ControlTestWindow window(nullptr);
    window.SetDesktop(scene.scene.desktop.get());
    ASSERT_EQ(window.LoadDefinitionFromString(HEALTH), 0);
    auto* bar = static_cast<CGUIProgressBar*>(window.GetChild(0));
    CGUIControl* up = bar->GetBar0();
    CGUIControl* left = bar->GetBar1();
    // The pixel checks below multiply counts by the piece size, so they mean something only if the
    // middle model was really found.
    ASSERT_NE(up->GetSkin()->GetSliceModel(1), nullptr);
    // The anchor is the point where both bars meet: BAR_0's left edge at x 60 and its bottom edge,
    // which is its POSY 40 plus its height as loaded. It is read before any value is set, because
    // later values change both position and height.
    EXPECT_EQ(bar->GetAnchorX(), 60);
    EXPECT_EQ(bar->GetAnchorY(), 40 + up->GetHeight());
    const int anchorY = bar->GetAnchorY();

    // 50 is halfway from zero to max, so 5 of 10 pieces show. At 3 pixels each the height is 15,
    // and the top must move to 15 above the anchor for the bottom to stay put.
    bar->SetRangeValue(-100, 100, 0, 50);
    EXPECT_EQ(Count(up), 5);
    EXPECT_EQ(Count(left), 0);
    EXPECT_EQ(up->GetHeight(), 15);
    EXPECT_EQ(up->GetPosY(), anchorY - 15);

    // Halfway down the negative side shows 2 of 4 pieces, 8 pixels wide. The left edge lands at 60
    // - 8 = 52, and BAR_0 is emptied by the same call.
    bar->SetRangeValue(-100, 100, 0, -50);
    EXPECT_EQ(Count(up), 0);
    EXPECT_EQ(Count(left), 2);
    EXPECT_EQ(left->GetWidth(), 8);
    EXPECT_EQ(left->GetPosX(), 60 - 8);

    bar->SetRangeValue(-100, 100, 0, -100);
    EXPECT_EQ(Count(left), 4);
    EXPECT_EQ(left->GetPosX() + left->GetWidth(), 60);

    // An empty side of the range gives no bar instead of a division by zero.
    bar->SetRangeValue(0, 0, 0, 5);
    EXPECT_EQ(Count(up), 0);
    // Here the positive side has a length but the negative one, from zero 0 to min 0, has none, so
    // -5 can't be turned into a share.
    bar->SetRangeValue(0, 10, 0, -5);
    EXPECT_EQ(Count(left), 0);
}

// Two-sided values: the negative side fills by (zero - value) / (zero - min), the positive side by
// (value - zero) / (max - zero); a value past either end fills its side and no more.
TEST(CGUIProgressBar, TwoSidedValuesFillOneSideAndStopAtTheEnds)
{
    BarScene scene;
    ASSERT_TRUE(scene.scene.IsReady());
    ControlTestWindow window(nullptr);
    window.SetDesktop(scene.scene.desktop.get());
    ASSERT_EQ(window.LoadDefinitionFromString(HEALTH), 0);
    auto* bar = static_cast<CGUIProgressBar*>(window.GetChild(0));
    CGUIControl* up = bar->GetBar0();
    CGUIControl* left = bar->GetBar1();
    // One input value with the piece counts expected on the two sides; at most one of them is
    // nonzero.
    struct Case
    {
        int value, up, left;
    };
    // MAX_SIZE_0 10 pieces up, MAX_SIZE_1 4 pieces to the left.
    for (const Case& c : {Case{-50, 0, 2}, Case{25, 2, 0}, Case{0, 0, 0}, Case{100, 10, 0}, Case{-100, 0, 4},
                          Case{500, 10, 0}, Case{-500, 0, 4}}) {
        // The same bar is reused for all values, so each call must also clear the side filled by
        // the one before. 25 of 100 gives 2.5 pieces, cut to 2, while 500 stops at 10 and -500 at
        // 4.
        bar->SetTwoSidedValue(-100, 100, 0, c.value);
        EXPECT_EQ(Count(up), c.up) << c.value;
        EXPECT_EQ(Count(left), c.left) << c.value;
        if (c.left > 0)   // the negative part grows to the left from the zero point
            EXPECT_EQ(left->GetPosX() + left->GetWidth(), bar->GetAnchorX()) << c.value;
    }
}

TEST(CGUIProgressBar, DrawNothingWhenZeroCollapsesEmptyBars)
{
    BarScene scene;
    ASSERT_TRUE(scene.scene.IsReady());
    std::string text = HEALTH;
    // The keyword goes in front of MAX_SIZE_0, inside the PROPERTIES block of the progress bar, so
    // the setting belongs to that control and not to one of its bars.
    text.insert(text.find("MAX_SIZE_0"), "DRAW_NOTHING_WHEN_ZERO ");
    ControlTestWindow window(nullptr);
    window.SetDesktop(scene.scene.desktop.get());
    ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0);
    auto* bar = static_cast<CGUIProgressBar*>(window.GetChild(0));
    EXPECT_TRUE(bar->GetDrawNothingWhenZero());
    // The setting on the progress bar has to reach the skins of its bars at load time, since it is
    // the skin that gives up its size when it has no pieces.
    EXPECT_TRUE(bar->GetBar0()->GetSkin()->IsCollapsible());
    bar->SetPercent(0);
    EXPECT_EQ(bar->GetBar0()->GetWidth(), 0);
    EXPECT_EQ(bar->GetBar0()->GetHeight(), 0);
    // A collapsed bar must be able to come back: 20 percent is 2 pieces of 3 pixels, so the height
    // is 6.
    bar->SetPercent(20);
    EXPECT_EQ(bar->GetBar0()->GetHeight(), 6);
}

TEST(CGUIProgressBar, DefinitionsWriteBackAndClonesFindTheirOwnBars)
{
    ControlTestWindow window;
    std::string text = HEALTH;
    text.insert(text.find("MAX_SIZE_0"), "DRAW_NOTHING_WHEN_ZERO ");
    ASSERT_EQ(window.LoadDefinitionFromString(text.c_str()), 0);
    const std::string written = Written(window);
    for (const char* part : {"PROGRESS \"Health\"", "MAX_SIZE_0 10", "MAX_SIZE_1 4", "DRAW_NOTHING_WHEN_ZERO",
                             "BAR_0 \"Up\"", "BAR_1 \"Left\"", "END_OF_GUI_COMPONENT \"Left\""})
        EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
    ControlTestWindow again;
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    // Comparing the second text with the first, and not with HEALTH, allows for differences in
    // layout or defaults while still catching a property lost or changed on the way.
    EXPECT_EQ(Written(again), written);

    auto* bar = static_cast<CGUIProgressBar*>(window.GetChild(0));
    // Set before cloning, so that the copy has something other than the initial -1 to carry over.
    bar->SetPercent(40);
    // The clone is handed to the caller, who owns it; the unique_ptr frees it at the end of the
    // test.
    std::unique_ptr<CGUIControl> copy(bar->Clone());
    ASSERT_TRUE(copy->IsClass("CGUIProgressBar"));
    auto* twin = static_cast<CGUIProgressBar*>(copy.get());
    ASSERT_NE(twin->GetBar0(), nullptr);
    // The twin's bar pointers must lead to its own children. Pointers copied as they were would
    // still name the original's bars, and a value set on the twin would redraw the original.
    EXPECT_NE(twin->GetBar0(), bar->GetBar0());
    EXPECT_EQ(twin->GetBar0()->GetParent(), twin);
    EXPECT_EQ(twin->GetBar1()->GetName(), "Left");
    EXPECT_EQ(twin->GetPercent(), 40);
    EXPECT_TRUE(twin->GetDrawNothingWhenZero());

    MemoryUsageReport report;
    bar->MemoryReport(report);
    EXPECT_NE(report.Find("GUIProgressBar"), nullptr);

    // A second BAR_0 replaces the first.
    ControlTestWindow twice;
    ASSERT_EQ(twice.LoadDefinitionFromString(R"(WINDOW "W" CONTROLS PROGRESS "P" CONTROLS
        BAR_0 "One" END_OF_GUI_COMPONENT "One" BAR_0 "Two" END_OF_GUI_COMPONENT "Two"
        END_OF_CONTROLS END_OF_GUI_COMPONENT "P" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")"),
              0);
    auto* replaced = static_cast<CGUIProgressBar*>(twice.GetChild(0));
    // The child count shows that the first bar has left the child list as well, not merely that
    // GetBar0 now points at the second one.
    EXPECT_EQ(replaced->GetChildCount(), 1);
    EXPECT_EQ(replaced->GetBar0()->GetName(), "Two");
}

TEST(CGUIProgressBar, BrokenBlocksFail)
{
    // In order: a plain BAR inside a progress bar, an unknown property in a bar, text that ends
    // right after BAR_1, MAX_SIZE_0 on a stacked bar, and BAR_0 inside a stacked bar. The last two
    // show that the two kinds of control don't accept each other's keywords.
    const char* cases[] = {
        R"(WINDOW "W" CONTROLS PROGRESS "P" CONTROLS BAR "B" END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "P" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS PROGRESS "P" CONTROLS BAR_0 "B" PROPERTIES NOPE END_OF_PROPERTIES END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "P" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS PROGRESS "P" CONTROLS BAR_1)",
        R"(WINDOW "W" CONTROLS STACKEDBAR "S" PROPERTIES MAX_SIZE_0 3 END_OF_PROPERTIES END_OF_GUI_COMPONENT "S" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
        R"(WINDOW "W" CONTROLS STACKEDBAR "S" CONTROLS BAR_0 "B" END_OF_GUI_COMPONENT "B" END_OF_CONTROLS END_OF_GUI_COMPONENT "S" END_OF_CONTROLS END_OF_GUI_COMPONENT "W")",
    };
    for (const char* text : cases) {
        CGUIWnd window(nullptr);
        EXPECT_EQ(window.LoadDefinitionFromString(text), -1) << text;
    }
}

TEST(CGUIStackedBar, SegmentsStartEvenAndFollowTheirValues)
{
    BarScene scene;
    ASSERT_TRUE(scene.scene.IsReady());
    ControlTestWindow window(nullptr);
    window.SetDesktop(scene.scene.desktop.get());
    ASSERT_EQ(window.LoadDefinitionFromString(MIX), 0);
    ASSERT_TRUE(window.GetChild(0)->IsClass("CGUIStackedBar"));
    auto* mix = static_cast<CGUIStackedBar*>(window.GetChild(0));
    ASSERT_EQ(mix->GetSegmentCount(), 3);
    // Checks the left edge, piece count and width of the three segments at once. Since a piece is
    // one pixel wide, count and width must agree.
    auto expect = [&](std::array<int, 3> x, std::array<int, 3> count) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(mix->GetSegment(i).bar->GetPosX(), x[i]);
            EXPECT_EQ(Count(mix->GetSegment(i).bar), count[i]);
            EXPECT_EQ(mix->GetSegment(i).bar->GetWidth(), count[i]);
        }
    };
    // A share is a percentage, not a fraction of 1. Three segments start with a third each, before
    // any value has been set.
    EXPECT_NEAR(mix->GetSegment(0).share, 33.333f, 0.001f);
    // Three thirds in single precision end just short of 100.
    expect({0, 33, 66}, {33, 33, 33});

    // Against a total of 4, the values 1 and 3 give shares of 25 and 75. Each segment starts where
    // the previous one ends, so the empty third sits at x 100.
    const float values[] = {1, 3, 0, 99};
    mix->SetValues(4, values, 4);   // the fourth value has no segment
    expect({0, 25, 100}, {25, 75, 0});
    EXPECT_EQ(mix->GetSegment(2).bar->GetHeight(), 0);   // collapsed

    // The first segment takes 60 pixels, the second wants 60 but has 40 left, and the third starts
    // at the end with no room.
    const float over[] = {60, 60, 10};
    mix->SetValues(100, over, 3);   // past the end: cut at the bar's width
    expect({0, 60, 100}, {60, 40, 0});

    // A total of zero has no shares to work out, so the segments get 0 instead of the result of a
    // division by zero.
    mix->SetValues(0, over, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(mix->GetSegment(i).share, 0.0f);
        EXPECT_EQ(mix->GetSegment(i).bar->GetWidth(), 0);
    }
    mix->SplitEvenly();
    expect({0, 33, 66}, {33, 33, 33});
}

TEST(CGUIStackedBar, DefinitionsWriteBackAndClonesFindTheirOwnBars)
{
    ControlTestWindow window;
    ASSERT_EQ(window.LoadDefinitionFromString(MIX), 0);
    const std::string written = Written(window);
    for (const char* part : {"STACKEDBAR \"Mix\"", "DRAW_NOTHING_WHEN_ZERO", "BAR \"Red\"", "BAR \"Blue\""})
        EXPECT_NE(written.find(part), std::string::npos) << part << "\n" << written;
    ControlTestWindow again;
    ASSERT_EQ(again.LoadDefinitionFromString(written.c_str()), 0) << written;
    EXPECT_EQ(Written(again), written);

    auto* mix = static_cast<CGUIStackedBar*>(window.GetChild(0));
    std::unique_ptr<CGUIControl> copy(mix->Clone());
    ASSERT_TRUE(copy->IsClass("CGUIStackedBar"));
    auto* twin = static_cast<CGUIStackedBar*>(copy.get());
    ASSERT_EQ(twin->GetSegmentCount(), 3);
    EXPECT_EQ(twin->GetSegment(1).bar->GetParent(), twin);
    EXPECT_EQ(twin->GetSegment(1).bar->GetName(), "Green");
    // The shares are copied as well, so the twin looks the same without a new call of SetValues.
    EXPECT_FLOAT_EQ(twin->GetSegment(1).share, mix->GetSegment(1).share);
    MemoryUsageReport report;
    mix->MemoryReport(report);
    // A stacked bar is reported under the same name as a progress bar.
    EXPECT_NE(report.Find("GUIProgressBar"), nullptr);
}

TEST(CGUIProgressBar, DesignModePublishesTheMaximalSizes)
{
    ControlTestDesktop desktop;
    ControlTestWindow window(&desktop);
    // Made while design mode is off, so the size property must not be listed.
    CGUIProgressBar plain(&window);
    std::vector<olk::CAString> names;
    plain.ListPropertyNames(names);
    for (const olk::CAString& name : names)
        EXPECT_NE(name, "Max size 0");

    // The mode matters only while the control is being constructed. It is switched off again at
    // once, and the control made in between still offers its two properties.
    desktop.GetGUIWndManager()->SetDesignMode(true);
    CGUIProgressBar designed(&window);
    desktop.GetGUIWndManager()->SetDesignMode(false);
    designed.SetIntProperty("Max size 0", 12);
    designed.SetIntProperty("Max size 1", 7);
    EXPECT_EQ(designed.GetMaxSize0(), 12);
    EXPECT_EQ(designed.GetMaxSize1(), 7);
    int value = 0;
    EXPECT_EQ(designed.GetIntProperty("Max size 1", value), 7);
    names.clear();
    designed.ListPropertyNames(names);
    // The size check comes first as an assertion because indexing a shorter vector below would be
    // undefined.
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "Max size 0");
    EXPECT_EQ(names[1], "Max size 1");
}

// The caption's new text moves its caret; that must leave the anchors alone, or the bar's bottom
// follows the bar wherever it was last drawn.
TEST(CGUIProgressBar, ACaptionedPercentKeepsTheFixedBottom)
{
    BarScene scene;
    ASSERT_TRUE(scene.scene.IsReady());
    ControlTestWindow window(nullptr);
    window.SetDesktop(scene.scene.desktop.get());
    ASSERT_EQ(window.LoadDefinitionFromString(HEALTH), 0);
    auto* bar = static_cast<CGUIProgressBar*>(window.GetChild(0));
    CGUIControl* up = bar->GetBar0();
    // Taken right after loading, as the reference that the later calls must not move.
    const int anchorX = bar->GetAnchorX();
    const int anchorY = bar->GetAnchorY();

    bar->SetRangeValue(-100, 100, 0, 50);   // the bar grows up: its top moves, its bottom stays
    ASSERT_EQ(up->GetPosY() + up->GetHeight(), anchorY);
    // This redraws BAR_0 with 3 pieces and writes a caption while the bar is away from its loaded
    // place, the moment at which an anchor worked out anew from the current position would go
    // wrong.
    bar->SetPercent(30);
    EXPECT_EQ(bar->GetCaption().GetText(), olk::CWString(u"30 %"));
    EXPECT_EQ(bar->GetPercent(), 30);
    EXPECT_EQ(bar->GetAnchorX(), anchorX);
    EXPECT_EQ(bar->GetAnchorY(), anchorY);
    bar->SetRangeValue(-100, 100, 0, 100);
    EXPECT_EQ(Count(up), 10);
    EXPECT_EQ(up->GetPosY() + up->GetHeight(), anchorY);
    // A range value redraws the bars but leaves the stored percentage alone, so it still reads 30
    // while the bar shows 10 pieces.
    EXPECT_EQ(bar->GetPercent(), 30);
}

// A new caption of a stacked bar leaves the shares it was given.
TEST(CGUIStackedBar, ACaptionKeepsTheShares)
{
    BarScene scene;
    ASSERT_TRUE(scene.scene.IsReady());
    ControlTestWindow window(nullptr);
    window.SetDesktop(scene.scene.desktop.get());
    ASSERT_EQ(window.LoadDefinitionFromString(MIX), 0);
    auto* mix = static_cast<CGUIStackedBar*>(window.GetChild(0));
    // Uneven on purpose: if setting the caption split the bar evenly again, the shares would come
    // back as 33.333 instead of 25 and 75.
    const float values[] = {1, 3, 0};
    mix->SetValues(4, values, 3);
    mix->SetCaption(olk::CLocString("Mix"), false);
    EXPECT_FLOAT_EQ(mix->GetSegment(0).share, 25.0f);
    EXPECT_FLOAT_EQ(mix->GetSegment(1).share, 75.0f);
    EXPECT_EQ(mix->GetSegment(1).bar->GetWidth(), 75);
    EXPECT_EQ(mix->GetSegment(2).bar->GetWidth(), 0);
}
