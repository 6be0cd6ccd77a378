/*
 * Measures and draws on-screen text by forwarding font questions to the font manager it owns and
 * by wrapping glyph drawing in saved and restored OpenGL state. DrawText8 and DrawTextW bracket
 * the manager's draw call between BeginDrawing and EndDrawing, while the widened, printf and
 * multi-line variants convert or cut their text and end in DrawTextW. EndDrawing may run only
 * after BeginDrawing answered true, because a refusal leaves nothing pushed. Fonts come from the
 * table that Init reads, so Init belongs before drawing or measuring.
 */
#include "libvorrel/render/text/TextPrinter.h"

#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <vector>

TextPrinter::TextPrinter(MaterialManager* materials)
    : m_materials(materials), m_fontManager(std::make_unique<FontManager>(materials))
{
}

// Defined here, where FontManager is a complete type, because unique_ptr needs that to delete it.
TextPrinter::~TextPrinter() = default;

bool TextPrinter::Init()
{
    return m_fontManager->Init(FONT_TABLE_FILE);
}

int TextPrinter::GetLineHeight(int font) const
{
    return m_fontManager->GetFontHeight(font);
}

int TextPrinter::GetTextHeight(int font, const char* text) const
{
    if (text == nullptr || text[0] == '\0')
        return 0;
    int lines = 0;
    const char* p = text;
    for (; *p != '\0'; ++p)
        lines += *p == '\n' ? 1 : 0;
    // p stands on the terminator, and the early return for empty text keeps p[-1] valid. A last
    // line without a line feed still counts: "a\nb" gives 2 lines, "a\n" gives 1.
    if (p[-1] != '\n')
        ++lines;
    return lines * GetLineHeight(font);
}

int TextPrinter::GetCharAdvance(int font, int c) const
{
    return m_fontManager->GetCharAdvance(font, c);
}

int TextPrinter::FindFont(const char* name) const
{
    return m_fontManager->FindFont(name);
}

const char* TextPrinter::GetFontName(int font) const
{
    return m_fontManager->GetFontName(font);
}

void TextPrinter::ListFontNames(std::string& out) const
{
    int count = m_fontManager->GetFontCount();
    for (int i = 0; i < count; ++i) {
        if (!m_fontManager->IsValidFont(i))
            continue;
        out += m_fontManager->GetFontName(i);
        if (i != count - 1)
            out += ' ';
    }
}

std::u16string TextPrinter::Widen(const char* text)
{
    std::u16string wide;
    // The cast through signed char extends the sign, so bytes from 0x80 up land at the top of the
    // 16-bit range: 0xE9 becomes 0xFFE9, while 'A' stays 0x0041. A null text gives an empty
    // string.
    for (const char* p = text; p != nullptr && *p != '\0'; ++p)
        wide += static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(*p)));
    return wide;
}

int TextPrinter::MeasureText(int font, const char16_t* text) const
{
    return m_fontManager->MeasureTextRange(font, text, 0, -1);
}

int TextPrinter::MeasureRange(int font, const char16_t* text, int from, int to) const
{
    return m_fontManager->MeasureTextRange(font, text, from, to);
}

int TextPrinter::MeasureText8(int font, const char* text) const
{
    std::u16string wide = Widen(text);
    return MeasureText(font, wide.c_str());
}

// Measures ever longer prefixes until one reaches x, then picks the nearer of that boundary and
// the one before it; a tie goes to the later. With prefix widths 10, 20 and 30, x = 14 returns 1
// and becomes 10, x = 15 returns 2 and becomes 20, and x = 100 returns 3 and becomes 30. Null or
// empty text returns 0 and leaves x alone.
int TextPrinter::HitTest(int font, const char16_t* text, int& x) const
{
    if (text == nullptr || text[0] == 0)
        return 0;
    if (x < 0)
        x = 0;
    int count = 0;
    int before = 0;
    int after = 0;
    while (text[count] != 0) {
        before = after;
        ++count;
        after = MeasureRange(font, text, 0, count);
        if (after >= x)
            break;
    }
    if (x - before >= after - x) {
        x = after;
        return count;
    }
    x = before;
    return count - 1;
}

bool TextPrinter::BeginDrawing(int font, float x, float y, float z, float r, float g, float b, float a,
                               SavedState& saved) const
{
    Font* f = m_fontManager->GetFont(font);
    VertexArrayManager* arrays = f != nullptr ? f->GetVertexArrays() : nullptr;
    // The refusals come before the first GL change, so a false result needs no EndDrawing.
    if (f == nullptr || m_materials == nullptr || f->GetMaterialId() < 0 || arrays == nullptr ||
        f->GetPositionBuffer() < 0 || f->GetTexCoordBuffer() < 0)
        return false;
    saved.texture2D = glIsEnabled(GL_TEXTURE_2D);
    saved.alphaTest = glIsEnabled(GL_ALPHA_TEST);
    saved.blend = glIsEnabled(GL_BLEND);
    // Bindings, blend function, texture environment and client arrays come back on the pops.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    if (!saved.texture2D)
        glEnable(GL_TEXTURE_2D);
    if (saved.alphaTest)
        glDisable(GL_ALPHA_TEST);

    // The font's material: its alpha atlas modulating the colour, blended over what is there.
    const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    int vertexFlags = 0;
    int unitMap[MaterialSource::UNIT_COUNT];
    std::vector<VertexAttribRequest> requests;
    // White selects the font's own material, so a text colour needs no coloured copy; the colour
    // comes from glColor4f below.
    m_materials->BeginMaterial(m_fontManager->GetFontMaterial(font, white), 0, vertexFlags, unitMap, requests);

    glColor4f(r, g, b, a);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The caller's y is the top of the line, so the ascender moves the origin down to the
    // baseline: y = 100 with an ascender of 12 draws from 112.
    glTranslatef(x, y + float(f->GetAscender()), z);

    // GL ties an array pointer to the buffer bound when it is set, so each bind must precede its
    // pointer call.
    arrays->BindVertexBuffer(f->GetTexCoordBuffer());
    if (vertexFlags & 1)   // the material samples texture-coordinate set 0
        arrays->SetArrayPointer(GL_TEXTURE_COORD_ARRAY, 2, GL_FLOAT, 0, f->GetTexCoordBuffer(), 0, 0);
    arrays->BindVertexBuffer(f->GetPositionBuffer());
    arrays->SetArrayPointer(GL_VERTEX_ARRAY, 2, GL_FLOAT, 0, f->GetPositionBuffer(), 0, 0);
    return true;
}

void TextPrinter::EndDrawing(int font, const SavedState& saved) const
{
    m_fontManager->GetFont(font)->GetVertexArrays()->DisableArray(GL_TEXTURE_COORD_ARRAY, 0);
    // The attribute stacks do not hold matrices, so the translation needs its own pop.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    if (!saved.blend)
        glDisable(GL_BLEND);
    if (saved.alphaTest)
        glEnable(GL_ALPHA_TEST);
    if (!saved.texture2D)
        glDisable(GL_TEXTURE_2D);
    glPopClientAttrib();
    glPopAttrib();
}

void TextPrinter::DrawText8(int font, float x, float y, float z, float r, float g, float b, float a,
                            const char* text) const
{
    SavedState saved{};
    if (text == nullptr || !BeginDrawing(font, x, y, z, r, g, b, a, saved))
        return;
    m_fontManager->DrawText8(font, text);
    EndDrawing(font, saved);
}

void TextPrinter::DrawTextWidened(int font, float x, float y, float z, float r, float g, float b, float a,
                                  const char* text) const
{
    if (text == nullptr)
        return;
    std::u16string wide = Widen(text);
    DrawTextW(font, x, y, z, r, g, b, a, wide.c_str());
}

void TextPrinter::Printf(int font, float x, float y, float z, float r, float g, float b, float a,
                         const char* format, ...) const
{
    if (format == nullptr)
        return;
    char buffer[PRINTF_BUFFER];
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    // vsnprintf returns the length the full text would need, so a value above 255 only means that
    // the text was cut; a negative one is a formatting error.
    if (written < 0)
        return;
    DrawTextWidened(font, x, y, z, r, g, b, a, buffer);
}

void TextPrinter::DrawTextW(int font, float x, float y, float z, float r, float g, float b, float a,
                            const char16_t* text) const
{
    SavedState saved{};
    if (text == nullptr || !BeginDrawing(font, x, y, z, r, g, b, a, saved))
        return;
    m_fontManager->DrawTextW(font, text);
    EndDrawing(font, saved);
}

void TextPrinter::DrawTextMultiline(int font, float x, float y, float z, float r, float g, float b, float a,
                                    int maxHeight, const char16_t* text, int startIndex) const
{
    if (text == nullptr || startIndex < 0)
        return;
    int length = 0;
    while (text[length] != 0)
        ++length;
    if (startIndex >= length)
        return;
    int lineHeight = GetLineHeight(font);
    int line = 0;
    int start = startIndex;
    for (int i = startIndex; i < length; ++i) {
        if (text[i] != u'\n')
            continue;
        if (line * lineHeight > maxHeight)
            return;
        // The test i > start keeps the look back inside the current line. In "ab\r\ncd" the feed
        // is at 3 and the return at 2, so the piece is "ab" and the next one starts at 4.
        int end = i > start && text[i - 1] == u'\r' ? i - 1 : i;
        std::u16string piece(text + start, text + end);
        DrawTextW(font, x, y + float(line * lineHeight), z, r, g, b, a, piece.c_str());
        ++line;
        start = i + 1;
    }
    std::u16string last(text + start, text + length);
    DrawTextW(font, x, y + float(line * lineHeight), z, r, g, b, a, last.c_str());
}
