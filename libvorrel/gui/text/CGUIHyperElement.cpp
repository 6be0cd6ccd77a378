/*
 * Turns hypertext markup into a tree of owned elements and writes such a tree back as markup. The
 * document hands its source to a plain group, whose ParseContent gathers text runs and calls
 * AddTagChild for a tag, which parses a nested group or a table with its rows and cells. The
 * parsers share one source string: they take a start index and return a count of consumed
 * characters, negative on failure, from which the caller finds its next position. Style, width and
 * printer must be set on an element before it parses, because its children take them from it.
 */
#include "libvorrel/gui/text/CGUIHyperElement.h"

#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <string>

namespace {

// Markup characters are compared by their low byte.
int Low(char16_t c)
{
    return c & 0xFF;
}

int Upper(int c)
{
    return c >= 'a' && c <= 'z' ? c - 32 : c;
}

bool IsSpace(char16_t c)
{
    const int low = Low(c);
    return low == ' ' || low == '\t' || low == '\r' || low == '\n';
}

// Gives -1 outside the string, which equals no character, so the parsers can look ahead past the
// end without a length check of their own.
int At(const olk::CWString& s, int i)
{
    return i >= 0 && i < s.GetLength() ? Low(s.c_str()[i]) : -1;
}

// Whether the characters from position start with the word, letters compared without case.
bool HasWord(const olk::CWString& s, int position, const char* word)
{
    for (int i = 0; word[i]; ++i) {
        const int c = At(s, position + i);
        // A source that ends inside the word fails here through the -1 of At.
        if (c < 0 || Upper(c) != Upper(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

// A line break belongs to the text, not to the tags: ParseContent asks this before it treats a <
// as the start of a tag.
bool IsLineBreak(const olk::CWString& s, int position)
{
    return HasWord(s, position, "<BR>");
}

// The name after the slash is not looked at, so a closing tag of whatever name ends the innermost
// open element.
bool IsClosingTag(const olk::CWString& s, int position)
{
    return At(s, position) == '<' && At(s, position + 1) == '/';
}

int FindChar(const olk::CWString& s, int position, int c)
{
    for (int i = position; i < s.GetLength(); ++i)
        if (At(s, i) == c)
            return i;
    return -1;
}

int SkipWhite(const olk::CWString& s, int position)
{
    while (position < s.GetLength() && IsSpace(s.c_str()[position]))
        ++position;
    return position;
}

// A decimal from position up to end, as "%i" reads it; widths are kept within what a screen can use.
int ReadWidth(const olk::CWString& s, int position, int end)
{
    // At most 16 characters are copied, which bounds the string when the closing > is far away.
    std::string digits;
    for (int i = position; i < end && digits.size() < 16; ++i)
        digits.push_back(static_cast<char>(At(s, i)));
    int value = 0;
    // With %i a leading 0 means octal and 0x hexadecimal: "120" gives 120, "010" gives 8 and
    // "0x20" gives 32. Reading stops at the first character that does not fit, and text without a
    // number gives 0.
    if (std::sscanf(digits.c_str(), "%i", &value) != 1)
        return 0;
    return value < 0 ? 0 : value > 65535 ? 65535 : value;
}

// The step through unsigned char prevents sign extension: where char is signed, byte 0xE9 would
// otherwise become 0xFFE9 instead of 0x00E9.
void AppendNarrow(olk::CWString& out, const char* text)
{
    for (; *text; ++text)
        out.Append(static_cast<char16_t>(static_cast<unsigned char>(*text)));
}

// One row per known tag name. styleBits is nonzero just for the HK_STYLE rows, whose three tags
// share a kind and differ only in their bit.
struct TagInfo
{
    const char* name;
    HyperKind kind;
    int styleBits;
};

// Names are matched as prefixes and the first match wins, so a new name that begins with an
// existing one, for example with B, has to stand before it.
const TagInfo TAGS[] = {
    {"FONT", HK_FONT, 0}, {"COLOR", HK_COLOUR, 0}, {"B", HK_STYLE, 2}, {"I", HK_STYLE, 4}, {"U", HK_STYLE, 8},
    {"TABLE", HK_TABLE, 0}, {"CENTRE", HK_CENTRE, 0}, {"LEFT", HK_LEFT, 0}, {"RIGHT", HK_RIGHT, 0},
    {"PROPERTIES", HK_PROPERTIES, 0}, {"LOC", HK_LOC, 0},
};

// Gives the parsers' failure value, so that a caller can log and fail in one return statement. The
// position is a zero-based index into the whole source.
int Report(const char* what, int position)
{
    olk::CAssertReturnScope scope;   // markup can come from localised text of outside packs
    OLK_REPORT("hypertext: %s at character %d\n", what, position);
    return -1;
}

}

// ---- groups -------------------------------------------------------------------------------------

void CGUIHyperGroup::SetWidth(int width)
{
    if (!m_fixedWidth)
        m_width = width;
    // The children get m_width, not the argument: a group fixed at 200 that is offered 640 still
    // passes on 200.
    for (HyperChild& child : m_children)
        child.element->SetWidth(m_width);
}

void CGUIHyperGroup::DistributeWidths()
{
    for (HyperChild& child : m_children)
        child.element->DistributeWidths();
}

// Searches depth first, the group before its children, and gives the first match or null. The kind
// is checked because a nested group starts with a copy of the enclosing style, property text
// included, and would otherwise match as well.
CGUIHyperElement* CGUIHyperGroup::FindByProperty(const olk::CWString& text)
{
    if (m_kind == HK_PROPERTIES && !m_style.propertyText.IsEmpty() && m_style.propertyText == text)
        return this;
    for (HyperChild& child : m_children)
        if (CGUIHyperElement* found = child.element->FindByProperty(text))
            return found;
    return nullptr;
}

// Works on the font already in the style, so SetStyle has to come first; a later SetStyle replaces
// what was chosen here.
void CGUIHyperGroup::SetStyleBits(int bits)
{
    m_style.styleBits = bits;
    FontManager* fonts = m_printer ? &m_printer->GetFontManager() : nullptr;
    // A font without the wanted variant, or a group without a printer, keeps its font. The second
    // lookup starts from the result of the first, so bits 2 and 4 together ask for variant 1 of
    // the variant 0 font.
    if ((bits & 2) && fonts && fonts->HasVariant(m_style.font, 0))
        m_style.font = fonts->GetVariantFont(m_style.font, 0);
    if ((bits & 4) && fonts && fonts->HasVariant(m_style.font, 1))
        m_style.font = fonts->GetVariantFont(m_style.font, 1);
    // Bit 8, the one U carries, is expressed as pure red and leaves the font alone.
    if (bits & 8)
        m_style.red = 1.0f, m_style.green = 0.0f, m_style.blue = 0.0f;
}

int CGUIHyperGroup::SkipSeparators(const olk::CWString& source, int position) const
{
    int skipped = 0;
    while (At(source, position + skipped) == '\r' || At(source, position + skipped) == '\n')
        ++skipped;
    return skipped;
}

// Takes ownership of the element. The parent is not set here, so a caller that needs one calls
// SetParent before handing the element over.
void CGUIHyperGroup::AddChild(std::unique_ptr<CGUIHyperElement> element, float x, float y)
{
    HyperChild child;
    child.x = x, child.y = y;
    child.element = std::move(element);
    m_children.push_back(std::move(child));
}

// The run gets the group's style as it is at this moment; a later change of the group's style is
// not passed on by this method.
void CGUIHyperGroup::AddTextRun(const olk::CWString& text)
{
    auto run = std::make_unique<CGUIHyperTextRun>();
    run->SetTextPrinter(m_printer);
    run->SetStyle(m_style);
    run->SetWidth(m_width);
    run->SetSource(text);
    run->SetLength(text.GetLength());
    run->SetCentreFlag(m_centreFlag);
    AddChild(std::move(run));
}

// Replaces the children with what the source holds from start on, up to the closing tag that ends
// this group or the end of the source. The result counts the closing tag too: for "hi</B>x" from 0
// it is 6, the index of the x. With literal the markup is kept as plain text, and with textOnly
// the tags are dropped and their contents joined.
int CGUIHyperGroup::ParseContent(const olk::CWString& source, int start, bool literal, bool textOnly)
{
    const int n = source.GetLength();
    const char16_t* s = source.c_str();
    if (start < 0)
        start = 0;
    if (literal) {
        olk::CWString text;
        // Tags, backslashes and spaces stay as they are; only carriage returns and line feeds are
        // removed.
        for (int i = start; i < n; ++i)
            if (Low(s[i]) != '\r' && Low(s[i]) != '\n')
                text.Append(s[i]);
        m_children.clear();
        AddTextRun(text);
        return n - start;
    }
    m_children.clear();
    olk::CWString collected;   // text only: every text stretch in order
    int position = start;
    while (position < n) {
        // Line ends before a tag or a text stretch vanish here, while those inside a stretch
        // become a space below: "\na\nb" gives "a b".
        position += SkipSeparators(source, position);
        if (position >= n)
            break;
        if (IsClosingTag(source, position)) {
            const int end = FindChar(source, position, '>');
            // Text only opens no nested groups, so a closing tag has nothing to end and is stepped
            // over: "a<B>b</B>c" gives the single run "abc".
            if (textOnly) {
                position = end < 0 ? n : end + 1;
                continue;
            }
            // A closing tag without > uses up the rest of the source.
            return (end < 0 ? n : end + 1) - start;
        }
        // This is the same test that keeps the inner loop going, so at least one character is
        // consumed and the outer loop cannot stand still.
        if (At(source, position) != '<' || IsLineBreak(source, position)) {
            // Text up to the next < that does not begin a line break.
            olk::CWString text;
            bool inSpace = false;
            while (position < n && !(At(source, position) == '<' && !IsLineBreak(source, position))) {
                // A backslash takes the next character as it is, so \< shows a < instead of
                // opening a tag. At the very end of the source it is dropped, and position may
                // then pass n by one, which both loop conditions allow for.
                if (At(source, position) == '\\') {
                    if (position + 1 < n)
                        text.Append(s[position + 1]);
                    position += 2;
                    inSpace = false;
                } else if (IsLineBreak(source, position)) {
                    text.Append(u'\n');
                    position += 4;
                    inSpace = false;
                } else if (IsSpace(s[position])) {
                    // A run of white space gives one space: "a \t b" becomes "a b". An escaped
                    // character or a line break resets the flag, so a space after either is kept.
                    if (!inSpace)
                        text.Append(u' ');
                    inSpace = true;
                    ++position;
                } else {
                    text.Append(s[position]);
                    inSpace = false;
                    ++position;
                }
            }
            if (textOnly)
                collected.Append(text);
            else
                AddTextRun(text);
            continue;
        }
        if (textOnly) {
            const int end = FindChar(source, position, '>');
            position = end < 0 ? n : end + 1;
            continue;
        }
        const int taken = AddTagChild(source, position);
        // A failure leaves this group with the children parsed so far; it is up to the caller to
        // discard the group.
        if (taken < 0)
            return -1;
        position += taken > 0 ? taken : 1;
    }
    if (textOnly)
        AddTextRun(collected);
    // Reaching the end without a closing tag is no failure: "<B>hi" parses like "<B>hi</B>".
    return n - start;
}

// Parses the element whose < is at position, adds it as a child and returns its length from <
// through the > of its closing tag. For "<B>hi</B>" the > of the opening tag is at offset 2 and
// the content takes 6, so the result is 2 + 1 + 6 = 9.
int CGUIHyperGroup::AddTagChild(const olk::CWString& source, int position)
{
    const TagInfo* tag = nullptr;
    for (const TagInfo& t : TAGS)
        if (HasWord(source, position + 1, t.name)) {
            tag = &t;
            break;
        }
    // For an unknown tag this is the index right after the <.
    const int nameEnd = position + 1 + (tag ? static_cast<int>(std::char_traits<char>::length(tag->name)) : 0);

    if (tag && tag->kind == HK_TABLE) {
        auto table = std::make_unique<CGUIHyperTable>();
        table->SetTextPrinter(m_printer);
        table->SetStyle(m_style);
        table->SetWidth(m_width);
        table->SetLength(m_length);
        table->SetParent(this);
        // As for the other tags below, c is the offset from < to the > of the opening tag, so the
        // contents start at position + c + 1.
        int c;
        if (At(source, nameEnd) == '>') {
            c = nameEnd - position;
        } else {
            const int w = SkipWhite(source, nameEnd);
            if (!HasWord(source, w, "WIDTH="))
                return Report("a TABLE tag without WIDTH=", position);
            int end = FindChar(source, w + 6, '>');
            if (end < 0)
                end = source.GetLength();
            // The width goes in before the flag, because the group's SetWidth keeps the old width
            // once the flag is set.
            table->SetWidth(ReadWidth(source, w + 6, end));
            table->SetFixedWidth(true);
            c = end - position;
        }
        const int taken = table->Parse(source, position + c + 1);
        if (taken < 0)
            return -1;
        AddChild(std::move(table));
        return c + 1 + taken;
    }

    auto group = std::make_unique<CGUIHyperGroup>(tag ? tag->kind : HK_UNKNOWN);
    group->SetTextPrinter(m_printer);
    group->SetStyle(m_style);
    // Only B, I and U contribute style bits: a bold group does not make later siblings bold.
    if (tag && tag->styleBits)
        m_tagStyleBits = tag->styleBits;
    group->SetStyleBits((tag && tag->styleBits ? tag->styleBits : 1) | m_style.styleBits);
    group->SetWidth(m_width);
    group->SetLength(m_length);
    group->SetCentreFlag(m_centreFlag);

    int c = 0;
    const HyperKind kind = tag ? tag->kind : HK_UNKNOWN;
    switch (kind) {
    case HK_FONT: {
        const int from = SkipWhite(source, nameEnd);
        const int end = FindChar(source, from, '>');
        if (end < 0)
            return Report("a FONT tag without >", position);
        std::string name;
        for (int i = from; i < end; ++i)
            name.push_back(static_cast<char>(At(source, i)));
        HyperStyle style = group->GetStyle();
        // Without a printer no name can be looked up, and font 0 is used.
        style.font = m_printer ? m_printer->FindFont(name.c_str()) : 0;
        group->SetStyle(style);
        c = end - position;
        break;
    }
    // Characters other than letters and digits are skipped, so " #FF8000", the form WriteMarkup
    // produces, and "FF8000" read alike.
    case HK_COLOUR: {
        std::string digits;
        int i = nameEnd;
        for (; i < source.GetLength() && At(source, i) != '>'; ++i) {
            const int ch = At(source, i);
            if ((ch >= '0' && ch <= '9') || (Upper(ch) >= 'A' && Upper(ch) <= 'Z'))
                digits.push_back(static_cast<char>(ch));
        }
        // At gives -1 when the source ended before a >, so that case fails here too.
        if (At(source, i) != '>' || digits.size() != 6)
            return Report("a COLOR tag that is not six hex digits and >", position);
        float rgb[3];
        for (int k = 0; k < 3; ++k) {
            int value = 0;
            for (int d = 0; d < 2; ++d) {
                const int ch = digits[static_cast<size_t>(k * 2 + d)];
                // Setting bit 0x20 makes a letter lower case, and 'a' is 97, so F gives 102 - 87 =
                // 15. The pair "80" gives 8 * 16 + 0 = 128, stored as 128 / 255, about 0.502.
                value = value * 16 + (ch <= '9' ? ch - '0' : (ch | 0x20) - 87);
            }
            rgb[k] = static_cast<float>(value) / 255.0f;
        }
        HyperStyle style = group->GetStyle();
        style.red = rgb[0], style.green = rgb[1], style.blue = rgb[2];
        group->SetStyle(style);
        c = i - position;
        break;
    }
    // The tags without an argument use a fixed offset and do not search: the > is taken to follow
    // the name directly, at 2 for "<B>" and 7 for "<CENTRE>".
    case HK_STYLE:
        c = 2;
        break;
    case HK_CENTRE:
        group->SetAlignment(1);
        c = 7;
        break;
    case HK_LEFT:
        // Left keeps the enclosing alignment, as CENTRE and RIGHT set theirs.
        c = 5;
        break;
    case HK_RIGHT:
        group->SetAlignment(2);
        c = 6;
        break;
    case HK_PROPERTIES: {
        const int from = SkipWhite(source, nameEnd);
        const int end = FindChar(source, from, '>');
        if (end < 0)
            return Report("a PROPERTIES tag without >", position);
        // The style is taken out, changed and set again, which keeps the font, colour and bits the
        // group already has.
        HyperStyle style = group->GetStyle();
        for (int i = from; i < end; ++i)
            style.propertyText.Append(static_cast<char16_t>(At(source, i)));
        group->SetStyle(style);
        c = end - position;
        break;
    }
    // The argument of the opening tag is stepped over and not stored; the contents are parsed like
    // those of another group.
    case HK_LOC: {
        const int end = FindChar(source, SkipWhite(source, nameEnd), '>');
        if (end < 0)
            return Report("a LOC tag without >", position);
        c = end - position;
        break;
    }
    default:
        c = 0;   // the tag's name and > show as text
        break;
    }
    group->SetParent(this);
    const int taken = group->ParseContent(source, position + c + 1, false, false);
    if (taken < 0)
        return c + taken;   // only a negative total fails the enclosing group
    AddChild(std::move(group));
    return c + 1 + taken;
}

// After the first failure the remaining children are skipped. ok has to be true on entry, or
// nothing is written.
void CGUIHyperGroup::WriteChildren(olk::CWString& out, bool& ok) const
{
    for (const HyperChild& child : m_children)
        if (ok && !child.element->WriteMarkup(out))
            ok = false;
}

// Appends to out. A kind that leaves name null, such as HK_PLAIN, writes no tags of its own, just
// its children.
bool CGUIHyperGroup::WriteMarkup(olk::CWString& out) const
{
    char tag[128];
    bool ok = true;
    const char* name = nullptr;
    switch (m_kind) {
    case HK_FONT:
        std::snprintf(tag, sizeof tag, "%c%s %s%c", '<', "FONT", m_printer ? m_printer->GetFontName(m_style.font) : "",
                      '>');
        name = "FONT";
        break;
    case HK_COLOUR:
        // A component is cut to a whole number, not rounded, and written as two hex digits: 1.0
        // gives ff.
        std::snprintf(tag, sizeof tag, "%c%s #%02x%02x%02x%c", '<', "COLOR", static_cast<int>(m_style.red * 255),
                      static_cast<int>(m_style.green * 255), static_cast<int>(m_style.blue * 255), '>');
        name = "COLOR";
        break;
    case HK_CENTRE:
    case HK_LEFT:
    case HK_RIGHT:
        name = m_kind == HK_CENTRE ? "CENTRE" : m_kind == HK_LEFT ? "LEFT" : "RIGHT";
        std::snprintf(tag, sizeof tag, "%c%s%c", '<', name, '>');
        break;
    case HK_PROPERTIES:
        name = "PROPERTIES";
        // Just the start of the tag goes through the buffer. The property text is appended to out
        // directly, so the buffer's size does not limit its length.
        std::snprintf(tag, sizeof tag, "%c%s ", '<', name);
        break;
    default:
        break;
    }
    if (name) {
        AppendNarrow(out, tag);
        if (m_kind == HK_PROPERTIES) {
            for (int i = 0; i < m_style.propertyText.GetLength(); ++i)
                out.Append(static_cast<char16_t>(Low(m_style.propertyText.c_str()[i])));
            out.Append(u'>');
        }
    }
    WriteChildren(out, ok);
    if (name && ok) {
        std::snprintf(tag, sizeof tag, "%c/%s%c", '<', name, '>');
        AppendNarrow(out, tag);
    }
    return ok;
}

// ---- tables -------------------------------------------------------------------------------------

int CGUIHyperTable::SkipSeparators(const olk::CWString& source, int position) const
{
    return SkipWhite(source, position) - position;
}

// Expects start right after the > of the opening tag. White space between rows is ignored, other
// text fails, and the result includes the closing tag.
int CGUIHyperTable::Parse(const olk::CWString& source, int start)
{
    m_children.clear();
    int position = SkipWhite(source, start);
    if (At(source, position) != '<')
        return Report("text inside a TABLE", position);
    for (;;) {
        position = SkipWhite(source, position);
        if (position >= source.GetLength())
            return Report("a TABLE without its end", position);
        if (IsClosingTag(source, position)) {
            const int end = FindChar(source, position, '>');
            return (end < 0 ? source.GetLength() : end + 1) - start;
        }
        if (!HasWord(source, position, "<TR>"))
            return Report("a TABLE holding something else than TR", position);
        auto row = std::make_unique<CGUIHyperRow>();
        row->SetTextPrinter(m_printer);
        row->SetStyle(m_style);
        row->SetWidth(m_width);
        row->SetLength(m_length);
        row->SetParent(this);
        // The 4 is the length of "<TR>", which HasWord has just matched.
        const int taken = row->Parse(source, position + 4);
        if (taken < 0)
            return -1;
        AddChild(std::move(row));
        // The row ends before the > of its closing tag.
        position += 4 + taken + 1;
    }
}

bool CGUIHyperTable::WriteMarkup(olk::CWString& out) const
{
    char tag[64];
    // The width is written only when the markup gave one; a width received from the enclosing
    // group is left out, so the table can take another when it is parsed again.
    if (m_fixedWidth)
        std::snprintf(tag, sizeof tag, "%c%s %s%i%c", '<', "TABLE", "WIDTH=", m_width, '>');
    else
        std::snprintf(tag, sizeof tag, "%c%s%c", '<', "TABLE", '>');
    AppendNarrow(out, tag);
    bool ok = true;
    WriteChildren(out, ok);
    std::snprintf(tag, sizeof tag, "%c/%s%c", '<', "TABLE", '>');
    AppendNarrow(out, tag);
    return ok;
}

int CGUIHyperRow::SkipSeparators(const olk::CWString& source, int position) const
{
    return SkipWhite(source, position) - position;
}

// Unlike the group's version, this does not hand the row's full width to each cell but leaves the
// cells to DistributeWidths.
void CGUIHyperRow::SetWidth(int width)
{
    if (!m_fixedWidth)
        m_width = width;
    DistributeWidths();
}

// Returns the distance to the > of the closing tag without counting it, unlike the other parsers.
// In "<TR><TD>a</TD></TR>" the row starts at 4 and its > is at 18, so it returns 14 and the table
// goes on at 4 + 14 + 1 = 19. Changing this count means changing the table's step as well.
int CGUIHyperRow::Parse(const olk::CWString& source, int start)
{
    m_children.clear();
    m_columnWidths.clear();
    int position = start;
    for (;;) {
        position = SkipWhite(source, position);
        if (position >= source.GetLength())
            return Report("a TR without its end", position);
        if (IsClosingTag(source, position)) {
            const int end = FindChar(source, position, '>');
            if (end < 0)
                return Report("a closing tag without >", position);
            return end - start;
        }
        if (!HasWord(source, position, "<TD"))
            return Report("a TR holding something else than TD", position);
        int cellStart;
        if (At(source, position + 3) == '>') {
            // A 0 stands for a cell without a width. It has to be stored, because widths and cells
            // are matched by index when the row is written.
            m_columnWidths.push_back(0);
            cellStart = position + 4;
        } else {
            const int w = SkipWhite(source, position + 3);
            if (!HasWord(source, w, "WIDTH="))
                return Report("a TD tag without > and without WIDTH=", position);
            const int end = FindChar(source, w + 6, '>');
            if (end < 0)
                return Report("a TD tag without >", position);
            m_columnWidths.push_back(ReadWidth(source, w + 6, end));
            cellStart = end + 1;
        }
        // White space at the start of a cell is dropped here, as the group's own skipping covers
        // line ends only.
        cellStart = SkipWhite(source, cellStart);
        auto cell = std::make_unique<CGUIHyperCell>();
        cell->SetTextPrinter(m_printer);
        cell->SetStyle(m_style);
        cell->SetWidth(m_width);
        cell->SetLength(m_length);
        cell->SetParent(this);
        const int taken = cell->Parse(source, cellStart);
        if (taken < 0)
            return -1;
        AddChild(std::move(cell));
        // The cell's count already includes its closing tag, so nothing is added here as the table
        // does for a row.
        position = cellStart + taken;
    }
}

bool CGUIHyperRow::WriteMarkup(olk::CWString& out) const
{
    AppendNarrow(out, "<TR>");
    bool ok = true;
    for (size_t i = 0; i < m_children.size() && ok; ++i) {
        char tag[64];
        // A width of 0 is written as a plain TD, so "<TD WIDTH=0>" comes back as "<TD>".
        const int given = i < m_columnWidths.size() ? m_columnWidths[i] : 0;
        if (given > 0)
            std::snprintf(tag, sizeof tag, "%c%s %s%i%c", '<', "TD", "WIDTH=", given, '>');
        else
            std::snprintf(tag, sizeof tag, "%c%s%c", '<', "TD", '>');
        AppendNarrow(out, tag);
        ok = m_children[i].element->WriteMarkup(out);
        std::snprintf(tag, sizeof tag, "%c/%s%c", '<', "TD", '>');
        AppendNarrow(out, tag);
    }
    AppendNarrow(out, "</TR>");
    return ok;
}

// A cell holds a single plain group, and that group reads up to and including the closing tag of
// the cell. Nested tags and whole tables inside the cell are handled by the group.
int CGUIHyperCell::Parse(const olk::CWString& source, int start)
{
    m_children.clear();
    auto content = std::make_unique<CGUIHyperGroup>(HK_PLAIN);
    content->SetTextPrinter(m_printer);
    content->SetStyle(m_style);
    content->SetLength(m_length);
    content->SetWidth(m_width);
    content->SetStart(0, 0);
    content->SetCentreFlag(true);
    content->SetParent(this);
    const int taken = content->ParseContent(source, start, false, false);
    if (taken < 0)
        return -1;
    AddChild(std::move(content));
    return taken;
}

// The row writes the TD tags around this, since it holds the width they need.
bool CGUIHyperCell::WriteMarkup(olk::CWString& out) const
{
    bool ok = true;
    WriteChildren(out, ok);
    return ok;
}

// ---- the document -------------------------------------------------------------------------------

int CGUIHyperDocument::Parse(bool literal, bool textOnly)
{
    if (m_source.IsEmpty())
        return -1;
    m_children.clear();
    m_height = 0;
    auto top = std::make_unique<CGUIHyperGroup>(HK_PLAIN);
    top->SetTextPrinter(m_printer);
    top->SetStyle(m_style);
    top->SetLength(m_source.GetLength());
    top->SetWidth(m_width);
    top->SetStart(0, 0);
    top->SetParent(this);
    const int result = top->ParseContent(m_source, 0, literal, textOnly);
    // On failure the partly built group is not added and is deleted with top when the method
    // returns.
    if (result >= 0)
        AddChild(std::move(top));
    // Runs after the tree is attached, since widths can only reach elements that are already
    // children.
    DistributeWidths();
    return result < 0 ? -1 : result;
}

bool CGUIHyperDocument::WriteMarkup(olk::CWString& out) const
{
    // Only the document empties out; the elements below it append, so their order in the tree is
    // the order of the markup.
    out.Clear();
    bool ok = true;
    WriteChildren(out, ok);
    return ok;
}

// Turns the line feed that ParseContent stored for a line break back into its tag, because a bare
// line feed would be read again as a space or skipped.
bool CGUIHyperTextRun::WriteMarkup(olk::CWString& out) const
{
    for (int i = 0; i < m_source.GetLength(); ++i) {
        if (m_source.c_str()[i] == u'\n')
            AppendNarrow(out, "<BR>");
        else
            out.Append(m_source.c_str()[i]);
    }
    return true;
}
