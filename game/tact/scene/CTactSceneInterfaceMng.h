#pragma once

// The tactical manager of the 3D cursor: three cursor models in the main scene (the normal cursor,
// the cursor of a field that cannot be entered or a target that cannot be acted on, and the marker
// of a target that can be acted on), exactly one of them shown at a time, moved to the field under
// the mouse and tilted to the field's surface. The per-frame cursor update of the game picks the
// kind and the place; cutscenes and the debug console clear `cursorVisible` to keep it hidden. A
// model that fails to load leaves its entry without a node: showing, hiding and placing skip it.
// The nodes belong to the scene. Main thread.

#include "game/tact/core/CTactMngBase.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class SceneNode;

struct SCursorEntry
{
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    int32_t sizeZ = 0;
    SceneNode* node = nullptr;   // the scene's
    Matrix4 matrix = MATRIX4_IDENTITY;
    int32_t kind = 0;
};

class CTactSceneInterfaceMng : public CTactMngBase
{
public:
    static constexpr int CURSORS = 3;
    static constexpr const char* const CURSOR_FILES[CURSORS] = {
        "Tactical/Models/Interface/SceneInterface/3DCursor.txt",
        "Tactical/Models/Interface/SceneInterface/3DCursorImpassable.txt",
        "Tactical/Models/Interface/SceneInterface/current_place_teleport.TXT"};
    static constexpr float INVALID = -15000000.0f;

    explicit CTactSceneInterfaceMng(CTactGame* game);
    ~CTactSceneInterfaceMng() override = default;

    MemoryUsageReport& ReportMemory(MemoryUsageReport& report) const override;
    void LoadCursors();
    void SelectCursor(int kind);
    bool SetCursorPosition(const Vector3& point);
    // Lays the cursor on the field of the four corners (tilted to its surface, 25 above the mean
    // corner height); with an invalid corner, untilted at the point.
    bool PlaceCursor(const Vector3 corners[4], const Vector3& point);
    void HideCursor();
    void ShowCursor();

    bool cursorVisible = true;

    int GetCurrentKind() const { return m_current; }
    const SCursorEntry& GetEntry(int kind) const { return m_cursors[size_t(kind)]; }
    const Vector3& GetCursorPosition() const { return m_cursorPosition; }

private:
    SCursorEntry& Current() { return m_cursors[size_t(m_current)]; }
    void ApplyMatrix();

    void* m_reserved = nullptr;
    int m_current = 0;
    std::vector<SCursorEntry> m_cursors;
    Vector3 m_cursorPosition{0, 0, 0};
};
