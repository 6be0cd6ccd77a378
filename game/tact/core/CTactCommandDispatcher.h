#pragma once

// The command dispatcher of the mission object: every player action in the tactical window arrives
// as a numbered command (a key or mouse binding of the key map, or a panel button) with four
// numbers, for mouse commands the cursor position from the window's top left and the window size in
// pixels. The dispatcher turns a press or a release into a call on the camera manager, the unit
// side's selection, the building levels, the view modes or the game, and keeps the pointer state
// behind the mouse commands: the drag rectangle, the facing gesture and the free-rotation hold.
// Command ids and names are fixed; TactCommandIdByName maps a key-map name to its id. Main thread.

#include "libvorrel/core/math/Vector3.h"

#include <cstdint>

class CTactGame;

// The key-map name of a command id (null for ids without one), and the id of a name (-1: none).
const char* TactCommandName(int id);
int TactCommandIdByName(const char* name);

struct SPixelPoint
{
    int32_t x = 0;
    int32_t y = 0;
};

class CTactCommandDispatcher
{
public:
    static constexpr int DRAG_THRESHOLD = 10;   // pixels a drag must leave before it selects

    explicit CTactCommandDispatcher(CTactGame& game) : m_game(game) {}

    void OnCommand(int id, int a, int b, int c, int d);
    void OnCommandRelease(int id, int a, int b, int c, int d);
    // Clears the pointer state (a new or reloaded mission).
    void Reset();

    bool mousePressed = false;
    bool freeRotateHeld = false;
    Vector3 pressPoint{0, 0, 0};
    Vector3 cursorPoint{0, 0, 0};
    int32_t facingDirection = -1;
    bool openEquipmentRequested = false;
    bool targetFlag = false;
    bool dragPressed = false;
    bool dragActive = false;
    SPixelPoint dragStart;
    SPixelPoint dragCurrent;
    int dragWindowHeight = 0;   // the window height the drag's points were flipped with

private:
    CTactGame& m_game;
};
