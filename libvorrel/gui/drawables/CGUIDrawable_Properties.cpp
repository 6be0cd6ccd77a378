// The drawable's level of the property table: its place, size, caption, text colours, clipping,
// skin and scale by name, for tools that inspect GUI objects. Built only while the window manager's
// design flag is set when the object is made.
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/objects/GUIPropertyTable.h"
#include "libvorrel/gui/drawables/GUIResources.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"

#include <string>

namespace {

// Ties a property name to the state index handed to SetTextColor and GetStateTextColor. The index
// is stored rather than taken from the row, so rows can change places without changing which
// colour a name reaches.
struct TextColourProperty
{
    const char* name;
    int state;
};

// Table order; "TC Pressed" comes before "TC Disabled" although it is state 5.
const TextColourProperty TEXT_COLOUR_PROPERTIES[] = {
    {"TC Default", 0}, {"TC Focused", 1}, {"TC Active", 2}, {"TC Focused & Active", 3}, {"TC Pressed", 5},
    {"TC Disabled", 4}, {"TC Checked & Disabled", 6}, {"TC Checked", 7}, {"TC Checked & Pressed", 8},
    {"TC Checked & Focused", 9}, {"TC Checked & Active", 10}, {"TC Checked & Focused & Active", 11},
};

// The names of the font table's valid fonts in index order, joined by single spaces.
std::string FontList(const CGUIDrawable& object)
{
    std::string list;
    TextPrinter* printer = GetGUITextPrinter(&object);
    // Without a text printer the list stays empty; the "Font" property is still added, just with
    // no names to choose from.
    if (!printer)
        return list;
    const FontManager& fonts = printer->GetFontManager();
    for (int font = 0; font < fonts.GetFontCount(); ++font) {
        if (!fonts.IsValidFont(font))
            continue;
        // The separator goes in only once something is in the list, so there is no leading or
        // trailing space: fonts "A" and "B" give "A B".
        if (!list.empty())
            list += ' ';
        list += fonts.GetFontName(font);
    }
    return list;
}

} // namespace

// Fills m_properties through a short-lived GUIPropertyTable. The accessors below make their own
// table object over the same member, so m_properties is what carries the entries from one call to
// the next. Every lambda captures this, so no entry may be used after the drawable is gone.
void CGUIDrawable::BuildPropertyTable()
{
    if (!IsGUIDesignMode(GetDesktop()))
        return;
    GUIPropertyTable table(this, m_properties);
    // Value names are separated by spaces within one string, so a single name cannot contain a
    // space. The style is stored directly, with no further update.
    table.AddEnum(
        "DummyStyle",
        "Empty Border Caption BorderAndCption Full FullAndBorder FullAndCaption FullAndBorderAndCaption NoDummy",
        [this](int32_t style) { m_dummyStyle = style; }, [this] { return int32_t(m_dummyStyle); });
    table.AddInt("PosX", [this](int32_t x) { SetPosX(x); }, [this] { return int32_t(m_posX); });
    table.AddInt("PosY", [this](int32_t y) { SetPosY(y); }, [this] { return int32_t(m_posY); });
    table.AddInt("Layer", [this](int32_t layer) { SetLayer(layer); }, [this] { return int32_t(m_layer); });
    table.AddInt("Width", [this](int32_t w) { SetWidth(w); }, [this] { return int32_t(m_width); });
    table.AddInt("Height", [this](int32_t h) { SetHeight(h); }, [this] { return int32_t(m_height); });
    // The property carries the caption's key in both directions: writing builds a CLocString from
    // it and reading returns GetKey(), so a value that was read can be written back.
    table.AddString(
        "Caption", [this](const char* key) { SetCaption(olk::CLocString(key), true); },
        [this] { return olk::CAString(GetCaption().GetKey()); });
    // These lambdas run when the property is used, not here, and they use m_text without a null
    // check, so the text model must exist at that time.
    table.AddInt("TextX", [this](int32_t x) { SetTextX(x); }, [this] { return int32_t(m_text->GetX()); });
    table.AddInt("TextY", [this](int32_t y) { SetTextY(y); }, [this] { return int32_t(m_text->GetY()); });
    // SetLimits takes width, height and alignment together, so this property, "Text Height" and
    // "Text Alignment" each pass on the current values of the other two. With limits 200 by 50 and
    // alignment 1, writing 300 here calls SetLimits(300, 50, 1).
    table.AddInt(
        "Text Width", [this](int32_t w) { m_text->SetLimits(w, m_text->GetHeightLimit(), m_text->GetAlignment()); },
        [this] { return int32_t(m_text->GetWidthLimit()); });
    table.AddInt(
        "Text Height", [this](int32_t h) { m_text->SetLimits(m_text->GetWidthLimit(), h, m_text->GetAlignment()); },
        [this] { return int32_t(m_text->GetHeightLimit()); });
    for (const TextColourProperty& colour : TEXT_COLOUR_PROPERTIES) {
        // Copied so that both lambdas hold the number by value after the loop has moved on; for
        // "TC Pressed", the fifth row, it is 5.
        const int state = colour.state;
        table.AddColor(
            colour.name, [this, state](int32_t r, int32_t g, int32_t b) { SetTextColor(state, r, g, b); },
            [this, state](int32_t& r, int32_t& g, int32_t& b) { GetStateTextColor(state, r, g, b); });
    }
    // The four clip rectangle values are plain stores; only switching clipping on or off goes
    // through a setter.
    table.AddInt("ClippingAreaPosX", [this](int32_t v) { m_clipX = v; }, [this] { return int32_t(m_clipX); });
    table.AddInt("ClippingAreaPosY", [this](int32_t v) { m_clipY = v; }, [this] { return int32_t(m_clipY); });
    table.AddInt(
        "ClippingAreaWidth", [this](int32_t v) { m_clipWidth = v; }, [this] { return int32_t(m_clipWidth); });
    table.AddInt(
        "ClippingAreaHeight", [this](int32_t v) { m_clipHeight = v; }, [this] { return int32_t(m_clipHeight); });
    table.AddBool(
        "ClippingAreaEnabled", [this](bool on) { SetClippingEnabled(on); }, [this] { return m_clippingEnabled; });
    // Dragging or moving a non-root drawable also turns this on for the duration if it was off, so
    // a value read in the middle of a drag may be the temporary one.
    table.AddBool("RootForGraphics", [this](bool on) { SetGraphicsRoot(on); }, [this] { return m_graphicsRoot; });
    table.AddEnum(
        "Text Alignment", "Left Centered Right", [this](int32_t alignment) { m_text->SetLimits(m_text->GetWidthLimit(), m_text->GetHeightLimit(), alignment); },
        [this] { return int32_t(m_text->GetAlignment()); });
    table.AddBool(
        "Hypertext", [this](bool on) { m_text->SetHypertext(on); }, [this] { return m_text->IsHypertext(); });
    table.AddString(
        "Model0", [this](const char* name) { SetModel(name); }, [this] { return GetModelName(); });
    table.AddString(
        "Model1", [this](const char* name) { SetModel1(name); }, [this] { return GetModelName1(); });
    table.AddString(
        "Model2", [this](const char* name) { SetModel2(name); }, [this] { return GetModelName2(); });
    table.AddInt(
        "ComponentSize", [this](int32_t count) { SetModelSize(count); }, [this] { return int32_t(GetModelSize()); });
    table.AddEnum(
        "ScaleType", "Normal Center Bottom", [this](int32_t type) { SetScaleType(type); },
        [this] { return int32_t(m_scaleType); });
    // The name gives the unit: 100% is 100000, so 50% is written as 50000. The lambdas pass the
    // number through unscaled.
    table.AddInt(
        "ScaleSize(100%=100000)", [this](int32_t percent) { SetScalePercent(percent); },
        [this] { return int32_t(GetScalePercent()); });
    table.AddEnum(
        "ModelOrientation", "TopDown LeftRight",
        [this](int32_t orientation) {
            // With no skin there is nothing to hold the orientation, so the write is dropped. With
            // one, it also changes the axis along which HitTest repeats the middle slice.
            if (m_skin)
                m_skin->SetOrientation(orientation);
        },
        [this] { return int32_t(GetModelOrientation()); });
    // The font list is gathered once, while the table is built. The temporary string behind
    // c_str() lives only until AddEnum returns.
    table.AddEnum(
        "Font", FontList(*this).c_str(), [this](int32_t font) { m_text->SetFontIndex(font); },
        [this] { return int32_t(m_text->GetFont()); });
}

// Once the entries are gone, the accessors below find nothing at this level and pass every name to
// CGUICmdTarget.
void CGUIDrawable::ClearPropertyTable()
{
    GUIPropertyTable(this, m_properties).Clear();
}

// This level is tried first and the base class only when the table reports false, so a name known
// to both is handled here. The other setters follow the same order.
void CGUIDrawable::SetBoolProperty(const char* name, bool value)
{
    if (!GUIPropertyTable(this, m_properties).SetBool(name, value))
        CGUICmdTarget::SetBoolProperty(name, value);
}

void CGUIDrawable::SetStringProperty(const char* name, const char* text)
{
    if (!GUIPropertyTable(this, m_properties).SetString(name, text))
        CGUICmdTarget::SetStringProperty(name, text);
}

void CGUIDrawable::SetColorProperty(const char* name, int red, int green, int blue)
{
    if (!GUIPropertyTable(this, m_properties).SetColor(name, red, green, blue))
        CGUICmdTarget::SetColorProperty(name, red, green, blue);
}

void CGUIDrawable::SetIntProperty(const char* name, int value)
{
    if (!GUIPropertyTable(this, m_properties).SetInt(name, value))
        CGUICmdTarget::SetIntProperty(name, value);
}

// The return value is the property itself, not a success flag: false may simply mean that the
// property is off.
bool CGUIDrawable::GetBoolProperty(const char* name, bool& value)
{
    if (GUIPropertyTable(this, m_properties).GetBool(name, value))
        return value;
    return CGUICmdTarget::GetBoolProperty(name, value);
}

olk::CAString& CGUIDrawable::GetStringProperty(const char* name, olk::CAString& text)
{
    if (GUIPropertyTable(this, m_properties).GetString(name, text))
        return text;
    return CGUICmdTarget::GetStringProperty(name, text);
}

void CGUIDrawable::GetColorProperty(const char* name, int& red, int& green, int& blue)
{
    if (!GUIPropertyTable(this, m_properties).GetColor(name, red, green, blue))
        CGUICmdTarget::GetColorProperty(name, red, green, blue);
}

// As with the bool getter, the number is both stored in value and returned, so a result of 0 does
// not tell a missing property from a zero one.
int CGUIDrawable::GetIntProperty(const char* name, int& value)
{
    if (GUIPropertyTable(this, m_properties).GetInt(name, value))
        return value;
    return CGUICmdTarget::GetIntProperty(name, value);
}

// Takes the value by its name, such as "LeftRight" for "ModelOrientation", while the entry's own
// setter receives an integer.
void CGUIDrawable::SetEnumProperty(const char* name, const char* valueName)
{
    if (!GUIPropertyTable(this, m_properties).SetEnum(name, valueName))
        CGUICmdTarget::SetEnumProperty(name, valueName);
}

olk::CAString& CGUIDrawable::GetEnumProperty(const char* name, olk::CAString& valueName)
{
    if (GUIPropertyTable(this, m_properties).GetEnum(name, valueName))
        return valueName;
    return CGUICmdTarget::GetEnumProperty(name, valueName);
}

// Unlike the accessors, this does not stop at the first level that answers: the same vector goes
// through this table and then on to the base class.
std::vector<olk::CAString>& CGUIDrawable::ListPropertyNames(std::vector<olk::CAString>& names)
{
    GUIPropertyTable(this, m_properties).ListNames(names);
    return CGUICmdTarget::ListPropertyNames(names);
}
