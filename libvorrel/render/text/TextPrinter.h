#pragma once

#include <memory>
#include <string>

class FontManager;
class MaterialManager;

// The screen-text service of an OpenGL window: it owns the font manager, answers measuring
// questions (line height, text width, the character under a pixel position) and draws 8-bit,
// UTF-16, printf-formatted and multi-line text at a position (y is the top of the first line, in a
// y-down 2D projection) in a colour. Drawing saves the GL state it touches and restores it.
// Bad font indices draw and measure nothing (0). The fonts' atlases are materials of the window's
// material manager, given at construction; without one the printer measures but draws nothing.
// Main thread, with the window's context current.
class TextPrinter
{
public:
    static constexpr const char* FONT_TABLE_FILE = "share/configs/fonts/fonttable.txt";
    static constexpr int PRINTF_BUFFER = 256;

    explicit TextPrinter(MaterialManager* materials = nullptr);
    virtual ~TextPrinter();
    TextPrinter(const TextPrinter&) = delete;
    TextPrinter& operator=(const TextPrinter&) = delete;

    // Reads the font table (and builds the default font) once; the table's result.
    bool Init();
    FontManager& GetFontManager() { return *m_fontManager; }

    int GetLineHeight(int font) const;
    int GetTextHeight(int font, const char* text) const;   // line height * lines; a final line feed adds none
    int GetCharAdvance(int font, int c) const;
    int FindFont(const char* name) const;
    const char* GetFontName(int font) const;
    void ListFontNames(std::string& out) const;   // appends the names, separated by one space

    int MeasureText(int font, const char16_t* text) const;
    int MeasureRange(int font, const char16_t* text, int from, int to) const;
    int MeasureText8(int font, const char* text) const;   // widened byte by byte, signed
    // The index of the character boundary nearest to x, which moves onto that boundary.
    int HitTest(int font, const char16_t* text, int& x) const;

    void DrawText8(int font, float x, float y, float z, float r, float g, float b, float a, const char* text) const;
    void DrawTextWidened(int font, float x, float y, float z, float r, float g, float b, float a,
                         const char* text) const;
    // Formats into a 256-character buffer (a longer result is cut) and draws it as DrawTextWidened;
    // a null format draws nothing. Never pass a translated text as the format.
    void Printf(int font, float x, float y, float z, float r, float g, float b, float a, const char* format, ...) const
        __attribute__((format(printf, 10, 11)));
    void DrawTextW(int font, float x, float y, float z, float r, float g, float b, float a,
                   const char16_t* text) const;
    // Lines cut at line feeds (a carriage return before one is dropped) from startIndex on, one
    // line height apart; stops before a line whose top passes maxHeight.
    void DrawTextMultiline(int font, float x, float y, float z, float r, float g, float b, float a, int maxHeight,
                           const char16_t* text, int startIndex) const;

private:
    // Begin and end of every draw: the three saved enable flags of the GL state.
    struct SavedState
    {
        bool texture2D;
        bool alphaTest;
        bool blend;
    };
    bool BeginDrawing(int font, float x, float y, float z, float r, float g, float b, float a, SavedState& saved) const;
    void EndDrawing(int font, const SavedState& saved) const;
    static std::u16string Widen(const char* text);

    MaterialManager* m_materials;   // not owned
    std::unique_ptr<FontManager> m_fontManager;
};
