// The placement grid's debug view in immediate-mode GL.
#include "game/map/grids/CPlacementGrid.h"

#include "game/map/platforms/CPlatformMng.h"

#include <GL/gl.h>

namespace {

// A point of the field's plane: (u, v) along the platform's first and second axes from the field
// centre, raised by 2 off the plane.
Vector3 PlanePoint(const Vector3& centre, const SPlatformDef& def, float u, float v)
{
    const SPlaneAxes a = PlaneAxes(def.axis);
    Vector3 p = centre;
    Component(p, a.first) += u;
    Component(p, a.second) += v;
    Component(p, a.up) += def.planeMinus ? -2.0f : 2.0f;
    return p;
}

}   // namespace

void CPlacementGrid::Draw() const
{
    if (m_cells.empty() || !m_platforms)
        return;
    // Every cell that holds a field of the map, with its platform's definition and its centre.
    auto forEachCell = [&](auto draw) {
        for (uint32_t r = 0; r < m_rows; ++r)
            for (uint32_t c = 0; c < m_columns; ++c) {
                const SPlacementCell& cell = Cell(r, c);
                const CPlatform* p = m_platforms->GetPlatform(cell.field.pId);
                if (p && p->def && m_platforms->IsValidField(cell.field))
                    draw(r, c, cell, *p->def, m_platforms->GetFieldPosition(cell.field));
            }
    };
    glDisable(GL_TEXTURE_2D);
    glBegin(GL_QUADS);
    forEachCell([&](uint32_t r, uint32_t c, const SPlacementCell& cell, const SPlatformDef& def, const Vector3& centre) {
        if (r == m_originRow && c == m_originColumn)
            glColor3f(0.4f, 1.0f, 0.4f);
        else if (cell.open)
            glColor3f(0.4f, 0.4f, 1.0f);
        else
            glColor3f(1.0f, 0.4f, 0.4f);
        static constexpr float U[4] = {-23, 23, 23, -23}, V[4] = {-23, -23, 23, 23};
        for (int k = 0; k < 4; ++k) {
            const Vector3 v = PlanePoint(centre, def, U[k], V[k]);
            glVertex3f(v.x, v.y, v.z);
        }
    });
    glEnd();
    // The edges by link: [0] +second axis, [1] +first, [2] -second, [3] -first, as on a floor.
    static constexpr float FROM_U[4] = {-20, 23, -20, -23}, FROM_V[4] = {23, -20, -23, -20};
    static constexpr float TO_U[4] = {20, 23, 20, -23}, TO_V[4] = {23, 20, -23, 20};
    glBegin(GL_LINES);
    forEachCell([&](uint32_t, uint32_t, const SPlacementCell& cell, const SPlatformDef& def, const Vector3& centre) {
        for (int side = 0; side < 4; ++side) {
            if (cell.links[side])
                glColor3f(0.0f, 0.0f, 0.8f);
            else
                glColor3f(0.8f, 0.0f, 0.0f);
            const Vector3 a = PlanePoint(centre, def, FROM_U[side], FROM_V[side]);
            const Vector3 b = PlanePoint(centre, def, TO_U[side], TO_V[side]);
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
        }
    });
    glEnd();
    glEnable(GL_TEXTURE_2D);
}
