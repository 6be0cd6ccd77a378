/*
 * Draws a skeleton as immediate-mode OpenGL lines. The skeleton prepares the GL state once and
 * then asks its bones, one after another, to draw themselves from the world matrices they hold.
 * Nothing is posed here, so UpdatePose must have computed the world matrices first, and a GL
 * context must be current.
 */
#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"

#include <GL/gl.h>

#include <cmath>

namespace {

void Line(const Vector3& a, const Vector3& b)
{
    glVertex3f(a.x, a.y, a.z);
    glVertex3f(b.x, b.y, b.z);
}

Vector3 Along(const Vector3& from, float x, float y, float z, float length)
{
    Vector3 axis(x, y, z);
    axis.Normalize();
    return Vector3(from.x + axis.x * length, from.y + axis.y * length, from.z + axis.z * length);
}

} // namespace

void CAnimBone::DebugDraw(bool lines, bool axes, bool rotationAxis) const
{
    // Elements 12 to 14 of the matrix hold the translation.
    const Vector3 at(worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14]);
    glBegin(GL_LINES);
    if (lines) {
        glColor3f(1, 1, 1);
        if (m_parent) {
            const Matrix4& p = m_parent->worldMatrix;
            Line(at, Vector3(p.m[12], p.m[13], p.m[14]));
        }
        // A bone without children would show nothing of its own direction, so it gets a stub of
        // 0.1 units along its x axis.
        if (m_children.empty())
            Line(at, Along(at, worldMatrix.m[0], worldMatrix.m[1], worldMatrix.m[2], 0.1f));
    }
    if (axes) {
        glColor3f(127 / 255.0f, 1, 1);
        Line(at, Along(at, worldMatrix.m[0], worldMatrix.m[1], worldMatrix.m[2], 10.0f));
        glColor3f(1, 1, 127 / 255.0f);
        Line(at, Along(at, worldMatrix.m[4], worldMatrix.m[5], worldMatrix.m[6], 10.0f));
    }
    if (rotationAxis) {
        // The axis of the orientation; an identity orientation has none.
        const float length = std::sqrt(orientation.x * orientation.x + orientation.y * orientation.y +
                                       orientation.z * orientation.z);
        if (length > 0.0f) {
            glColor3f(1, 32 / 255.0f, 32 / 255.0f);
            Line(at, Along(at, orientation.x, orientation.y, orientation.z, 10.0f));
        }
    }
    glEnd();
}

void CAnimSkeleton::DrawBones(float r, float g, float b) const
{
    // Both switches are remembered so that a state the caller had off stays off afterwards; the
    // current colour is not restored.
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    const GLboolean texturing = glIsEnabled(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glPushMatrix();
    glColor3f(r, g, b);
    for (const CAnimBone* bone : m_bones)
        bone->DebugDraw(true, false, true);
    glPopMatrix();
    if (lighting)
        glEnable(GL_LIGHTING);
    if (texturing)
        glEnable(GL_TEXTURE_2D);
}
