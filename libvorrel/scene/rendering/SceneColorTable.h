#pragma once

// The fixed colours of the game's scene: seven marker colours (kept twice), a highlight and a
// neutral colour, and four bar colours. One table for the process, built before the program starts
// and never changed; the accessors answer null for an index outside the table. Any thread.

#include "libvorrel/core/math/Vector4.h"

class SceneColorTable
{
public:
    static constexpr int MARKER_COUNT = 7;
    static constexpr int BAR_COUNT = 4;

    SceneColorTable();
    virtual ~SceneColorTable() = default;

    static const Vector4* GetColor(int index);         // marker colour 0..6
    static const Vector4* GetMarkerColor(int index);   // the same colour from the second copy
    static const Vector4* GetHighlightColor();
    static const Vector4* GetNeutralColor();
    static const float* GetEntry(int index);           // bar colour 0..3: red, green, blue

private:
    static const SceneColorTable& Table();

    Vector4 m_markers[MARKER_COUNT];
    Vector4 m_markerCopies[MARKER_COUNT];
    Vector4 m_highlight;
    Vector4 m_neutral;
    float m_bars[BAR_COUNT][3];
};
