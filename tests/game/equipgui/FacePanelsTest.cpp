// The face and attributes panels as a definition makes them: the soldier's name, level and attribute
// rows, clones that stay panels, rows the definition lacks, and no soldier.

#include "game/equipgui/CUnitAttrsPanel.h"
#include "game/equipgui/CXichtPanel.h"
#include "game/strat/people/CCharacter.h"
#include "game/strat/people/CStratUnit.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/gui/windows/CGUIWnd.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// A window that makes the two panels for their definition blocks.
class Host : public CGUIWnd
{
public:
    Host() : CGUIWnd(nullptr) { SetCustomChildrenByParent(true); }
    // The return value tells the loader how the block went: 0 for a keyword that is neither panel,
    // -1 when the panel's own definition fails to read, 1 once the panel has been added.
    int ReadCustomChild(Loader& loader) override
    {
        static KeywordTable table = {{1, "XICHT_PANEL"}, {2, "UNIT_ATTRS_PANEL"}};
        loader.SetKeywordTable(table);
        const int keyword = loader.ReadKeyword();
        if (keyword != 1 && keyword != 2)
            return 0;
        // The panel belongs to the window whose block is being read, which need not be this host;
        // with no originator set, the host itself is the container.
        CGUIWnd* container = GetCustomChildOriginator() ? GetCustomChildOriginator() : this;
        CGUIControl* panel = keyword == 1 ? static_cast<CGUIControl*>(new CXichtPanel(container))
                                          : static_cast<CGUIControl*>(new CUnitAttrsPanel(container));
        // A panel that fails to read is not yet a child of the container, so it has to be deleted
        // here.
        if (panel->ReadDefinition(loader) != 0) {
            delete panel;
            return -1;
        }
        // Init runs after the read because the label rows it works with are children that come
        // from the definition.
        if (keyword == 2)
            static_cast<CUnitAttrsPanel*>(panel)->Init();
        container->AddChild(panel, true);
        return 1;
    }
};

std::string Row(int i)
{
    // Row(2) gives a label called Attribute2 with empty text; the name is repeated at the end of
    // the block to close it.
    return "LABEL \"Attribute" + std::to_string(i) +
           "\" PROPERTIES POSX 0 POSY 0 WIDTH 100 HEIGHT 16 TEXT \"\" POSX 0 POSY 0 FONT \"normal\" END_OF_TEXT "
           "END_OF_PROPERTIES END_OF_GUI_COMPONENT \"Attribute" +
           std::to_string(i) + "\"\n";
}

std::u16string TextOf(const CGUIWnd* control)
{
    // A missing control gives a text of its own, so it fails a comparison instead of passing for
    // an empty label or being dereferenced.
    return control ? std::u16string(control->GetCaption().GetText().c_str()) : u"(missing)";
}

std::u16string Wide(const std::string& text)
{
    // Widens character by character, which is right for the plain digits passed here but not for
    // multi-byte text.
    return std::u16string(text.begin(), text.end());
}

const char* const PANEL_PROPS = " PROPERTIES POSX 0 POSY 0 WIDTH 100 HEIGHT 100 TEXT \"\" POSX 0 POSY 0 FONT \"normal\" "
                                "END_OF_TEXT END_OF_PROPERTIES ";

std::unique_ptr<CStratUnit> Soldier()
{
    auto unit = std::make_unique<CStratUnit>(1, 1, 0);
    unit->name.SetText(olk::CWString(u"Kestrel"));
    unit->GetCharacter()->currentLevel = 4;
    // Attributes 0 to 5 get 10, 20 and so on up to 60, all different, so a row filled from the
    // wrong attribute shows up.
    for (int i = 0; i < 6; ++i)
        unit->GetCharacter()->GetAttribute(i).SetDistLevel(10 * (i + 1));
    return unit;
}

TEST(FacePanels, TheFaceShowsTheSoldiersNameAndKeepsItsClassInClones)
{
    Host host;
    ASSERT_EQ(host.LoadDefinitionFromString((std::string("WINDOW \"W\" CONTROLS XICHT_PANEL \"Face\"") + PANEL_PROPS +
                                             "END_OF_GUI_COMPONENT \"Face\" END_OF_CONTROLS END_OF_GUI_COMPONENT \"W\"")
                                                .c_str()),
              0);
    auto* face = static_cast<CXichtPanel*>(host.FindChild("Face"));
    ASSERT_NE(face, nullptr);
    ASSERT_TRUE(face->IsClass("CXichtPanel"));
    EXPECT_TRUE(face->IsDerivedFrom("CGUIControl"));
    auto soldier = Soldier();
    face->SetUnit(0, soldier.get(), 1);
    EXPECT_EQ(TextOf(face), u"Kestrel");
    EXPECT_EQ(face->GetShownLevel(), 4);
    // The clone comes back as the base type, so its class is checked before the cast. It still
    // points at the soldier, and being declared after him it is destroyed first.
    std::unique_ptr<CGUIControl> copy(face->Clone());
    ASSERT_TRUE(copy->IsClass("CXichtPanel"));
    EXPECT_EQ(static_cast<CXichtPanel*>(copy.get())->GetUnit(), soldier.get());
    // With no soldier the name empties and the level falls to 0, so nothing of the previous one
    // stays on show.
    face->SetUnit(0, nullptr, 1);
    EXPECT_EQ(TextOf(face), u"");
    EXPECT_EQ(face->GetShownLevel(), 0);
}

TEST(FacePanels, TheAttributesFillTheRowsTheDefinitionHas)
{
    Host host;
    // Row 3 is missing: the others are filled all the same.
    std::string rows;
    for (int i : {0, 1, 2, 4, 5})
        rows += Row(i);
    ASSERT_EQ(host.LoadDefinitionFromString((std::string("WINDOW \"W\" CONTROLS UNIT_ATTRS_PANEL \"Attrs\"") + PANEL_PROPS +
                                             "CONTROLS " + rows +
                                             "END_OF_CONTROLS END_OF_GUI_COMPONENT \"Attrs\" END_OF_CONTROLS "
                                             "END_OF_GUI_COMPONENT \"W\"")
                                                .c_str()),
              0);
    auto* panel = static_cast<CUnitAttrsPanel*>(host.FindChild("Attrs"));
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsClass("CUnitAttrsPanel"));
    // Null is the answer both for a row the definition left out and for indices outside 0 to 5.
    EXPECT_EQ(panel->GetRow(3), nullptr);
    EXPECT_EQ(panel->GetRow(6), nullptr);
    EXPECT_EQ(panel->GetRow(-1), nullptr);
    auto soldier = Soldier();
    panel->SetUnit(soldier.get());
    EXPECT_EQ(TextOf(panel), u"Kestrel");
    for (int i : {0, 1, 2, 4, 5}) {
        const std::u16string text = TextOf(panel->GetRow(i));
        // Only the end of the text is compared, as the row may put other words before the total;
        // for row 4 the expected ending is two spaces and 50.
        const std::u16string total = u"  " + Wide(std::to_string(10 * (i + 1)));
        // The length is checked first because the subtraction in the next line would wrap round
        // for a shorter text.
        ASSERT_GE(text.size(), total.size()) << i;
        EXPECT_EQ(text.substr(text.size() - total.size()), total) << i;
    }
    // Clearing the soldier empties the rows and also drops the panel's pointer before the soldier
    // is destroyed, which happens ahead of the host.
    panel->SetUnit(nullptr);
    EXPECT_EQ(TextOf(panel->GetRow(0)), u"");
    EXPECT_EQ(panel->GetUnit(), nullptr);
}

} // namespace
