/*
 * Turns a stored matrix, colour and radius into a flat band of quads. The setters only store
 * values, so they can run before an OpenGL context exists. Draw alone touches OpenGL and needs a
 * current context.
 */
#include "game/units/presentation/CUnitSelectionRing.h"

#include "libvorrel/core/math/Vector3.h"

#include <GL/gl.h>

#include <cmath>
#include <initializer_list>

CUnitSelectionRing::CUnitSelectionRing()
{
    m_matrix.SetIdentity();
}

void CUnitSelectionRing::MakePlace(const Vector3& at, float angleDeg, Matrix4& out)
{
    constexpr float DEGREES_TO_RADIANS = 0.017453292519943295f;
    float c = 1.0f, s = 0.0f, zz = 1.0f;
    if (angleDeg != 0.0f) {
        const float angle = angleDeg * DEGREES_TO_RADIANS;
        c = std::cos(angle);
        s = std::sin(angle);
        zz = c + (1.0f - c);
    }
    // All sixteen elements are written, so out may arrive uninitialised. At 90 degrees c is about
    // 0 and s is 1, so the x axis in elements 0 to 2 points along +y.
    float* m = out.m;
    m[0] = c;
    m[1] = 0.0f + s;
    m[2] = 0.0f;
    m[3] = 0.0f;
    m[4] = 0.0f - s;
    m[5] = c;
    m[6] = 0.0f;
    m[7] = 0.0f;
    m[8] = 0.0f;
    m[9] = 0.0f;
    m[10] = zz;
    m[11] = 0.0f;
    m[12] = at.x;
    m[13] = at.y;
    m[14] = at.z;
    m[15] = 1.0f;
}

void CUnitSelectionRing::SetColor(const float rgba[4])
{
    for (int i = 0; i < 4; ++i)
        m_color[i] = rgba[i];
}

void CUnitSelectionRing::Draw() const
{
    if (!m_shown)
        return;
    // Both switches are put back after drawing; the current colour is not.
    GLboolean texture = GL_FALSE, lighting = GL_FALSE;
    glGetBooleanv(GL_TEXTURE_2D, &texture);
    glGetBooleanv(GL_LIGHTING, &lighting);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glColor4f(m_color[0], m_color[1], m_color[2], 1.0f);
    // A selected ring is a band from 0.8 to 1.1 of the radius, an unselected one a thin band.
    const float inner = m_selected ? 0.8f : 0.92f, outer = m_selected ? 1.1f : 1.0f;
    glBegin(GL_QUAD_STRIP);
    // The last pair repeats the first angle and closes the strip: 33 pairs make 32 quads. With
    // radius 30 a selected ring spans 24 to 33.
    for (int i = 0; i <= SEGMENTS; ++i) {
        const float a = 6.2831853f * float(i) / float(SEGMENTS);
        const float c = std::cos(a), s = std::sin(a);
        for (const float r : {inner * m_radius, outer * m_radius}) {
            Vector3 p(c * r, s * r, LIFT);
            m_matrix.TransformPoint(p);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    if (texture)
        glEnable(GL_TEXTURE_2D);
    if (lighting)
        glEnable(GL_LIGHTING);
}
