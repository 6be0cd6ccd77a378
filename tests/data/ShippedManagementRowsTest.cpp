// The bases overview row of the shipped base management window, read by the toolkit: every part lies
// inside the row, and the texts the window writes into a row fit their labels at their font in
// both languages.
#include "tests/data/ShippedPackTest.h"
#include "tools/datacheck/ScreenReaders.h"

#include "game/shell/screens/ShellScreens.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/gui/windows/CGUIWnd.h"
#include "libvorrel/render/text/FontManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class ShippedManagementRows : public ShippedPackTest
{
};

// The texts a row can show, by the label that shows them: the states' words (translated in the
// window's section), the largest percentage and a long remaining time as the window formats them.
struct RowText
{
    const char* label;
    const char* key;        // a text key of the window's section, or null
    const char16_t* text;   // a number the window sets untranslated
};

constexpr RowText ROW_TEXTS[] = {
    {"LabelBuildingStatus", "ID_STATUS_CONSTRUCT", nullptr},
    {"LabelBuildingStatus", "ID_STATUS_IDLE", nullptr},
    {"LabelBuildingStatus", "ID_STATUS_WORK", nullptr},
    {"LabelProgress", nullptr, u"100%"},
    {"LabelBuildingETA", nullptr, u"99d 23h"},
};

TEST_F(ShippedManagementRows, TheOverviewRowHoldsItsPartsAndItsTextsInBothLanguages)
{
    const char* path = GetGameWindowFile(GW_MANAGEMENT);
    std::unique_ptr<CGUIWnd> window = datacheck::MakeScreenReader(path);
    ASSERT_EQ(window->LoadDefinition(path), 0);
    auto* list = dynamic_cast<CGUIListBox*>(window->FindChild("ListboxBasesB"));
    ASSERT_NE(list, nullptr);
    // A row as the window makes it: a copy of the list's template.
    CGUIWnd* row = list->AddTemplateItem("ControlItem", true);
    ASSERT_NE(row, nullptr);
    ASSERT_GE(row->GetChildCount(), 7);
    for (int i = 0; i < row->GetChildCount(); ++i) {
        const CGUIWnd* part = CGUIWnd::AsWnd(row->GetChild(i));
        ASSERT_NE(part, nullptr);
        SCOPED_TRACE(part->GetNameText());
        EXPECT_GE(part->GetPosX(), 0);
        EXPECT_GE(part->GetPosY(), 0);
        EXPECT_LE(part->GetPosX() + part->GetWidth(), row->GetWidth());
        EXPECT_LE(part->GetPosY() + part->GetHeight(), row->GetHeight());
    }
    // The building's icon is drawn at half its size: the 48-pixel building icons fill the row.
    const CGUIWnd* icon = CGUIWnd::AsWnd(row->FindChild("LabelIconBuildingType"));
    ASSERT_NE(icon, nullptr);
    EXPECT_LE(48.0f * icon->GetScale(), float(row->GetHeight()));

    FontManager fonts;
    ASSERT_TRUE(fonts.Init("Share/Configs/Fonts/fonttable.txt"));
    olk::CFatVirtualFileSystem pack(ShippedLocalizationPath().c_str(), olk::VFS_READ);
    ASSERT_TRUE(pack.IsValid());
    const std::vector<std::unique_ptr<LocalizationLanguage>> languages = ReadLanguages(pack);
    ASSERT_EQ(languages.size(), 2u);
    for (const auto& language : languages) {
        SCOPED_TRACE(language->name.c_str());
        for (const RowText& entry : ROW_TEXTS) {
            const CGUIWnd* label = CGUIWnd::AsWnd(row->FindChild(entry.label));
            ASSERT_NE(label, nullptr) << entry.label;
            const char16_t* text = entry.text;
            if (entry.key)
                for (const auto& package : language->packages)
                    if (package->name == "ManagementWnd")
                        for (const LocalizationString& string : package->entries)
                            if (string.key == entry.key)
                                text = string.text.GetBuffer();
            ASSERT_NE(text, nullptr) << entry.key;
            // The row's labels write in the normal font.
            const int font = fonts.FindFont("normal");
            ASSERT_NE(font, 0);
            EXPECT_LE(label->GetTextX() + fonts.MeasureTextRange(font, text, 0, -1), label->GetWidth())
                << entry.label << " " << (entry.key ? entry.key : "");
        }
        // The names of the areas (a base is named after its area) and of the building types.
        const CGUIWnd* baseName = CGUIWnd::AsWnd(row->FindChild("LabelBaseName"));
        const CGUIWnd* buildingName = CGUIWnd::AsWnd(row->FindChild("LabelBuildingName"));
        ASSERT_TRUE(baseName && buildingName);
        const int font = fonts.FindFont("normal");
        int names = 0;
        for (const auto& package : language->packages) {
            const CGUIWnd* label = package->name == "Territory" ? baseName : package->name == "Building" ? buildingName : nullptr;
            if (!label)
                continue;
            for (const LocalizationString& string : package->entries) {
                const std::string key = string.key.c_str() ? string.key.c_str() : "";
                if (key.size() < 6 || key.compare(key.size() - 6, 6, "::NAME") != 0)
                    continue;
                ++names;
                EXPECT_LE(label->GetTextX() + fonts.MeasureTextRange(font, string.text.GetBuffer(), 0, -1), label->GetWidth())
                    << package->name.c_str() << "/" << key;
            }
        }
        EXPECT_GT(names, 20);
    }
    EXPECT_EQ(reports, std::vector<std::string>{});
}

} // namespace
