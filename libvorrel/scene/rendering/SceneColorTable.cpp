#include "libvorrel/scene/rendering/SceneColorTable.h"

namespace {
const float BYTE_TO_UNIT = 0.003921569f;   // 1 / 255

const unsigned char MARKER_BYTES[SceneColorTable::MARKER_COUNT][3] = {
    {230, 69, 69}, {244, 112, 19}, {196, 170, 0}, {97, 194, 27}, {41, 163, 204}, {102, 102, 255}, {204, 82, 180}};
const unsigned char BAR_BYTES[SceneColorTable::BAR_COUNT][3] = {{58, 205, 0}, {132, 132, 132}, {178, 38, 0}, {0, 0, 0}};

Vector4 Scaled(float red, float green, float blue, float alpha)
{
    return Vector4(red * BYTE_TO_UNIT, green * BYTE_TO_UNIT, blue * BYTE_TO_UNIT, alpha * BYTE_TO_UNIT);
}
}

SceneColorTable::SceneColorTable()
{
    for (int i = 0; i < MARKER_COUNT; ++i) {
        m_markers[i].Set(MARKER_BYTES[i][0], MARKER_BYTES[i][1], MARKER_BYTES[i][2], 255.0f);
        // Scaled one by one, with an exact alpha of 1, then copied.
        m_markers[i] = Scaled(m_markers[i].x, m_markers[i].y, m_markers[i].z, 0.0f);
        m_markers[i].w = 1.0f;
        m_markerCopies[i] = m_markers[i];
    }
    m_highlight = Scaled(255.0f, 0.0f, 0.0f, 255.0f);
    m_neutral = Scaled(224.0f, 224.0f, 224.0f, 255.0f);
    for (int i = 0; i < BAR_COUNT; ++i)
        for (int c = 0; c < 3; ++c)
            m_bars[i][c] = static_cast<float>(BAR_BYTES[i][c]) / 255.0f;
}

const SceneColorTable& SceneColorTable::Table()
{
    // Made on first use, so that a static initialiser elsewhere may already ask for a colour.
    static const SceneColorTable table;
    return table;
}

namespace {
// Builds the table while the program starts, before any screen asks for it.
[[maybe_unused]] const Vector4* const s_built = SceneColorTable::GetColor(0);
}

const Vector4* SceneColorTable::GetColor(int index)
{
    return index >= 0 && index < MARKER_COUNT ? &Table().m_markers[index] : nullptr;
}

const Vector4* SceneColorTable::GetMarkerColor(int index)
{
    return index >= 0 && index < MARKER_COUNT ? &Table().m_markerCopies[index] : nullptr;
}

const Vector4* SceneColorTable::GetHighlightColor()
{
    return &Table().m_highlight;
}

const Vector4* SceneColorTable::GetNeutralColor()
{
    return &Table().m_neutral;
}

const float* SceneColorTable::GetEntry(int index)
{
    return index >= 0 && index < BAR_COUNT ? Table().m_bars[index] : nullptr;
}
