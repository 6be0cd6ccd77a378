// The path manager's debug view of the last search, in immediate-mode GL.
#include "game/map/paths/CPathMng.h"

#include "game/map/platforms/CPlatformMng.h"
#include "game/tact/core/TactUtils.h"

#include <GL/gl.h>

// Shows what the last search left in the platforms' search cells, without changing them. A first
// pass draws one line from each cell with a valid parent to that parent, black or tinted by cost.
// A second pass marks the cells of cost 0, the blocked ones. The selected unit's footprint offset
// and a lift of 10 units apply to the lines only.
void CPathMng::DrawSearch() const
{
    if (!m_platforms)
        return;
    const int unit = m_units ? m_units->GetSelectedUnit() : -1;
    Vector3 offset = unit >= 0 ? m_units->GetFootprintOffset(unit) : Vector3(0.0f, 0.0f, 0.0f);
    offset.z += 10.0f;
    CPlatformMng& map = *m_platforms;
    glDisable(GL_TEXTURE_2D);
    glColor3f(0.0f, 0.0f, 0.0f);
    glBegin(GL_LINES);
    for (int pId = 0; pId < map.GetPlatformCount(); ++pId) {
        const CPlatform* p = map.GetPlatform(pId);
        if (!p || !p->def || !p->grid)
            continue;
        for (int y = 0; y < p->def->height; ++y)
            for (int x = 0; x < p->def->width; ++x) {
                const SSearchCell& cell = p->grid->searchCells[size_t(y * p->def->width + x)];
                // For a parent off the platforms GetFieldPosition would return INVALID_POSITION
                // and the line would run far off the map.
                if (!cell.parent.IsSet() || !map.IsValidField(cell.parent))
                    continue;
                if (m_drawMode == 3) {
                    Vector3 colour;
                    HueRampColor(colour, 0.0f, 500.0f, float(cell.cost));
                    glColor3f(colour.x, colour.y, colour.z);
                }
                Vector3 from = map.GetFieldPosition(SFieldId{pId, x, y});
                Vector3 to = map.GetFieldPosition(cell.parent);
                from.AddAssign(offset);
                to.AddAssign(offset);
                glVertex3f(from.x, from.y, from.z);
                glVertex3f(to.x, to.y, to.z);
            }
    }
    // The markers wait for a second pass because GL accepts little beyond vertex data between
    // glBegin and glEnd.
    glEnd();
    static constexpr float CYAN[3] = {0.0f, 1.0f, 1.0f};
    for (int pId = 0; pId < map.GetPlatformCount(); ++pId) {
        const CPlatform* p = map.GetPlatform(pId);
        if (!p || !p->def || !p->grid)
            continue;
        for (int y = 0; y < p->def->height; ++y)
            for (int x = 0; x < p->def->width; ++x)
                if (p->grid->searchCells[size_t(y * p->def->width + x)].cost == 0)
                    map.DrawFieldMarker(SFieldId{pId, x, y}, CYAN);
    }
    glEnable(GL_TEXTURE_2D);
}
