// Debug views of the platform list in immediate-mode GL: the platforms with their links, the
// passability of every field side and the fields seen from a selected field. They change nothing.
#include "game/map/platforms/PlatformCreator.h"

#include "game/tact/scene/CTactScene.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <GL/gl.h>

namespace {

void Vertex(const Vector3& v)
{
    glVertex3f(v.x, v.y, v.z);
}

Vector3 Offset(const Vector3& p, int axis, float amount)
{
    Vector3 out = p;
    Component(out, axis) += amount;
    return out;
}

}   // namespace

// Draws each platform up to the given level in turn: outline, grid or rectangle, mutual links,
// closed fields. Texturing is off meanwhile so that a bound texture does not tint the colours, and
// it is on when the method returns.
void PlatformCreator::DrawPlatforms(int highestLevel) const
{
    glDisable(GL_TEXTURE_2D);
    glPointSize(4.0f);
    for (int pi = 0; pi < Count(); ++pi) {
        const SPlatformDef& p = platforms[size_t(pi)];
        // Platforms without fields are skipped because the corner indices below need at least one
        // row and one column.
        if (p.level > highestLevel || p.width < 1 || p.height < 1)
            continue;
        const SPlaneAxes a = PlaneAxes(p.axis);
        const float rs = p.RowSpacing(fieldSize);
        // Two units off the plane keep the outline apart from the grid lines drawn in the plane
        // itself.
        const float lift = p.planeMinus ? 2.0f : -2.0f;
        const int w = p.width, h = p.height;
        // Outline through the corner fields pushed outward, coloured by corner.
        const int corners[4] = {0, w - 1, w * h - 1, (h - 1) * w};
        // The signs follow the order of `corners`, which runs round the edge so that the loop does
        // not cross itself; a 4 x 3 platform gives 0, 3, 11, 8.
        const float pushX[4] = {-1, 1, 1, -1}, pushY[4] = {-1, -1, 1, 1};
        // The fourth corner shows the orientation: grey for a floor, yellow or, with planeMinus,
        // magenta for axis 0, cyan or, with planeMinus, white for axis 1. Red to green marks the
        // direction of growing x.
        float lastColour[3] = {0.5f, 0.5f, 0.5f};
        if (p.axis == 0)
            lastColour[0] = 1, lastColour[1] = p.planeMinus ? 0.0f : 1.0f, lastColour[2] = p.planeMinus ? 1.0f : 0.0f;
        else if (p.axis == 1)
            lastColour[0] = p.planeMinus ? 1.0f : 0.0f, lastColour[1] = 1, lastColour[2] = 1;
        const float colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {lastColour[0], lastColour[1], lastColour[2]}};
        glBegin(GL_LINE_LOOP);
        for (int k = 0; k < 4; ++k) {
            Vector3 v = GetFieldPosition(pi, corners[k]);
            // With 0.45 instead of half a field the outline ends just inside the true edge, at
            // 22.5 of 25 units for a 50-unit field.
            Component(v, a.first) += pushX[k] * 0.45f * fieldSize;
            Component(v, a.second) += pushY[k] * 0.45f * rs;
            Component(v, a.up) += lift;
            glColor3f(colours[k][0], colours[k][1], colours[k][2]);
            Vertex(v);
        }
        glEnd();
        // Grid lines through the field centres, or the rectangle in the plane.
        glColor3f(1.0f, 1.0f, 0.8f);
        // With per-field heights the lines must bend through every field centre; without them the
        // platform is flat and four corners are enough.
        if (!p.heights.empty()) {
            for (int x = 0; x < w; ++x) {
                glBegin(GL_LINE_STRIP);
                // The line starts half a row before the first centre, at that field's height, so
                // that it reaches the platform's edge.
                Vertex(Offset(GetFieldPosition(pi, x), a.second, -rs / 2));
                for (int y = 0; y < h; ++y)
                    Vertex(GetFieldPosition(pi, y * w + x));
                Vertex(Offset(GetFieldPosition(pi, (h - 1) * w + x), a.second, rs / 2));
                glEnd();
            }
            for (int y = 0; y < h; ++y) {
                glBegin(GL_LINE_STRIP);
                Vertex(Offset(GetFieldPosition(pi, y * w), a.first, -fieldSize / 2));
                for (int x = 0; x < w; ++x)
                    Vertex(GetFieldPosition(pi, y * w + x));
                Vertex(Offset(GetFieldPosition(pi, y * w + w - 1), a.first, fieldSize / 2));
                glEnd();
            }
        } else {
            glBegin(GL_LINE_LOOP);
            for (int k = 0; k < 4; ++k) {
                Vector3 v = GetFieldPosition(pi, corners[k]);
                Component(v, a.first) += pushX[k] * fieldSize / 2;
                Component(v, a.second) += pushY[k] * rs / 2;
                Vertex(v);
            }
            glEnd();
        }
        // Links that lead back.
        glBegin(GL_LINES);
        // The helpers only emit a colour and two vertices, so they rely on the GL_LINES block
        // opened here. Sides without links are fine, as the helpers ignore positions beyond the
        // array.
        for (int side = 0; side < 4; ++side)
            for (int k = 0; k < p.SideSize(side); ++k) {
                DrawSideLinkIfMutual(pi, side, k);
                DrawDiagonalLinkIfMutual(pi, side, false, k);
                DrawDiagonalLinkIfMutual(pi, side, true, k);
            }
        glEnd();
        // Closed fields.
        glBegin(GL_POINTS);
        glColor3f(1.0f, 0.7f, 0.2f * float(p.level));
        for (int f = 0; f < p.FieldCount(); ++f)
            if (!p.IsFieldOpen(f))
                Vertex(GetFieldPosition(pi, f));
        glEnd();
    }
    glEnable(GL_TEXTURE_2D);
}

// The side fixes one coordinate and the position supplies the other: on a 4 x 3 platform side 1,
// position 2 is (3, 2), field 11. The position is not checked here; the callers test it against
// the link array first.
int PlatformCreator::SideField(int platform, int side, int position) const
{
    const SPlatformDef& p = platforms[size_t(platform)];
    const int x = side == 1 ? p.width - 1 : (side == 3 ? 0 : position);
    const int y = side == 0 ? 0 : (side == 2 ? p.height - 1 : position);
    return y * p.width + x;
}

// The link must have a target, as its indices are used unchecked. Red tells passable (1.0) from
// closed (0.2), while green tells side links (0.4) from diagonal ones (0.6).
void PlatformCreator::DrawSideLink(int platform, int field, const SFieldLink& link) const
{
    glColor3f(link.passable ? 1.0f : 0.2f, 0.4f, 0.8f);
    Vertex(GetFieldPosition(platform, field));
    Vertex(GetFieldPosition(link.platform, link.field));
}

void PlatformCreator::DrawDiagonalLink(int platform, int field, const SFieldLink& link) const
{
    glColor3f(link.passable ? 1.0f : 0.2f, 0.6f, 0.8f);
    Vertex(GetFieldPosition(platform, field));
    Vertex(GetFieldPosition(link.platform, link.field));
}

// One-way links are left out. The colour comes from this end alone, because only the way back is
// compared, not its passability.
void PlatformCreator::DrawSideLinkIfMutual(int platform, int side, int position) const
{
    const LinkArray& links = platforms[size_t(platform)].sideLinks[side & 3];
    if (position < 0 || size_t(position) >= links.size())
        return;
    const SFieldLink& link = links[size_t(position)];
    if (!link.HasTarget() || link.platform >= Count())
        return;
    const int field = SideField(platform, side & 3, position);
    // Crossing side s is undone by crossing side (s + 2) mod 4 from the target, for example 1 by
    // 3.
    const SFieldLink back = GetNeighbourLink(((side & 3) + 2) % 4, {link.platform, link.field});
    if (back.platform == platform && back.field == field)
        DrawSideLink(platform, field, link);
}

void PlatformCreator::DrawDiagonalLinkIfMutual(int platform, int side, bool setB, int position) const
{
    const LinkArray& links = platforms[size_t(platform)].DiagLinks(side & 3, setB);
    if (position < 0 || size_t(position) >= links.size())
        return;
    const SFieldLink& link = links[size_t(position)];
    if (!link.HasTarget() || link.platform >= Count())
        return;
    const int field = SideField(platform, side & 3, position);
    // The set stays the same on the way back. Set A over side 0 goes toward y - 1 and then x - 1;
    // set A over side 2 goes toward y + 1 and then x + 1, exactly the reverse.
    const SFieldLink back = GetDiagonalLink(((side & 3) + 2) % 4, setB, {link.platform, link.field});
    if (back.platform == platform && back.field == field)
        DrawDiagonalLink(platform, field, link);
}

// Paints every field as four triangles, one per side, coloured by the link across that side. The
// mask holds one byte per platform, with 0 hiding it, and needs an entry for each; a null mask
// hides none.
void PlatformCreator::DrawPassability(int highestLevel, const uint8_t* mask) const
{
    // Saves the enable flags and the line width, so the matching pop gives the caller's state
    // back.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT);
    // Without culling the triangles show from both sides, whichever way they wind on the different
    // axes.
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glLineWidth(5.0f);
    glBegin(GL_TRIANGLES);
    for (int pi = 0; pi < Count(); ++pi) {
        const SPlatformDef& p = platforms[size_t(pi)];
        if (p.level > highestLevel || (mask && !mask[pi]))
            continue;
        const SPlaneAxes a = PlaneAxes(p.axis);
        // Ladder rows are 25 units apart instead of 50, so 11 replaces 23 as the half extent; both
        // leave a narrow gap between neighbouring fields.
        const float across = p.ladder ? 11.0f : 23.0f;
        // Side corners in (column, row) units around the centre: sides 0..3.
        const float cornerX[4][2] = {{-23, 23}, {23, 23}, {23, -23}, {-23, -23}};
        const float cornerY[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
        for (int f = 0; f < p.FieldCount(); ++f) {
            const Vector3 centre = Offset(GetFieldPosition(pi, f), a.up, 2.0f);
            for (int s = 0; s < 4; ++s) {
                const SFieldLink link = GetNeighbourLink(s, {pi, f});
                // The target is tested first, because the passable flag means nothing without one:
                // pinkish red is no link, dark red a closed one, blue a passable one.
                if (!link.HasTarget())
                    glColor3f(0.9f, 0.0f, 0.4f);
                else if (!link.passable)
                    glColor3f(0.6f, 0.0f, 0.0f);
                else
                    glColor3f(0.0f, 0.0f, 0.6f);
                Vertex(centre);
                for (int k = 0; k < 2; ++k) {
                    Vector3 v = centre;
                    Component(v, a.first) += cornerX[s][k];
                    Component(v, a.second) += cornerY[s][k] * across;
                    Vertex(v);
                }
            }
        }
    }
    glEnd();
    glPopAttrib();
}

// Marks each field whose raised point can be joined to the raised point of the selected field
// without a hit in the scene. That takes one segment test per field over all platforms, whatever
// their level. The selected field index itself must be valid for its platform, as only -1 is
// rejected.
void PlatformCreator::DrawVisibleFields(UScene* scene, SFieldPair selected) const
{
    if (!selected.IsValid() || selected.platform >= Count())
        return;
    auto raised = [&](int pi, int f) {
        const SPlatformDef& p = platforms[size_t(pi)];
        const Vector3 n = p.Normal();
        // Both ends are lifted along the normal, 100 units on floors and 25 on wall planes, so
        // that the segment does not begin or end in the surface itself.
        const float by = p.axis == 2 ? 100.0f : 25.0f;
        const Vector3 pos = GetFieldPosition(pi, f);
        return Vector3(pos.x + n.x * by, pos.y + n.y * by, pos.z + n.z * by);
    };
    const Vector3 eye = raised(selected.platform, selected.field);
    glDisable(GL_TEXTURE_2D);
    glPointSize(4.0f);
    glColor3f(0.3f, 0.3f, 1.0f);
    glBegin(GL_POINTS);
    for (int pi = 0; pi < Count(); ++pi)
        for (int f = 0; f < platforms[size_t(pi)].FieldCount(); ++f) {
            if (pi == selected.platform && f == selected.field)
                continue;
            const Vector3 point = raised(pi, f);
            Vector3 hit(0.0f, 0.0f, 0.0f);
            int index = -1;
            // Without a scene nothing can block the view, so every other field is drawn. The hit
            // point and index are required outputs that are not used.
            if (!scene || !IntersectSegmentAll(scene, eye, point, &hit, &index))
                Vertex(point);
        }
    glEnd();
    glEnable(GL_TEXTURE_2D);
}
