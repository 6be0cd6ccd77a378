// The unit manager's unit-points debug view, in immediate-mode GL: for every placed unit the origin
// of its model (cyan), its model position (red) and two reference points of the model (blue and
// green) as points of 7 pixels drawn over everything, and two upward lines of 30 units, red at the
// unit's world position and yellow at its field's centre.

#include "game/units/manager/CUnitMng.h"

#include <GL/gl.h>

namespace {

void Point(const Vector3& p, float r, float g, float b)
{
    glColor3f(r, g, b);
    glVertex3f(p.x, p.y, p.z);
}

void Upward(const Vector3& p, float r, float g, float b)
{
    glColor3f(r, g, b);
    glVertex3f(p.x, p.y, p.z);
    glVertex3f(p.x, p.y, p.z + 30.0f);
}

}   // namespace

void CUnitMng::Render() const
{
    if (m_unitPoints)
        DrawUnitPoints();
}

void CUnitMng::DrawUnitPoints() const
{
    GLboolean depth = GL_FALSE, texture = GL_FALSE;
    glGetBooleanv(GL_DEPTH_TEST, &depth);
    glGetBooleanv(GL_TEXTURE_2D, &texture);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glPointSize(7.0f);
    glBegin(GL_POINTS);
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (!u->placed)
            continue;
        // The model stands at the presentation position until the animated body moves it; its
        // reference points sit at its feet and head height.
        const Vector3 model = u->GetModelPosition();
        const float height = const_cast<CTactUnit&>(*u).GetCharacter().GetCurrentEyeHeight();
        Point(model, 0.0f, 1.0f, 1.0f);
        Point(model, 1.0f, 0.0f, 0.0f);
        Point(Vector3(model.x, model.y, model.z + height), 0.0f, 0.0f, 1.0f);
        Point(Vector3(model.x, model.y, model.z + 0.5f * height), 0.0f, 1.0f, 0.0f);
    }
    glEnd();
    glPointSize(1.0f);
    glBegin(GL_LINES);
    for (const auto& u : m_units) {
        if (!u)
            break;
        if (!u->placed)
            continue;
        Upward(u->GetWorldPosition(), 1.0f, 0.0f, 0.0f);
        Upward(u->GetFieldPosition(), 1.0f, 1.0f, 0.0f);
    }
    glEnd();
    if (depth)
        glEnable(GL_DEPTH_TEST);
    if (texture)
        glEnable(GL_TEXTURE_2D);
}
