#pragma once

// Level models of the tactical map built from axis-aligned boxes on the 50-unit field grid, and
// the files that go with each: the model itself, its "_dummy", "_minimap" and "_lmap" companions,
// and its "_pltbsp" file (a BSPTREE record of the solid boxes, the MATS block naming the surface
// type of each leaf type, and the LIST_OF_PLATFORMS where units stand).
//
// Platforms are given as rectangles of fields; a flight of stairs rises along one grid direction.
// The links between platforms (EDGES) are derived from the rectangles: a field on a side links to
// the field of another platform one step further when their heights differ by at most a step.
// Everything is written from whole numbers and the BSP builder's ray votes run from a fixed seed,
// so every run writes the same bytes.

#include "tools/modelgen/ModelText.h"

#include <string>
#include <vector>

namespace mapgen {

constexpr int FIELD = 50;

// The surface types of the MATS block: what the platform builder makes of a solid.
enum class Solid
{
    Floor = 0,   // ground and floors: fields inside are removed
    Wall = 1,    // blocks steps and removes the fields it stands on
    Crate = 2,   // an obstacle: the fields under it become a platform of their own
};

struct SolidBox
{
    int x0, y0, z0, x1, y1, z1;
    Solid kind;
    modelgen::Colour colour;
};

// A platform of the level model: a rectangle of fields whose field (0, 0) has its centre at
// (x0 + 25, y0 + 25). A floor lies at z; stairs rise by `rise` per row along +y (rows toward +y).
struct FloorRect
{
    int x0, y0;            // corner of field (0, 0), on the grid
    int width, height;     // in fields
    int z;
    bool stairs = false;
    int rise = 0;          // per row, stairs only
};

// A ladder on a wall facing -y (the side a unit climbs from), its rows 25 units apart from z0 up.
struct LadderRect
{
    int x0;         // corner of column 0 along x, on the grid
    int y;          // the plane of the ladder
    int z0;         // centre height of row 0
    int width, rows;
};

struct LevelModel
{
    std::string path;   // "…/name.txt"; the companions are named from it
    std::vector<SolidBox> boxes;      // solid: drawn and in the collision tree
    std::vector<SolidBox> decor;      // drawn only (not solid)
    std::vector<FloorRect> floors;
    std::vector<LadderRect> ladders;
};

struct DataFile
{
    std::string path;
    std::string bytes;
};

// "x.txt" with kind "_dummy" gives "x_dummy.txt".
std::string Companion(const std::string& path, const char* suffix);

// The model, its four companions.
void AddLevelModelFiles(const LevelModel& model, std::vector<DataFile>& out);

// A plain model of boxes (no companions), as the level models' own are drawn.
std::string BoxModelText(const std::string& name, const std::vector<SolidBox>& boxes);

// The platform list alone, as it stands at the end of the "_pltbsp" file.
std::string PlatformListText(const LevelModel& model);

}   // namespace mapgen
