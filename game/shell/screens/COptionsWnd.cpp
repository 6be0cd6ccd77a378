/*
 * Connects the options window's controls with the configuration tree. Fill sets the controls from
 * the configuration and records what is needed to undo or compare: the store's snapshot and
 * m_atFill. Control events then arrive through the binding table, and the change handlers find the
 * option by the sender's name and write its key at once. OnUpdate passes sound settings to the
 * engines while m_filled is set. OK saves and applies the remaining differences from m_atFill,
 * Cancel writes the snapshot back, and both end in Close, which posts the command for the screen
 * to return to.
 */
#include "game/shell/screens/COptionsWnd.h"

#include "game/shell/saves/CProfileManager.h"
#include "game/shell/dialogs/ShellMessageDialog.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/gui/controls/CGUICheckBox.h"
#include "libvorrel/gui/controls/CGUIRadioButton.h"
#include "libvorrel/gui/controls/CGUIScrollBar.h"
#include "libvorrel/gui/controls/CGUITabSheet.h"
#include "libvorrel/gui/lists/CGUISelectBox.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/window/BasicOglWnd.h"
#include "platform/PlatDisplay.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int VALUE_CHANGED = 3;
constexpr int CLICKED = 5;
constexpr int CHECK_BOX_TOGGLED = 8;
constexpr int KEY_TAB = 9;
constexpr int KEY_ENTER = 13;
constexpr int KEY_ESCAPE = 27;

constexpr const char* TAB_SHEET = "TabSheet horizontal";
constexpr const char* GAMMA = "sbGamma";
constexpr const char* VIDEO_MODE = "sbVideoMode";
constexpr const char* ANTIALIASING = "sbAntialiasing";
constexpr const char* ITEM_TEMPLATE = "01";
constexpr int MAX_SAMPLES = 16;
constexpr int RESTART_BUTTONS = 0x20400;

// A null object has no name and matches nothing.
bool NameIs(const CGUIHierarchyObject* object, const char* name)
{
    return object && object->GetName() == name;
}

ConfigFile* Config()
{
    return GetAppConfigFile();
}

int ReadInt(const char* key)
{
    ConfigFile* config = Config();
    return config ? config->GetInt(key) : 0;
}

bool ReadBool(const char* key)
{
    ConfigFile* config = Config();
    return config && config->GetBool(key);
}

// For captions made at run time, such as "50%" or "1024x768@60", where the given string is itself
// the text to show.
olk::CLocString Untranslated(const char* text)
{
    olk::CLocString caption(text);
    caption.SetTextFromKey();
    return caption;
}

} // namespace

// Each binding ties an event type and a control name to a method. The strategic and tactical
// default buttons share one handler, since the store has a single set of defaults.
COptionsWnd::COptionsWnd(GUIScreen* desktop)
    : COptionsScreen(desktop)
{
    Hide();
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::OK, CLICKED, "ButtonOK"));
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::Cancel, CLICKED, "ButtonCancel"));
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::SystemDefaults, CLICKED, "ButtonSystemDefault"));
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::Defaults, CLICKED, "ButtonStrategicDefault"));
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::Defaults, CLICKED, "ButtonTacticalDefault"));
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::KeyDefaults, CLICKED, "ButtonKeyDefault"));
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::OnKeyButtonClicked, CLICKED, ""));
    // This handler and the next serve many controls, so they look the sender up in the option
    // store by name and ignore one that no option names.
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::OnCheckBoxChanged, CHECK_BOX_TOGGLED, ""));
    m_bindings.push_back(new CGUICmdBinding(this, &COptionsWnd::OnValueChanged, VALUE_CHANGED, ""));
    SetTextColorState(1);
}

COptionsWnd::~COptionsWnd()
{
    // The constructor allocated the bindings with new, and the table holds plain pointers, so they
    // are released here.
    FreeNamedEntries(m_bindings);
}

const char* COptionsWnd::GetClassName() const
{
    return "COptionsWnd";
}

bool COptionsWnd::IsClass(const char* name) const
{
    return name && std::strcmp(name, "COptionsWnd") == 0;
}

bool COptionsWnd::IsDerivedFrom(const char* name) const
{
    return (name && std::strcmp(name, "CGUIWnd") == 0) || CGUIWnd::IsDerivedFrom(name);
}

void COptionsWnd::Open()
{
    Reopen();
}

void COptionsWnd::Reopen()
{
    // The flag is raised only after both sheets are filled, because OnUpdate begins to drive the
    // sound engines from then on. Each run also replaces the snapshot and m_atFill, so Cancel
    // returns to the state of the latest run. Options-applied stays false until OK sets it.
    Fill();
    FillKeySheet();
    m_filled = true;
    if (m_profiles)
        m_profiles->SetOptionsApplied(false);
}

bool COptionsWnd::Show()
{
    const bool shown = COptionsScreen::Show();
    SetDefaultCursor();
    return shown;
}

bool COptionsWnd::HandleEvent(const char* senderName, int type, CGUIHierarchyObject* sender)
{
    return HandleBoundEvent(m_bindings, senderName, type, sender);
}

int COptionsWnd::OnKeyDown(int key, int /*repeat*/, int /*flags*/)
{
    // Only the low 16 bits identify the key, so 0x1000D still counts as Enter (13).
    switch (key & 0xFFFF) {
    case KEY_TAB: SelectNextPage(IsShiftDown()); return 0;
    case KEY_ENTER: OK(); return 0;
    case KEY_ESCAPE: Cancel(); return 0;
    default: return 1;
    }
}

void COptionsWnd::OnUpdate()
{
    COptionsScreen::OnUpdate();
    // Runs on each update while the window is filled, which is how a moved volume slider becomes
    // audible without its handler touching the engines. Cancel calls it directly for the same
    // reason.
    if (m_filled && m_profiles)
        m_profiles->GetOptionList().ApplyMultimedia(GetSoundEngine(), GetManager() ? GetManager()->GetMusicEngine() : nullptr);
}

void COptionsWnd::SelectNextPage(bool backwards)
{
    auto* sheet = dynamic_cast<CGUITabSheet*>(FindChild(TAB_SHEET));
    CGUIRadioButton* tabs = sheet ? sheet->GetTabList() : nullptr;
    const int count = tabs ? tabs->GetChildCount() : 0;
    if (count <= 0)
        return;
    int index = sheet->GetSelectedIndex();
    // Wraps at both ends: with four tabs, forward from 3 goes to 0 and backward from 0 goes to 3.
    // With no selection (-1), forward gives the first tab and backward the last.
    index = backwards ? (index <= 0 ? count - 1 : index - 1) : (index + 1 >= count ? 0 : index + 1);
    // The tab has to be checked first, since the sheet shown next is the one belonging to the
    // selected tab.
    tabs->SetItemChecked(index, true);
    sheet->ShowSelectedSheet(true);
}

// ---- Filling -------------------------------------------------------------------------------------

void COptionsWnd::FillVideoModes()
{
    m_videoModes.clear();
    plat::DisplayMode mode;
    // The enumeration runs until the platform has no mode with the next number. The number is kept
    // beside the text because the option stores it, not the position in this list: the second
    // entry here may well be mode 37.
    for (int number = 0; plat::EnumDisplaySettings(number, mode); ++number) {
        if (mode.width != 1024 || mode.height != 768 || mode.bitsPerPixel != 32 || mode.refreshRate == 0)
            continue;
        VideoMode entry;
        entry.text.Format("1024x768@%d", mode.refreshRate);
        entry.modeNumber = number;
        m_videoModes.push_back(entry);
    }
}

void COptionsWnd::FillAntialiasingLevels()
{
    m_antialiasingLevels.clear();
    // One sample is on offer even when the desktop is no BasicOglWnd and nothing can be asked.
    m_antialiasingLevels.push_back(1);
    auto* window = dynamic_cast<BasicOglWnd*>(GetDesktop());
    if (!window)
        return;
    int requested = 0;
    for (;;) {
        // Each request asks for one sample more than the last answer, which skips the counts in
        // between. If the window rounds up to 2, 4 and 8, the requests 1, 2, 3 and 5 give 1, 2, 4
        // and 8; a request for 9 answered with 8 again ends the loop.
        const int found = window->FindMultisampleFormat(requested + 1);
        if (found == requested)
            break;
        // A request for one sample always answers 1, which the list already starts with.
        if (found != m_antialiasingLevels.back())
            m_antialiasingLevels.push_back(found);
        // Stops before asking for more than MAX_SAMPLES: after an answer of 16 the next request
        // would be 17.
        if (found + 1 > MAX_SAMPLES)
            break;
        requested = found;
    }
}

// Rebuilds the box from one of the two lists and selects the item whose value equals the given
// one. The items are added in list order, so an item's index is also its index in the vector, and
// OnValueChanged relies on that.
void COptionsWnd::FillSelectBox(CGUISelectBox* box, int value, bool videoModes)
{
    box->Clear();
    int selected = -1;
    const int count = int(videoModes ? m_videoModes.size() : m_antialiasingLevels.size());
    for (int index = 0; index < count; ++index) {
        olk::CAString text;
        if (videoModes)
            text = m_videoModes[size_t(index)].text;
        else
            text.Format("%d", m_antialiasingLevels[size_t(index)]);
        CGUIControl* item = box->AddItem(ITEM_TEMPLATE, false);
        if (!item)
            break;
        item->SetCaption(Untranslated(text.c_str()), false);
        const int itemValue = videoModes ? m_videoModes[size_t(index)].modeNumber : m_antialiasingLevels[size_t(index)];
        // The value is compared with what the item stands for, not with its position: levels 1, 2,
        // 4 and a value of 4 select index 2. The first match wins, and a value not in the list
        // falls back to the first item.
        if (selected < 0 && itemValue == value)
            selected = index;
    }
    // An empty list (no 1024 x 768 32-bit mode) selects nothing.
    box->SelectByIndex(selected < 0 ? 0 : selected);
    box->Arrange();
}

void COptionsWnd::Fill()
{
    // OK compares these with the configuration to see what the player changed, so they are read
    // before any control can write to it.
    m_atFill.scaleTextures = ReadInt("system/scale_texs");
    m_atFill.shaders = ReadInt("system/shaders");
    m_atFill.trueColor = ReadBool("system/true_color");
    m_atFill.oldVAMode = ReadBool("system/old_va_mode");
    m_atFill.useShaders = ReadBool("system/use_shaders");
    m_atFill.smartGamma = ReadBool("system/smart_gamma");
    // Both lists must be ready before the loop below, which fills the two select boxes from them.
    FillVideoModes();
    FillAntialiasingLevels();
    if (!m_profiles)
        return;
    COptionList& options = m_profiles->GetOptionList();
    ConfigFile* config = Config();
    for (int index = 0; config && index < options.Count(); ++index) {
        const SubOption& option = options.GetEntry(index);
        const char* key = option.name.c_str();
        CGUIHierarchyObject* control = FindChild(option.guiName.c_str());
        if (!control)
            continue;   // an option whose control the definition lacks has nothing to show
        switch (option.typeCode) {
        case SubOption::TYPE_FLOAT:
            if (auto* slider = dynamic_cast<CGUIScrollBar*>(control)) {
                float value = config->GetFloat(key);
                // Slider positions run from 0 to 1, so a stored value outside that range is shown
                // at the nearer end. The gamma kept for Cancel is this limited value.
                value = value < 0.0f ? 0.0f : value > 1.0f ? 1.0f : value;
                slider->SetSliderLength(0.2f);
                slider->SetPosition(value);
                RefreshPercentText(slider);
                if (option.guiName == GAMMA)
                    m_atFill.gamma = value;
            }
            break;
        case SubOption::TYPE_BOOL:
            if (CGUICheckBox* box = CGUICheckBox::AsCheckBox(control))
                box->SetChecked(config->GetBool(key), false);
            break;
        case SubOption::TYPE_INT:
            if (auto* box = dynamic_cast<CGUISelectBox*>(control)) {
                const int value = config->GetInt(key);
                // These two boxes hold values found on this machine, so they are rebuilt on each
                // fill. Any other int option uses the items its box already has and stores the
                // item's index directly.
                if (option.guiName == VIDEO_MODE) {
                    m_atFill.videoMode = value;
                    FillSelectBox(box, value, true);
                } else if (option.guiName == ANTIALIASING) {
                    m_atFill.antialiasing = value;
                    FillSelectBox(box, value, false);
                } else {
                    // A value that is no item's index selects nothing.
                    box->SelectByIndex(value);
                }
            }
            break;
        default: break;
        }
    }
    // Taken from the configuration, not from the controls, so options without a control are in the
    // snapshot too and Cancel restores them with the rest.
    options.ReadCurrentValues();
}

void COptionsWnd::RefreshPercentText(CGUIScrollBar* slider)
{
    if (!slider)
        return;
    // Whole percent, truncated. The stored volumes are hundredths times 0.01, which may lie just below
    // their hundredth (0.8 is 0.79999995): a thousandth of a percent of slack shows them as written.
    olk::CAString text;
    text.Format("%d%%", int(std::trunc(double(slider->GetPosition()) * 100.0 + 1e-3)));
    slider->SetCaption(Untranslated(text.c_str()), false);
}

int COptionsWnd::GetSelectedIndex(const CGUISelectBox* box)
{
    const CGUIControl* selected = box ? box->GetSelectedItem() : nullptr;
    const CGUIHierarchyObject* list = box ? box->GetList() : nullptr;
    if (!selected || !list)
        return -1;
    // The box gives its selected item as an object, so its index is found by comparing pointers
    // along the list.
    for (int index = 0; index < list->GetChildCount(); ++index)
        if (list->GetChild(index) == selected)
            return index;
    return -1;
}

// ---- Changes -------------------------------------------------------------------------------------

void COptionsWnd::OnValueChanged(CGUIHierarchyObject* sender)
{
    // Controls with these two names are not options, so their events end here.
    if (!sender || NameIs(sender, "LisboxGUIMap") || NameIs(sender, "GUIMapItem"))
        return;
    auto* slider = dynamic_cast<CGUIScrollBar*>(sender);
    // Done before the option lookup, so a slider's percent text follows its position even when no
    // option carries its name.
    if (slider && slider->IsClass("CGUIScrollBar"))
        RefreshPercentText(slider);
    for (const char* page : {"SheetSystem", "SheetStrategic", "SheetTactical", "SheetKeyMap"})
        if (NameIs(sender, page))
            return;
    ConfigFile* config = Config();
    if (!m_profiles || !config)
        return;
    COptionList& options = m_profiles->GetOptionList();
    const int index = options.FindByGuiName(sender->GetNameText());
    if (index < 0)
        return;
    const SubOption& option = options.GetEntry(index);
    const char* key = option.name.c_str();
    if (option.typeCode == SubOption::TYPE_FLOAT && slider) {
        const float value = slider->GetPosition();
        // Gamma goes to the window at once so that the player sees it while dragging; the volumes
        // reach the engines through OnUpdate instead.
        if (option.guiName == GAMMA)
            SetGamma(value);
        config->UpdateFloat(key, value);
    } else if (option.typeCode == SubOption::TYPE_INT) {
        auto* box = dynamic_cast<CGUISelectBox*>(sender);
        const int selected = GetSelectedIndex(box);
        // With nothing selected there is no value to store, and the key keeps its old one.
        if (selected < 0)
            return;
        // The reverse of Fill: the index is turned back into the mode number or sample count
        // behind it, so the third item of levels 1, 2, 4 stores 4. The size checks keep an index
        // beyond the list from being read.
        if (option.guiName == VIDEO_MODE) {
            if (selected < int(m_videoModes.size()))
                config->UpdateInt(key, m_videoModes[size_t(selected)].modeNumber);
        } else if (option.guiName == ANTIALIASING) {
            if (selected < int(m_antialiasingLevels.size()))
                config->UpdateInt(key, m_antialiasingLevels[size_t(selected)]);
        } else {
            config->UpdateInt(key, selected);
        }
    }
}

void COptionsWnd::OnCheckBoxChanged(CGUIHierarchyObject* sender)
{
    ConfigFile* config = Config();
    CGUICheckBox* box = CGUICheckBox::AsCheckBox(sender);
    if (!m_profiles || !config || !box)
        return;
    COptionList& options = m_profiles->GetOptionList();
    const int index = options.FindByGuiName(sender->GetNameText());
    // The type is checked as well, so a check box whose name belongs to a float or int option
    // writes nothing.
    if (index >= 0 && options.GetEntry(index).typeCode == SubOption::TYPE_BOOL)
        config->UpdateBool(options.GetEntry(index).name.c_str(), box->IsChecked());
}

// Takes the option's 0..1 value and only affects the display; the configuration is written by the
// caller. A desktop of another type is left alone.
void COptionsWnd::SetGamma(float value)
{
    if (auto* window = dynamic_cast<BasicOglWnd*>(GetDesktop()))
        window->SetGammaFromSetting(value);
}

void COptionsWnd::SetNeutralGamma()
{
    // Passes 1.0 for all three values directly, without going through the option's 0..1 setting.
    if (auto* window = dynamic_cast<BasicOglWnd*>(GetDesktop()))
        window->SetGamma(1.0f, 1.0f, 1.0f);
}

// ---- Leaving -------------------------------------------------------------------------------------

void COptionsWnd::OK(CGUIHierarchyObject*)
{
    // The change handlers have already put the option values into the configuration, so what is
    // left is to write them and the key map to the profile and put the key maps into effect.
    if (m_profiles) {
        m_profiles->GetOptionList().SaveToProfile();
        m_profiles->GetGUIMapList().SaveToProfile();
        m_profiles->ApplyKeyMaps();
        m_profiles->SetOptionsApplied(true);
    }
    GUIScreen* desktop = GetDesktop();
    const int scale = ReadInt("system/scale_texs");
    // The setting is an exponent: 2 gives a scale of 4. The limit of 30 keeps 1 << scale within a
    // positive int. Textures are refreshed only on a real change.
    if (scale != m_atFill.scaleTextures && desktop && desktop->GetTextureManager() && scale >= 0 && scale < 31) {
        desktop->GetTextureManager()->SetTextureScale(1 << scale);
        desktop->GetTextureManager()->RefreshTextures();
    }
    const int shaders = ReadInt("system/shaders");
    if (shaders != m_atFill.shaders && desktop && desktop->GetMaterialManager())
        if (const char* quality = ProgramManager::GetQualityName(shaders))
            desktop->GetMaterialManager()->ChangeQuality(quality);
    // These settings are not applied here; the player is told that a restart is needed. The
    // comparison is with the values at the last fill, so a setting changed and then changed back
    // brings up no message.
    const bool restart = ReadInt("system/video_mode") != m_atFill.videoMode ||
                         ReadInt("system/antialiasing") != m_atFill.antialiasing ||
                         ReadBool("system/true_color") != m_atFill.trueColor ||
                         ReadBool("system/old_va_mode") != m_atFill.oldVAMode ||
                         ReadBool("system/use_shaders") != m_atFill.useShaders ||
                         ReadBool("system/smart_gamma") != m_atFill.smartGamma;
    if (restart)
        shell_message::Run(this, RESTART_BUTTONS, olk::CLocString("ID_CAPTION_TEXT_RESTART_NEEDED"),
                           olk::CLocString("ID_BODY_TEXT_RESTART_NEEDED"));
    Close();
}

void COptionsWnd::Cancel(CGUIHierarchyObject*)
{
    // The handlers wrote every change straight into the configuration, so cancelling means writing
    // the snapshot over it. Gamma was sent to the window directly and is put back separately
    // below.
    if (m_profiles)
        m_profiles->GetOptionList().RestoreValues();
    RestoreKeySheet();
    SetGamma(m_atFill.gamma);
    // Must come before Close, which clears m_filled: after that OnUpdate would no longer pass the
    // restored volumes and sound device to the engines.
    OnUpdate();
    Close();
}

void COptionsWnd::Close()
{
    // Cleared before the origin is checked, so the window stops driving the sound engines in
    // either case. A valid origin of 2 then posts 82.
    m_filled = false;
    if (m_origin < 0 || m_origin >= ORIGIN_COUNT)
        return;
    Hide();
    if (GUIScreen* desktop = GetDesktop())
        desktop->PostCommand(CLOSE_COMMAND + m_origin, this);
}

// Resets every option in the store, not just those on the system page. It differs from Defaults
// only in setting the display to neutral gamma before the refill.
void COptionsWnd::SystemDefaults(CGUIHierarchyObject*)
{
    if (m_profiles)
        m_profiles->GetOptionList().ApplyDefaults();
    SetNeutralGamma();
    Reopen();
}

void COptionsWnd::Defaults(CGUIHierarchyObject*)
{
    if (m_profiles)
        m_profiles->GetOptionList().ApplyDefaults();
    // ApplyDefaults changes only the configuration; the controls show the new values once they are
    // filled again.
    Reopen();
}

void COptionsWnd::KeyDefaults(CGUIHierarchyObject*)
{
    // Touches the key map alone, though the refill that follows covers the option controls as
    // well.
    if (m_profiles)
        m_profiles->GetGUIMapList().ApplyDefaults();
    Reopen();
}
