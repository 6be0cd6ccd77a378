#pragma once

// The ring round a unit's feet in its squad slot's colour (drawn thicker and doubled while the
// unit is selected), and the same ring where a unit's plan will leave it (the plan preview). It
// lies in the ground plane of its matrix and is drawn in immediate mode inside the scene's render
// pass while shown. Main thread.

#include "libvorrel/core/math/Matrix4.h"

class CUnitSelectionRing
{
public:
    static constexpr int SEGMENTS = 32;
    static constexpr float LIFT = 2.0f;   // above the ground, so the floor does not hide it

    CUnitSelectionRing();
    void SetColor(const float rgba[4]);
    const float* GetColor() const { return m_color; }
    void SetSelected(bool on) { m_selected = on; }
    bool IsSelected() const { return m_selected; }
    void SetShown(bool on) { m_shown = on; }
    bool IsShown() const { return m_shown; }
    void SetRadius(float radius) { m_radius = radius; }
    float GetRadius() const { return m_radius; }
    void SetMatrix(const Matrix4& matrix) { m_matrix = matrix; }
    const Matrix4& GetMatrix() const { return m_matrix; }
    // The matrix standing at the point, turned about +z by the angle (degrees): MakePlace's.
    void SetPlace(const Vector3& at, float angleDeg) { MakePlace(at, angleDeg, m_matrix); }
    // A marker's place: the translation to the point times the turn about +z, with the values
    // Matrix4::MakeTranslation and RotateDeg about +z give (the turn's z term c + (1 - c)
    // included), written straight into out. Every frame for every marker: no general rotation,
    // no product, no matrix copied.
    static void MakePlace(const Vector3& at, float angleDeg, Matrix4& out);
    void Draw() const;

private:
    Matrix4 m_matrix;
    float m_color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float m_radius = 30.0f;
    bool m_selected = false;
    bool m_shown = true;
};
