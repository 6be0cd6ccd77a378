// The platform manager's debug views in immediate-mode GL: steps allowed from every field, ceiling
// markers, the fields of the platforms and a marker on one field.
#include "game/map/platforms/CPlatformMng.h"

#include "game/tact/core/TactUtils.h"

#include <GL/gl.h>

// Turns the kept class words and field positions into lines, points, quads and cylinders, walking
// the platforms' grids cell by cell. A picture is only as current as the flag words, so these must
// have been computed before a view is drawn. The link and platform views switch texturing off for
// their own drawing and leave it on afterwards, whatever it was before; the other two set no
// texture state themselves. Links and field points use separate begin/end pairs because GL takes
// one kind of primitive per pair.
void CPlatformMng::DrawFieldLinks() const
{
    glDisable(GL_TEXTURE_2D);
    glColor3f(1.0f, 0.0f, 1.0f);
    glBegin(GL_LINES);
    for (const auto& p : m_platforms)
        for (int y = 0; y < p->def->height; ++y)
            for (int x = 0; x < p->def->width; ++x) {
                const SFieldId field{p->id, x, y};
                const uint32_t word = GetClassWord(field, 0);
                Vector3 from = GetFieldPosition(field);
                from.z += 20.0f;
                for (int d = 0; d < 8; ++d) {
                    SFieldId next;
                    // Bits 0 to 7 of the class word stand for the eight directions; a set bit
                    // still needs a successful step, since only that fills next.
                    if (!(word & (1u << d)) || !GetNeighbourField(field, d, next))
                        continue;
                    Vector3 to = GetFieldPosition(next);
                    to.z += 20.0f;
                    glVertex3f(from.x, from.y, from.z);
                    // The line stops a third of the way, so a step allowed both ways shows as two
                    // stubs with a gap between them, and a one-way step as a single stub at its
                    // starting field.
                    glVertex3f(from.x + (to.x - from.x) / 3, from.y + (to.y - from.y) / 3, from.z + (to.z - from.z) / 3);
                }
            }
    glEnd();
    glPointSize(5.0f);
    glColor3f(0.0f, 0.0f, 0.8f);
    glBegin(GL_POINTS);
    for (const auto& p : m_platforms)
        for (int y = 0; y < p->def->height; ++y)
            for (int x = 0; x < p->def->width; ++x)
                if (GetClassWord(SFieldId{p->id, x, y}, 0) & CLASS_PASSABLE) {
                    const Vector3 at = GetFieldPosition(SFieldId{p->id, x, y});
                    glVertex3f(at.x, at.y, at.z + 22.0f);
                }
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void CPlatformMng::DrawCeilingMarkers(int footprintClass) const
{
    static constexpr float HEIGHTS[7] = {0, 0, 25, 50, 150, 200, 300};
    static constexpr float RED[3] = {0.7f, 0.0f, 0.0f};
    static constexpr float GREY[3] = {0.7f, 0.7f, 0.7f};
    for (const auto& p : m_platforms)
        for (int y = 0; y < p->def->height; ++y)
            for (int x = 0; x < p->def->width; ++x) {
                const SFieldId field{p->id, x, y};
                const uint32_t word = GetClassWord(field, footprintClass);
                if (!(word & CLASS_PASSABLE))
                    continue;
                int run = 0;
                // The highest set bit of 12 to 19 decides, whatever is set below it. Bit 14 gives
                // run 3 and a grey marker raised by 50; bit 17 gives run 6, and from there up no
                // marker is drawn. With none of them set run stays 0 and the red marker appears.
                for (int bit = 19; bit >= 12; --bit)
                    if (word & (1u << bit)) {
                        run = bit - 11;
                        break;
                    }
                if (run >= 6)
                    continue;
                Vector3 base = GetFieldPosition(field);
                if (run == 0) {
                    DrawDebugCylinder(base, 30.0f, 100.0f, RED, 12, true);
                } else {
                    base.z += HEIGHTS[run];
                    DrawDebugCylinder(base, 30.0f, 20.0f, GREY, 12, true);
                }
            }
}

void CPlatformMng::DrawPlatforms(bool checker, int visibleLevel, int footprintClass, uint32_t heightBit) const
{
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    for (const auto& p : m_platforms) {
        const SPlatformDef& def = *p->def;
        if (def.level > visibleLevel)
            continue;
        const SPlaneAxes a = PlaneAxes(def.axis);
        // Half the quad's size along the second axis: ladder rows get 22 units where other
        // platforms get 46.
        const float across = def.ladder ? 11.0f : 23.0f;
        for (int y = 0; y < def.height; ++y)
            for (int x = 0; x < def.width; ++x) {
                const SFieldId field{p->id, x, y};
                Vector3 centre = GetFieldPosition(field);
                // A footprint class takes precedence over the checkerboard: blue needs both the
                // passable bit and the height bit, and a field lacking either is red.
                if (footprintClass >= 0) {
                    const uint32_t word = GetClassWord(field, footprintClass);
                    if ((word & CLASS_PASSABLE) && (word & heightBit))
                        glColor3f(0.2f, 0.2f, 1.0f);
                    else
                        glColor3f(1.0f, 0.2f, 0.2f);
                } else if (checker) {
                    const bool odd = ((int(centre.x / 500.0f) + int(centre.y / 500.0f)) & 1) != 0;
                    glColor3f(odd ? 0.6f : 0.3f, odd ? 0.6f : 0.3f, odd ? 0.6f : 0.3f);
                } else {
                    glColor3f(0.25f, 0.25f, 0.25f);
                }
                // Lifts the quad two units off the surface on the side the platform faces, so that
                // it does not coincide with the ground drawn there. The checkerboard has already
                // used the unshifted centre.
                Component(centre, a.up) += def.planeMinus ? -2.0f : 2.0f;
                // The corners run round the quad, as GL_QUADS needs; another order would cross its
                // edges.
                const float cx[4] = {-23, 23, 23, -23}, cy[4] = {-1, -1, 1, 1};
                for (int k = 0; k < 4; ++k) {
                    Vector3 v = centre;
                    Component(v, a.first) += cx[k];
                    Component(v, a.second) += cy[k] * across;
                    glVertex3f(v.x, v.y, v.z);
                }
            }
    }
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void CPlatformMng::DrawFieldMarker(const SFieldId& field, const float colour[3]) const
{
    // An off-map field has no position to draw at, so it leaves no marker and the GL colour
    // untouched.
    if (!IsValidField(field))
        return;
    Vector3 c = GetFieldPosition(field);
    c.z += 15.0f;
    glColor3f(colour[0], colour[1], colour[2]);
    glBegin(GL_LINE_LOOP);
    glVertex3f(c.x + 20.0f, c.y, c.z);
    glVertex3f(c.x, c.y + 20.0f, c.z);
    glVertex3f(c.x - 20.0f, c.y, c.z);
    glVertex3f(c.x, c.y - 20.0f, c.z);
    glEnd();
}
