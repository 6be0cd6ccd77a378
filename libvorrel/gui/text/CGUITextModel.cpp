/*
 * Keeps a block of GUI text with its place, font and colours by state, draws it and edits it.
 * Plain text goes to the printer on each draw, while hypertext is built by Rebuild into m_model,
 * which Draw renders; m_dirty marks that placing or model is out of date. m_caret counts from
 * m_firstVisible, so the absolute position is the sum of the two, and the editing methods end in
 * ScrollToCaret to settle both. m_viewChanged marks the cut copy of editable text from
 * GetDisplayText as stale. ReadDefinition gives a block its own values, and InheritFrom fills gaps
 * from a parent.
 */
#include "libvorrel/gui/text/CGUITextModel.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/objects/CGUIHierarchyObject.h"
#include "libvorrel/gui/text/CGUIHyperElement.h"
#include "libvorrel/gui/drawables/GUIResources.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/gui/windows/GUIScreen.h"
#include "olk/LogFacility.h"

#include <GL/gl.h>

#include <cstdint>

namespace {

// ReadColourBlock and ReadShadingBlock turn a keyword into a list index by subtracting
// KW_TC_DEFAULT or KW_S_DEFAULT, so each of these two runs must stay unbroken and in the order of
// LIST_STATES. Other keywords belong outside them.
enum Keyword
{
    KW_POSX = 1, KW_POSY, KW_ALPHA, KW_INIT_COLORS_FROM_WIN, KW_TEXT_COLOR, KW_END_OF_TEXT, KW_WIDTH, KW_HEIGHT,
    KW_END_OF_TEXT_COLOR,
    // The colour entries, in the order of the colour block; the first twelve map to COLOUR_STATES.
    KW_TC_DEFAULT, KW_TC_FOCUSED, KW_TC_ACTIVE, KW_TC_FOCUSED_AND_ACTIVE, KW_TC_PRESSED, KW_TC_DISABLED,
    KW_TC_CHECKED_AND_DISABLED, KW_TC_CHECKED, KW_TC_CHECKED_AND_PRESSED, KW_TC_CHECKED_AND_FOCUSED,
    KW_TC_CHECKED_AND_ACTIVE, KW_TC_CHECKED_AND_FOCUSED_AND_ACTIVE, KW_TC_CHECKED_AND_FOCUSED_AND_PRESSED,
    KW_TEXT_COLOR_SHADED, KW_TEXT_SHADED, KW_END_OF_TEXT_SHADED,
    // The shading entries, in the same order.
    KW_S_DEFAULT, KW_S_FOCUSED, KW_S_ACTIVE, KW_S_FOCUSED_AND_ACTIVE, KW_S_PRESSED, KW_S_DISABLED,
    KW_S_CHECKED_AND_DISABLED, KW_S_CHECKED, KW_S_CHECKED_AND_PRESSED, KW_S_CHECKED_AND_FOCUSED,
    KW_S_CHECKED_AND_ACTIVE, KW_S_CHECKED_AND_FOCUSED_AND_ACTIVE, KW_S_CHECKED_AND_FOCUSED_AND_PRESSED,
    KW_POSX_RIGHT, KW_POSX_CENTER, KW_POSX_LEFTRIGHT, KW_FONT, KW_HYPERTEXT,
};

// List entries and states differ in two places only: entry 4, PRESSED, is state 5, and entry 5,
// DISABLED, is state 4. SystemColour relies on the same state numbers.
constexpr int LISTED_STATES = CGUITextModel::STATES;
// The state of each colour or shading entry in list order: pressed is listed before disabled.
constexpr int LIST_STATES[LISTED_STATES] = {0, 1, 2, 3, 5, 4, 6, 7, 8, 9, 10, 11};

#define TEXT_KEYWORDS_HEAD                                                                                    \
    {KW_POSX, "POSX"}, {KW_POSY, "POSY"}, {KW_ALPHA, "ALPHA"}, {KW_INIT_COLORS_FROM_WIN, "INIT_COLORS_FROM_WIN"}, \
        {KW_TEXT_COLOR, "TEXT_COLOR"}
#define TEXT_KEYWORDS_TAIL                                                                                    \
    {KW_WIDTH, "WIDTH"}, {KW_HEIGHT, "HEIGHT"}, {KW_END_OF_TEXT_COLOR, "END_OF_TEXT_COLOR"},                  \
        {KW_TC_DEFAULT, "TEXT_COLOR_DEFAULT"}, {KW_TC_FOCUSED, "TEXT_COLOR_FOCUSED"},                         \
        {KW_TC_ACTIVE, "TEXT_COLOR_ACTIVE"}, {KW_TC_FOCUSED_AND_ACTIVE, "TEXT_COLOR_FOCUSED_AND_ACTIVE"},     \
        {KW_TC_PRESSED, "TEXT_COLOR_PRESSED"}, {KW_TC_DISABLED, "TEXT_COLOR_DISABLED"},                       \
        {KW_TC_CHECKED_AND_DISABLED, "TEXT_COLOR_CHECKED_AND_DISABLED"}, {KW_TC_CHECKED, "TEXT_COLOR_CHECKED"}, \
        {KW_TC_CHECKED_AND_PRESSED, "TEXT_COLOR_CHECKED_AND_PRESSED"},                                        \
        {KW_TC_CHECKED_AND_FOCUSED, "TEXT_COLOR_CHECKED_AND_FOCUSED"},                                        \
        {KW_TC_CHECKED_AND_FOCUSED_AND_PRESSED, "TEXT_COLOR_CHECKED_AND_FOCUSED_AND_PRESSED"},                \
        {KW_TC_CHECKED_AND_ACTIVE, "TEXT_COLOR_CHECKED_AND_ACTIVE"},                                          \
        {KW_TC_CHECKED_AND_FOCUSED_AND_ACTIVE, "TEXT_COLOR_CHECKED_AND_FOCUSED_AND_ACTIVE"},                  \
        {KW_TEXT_COLOR_SHADED, "TEXT_COLOR_SHADED"}, {KW_TEXT_SHADED, "TEXT_SHADED"},                         \
        {KW_END_OF_TEXT_SHADED, "END_OF_TEXT_SHADED"}, {KW_S_DEFAULT, "DEFAULT"}, {KW_S_FOCUSED, "FOCUSED"},  \
        {KW_S_ACTIVE, "ACTIVE"}, {KW_S_FOCUSED_AND_ACTIVE, "FOCUSED_AND_ACTIVE"}, {KW_S_PRESSED, "PRESSED"},  \
        {KW_S_DISABLED, "DISABLED"}, {KW_S_CHECKED_AND_DISABLED, "CHECKED_AND_DISABLED"},                     \
        {KW_S_CHECKED, "CHECKED"}, {KW_S_CHECKED_AND_PRESSED, "CHECKED_AND_PRESSED"},                         \
        {KW_S_CHECKED_AND_FOCUSED, "CHECKED_AND_FOCUSED"},                                                    \
        {KW_S_CHECKED_AND_FOCUSED_AND_PRESSED, "CHECKED_AND_FOCUSED_AND_PRESSED"},                            \
        {KW_S_CHECKED_AND_ACTIVE, "CHECKED_AND_ACTIVE"},                                                      \
        {KW_S_CHECKED_AND_FOCUSED_AND_ACTIVE, "CHECKED_AND_FOCUSED_AND_ACTIVE"}, {KW_POSX_RIGHT, "POSX_RIGHT"}, \
        {KW_POSX_CENTER, "POSX_CENTER"}, {KW_POSX_LEFTRIGHT, "POSX_LEFTRIGHT"}, {KW_FONT, "FONT"},            \
        {KW_HYPERTEXT, "HYPERTEXT"}

KeywordTable& ReadTable()
{
    static KeywordTable table = {TEXT_KEYWORDS_HEAD, {KW_END_OF_TEXT, "END_OF_TEXT"}, TEXT_KEYWORDS_TAIL};
    return table;
}

// END_OF_TEXT is absent because WriteDefinition writes neither the text key nor the closing word.
// ReadDefinition expects both, so they have to be written around its output.
KeywordTable& WriteTable()
{
    static KeywordTable table = {TEXT_KEYWORDS_HEAD, TEXT_KEYWORDS_TAIL};
    return table;
}

// The system's interface colours as 0x00BBGGRR: text on windows, grey text, highlighted text.
constexpr uint32_t WINDOW_TEXT = 0x000000;
constexpr uint32_t GRAY_TEXT = 0x808080;
constexpr uint32_t HIGHLIGHT_TEXT = 0xFFFFFF;

int Length(const olk::CWString& text) { return text.GetLength(); }

void ReportBadKeyword(Loader& loader, const char* word, const char* where)
{
    OLK_REPORT("%s: \"%s\" does not belong in %s\n", loader.FileName() ? loader.FileName() : "",
               word[0] ? word : "(end of file)", where);
}

}

CGUITextModel::CGUITextModel(CGUIHierarchyObject* owner) : m_owner(owner) {}

// The copy starts dirty and does not take the source's model, since both destructors would then
// release the same one. m_editable, m_displayText, m_viewChanged and m_lastLength are not taken
// over either.
CGUITextModel::CGUITextModel(const CGUITextModel& source, CGUIHierarchyObject* newOwner)
    : m_x(source.m_x), m_y(source.m_y), m_text(source.m_text), m_firstVisible(source.m_firstVisible),
      m_widthLimit(source.m_widthLimit), m_heightLimit(source.m_heightLimit), m_hypertext(source.m_hypertext),
      m_dirty(true), m_literal(source.m_literal), m_singleLine(source.m_singleLine), m_alpha(source.m_alpha),
      m_font(source.m_font), m_fontOrigin(source.m_fontOrigin), m_margin(source.m_margin), m_owner(newOwner),
      m_ownerWidth(source.m_ownerWidth), m_caret(source.m_caret), m_alignment(source.m_alignment),
      m_coloursFromWindow(source.m_coloursFromWindow), m_coloursGiven(source.m_coloursGiven)
{
    for (int i = 0; i < STATES; ++i) {
        m_colours[i] = source.m_colours[i];
        m_shaded[i] = source.m_shaded[i];
    }
    for (int i = 0; i < 3; ++i)
        m_shadeColour[i] = source.m_shadeColour[i];
}

CGUITextModel::~CGUITextModel()
{
    ReleaseModel();
}

TextPrinter* CGUITextModel::Printer() const
{
    return GetGUITextPrinter(m_owner);
}

// The manager is looked up through m_owner on each call, so the owner must still be usable when
// the destructor runs.
void CGUITextModel::ReleaseModel()
{
    if (!m_model)
        return;
    ModelManager* manager = GetGUIModelManager(m_owner);
    if (!manager || !manager->ReleaseModel(m_model, false))
        m_model = nullptr;   // the window that made it is gone, and its models with it
}

// The caret and the first visible character stay where they were; SetCaret is what holds the caret
// to the new length.
void CGUITextModel::SetText(const olk::CLocString& text)
{
    m_text = text;
    m_dirty = true;
    m_viewChanged = true;
}

void CGUITextModel::Translate(const char* context)
{
    if (m_text.IsEmpty())
        return;
    const GUIScreen* desktop = m_owner ? m_owner->GetDesktop() : nullptr;
    if (desktop && desktop->GetLocalizationPack())
        m_text.Translate(context, *desktop->GetLocalizationPack());
    m_dirty = true;
}

const olk::CLocString& CGUITextModel::GetDisplayText()
{
    if (!m_editable)
        return m_text;
    if (m_viewChanged) {
        // FitToWidth leaves its argument alone when the whole text fits, so the copy must already
        // hold the full text.
        m_displayText = m_text;
        FitToWidth(m_displayText);
        m_viewChanged = false;
    }
    return m_displayText;
}

// Origin 1 marks the font as the block's own: InheritFrom then leaves it alone and WriteDefinition
// writes it out. Without a printer the font becomes index 0.
void CGUITextModel::SetFontByName(const char* name)
{
    TextPrinter* printer = Printer();
    m_font = printer ? printer->FindFont(name) : 0;
    m_fontOrigin = 1;
    m_dirty = true;
}

void CGUITextModel::SetFontIndex(int index)
{
    m_font = index;
    m_fontOrigin = 1;
    m_dirty = true;
}

// m_dirty is not needed here: Draw applies the alpha as it draws, through the materials for
// hypertext and as an argument for plain text.
void CGUITextModel::SetAlpha(float alpha)
{
    if (alpha != m_alpha)
        m_alpha = alpha;
}

// Only fills a gap: a limit read from a definition or set earlier stays as it is.
void CGUITextModel::SetWidthIfUnset(int width)
{
    if (m_widthLimit == NONE && width != NONE) {
        m_widthLimit = width;
        m_dirty = true;
    }
}

void CGUITextModel::SetHeightIfUnset(int height)
{
    if (m_heightLimit == NONE && height != NONE) {
        m_heightLimit = height;
        m_dirty = true;
    }
}

// A state out of range is ignored. m_coloursGiven makes WriteDefinition write a colour block, and
// origin 1 selects the entries that go into it.
void CGUITextModel::SetStateColour(int state, int r, int g, int b)
{
    if (state < 0 || state >= STATES)
        return;
    m_colours[state] = {r, g, b, 1};
    m_coloursGiven = true;
}

// The disabled states 4 and 6 are grey, those from 7 up take the highlight colour and the rest the
// window colour. Red is the lowest byte. Origin 3 marks a default, which the next InheritFrom may
// replace and which a child does not take over as a given colour.
void CGUITextModel::SystemColour(int state, StateColour& colour) const
{
    const uint32_t value = state == 4 || state == 6 ? GRAY_TEXT : state >= 7 ? HIGHLIGHT_TEXT : WINDOW_TEXT;
    colour = {static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
              static_cast<int>((value >> 16) & 0xFF), 3};
}

// A state is settled in this order: its own colour (origin 1), the parent's given or inherited one
// (stored as origin 2, so that it reaches grandchildren too), the system colour, the fallback. If
// the parent gives only state 0, as red, the child gives none and window colours are off, the
// child's state 0 is red with origin 2 and the other eleven are red with origin 3. Origins 2 and 3
// are worked out anew on each call, so a repeated call picks up changes in the parent.
void CGUITextModel::InheritFrom(const CGUITextModel* parent)
{
    if (parent && m_fontOrigin != 1) {
        m_font = parent->m_font;
        m_fontOrigin = 2;
    }
    // Copied before the loop, because its first pass may overwrite m_colours[0].
    StateColour fallback;
    if (parent && parent->m_colours[0].origin != 0) {
        fallback = parent->m_colours[0];
        if (!m_coloursFromWindow)
            m_coloursFromWindow = parent->m_coloursFromWindow;
    } else if (m_colours[0].origin != 0) {
        fallback = m_colours[0];
    }
    fallback.origin = 3;
    if (parent)
        for (int i = 0; i < 3; ++i)
            m_shadeColour[i] = parent->m_shadeColour[i];
    for (int state = 0; state < STATES; ++state) {
        StateColour& colour = m_colours[state];
        if (colour.origin == 1)
            continue;
        if (parent && (parent->m_colours[state].origin == 1 || parent->m_colours[state].origin == 2)) {
            colour = parent->m_colours[state];
            colour.origin = 2;
        } else if (m_coloursFromWindow) {
            SystemColour(state, colour);
        } else {
            colour = fallback;
        }
    }
    if (parent)
        for (int state = 0; state < STATES; ++state)
            m_shaded[state] = parent->m_shaded[state];
    // Font and default colour are built into the hypertext meshes, so those have to be made again.
    m_dirty = true;
}

void CGUITextModel::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(sizeof(CGUITextModel), "GUIText");
}

// False means that there is no built hypertext model, and callers then measure with the printer.
// The extent is that of the last build, even while m_dirty is set.
bool CGUITextModel::ModelExtent(float& width, float& height) const
{
    if (!m_hypertext || !m_model)
        return false;
    const AABBox& box = m_model->GetBoundingBox();
    width = box.max.x - box.min.x;
    height = box.max.y - box.min.y;
    return true;
}

int CGUITextModel::GetHeight()
{
    float width = 0, height = 0;
    if (ModelExtent(width, height))
        return static_cast<int>(height);
    // The shown text, translated or not, from the first visible character: one line height per
    // line, a final line feed adding none.
    TextPrinter* printer = Printer();
    const olk::CWString& text = m_text.GetText();
    const int length = Length(text);
    if (!printer || m_firstVisible >= length)
        return 0;
    // Two lines give 2 with or without a final line feed: either two feeds are counted, or one
    // feed and the open last line.
    int lines = 0;
    for (int i = m_firstVisible < 0 ? 0 : m_firstVisible; i < length; ++i)
        lines += text.c_str()[i] == u'\n' ? 1 : 0;
    if (text.c_str()[length - 1] != u'\n')
        ++lines;
    return lines * printer->GetLineHeight(m_font);
}

// The argument is an absolute index into the text, not one relative to m_firstVisible.
int CGUITextModel::MeasureFromFirstVisible(int to) const
{
    TextPrinter* printer = Printer();
    if (!printer)
        return 0;
    return printer->MeasureRange(m_font, m_text.GetText().c_str(), m_firstVisible, to);
}

int CGUITextModel::GetWidth()
{
    float width = 0, height = 0;
    if (ModelExtent(width, height))
        return static_cast<int>(width);
    return MeasureFromFirstVisible(-1);
}

// m_margin counts from the left edge, the centre or the right edge for an m_alignment of 0, 1 or
// anything else. With an owner 200 wide, a text of 50 and a margin of -10, m_x becomes -10, 65 or
// 140. The whole text is measured, not just the part from m_firstVisible. Hypertext needs its
// model first, or its markup would be measured as plain text.
void CGUITextModel::ApplyAlignment()
{
    const int ownerWidth = m_ownerWidth;
    float modelWidth = 0, modelHeight = 0;
    if (ModelExtent(modelWidth, modelHeight)) {
        if (m_alignment == 0)
            m_x = m_margin;
        else if (m_alignment == 1)
            m_x = static_cast<int>((static_cast<float>(ownerWidth) - modelWidth) * 0.5f + static_cast<float>(m_margin));
        else
            m_x = static_cast<int>(static_cast<float>(ownerWidth) - modelWidth + static_cast<float>(m_margin));
        return;
    }
    TextPrinter* printer = Printer();
    const int width = printer ? printer->MeasureText(m_font, m_text.GetText().c_str()) : 0;
    if (m_alignment == 0)
        m_x = m_margin;
    else if (m_alignment == 1)
        m_x = m_margin + ownerWidth / 2 - width / 2;
    else
        m_x = ownerWidth + m_margin - width;
}

// m_dirty is cleared first, so it is also clear after a failed build. The old model goes before
// the new one is tried. If parsing or layout fails, m_model remains as a new model without text,
// to be released by the next build or the destructor.
bool CGUITextModel::Rebuild()
{
    m_dirty = false;
    if (!m_hypertext)
        return true;
    ReleaseModel();
    if (m_text.GetText().IsEmpty())
        return true;
    ModelManager* manager = GetGUIModelManager(m_owner);
    TextPrinter* printer = Printer();
    if (!manager || !printer)
        return false;
    CGUIHyperDocument document;
    document.SetWidth(m_widthLimit);
    document.SetTextPrinter(printer);
    document.SetSource(m_text.GetText());
    // A full model: its meshes draw with the material manager's materials, which is where the font
    // manager makes one material per font colour.
    m_model = manager->Create(BasicModelBase::KIND_MODEL, false);
    if (!m_model)
        return false;
    m_model->SetName("GUITextModel.txt");
    // Hypertext starts from the colour of state 0 alone; the state given to Draw matters only for
    // plain text.
    HyperStyle style;
    style.font = m_font;
    style.red = static_cast<float>(m_colours[0].r) / 255.0f;
    style.green = static_cast<float>(m_colours[0].g) / 255.0f;
    style.blue = static_cast<float>(m_colours[0].b) / 255.0f;
    style.alignment = 0;
    style.styleBits = 1;
    document.SetStyle(style);
    if (document.Parse(m_literal, false) < 0)
        return false;
    if (!document.Layout(m_singleLine))
        return false;
    return document.BuildGeometry(m_model, 0, 0);
}

void CGUITextModel::Draw(int state, float depth)
{
    if (m_text.GetText().IsEmpty())
        return;
    state = ClampState(state);
    if (m_hypertext) {
        // A rebuild here replaces m_model and placing may change m_x, so this comes before the
        // test and before the first glTranslatef, which the last one must undo with the same
        // values.
        LayOutIfChanged();
        if (!m_model)
            return;
        glTranslatef(static_cast<float>(m_x), static_cast<float>(m_y), depth);
        // The three switches are noted so that only those changed here are put back. The alpha
        // test goes off because it could drop the faint pixels of blended text.
        const bool texture = glIsEnabled(GL_TEXTURE_2D);
        const bool blend = glIsEnabled(GL_BLEND);
        const bool alphaTest = glIsEnabled(GL_ALPHA_TEST);
        if (!texture)
            glEnable(GL_TEXTURE_2D);
        if (!blend)
            glEnable(GL_BLEND);
        if (alphaTest)
            glDisable(GL_ALPHA_TEST);
        MaterialSource* materials = m_model->GetMaterialSource();
        const int meshes = m_model->GetMeshCount();
        auto setAlpha = [&](float alpha) {
            if (!materials)
                return;
            for (int i = 0; i < meshes; ++i) {
                const int id = m_model->GetMeshMaterial(i);
                float colour[4] = {1, 1, 1, 1};
                materials->GetColour(id, colour);
                materials->SetColour(id, colour[0], colour[1], colour[2], alpha);
            }
        };
        // The font manager makes materials by font and colour, so other texts may share them.
        // Without the reset to 1 after rendering, those would fade as well.
        if (m_alpha != 1.0f)
            setAlpha(m_alpha);
        m_model->Render(0, false);
        if (m_alpha != 1.0f)
            setAlpha(1.0f);
        if (!texture)
            glDisable(GL_TEXTURE_2D);
        if (!blend)
            glDisable(GL_BLEND);
        if (alphaTest)
            glEnable(GL_ALPHA_TEST);
        glTranslatef(-static_cast<float>(m_x), -static_cast<float>(m_y), -depth);
        return;
    }
    if (m_dirty) {
        ApplyAlignment();
        m_dirty = false;
    }
    TextPrinter* printer = Printer();
    if (!printer)
        return;
    // Lines are printed down to the bottom of the desktop window, whatever its size.
    const GUIScreen* desktop = m_owner ? m_owner->GetDesktop() : nullptr;
    const int screenHeight = desktop ? desktop->GetHeight() : 0;
    const char16_t* text = m_text.GetText().c_str();
    // The shade goes first, one unit right and down, so that the text covers it. Depths are cut to
    // whole numbers: at depth 5 the shade is drawn at 4 and the text at 5.
    if (m_shaded[state])
        printer->DrawTextMultiline(m_font, static_cast<float>(m_x + 1), static_cast<float>(m_y + 1),
                                   static_cast<float>(static_cast<int>(depth - 0.2f)), m_shadeColour[0] / 255.0f,
                                   m_shadeColour[1] / 255.0f, m_shadeColour[2] / 255.0f, m_alpha, screenHeight, text,
                                   m_firstVisible);
    const StateColour& colour = m_colours[state];
    printer->DrawTextMultiline(m_font, static_cast<float>(m_x), static_cast<float>(m_y),
                               static_cast<float>(static_cast<int>(depth)), colour.r / 255.0f, colour.g / 255.0f,
                               colour.b / 255.0f, m_alpha, screenHeight, text, m_firstVisible);
}

int CGUITextModel::GetCaretOffset()
{
    return MeasureFromFirstVisible(m_firstVisible + m_caret);
}

// An index before the view counts as the start of the view, and the result is held to the width
// limit. Compared as unsigned, a limit of -1 cuts nothing.
int CGUITextModel::GetCharOffset(int index)
{
    const int width = MeasureFromFirstVisible(index > m_firstVisible ? index : m_firstVisible);
    return static_cast<unsigned>(width) > static_cast<unsigned>(m_widthLimit) ? m_widthLimit : width;
}

// m_caret may turn negative here because ScrollToCaret follows: with m_firstVisible 10, position 4
// gives -6, and an editable block then starts its view at 4 with m_caret 0. A position past the
// end is held to the length.
void CGUITextModel::SetCaret(int position)
{
    const int length = Length(m_text.GetText());
    m_caret = position > 0 ? (length < position ? length : position) - m_firstVisible : -m_firstVisible;
    ScrollToCaret();
}

void CGUITextModel::CaretLeft()
{
    if (m_firstVisible + m_caret > 0)
        SetCaret(m_firstVisible + m_caret - 1);
}

void CGUITextModel::CaretRight()
{
    if (m_firstVisible + m_caret < Length(m_text.GetText()))
        SetCaret(m_firstVisible + m_caret + 1);
}

void CGUITextModel::CaretToStart()
{
    m_caret = -m_firstVisible;
    ScrollToCaret();
}

void CGUITextModel::CaretToEnd()
{
    SetCaret(Length(m_text.GetText()));
}

// A block that is not editable does not scroll, so it refuses a character that would bring the
// width up to the limit: 92 plus 8 is already too much for 100. An editable block takes the
// character and lets SetCaret scroll.
bool CGUITextModel::InsertChar(char16_t c)
{
    if (!m_editable) {
        TextPrinter* printer = Printer();
        const int charWidth = printer ? printer->GetCharAdvance(m_font, c) : 0;
        if (static_cast<unsigned>(charWidth + GetWidth()) >= static_cast<unsigned>(m_widthLimit))
            return false;
    }
    const int absolute = m_firstVisible + m_caret;
    if (absolute == Length(m_text.GetText()))
        m_text.AppendChar(c);
    else
        m_text.InsertChar(c, absolute);
    m_dirty = true;
    m_viewChanged = true;
    SetCaret(absolute + 1);
    return true;
}

// Stops at the first refused character; those before it stay in the text, and the return value is
// their number.
int CGUITextModel::InsertText(const olk::CWString& text)
{
    int inserted = 0;
    const int length = Length(text);
    for (int i = 0; i < length && InsertChar(text.c_str()[i]); ++i)
        ++inserted;
    return inserted;
}

void CGUITextModel::DeleteBeforeCaret()
{
    const int absolute = m_firstVisible + m_caret;
    if (absolute <= 0)
        return;
    m_text.EraseText(absolute - 1, 1);
    m_dirty = true;
    m_viewChanged = true;
    SetCaret(absolute - 1);
}

// The absolute caret position stays, but ScrollToCaret must still run so that an editable block
// records the new length.
void CGUITextModel::DeleteAtCaret()
{
    const int absolute = m_firstVisible + m_caret;
    if (absolute >= Length(m_text.GetText()))
        return;
    m_text.EraseText(absolute, 1);
    m_dirty = true;
    m_viewChanged = true;
    ScrollToCaret();
}

// The ends may come in either order: 7 and 3 erase four characters from 3 on and put the caret at
// 3. A negative b is not an end: a is then the start, and EraseText gets a count of -1.
void CGUITextModel::DeleteRange(int a, int b)
{
    const int start = b >= 0 && b < a ? b : a;
    const int count = b < 0 ? -1 : (b > a ? b - a : a - b);
    m_text.EraseText(start, count);
    m_dirty = true;
    m_viewChanged = true;
    SetCaret(start);
}

// A negative count means up to the end, and a start past the end gives an empty string. The count
// is compared with length - from because from + count could overflow. Length 10, from 7 and count
// 5 give 3 characters.
olk::CWString CGUITextModel::Substring(int from, int count) const
{
    const olk::CWString& text = m_text.GetText();
    const int length = Length(text);
    if (from < 0)
        from = 0;
    if (from >= length)
        return olk::CWString();
    if (count < 0 || count > length - from)
        count = length - from;
    olk::CWString out;
    out.Assign(text.c_str() + from, count);
    return out;
}

// Moves the view only as far as the caret needs. A caret before the view becomes its start; if the
// text up to the caret is wider than the limit, characters drop out on the left one at a time.
// With characters 10 wide, a limit of 50 and the caret at 8, m_firstVisible goes from 0 to 3 and
// m_caret becomes 5. The loop stops at the caret at the latest, even if a single character is
// wider than the limit.
void CGUITextModel::ScrollToCaret()
{
    if (m_editable) {
        if (m_caret < 0) {
            m_firstVisible += m_caret;
            m_caret = 0;
            m_viewChanged = true;
        }
        // Held fixed while the loop moves m_firstVisible; m_caret is worked out from it
        // afterwards.
        const int absolute = m_firstVisible + m_caret;
        while (m_firstVisible < absolute &&
               static_cast<unsigned>(MeasureFromFirstVisible(absolute)) > static_cast<unsigned>(m_widthLimit)) {
            ++m_firstVisible;
            m_viewChanged = true;
        }
        m_caret = absolute - m_firstVisible;
        const int length = Length(m_text.GetText());
        if (length != m_lastLength)
            m_viewChanged = true;
        m_lastLength = length;
    }
    // Only the block's own display changes: the owner's look (its anchors, selections, timers and
    // other state a control sets up when it is attached) is not redone for a caret move. An owner that
    // shows the text rebuilds it when the text changes (SetCaption, the edit's own text changes).
    m_dirty = true;
}

// Cuts the text from m_firstVisible to what the limit holds and returns the width. Summed advances
// give a first guess, then MeasureText on the whole piece decides: characters are added while
// there is room and removed while there is too much. With characters 10 wide and a limit of 50 the
// guess takes six, and one is removed again. If the whole text fits unscrolled, or there is no
// printer, display is not touched.
int CGUITextModel::FitToWidth(olk::CLocString& display)
{
    TextPrinter* printer = Printer();
    const olk::CWString& text = m_text.GetText();
    const int length = Length(text);
    const unsigned limit = static_cast<unsigned>(m_widthLimit);
    if (!printer)
        return 0;
    const int whole = printer->MeasureText(m_font, text.c_str());
    if (m_firstVisible == 0 && static_cast<unsigned>(whole) <= limit)
        return whole;
    olk::CWString shown;
    int next = m_firstVisible < 0 ? 0 : m_firstVisible;
    unsigned sum = 0;
    while (next < length) {
        const char16_t c = text.c_str()[next++];
        shown.AppendChar(c);
        sum += static_cast<unsigned>(printer->GetCharAdvance(m_font, c));
        if (sum > limit)
            break;
    }
    int width = printer->MeasureText(m_font, shown.c_str());
    if (!(next >= length && static_cast<unsigned>(width) <= limit)) {
        while (static_cast<unsigned>(width) < limit && next < length) {
            shown.AppendChar(text.c_str()[next++]);
            width = printer->MeasureText(m_font, shown.c_str());
        }
        while (static_cast<unsigned>(width) > limit && shown.GetLength() > 0) {
            shown.Erase(shown.GetLength() - 1, 1);
            width = printer->MeasureText(m_font, shown.c_str());
        }
    }
    display.SetText(shown);
    return width;
}

int CGUITextModel::ReadColourBlock(Loader& loader)
{
    for (;;) {
        // Emptied on each pass, so that a report does not show the word of an earlier one.
        char word[64] = "";
        const int keyword = loader.ReadKeyword(word, sizeof word);
        if (keyword == KW_END_OF_TEXT_COLOR)
            return 0;
        // The thirteenth entry, CHECKED_AND_FOCUSED_AND_PRESSED, names no state and fails below.
        if (keyword >= KW_TC_DEFAULT && keyword < KW_TC_DEFAULT + LISTED_STATES) {
            const int state = LIST_STATES[keyword - KW_TC_DEFAULT];
            // Separate declarators are evaluated in order, which keeps red, green and blue as they
            // stand in the file; as arguments of one call the reads could come in any order.
            const int r = loader.ReadInt(), g = loader.ReadInt(), b = loader.ReadInt();
            m_colours[state] = {r, g, b, 1};
            continue;
        }
        if (keyword == KW_TEXT_COLOR_SHADED) {
            m_shadeColour[0] = loader.ReadInt();
            m_shadeColour[1] = loader.ReadInt();
            m_shadeColour[2] = loader.ReadInt();
            continue;
        }
        ReportBadKeyword(loader, word, "a TEXT_COLOR block");
        return -1;
    }
}

// Naming a state turns its shading on, and nothing in the block turns one off.
int CGUITextModel::ReadShadingBlock(Loader& loader)
{
    for (;;) {
        char word[64] = "";
        const int keyword = loader.ReadKeyword(word, sizeof word);
        if (keyword == KW_END_OF_TEXT_SHADED)
            return 0;
        // As in the colour block, CHECKED_AND_FOCUSED_AND_PRESSED is listed last and names no state.
        if (keyword < KW_S_DEFAULT || keyword >= KW_S_DEFAULT + LISTED_STATES) {
            ReportBadKeyword(loader, word, "a TEXT_SHADED block");
            return -1;
        }
        m_shaded[LIST_STATES[keyword - KW_S_DEFAULT]] = true;
    }
}

// The key comes first but becomes m_text only at END_OF_TEXT, so after a failure the old text is
// still there, while other values read up to then stay changed. Of several position keywords the
// last one decides m_alignment.
int CGUITextModel::ReadDefinition(Loader& loader)
{
    loader.SetKeywordTable(ReadTable());
    const char* token = loader.ReadToken();
    if (!token) {
        OLK_REPORT("%s: a TEXT block ends before its text\n", loader.FileName() ? loader.FileName() : "");
        return -1;
    }
    const olk::CAString key(token);
    bool colourBlockRead = false;
    bool shadingBlockRead = false;
    for (;;) {
        char word[64] = "";
        const int keyword = loader.ReadKeyword(word, sizeof word);
        switch (keyword) {
        case KW_POSX:
            // Here m_x is final at once. The right and centred kinds keep only the margin, because
            // their m_x depends on the text width and is left to ApplyAlignment.
            m_x = m_margin = loader.ReadInt();
            m_alignment = 0;
            break;
        case KW_POSY:
            m_y = loader.ReadInt();
            break;
        case KW_ALPHA:
            m_alpha = loader.ReadFloat();
            break;
        case KW_INIT_COLORS_FROM_WIN:
            m_coloursFromWindow = true;
            break;
        case KW_WIDTH:
            m_widthLimit = loader.ReadInt();
            break;
        case KW_HEIGHT:
            m_heightLimit = loader.ReadInt();
            break;
        case KW_POSX_RIGHT:
            m_margin = loader.ReadInt();
            m_alignment = 2;
            break;
        case KW_POSX_CENTER:
            m_margin = loader.ReadInt();
            m_alignment = 1;
            break;
        case KW_POSX_LEFTRIGHT:
            break;
        case KW_FONT: {
            // The name is read even without a printer, or it would be taken for the next keyword.
            const char* name = loader.ReadToken();
            TextPrinter* printer = Printer();
            m_font = printer && name ? printer->FindFont(name) : 0;
            m_fontOrigin = 1;
            break;
        }
        case KW_HYPERTEXT:
            m_hypertext = true;
            break;
        case KW_TEXT_COLOR:
            // A second block is not one: its entries fail below as keywords of the wrong place.
            if (!colourBlockRead) {
                colourBlockRead = true;
                m_coloursGiven = true;
                if (ReadColourBlock(loader) < 0)
                    return -1;
            }
            break;
        case KW_TEXT_SHADED:
            if (!shadingBlockRead) {
                shadingBlockRead = true;
                if (ReadShadingBlock(loader) < 0)
                    return -1;
            }
            break;
        case KW_END_OF_TEXT:
            m_text = olk::CLocString(key);
            m_dirty = true;
            m_viewChanged = true;
            return 0;
        default:
            ReportBadKeyword(loader, word, "a TEXT block");
            return -1;
        }
    }
}

// Font and colours are written only where their origin is 1, so that inherited ones do not become
// the block's own when the definition is read back.
void CGUITextModel::WriteDefinition(MDSOutStream& out)
{
    out.SetKeywordTable(WriteTable());
    out.WriteKeywordInt(KW_POSY, m_y);
    if (m_alignment == 0)
        out.WriteKeywordInt(KW_POSX, m_x);
    out.WriteKeywordInt(KW_WIDTH, m_widthLimit);
    out.WriteKeywordInt(KW_HEIGHT, m_heightLimit);
    if (m_alpha != 1.0f)
        out.WriteKeywordFloat(KW_ALPHA, m_alpha);
    bool anyShaded = false;
    for (bool shaded : m_shaded)
        anyShaded = anyShaded || shaded;
    // Both lists run parallel to LIST_STATES: entry i must be the keyword for state
    // LIST_STATES[i].
    static const int shadingKeywords[LISTED_STATES] = {
        KW_S_DEFAULT, KW_S_FOCUSED, KW_S_ACTIVE, KW_S_FOCUSED_AND_ACTIVE, KW_S_PRESSED, KW_S_DISABLED,
        KW_S_CHECKED_AND_DISABLED, KW_S_CHECKED, KW_S_CHECKED_AND_PRESSED, KW_S_CHECKED_AND_FOCUSED,
        KW_S_CHECKED_AND_ACTIVE, KW_S_CHECKED_AND_FOCUSED_AND_ACTIVE};
    static const int colourKeywords[LISTED_STATES] = {
        KW_TC_DEFAULT, KW_TC_FOCUSED, KW_TC_ACTIVE, KW_TC_FOCUSED_AND_ACTIVE, KW_TC_PRESSED, KW_TC_DISABLED,
        KW_TC_CHECKED_AND_DISABLED, KW_TC_CHECKED, KW_TC_CHECKED_AND_PRESSED, KW_TC_CHECKED_AND_FOCUSED,
        KW_TC_CHECKED_AND_ACTIVE, KW_TC_CHECKED_AND_FOCUSED_AND_ACTIVE};
    if (anyShaded) {
        out.WriteKeywordLine(KW_TEXT_SHADED);
        for (int i = 0; i < LISTED_STATES; ++i)
            if (m_shaded[LIST_STATES[i]])
                out.WriteKeyword(shadingKeywords[i]);
        out.NewLine();
        out.WriteKeywordLine(KW_END_OF_TEXT_SHADED);
    }
    if (m_coloursFromWindow)
        out.WriteKeywordLine(KW_INIT_COLORS_FROM_WIN);
    if (m_coloursGiven) {
        out.WriteKeywordLine(KW_TEXT_COLOR);
        out.IncIndent();
        for (int i = 0; i < LISTED_STATES; ++i) {
            const StateColour& colour = m_colours[LIST_STATES[i]];
            if (colour.origin == 1)
                out.WriteKeyword3Ints(colourKeywords[i], colour.r, colour.g, colour.b);
        }
        // The shade colour is an entry of the colour block, so it is written only when that block
        // is.
        if (anyShaded)
            out.WriteKeyword3Ints(KW_TEXT_COLOR_SHADED, m_shadeColour[0], m_shadeColour[1], m_shadeColour[2]);
        out.DecIndent();
        out.WriteKeywordLine(KW_END_OF_TEXT_COLOR);
    }
    if (m_fontOrigin == 1) {
        TextPrinter* printer = Printer();
        const char* name = printer ? printer->GetFontName(m_font) : nullptr;
        out.WriteKeywordString(KW_FONT, name ? name : "");
    }
    if (m_hypertext)
        out.WriteKeywordLine(KW_HYPERTEXT);
    if (m_alignment != 0) {
        // The offset is written from the placement as it stands, so bring it up to date first.
        if (m_dirty) {
            // The model is built first because ApplyAlignment takes the width from it.
            if (m_hypertext)
                Rebuild();
            ApplyAlignment();
        }
        TextPrinter* printer = Printer();
        const int width = m_hypertext && m_model ? GetWidth()
                                                 : printer ? printer->MeasureText(m_font, m_text.GetText().c_str())
                                                           : 0;
        // Reverses ApplyAlignment to get the margin back: an owner of 200 and a text of 50 give 50
        // + 140 - 200 = -10 for the right edge and 25 + 65 - 100 = -10 for the centre.
        if (m_alignment == 2)
            out.WriteKeywordInt(KW_POSX_RIGHT, width + m_x - m_ownerWidth);
        else
            out.WriteKeywordInt(KW_POSX_CENTER, width / 2 + m_x - m_ownerWidth / 2);
    }
}
