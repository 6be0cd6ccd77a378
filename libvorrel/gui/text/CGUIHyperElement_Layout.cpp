/*
 * Lays out a parsed hypertext tree and turns its text runs into textured quads. Widths must be set
 * before Layout, because runs break their lines against m_width. CGUIHyperGroup::Layout hands each
 * child the end point of the sibling before it, so that a run can go on along a line its neighbour
 * left open, and sums the heights. BuildGeometry then walks the same tree, adds up the stored
 * child offsets and reads the lines kept in the runs, so source, style and printer must not change
 * between the two passes.
 */
#include "libvorrel/gui/text/CGUIHyperElement.h"

#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/DummyModel.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"

#include <algorithm>
#include <cstdint>

namespace {

bool IsWhite(char16_t c)
{
    const int low = c & 0xFF;
    return low == ' ' || low == '\t' || low == '\r' || low == '\n';
}

// Layout positions add the ends of earlier siblings to the start of nested groups, so deeply nested
// markup of an outside pack would soon pass the int range. Sums are made in 64 bits and held within
// ±2^30, as the drawables' positions are: far off any screen, and a difference of two still fits.
int LayoutSum(int64_t a, int64_t b)
{
    constexpr int64_t limit = int64_t(1) << 30;
    return static_cast<int>(std::clamp<int64_t>(a + b, -limit, limit));
}

// Widths compare unsigned: a limit of -1 holds everything.
bool Fits(int pen, int available)
{
    return static_cast<uint32_t>(pen) <= static_cast<uint32_t>(available);
}

}

// ---- text runs ----------------------------------------------------------------------------------

void CGUIHyperTextRun::NewLine(float x, float y, int allotted, int first, bool afterLineFeed)
{
    HyperLine line;
    line.x = x, line.y = y;
    line.allotted = allotted;
    line.first = first;
    line.afterLineFeed = afterLineFeed;
    m_lines.push_back(line);
}

// Appends a chunk to the last line; the white character that ended one chunk is the first of the
// next. As gaps starts at -1, the first chunk brings it to 0 and a further one adds a space: "ab
// cd ef" arrives as 2, 3 and 3 characters and ends with count 8 and gaps 2. Spaces stay out of
// glyphSum because BuildGeometry adds them back as gaps times the space advance.
void CGUIHyperTextRun::Commit(int from, int to, bool edgeSpace)
{
    if (m_lines.empty() || to <= from)
        return;
    HyperLine& line = m_lines.back();
    FontManager& fonts = m_printer->GetFontManager();
    line.count += to - from;
    for (int i = from; i < to; ++i)
        if (m_source.c_str()[i] != u' ')
            line.glyphSum += fonts.GetCharAdvance(m_style.font, m_source.c_str()[i]);
    line.gaps += edgeSpace ? 2 : 1;
}

// A word that overflows sends i back to its first character, to be measured again on a new line.
// With characters 10 wide and a width of 50, "aa bbb" reaches 60 at the last b, so the first line
// keeps "aa" and the second starts at index 3.
bool CGUIHyperTextRun::Layout(bool singleLine)
{
    m_lines.clear();
    const int length = m_source.GetLength();
    if (singleLine || !m_printer) {
        NewLine(0, 0, 0, 0, false);
        m_lines.back().count = length;
        return true;
    }
    FontManager& fonts = m_printer->GetFontManager();
    const int font = m_style.font;
    const int f = fonts.GetFontHeight(font);
    const int W = m_width;
    m_height = 0;
    // m_startY is the height of the line left open before this run. If this font needs more, the
    // run starts below that line at the left edge; otherwise it goes on at m_startX in what is
    // left of the width, for example 180 of 300 after a start at 120.
    if (m_startY < f) {
        NewLine(0, static_cast<float>(m_startY), W, 0, false);
        m_height = m_startY;
    } else {
        NewLine(static_cast<float>(m_startX), 0, W - m_startX, 0, false);
    }
    // A is the room on the current line and P the pen within it. A can differ from W only on a
    // first line shared with earlier text, and the comparisons of A with W rely on that.
    int A = m_lines.back().allotted;
    int P = 0;
    m_breakPosition = -1;
    auto chunkStart = [&] { return m_breakPosition >= 0 ? m_breakPosition : m_lines.back().first; };
    // After a shared first line the next one goes to m_startY, below neighbouring text that may be
    // taller, and not just one font height down.
    auto nextLineHeight = [&] {
        m_height += f;
        if (A < W) {
            m_height = m_startY;
            A = W;
        }
    };

    int i = 0;
    while (i < length) {
        const char16_t ch = m_source.c_str()[i];
        P += fonts.GetCharAdvance(font, ch) - fonts.GetCharLeft(font, ch);
        const bool edge = i == 0 || i == length - 1;
        const bool white = IsWhite(ch);
        if (Fits(P, A)) {
            if (white) {
                Commit(chunkStart(), i, edge);
                if (ch == u'\n') {
                    nextLineHeight();
                    m_lines.back().allotted = P;
                    NewLine(static_cast<float>(W - A), static_cast<float>(m_height), A, i + 1, true);
                    P = 0;
                    m_breakPosition = -1;
                } else {
                    m_breakPosition = i;
                }
            }
            ++i;
        } else if (white) {
            nextLineHeight();
            Commit(chunkStart(), i, false);
            NewLine(static_cast<float>(W - A), static_cast<float>(m_height), A, i + 1, false);
            P = 0;
            m_breakPosition = -1;
            ++i;
        } else if (m_breakPosition < 0) {
            if (!(static_cast<uint32_t>(A) < static_cast<uint32_t>(W)))
                break;   // a word wider than the whole width: the rest stays on this line
            // The partial first line of a continued run: the whole line moves to a fresh one.
            A = W;
            m_height = m_startY;
            const int first = m_lines.back().first;
            // Nothing has been committed to this line yet, so it can be dropped and its text
            // measured afresh. With A now equal to W this restart cannot happen twice, which keeps
            // the loop finite.
            m_lines.pop_back();
            NewLine(0, static_cast<float>(m_startY), W, first, false);
            P = 0;
            i = first;
        } else {
            nextLineHeight();
            const int first = m_breakPosition + 1;
            NewLine(static_cast<float>(W - A), static_cast<float>(m_height), A, first, false);
            P = 0;
            m_breakPosition = -1;
            i = first;
        }
    }
    const bool endsWithSpace = length > 0 && m_source.c_str()[length - 1] == u' ';
    const bool beginsWithSpace = length > 0 && m_source.c_str()[0] == u' ';
    Commit(chunkStart(), length, endsWithSpace || (beginsWithSpace && m_lines.size() == 1));

    // A centred run closes its last line: it is allotted the whole width and counted in m_height.
    // A flagged run of one line is excepted, because an HK_CENTRE group with the flag shifts its
    // content as a whole.
    if (m_style.alignment == 1 && !(m_centreFlag && m_lines.size() == 1)) {
        m_height += f;
        m_endX = W, m_endY = f;
        m_lines.back().allotted = W;
    } else {
        // The next sibling can continue here: W 300, A 180 and P 40 give x 160. With a W of -1, W
        // - A is still the offset at which the line began.
        m_endX = LayoutSum(int64_t(W) - A, P), m_endY = f;
        m_lines.back().allotted = P;
    }
    // An empty last line remains when the final white character overflowed or the source is empty.
    // Its height is taken off only if it was counted: with f 16, a start at 0 and two lines, a
    // centred run falls from 32 to 16, while a left-aligned one keeps its 16.
    if (m_lines.back().count == 0 && !m_lines.back().afterLineFeed) {
        const int before = static_cast<int>(m_lines.size());
        m_lines.pop_back();
        if (m_height >= f * before)
            m_height -= f;
    }
    // A last line that follows a line feed is closed, so a following sibling starts below it. With
    // f 16, a left-aligned "a", line feed, "b" goes from 16 to 32.
    if (!m_lines.empty() && m_lines.back().afterLineFeed) {
        m_height += m_endY;
        m_endX = m_endY = 0;
    }
    return true;
}

// Makes one quad for each stored character, white ones included, because the index count is fixed
// before the first vertex is written. A run without characters succeeds without a mesh.
bool CGUIHyperTextRun::BuildGeometry(BasicModelBase* model, int x, int y)
{
    int characters = 0;
    for (const HyperLine& line : m_lines)
        characters += line.count;
    if (characters == 0)
        return true;
    auto* dummy = dynamic_cast<DummyModel*>(model);
    if (!dummy || !m_printer || !dummy->GetMeshManager())
        return false;
    FontManager& fonts = m_printer->GetFontManager();
    const int font = m_style.font;
    const float rgba[4] = {m_style.red, m_style.green, m_style.blue, 1.0f};
    const int material = fonts.GetFontMaterial(font, rgba);

    MeshBase* mesh = dummy->GetMeshManager()->CreateMesh(0, 0);
    if (!mesh)
        return false;
    const int layout[VC_COUNT] = {3, 2, 0, 0, 0, 0, 0};
    mesh->SetVertexType(layout);
    mesh->ReserveVertices(4 * characters);
    PrimitiveGroup group;
    group.type = PT_LIST;
    // For example, 16383 characters need 65532 vertices and keep 16 bits, while 16384 need 65536
    // and take 32.
    group.indexSize = 4 * characters > 0xFFFF ? 4 : 2;   // 16-bit while the vertices can be counted so
    group.Resize(6 * characters);
    for (int n = 0; n < characters; ++n) {
        const uint32_t v = static_cast<uint32_t>(4 * n);
        const uint32_t indices[6] = {v, v + 1, v + 3, v + 1, v + 2, v + 3};
        for (int k = 0; k < 6; ++k)
            group.SetIndex(6 * n + k, indices[k]);
    }
    mesh->ReserveGroups(1);
    mesh->SetGroupMove(group, 0);

    const int f = fonts.GetFontHeight(font);
    const int baseline = fonts.GetFontAscender(font);
    const int spaceAdvance = fonts.GetCharAdvance(font, u' ');
    for (const HyperLine& line : m_lines) {
        // In a flagged run only lines allotted the full width are centred here; a single line is
        // allotted its own length and left to the group. A line allotted 200 with glyphs of 90 and
        // one gap of 10 moves by 50, and one that is too long does not move left.
        int offset = 0;
        if (m_style.alignment == 1 && (!m_centreFlag || line.allotted == m_width)) {
            const int64_t difference =
                int64_t(line.allotted) - int64_t(spaceAdvance) * line.gaps - int64_t(line.glyphSum);
            offset = difference > 0 ? static_cast<int>(difference / 2) : 0;
        }
        int pen = 0;
        for (int k = 0; k < line.count; ++k) {
            const int index = line.first + k;
            if (index < 0 || index >= m_source.GetLength())
                break;
            const char16_t c = m_source.c_str()[index];
            const int left = fonts.GetCharLeft(font, c);
            const float X = static_cast<float>(x + offset + pen + left) + line.x;
            const float Y = static_cast<float>(y + baseline - fonts.GetCharTop(font, c)) + line.y;
            const float w = static_cast<float>(fonts.GetCharWidth(font, c));
            const float h = static_cast<float>(fonts.GetCharHeight(font, c));
            float uv[8];
            fonts.GetCharTexCoords(font, c, uv);
            const float corners[4][5] = {{X, Y, 0, uv[0], uv[1]},
                                         {X, Y + h, 0, uv[2], uv[3]},
                                         {X + w, Y + h, 0, uv[4], uv[5]},
                                         {X + w, Y, 0, uv[6], uv[7]}};
            for (const float* corner : corners)
                mesh->AddVertex(corner);
            pen += fonts.GetCharAdvance(font, c) - left;
        }
    }
    // Vertices of characters past the text (none in a sound layout) stay degenerate at the origin.
    while (mesh->GetVertexCount() < 4 * characters) {
        const float zero[5] = {0, 0, 0, 0, 0};
        mesh->AddVertex(zero);
    }
    mesh->ReleaseBuffers();

    // The box spans whole lines: from the first line's top over as many line heights as there are lines.
    float boxMax[3], boxMin[3];
    std::copy(mesh->GetBoxMax(), mesh->GetBoxMax() + 3, boxMax);
    std::copy(mesh->GetBoxMin(), mesh->GetBoxMin() + 3, boxMin);
    boxMin[1] = m_lines.front().y != 0 ? m_lines.front().y : static_cast<float>(y);
    const float linesHeight = static_cast<float>(static_cast<int>(m_lines.size()) * f);
    if (boxMin[1] < linesHeight)
        boxMax[1] = boxMin[1] + linesHeight;
    mesh->EmptyBoundingBox();
    mesh->GrowBoundingBox(boxMax);
    mesh->GrowBoundingBox(boxMin);
    dummy->AddMesh(mesh, material);
    return true;
}

// ---- groups -------------------------------------------------------------------------------------

bool CGUIHyperGroup::Layout(bool singleLine)
{
    // An open last line shows in the end point and not in the height, so the next run gets the
    // same y and a start on that line. In a group starting at 0, a first run of height 0 that ends
    // at 30, 16 puts the second at y 0 with the start 30, 16.
    m_height = 0;
    for (size_t i = 0; i < m_children.size(); ++i) {
        CGUIHyperElement* child = m_children[i].element.get();
        const CGUIHyperElement* previous = i > 0 ? m_children[i - 1].element.get() : nullptr;
        const int previousEndX = previous ? previous->GetEndX() : 0;
        const int previousEndY = previous ? previous->GetEndY() : 0;
        if (child->GetKind() == HK_TABLE) {
            m_height = LayoutSum(m_height, previousEndY);
            child->SetStart(m_startX, m_startY);
        } else {
            child->SetStart(LayoutSum(m_startX, previousEndX), LayoutSum(m_startY, previousEndY));
        }
        m_children[i].y = static_cast<float>(m_height);
        if (!child->Layout(singleLine))
            return false;
        m_height = LayoutSum(m_height, child->GetHeight());
    }
    m_endX = m_children.empty() ? 0 : m_children.back().element->GetEndX();
    m_endY = m_children.empty() ? 0 : m_children.back().element->GetEndY();
    return true;
}

bool CGUIHyperGroup::BuildGeometry(BasicModelBase* model, int x, int y)
{
    int centring = 0;
    // The end of the last child serves as the width of the whole content: an end of 60 in a width
    // of 200 shifts all children by 70.
    if (m_kind == HK_CENTRE && m_centreFlag && !m_children.empty()) {
        const int e = m_children.back().element->GetEndX();
        centring = e <= m_width ? (m_width - e) / 2 : 0;   // content wider than the cell starts at its left
    }
    for (HyperChild& child : m_children)
        if (!child.element->BuildGeometry(model, x + centring + static_cast<int>(child.x), y + static_cast<int>(child.y)))
            return false;
    return true;
}

// Unlike a group, the document neither places its children nor gives them a start point; it only
// sums their heights.
bool CGUIHyperDocument::Layout(bool singleLine)
{
    m_height = 0;
    for (HyperChild& child : m_children) {
        if (!child.element->Layout(singleLine))
            return false;
        m_height = LayoutSum(m_height, child.element->GetHeight());
    }
    return true;
}

bool CGUIHyperTable::Layout(bool singleLine)
{
    m_height = 0;
    for (HyperChild& row : m_children) {
        row.y = static_cast<float>(m_height);
        if (!row.element->Layout(singleLine))
            return false;
        m_height = LayoutSum(m_height, row.element->GetHeight());
    }
    m_endX = m_endY = 0;
    return true;
}

bool CGUIHyperRow::Layout(bool singleLine)
{
    m_height = 0;
    for (HyperChild& cell : m_children) {
        if (!cell.element->Layout(singleLine))
            return false;
        m_height = std::max(m_height, cell.element->GetHeight());
    }
    m_endX = m_endY = 0;
    return true;
}

bool CGUIHyperCell::Layout(bool singleLine)
{
    m_height = 0;
    if (m_children.empty())
        return true;
    CGUIHyperElement* content = m_children.front().element.get();
    m_children.front().y = 0;
    if (!content->Layout(singleLine))
        return false;
    // Nothing continues a cell's last line, so the open line is added here: a left-aligned run of
    // two lines of 16 has height 16 and end 16, which makes 32.
    m_height = LayoutSum(content->GetHeight(), content->GetEndY());
    return true;
}

// Needs m_width and one entry per cell in m_columnWidths; if the numbers differ, the cells are
// left as they are. Columns given as 0 share the rest in whole units: a row of 301 with 100, 0 and
// 0 gives the open ones 100 each, and one unit stays unused.
void CGUIHyperRow::DistributeWidths()
{
    if (m_columnWidths.size() != m_children.size())
        return;
    int given = 0, unsized = 0;
    for (int w : m_columnWidths) {
        given += w;
        unsized += w == 0 ? 1 : 0;
    }
    // Given widths beyond the row leave nothing for the other columns (never a negative share).
    const int share = unsized > 0 ? std::max(0, (m_width - given) / unsized) : 0;
    int x = 0;
    for (size_t i = 0; i < m_children.size(); ++i) {
        CGUIHyperElement* cell = m_children[i].element.get();
        if (m_columnWidths[i] > 0) {
            cell->SetFixedWidth(true);
            cell->SetWidth(m_columnWidths[i]);
        } else {
            cell->SetWidth(share);
        }
        m_children[i].x = static_cast<float>(x);
        x += cell->GetWidth();
    }
}
