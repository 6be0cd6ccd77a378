/*
 * Turns a level given as boxes, floor rectangles and ladders into the text of its model and
 * companion files. AddLevelModelFiles is the entry that gathers them: the drawn models come from
 * solid boxes and decor together, while the collision tree and the dummy's footprint use the solid
 * boxes alone. The collision text is built by cutting space with the faces of all boxes and then
 * filling the resulting leaves box by box. The platform list links neighbouring fields by position
 * and height, and relies on floors being numbered before ladders. List order decides mesh names,
 * platform numbers and which match wins, so reordering the input changes the output.
 */
#include "tools/mapgen/LevelModel.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MDSStream.h"

#include <algorithm>
#include <cstdlib>

namespace mapgen {

namespace {

// The highest step a unit takes between two linked fields.
constexpr int STEP = 30;

// Drops the folder and the last four characters without looking at them, so the path must end in
// an extension of that length: "maps/hall.txt" gives "hall".
std::string Stem(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return file.substr(0, file.size() - 4);
}

// Meshes are named by their position in the list, box0, box1 and so on, so two models made from
// the same list have matching mesh names.
modelgen::ModelDesc BoxesModel(const std::string& name, const std::vector<SolidBox>& boxes)
{
    modelgen::ModelDesc model;
    model.name = name;
    int i = 0;
    for (const SolidBox& b : boxes)
        model.meshes.push_back(modelgen::Box("box" + std::to_string(i++), b.x0, b.y0, b.z0, b.x1, b.y1, b.z1, b.colour));
    return model;
}

// The minimap: the top of every box as a plate, in its colour.
std::string MinimapText(const LevelModel& level)
{
    modelgen::ModelDesc model;
    model.name = Stem(level.path) + "_minimap";
    // The counter runs on from the solid boxes into the decor, which keeps the plate names unique
    // within the model.
    int i = 0;
    for (const std::vector<SolidBox>* list : {&level.boxes, &level.decor})
        for (const SolidBox& b : *list)
            model.meshes.push_back(
                modelgen::Plate("top" + std::to_string(i++), b.x0, b.y0, b.x1, b.y1, b.z1, b.colour));
    return modelgen::ModelText(model, modelgen::Light::None);
}

// The dummy: a thin plate under the model's footprint, helper geometry the scene marks as dummy.
std::string DummyText(const LevelModel& level)
{
    // These values stand only when the level has no solid boxes: the plate is then one field at
    // height 0. Otherwise the first box replaces them, so that the origin does not stretch the
    // footprint of a level lying away from it.
    int x0 = 0, y0 = 0, x1 = FIELD, y1 = FIELD, z = 0;
    bool first = true;
    for (const SolidBox& b : level.boxes) {
        x0 = first ? b.x0 : std::min(x0, b.x0);
        y0 = first ? b.y0 : std::min(y0, b.y0);
        x1 = first ? b.x1 : std::max(x1, b.x1);
        y1 = first ? b.y1 : std::max(y1, b.y1);
        z = first ? b.z0 : std::min(z, b.z0);
        first = false;
    }
    modelgen::ModelDesc model;
    model.name = Stem(level.path) + "_dummy";
    model.meshes.push_back(modelgen::Plate("footprint", x0, y0, x1, y1, z, {0.5, 0.5, 0.5}));
    return modelgen::ModelText(model, modelgen::Light::None);
}

// ---- the collision tree ------------------------------------------------------------------------

BSPBuildPolygon Polygon(BSPTree& tree, std::vector<Vector3> points)
{
    // The plane comes from the first three points, which must not lie on one line, and their
    // winding decides which way it faces. A plane the tree already has is reused, so coplanar
    // faces of neighbouring boxes can share one reference.
    Vector3 n;
    float d;
    BSPTree::PlaneOfTriangle(points[0], points[1], points[2], n, d);
    int32_t ref = tree.LookUpPlane(n, d);
    if (ref == -1)
        ref = tree.FindOrAddPlane(n, d);
    return BSPBuildPolygon{uint32_t(ref), std::move(points)};
}

// Corners 0 to 3 go round the bottom and 4 to 7 stand above them in the same order. The winding
// faces outward only while each low coordinate is below its high one; swapping one pair would turn
// the faces inward.
void AddBoxFaces(BSPTree& tree, const SolidBox& b, std::vector<BSPBuildPolygon>& out)
{
    const float x0 = float(b.x0), y0 = float(b.y0), z0 = float(b.z0);
    const float x1 = float(b.x1), y1 = float(b.y1), z1 = float(b.z1);
    const Vector3 c[8] = {Vector3(x0, y0, z0), Vector3(x1, y0, z0), Vector3(x1, y1, z0), Vector3(x0, y1, z0),
                          Vector3(x0, y0, z1), Vector3(x1, y0, z1), Vector3(x1, y1, z1), Vector3(x0, y1, z1)};
    // Counter-clockwise seen from outside.
    static const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    for (const auto& f : faces)
        out.push_back(Polygon(tree, {c[f[0]], c[f[1]], c[f[2]], c[f[3]]}));
}

// Visits the first child before the second, so the order is fixed for a given tree. The pointers
// are borrowed from the tree and hold only as long as its nodes do.
void CollectLeaves(BSPNode* node, std::vector<BSPNode*>& out)
{
    if (!node)
        return;
    if (node->IsLeaf()) {
        out.push_back(node);
        return;
    }
    CollectLeaves(node->children[0].get(), out);
    CollectLeaves(node->children[1].get(), out);
}

// The surface material of each solid type: earth, stone, wood.
constexpr int SURFACE[3] = {3, 1, 2};

// BSPTREE and MATS: leaf type t holds the solids of surface type t - 1.
std::string CollisionText(const LevelModel& level)
{
    BSPTree tree;
    std::vector<BSPBuildPolygon> all;
    // The faces are kept in two groupings: `all` cuts the single tree, and `perBox` lets each box
    // fill that tree afterwards with its own type. The plane references in both belong to this
    // tree, so they cannot be used with another.
    std::vector<std::vector<BSPBuildPolygon>> perBox;
    for (const SolidBox& b : level.boxes) {
        std::vector<BSPBuildPolygon> faces;
        AddBoxFaces(tree, b, faces);
        all.insert(all.end(), faces.begin(), faces.end());
        perBox.push_back(std::move(faces));
    }
    tree.BuildFromPolygons(all.data(), int(all.size()), 0);
    bool ambiguous = false;
    std::vector<BSPNode*> leaves;
    CollectLeaves(tree.root.get(), leaves);
    // Boxes are filled in list order with type kind + 1, which leaves 0 for empty space: a Crate,
    // kind 2, fills with type 3. A leaf filled by an earlier box gets no materials from a later
    // one that overlaps it. Materials are stored under the plane reference without its back flag.
    for (size_t i = 0; i < perBox.size(); ++i) {
        // Records which leaves are empty before this box is filled; comparing with the state
        // afterwards is how the box's own leaves are found.
        std::vector<bool> empty;
        for (BSPNode* leaf : leaves)
            empty.push_back(leaf->type == 0);
        // Seeding again for each box makes its ray votes independent of how many random numbers
        // the boxes before it used.
        std::srand(7);
        tree.FillLeaves(tree.root.get(), perBox[i].data(), int(perBox[i].size()), int(level.boxes[i].kind) + 1,
                        ambiguous);
        // The cells the box filled carry its faces' surface material, so that its faces are real.
        for (size_t k = 0; k < leaves.size(); ++k)
            if (empty[k] && leaves[k]->type != 0)
                for (const BSPBuildPolygon& face : perBox[i])
                    leaves[k]->planeMaterials.push_back({face.plane & ~BSP_PLANE_BACK, SURFACE[int(level.boxes[i].kind)]});
    }
    tree.ComputeCells();
    MDSTextOutStream out(false);
    tree.Save(out, 2);
    std::string text = out.MemoryText();
    text += "MATS " + std::to_string(tree.leafTypeCount);
    for (int t = 0; t < tree.leafTypeCount; ++t)
        text += " " + std::to_string(t);
    text += "\r\nEND_OF_MATS\r\n";
    return text;
}

// ---- platforms -----------------------------------------------------------------------------------

struct Field
{
    int platform = -1, field = -1;
};

// Rise counts only for stairs: z 100 with rise 25 gives 175 at row 3, while a flat floor stays at
// z in all its rows.
int FloorHeight(const FloorRect& f, int row)
{
    return f.z + (f.stairs ? f.rise * row : 0);
}

// The floor field whose square holds (x, y) at a height within a step of z.
Field FindFloorField(const std::vector<FloorRect>& floors, int skip, int x, int y, int z)
{
    // The first floor in list order that fits wins, so where floors overlap within a step of
    // height their order decides the link.
    for (size_t i = 0; i < floors.size(); ++i) {
        if (int(i) == skip)
            continue;
        const FloorRect& f = floors[i];
        // The low edges belong to the floor and the high edges do not, so a point on a shared
        // border falls in one floor only. The test must come before the division below, which
        // rounds toward zero and would put a point just outside the low edge in column or row 0.
        if (x < f.x0 || y < f.y0 || x >= f.x0 + FIELD * f.width || y >= f.y0 + FIELD * f.height)
            continue;
        // Fields are numbered row by row: with the corner at (100, 0) and width 4, the point (225,
        // 75) is column 2, row 1, so field 6.
        const int col = (x - f.x0) / FIELD, row = (y - f.y0) / FIELD;
        if (std::abs(FloorHeight(f, row) - z) <= STEP)
            return {int(i), row * f.width + col};
    }
    return {};
}

std::string Num(int value)
{
    return std::to_string(value);
}

}   // namespace

// Works on the whole path, so the companion stays in the model's folder. Like Stem, it takes the
// last four characters to be the extension.
std::string Companion(const std::string& path, const char* suffix)
{
    return path.substr(0, path.size() - 4) + suffix + ".txt";
}

// Leaves the light to ModelText's default, where the minimap and the dummy ask for none.
std::string BoxModelText(const std::string& name, const std::vector<SolidBox>& boxes)
{
    return modelgen::ModelText(BoxesModel(name, boxes));
}

// A platform's number is its place in this list: floors keep their index and ladder l becomes
// floors + l. Links are written as these numbers, so both loops must keep that order.
std::string PlatformListText(const LevelModel& level)
{
    const int floors = int(level.floors.size());
    const int count = floors + int(level.ladders.size());
    std::string text = "LIST_OF_PLATFORMS " + Num(count) + "\r\n";
    // Sides 0 to 3 step toward y - 1, x + 1, y + 1, x - 1.
    static const int DX[4] = {0, 1, 0, -1}, DY[4] = {-1, 0, 1, 0};
    for (int i = 0; i < floors; ++i) {
        const FloorRect& f = level.floors[size_t(i)];
        text += "  PLATFORM\r\n";
        text += "    WIDTH " + Num(f.width) + "\r\n";
        text += "    HEIGHT " + Num(f.height) + "\r\n";
        text += "    PASSABLE TRUE\r\n";
        text += "    LADDER FALSE\r\n";
        text += std::string("    STAIRS ") + (f.stairs ? "TRUE" : "FALSE") + "\r\n";
        text += "    PROJECT_INTO_AXIS 2\r\n";
        text += "    PLANE_MINUS FALSE\r\n";
        text += "    START " + Num(f.x0 + FIELD / 2) + " " + Num(f.y0 + FIELD / 2) + " " + Num(f.z) + "\r\n";
        // Heights are relative to START, which already carries z: rise 25 over three rows gives
        // rows of 0, 25 and 50.
        if (f.stairs) {
            text += "    HEIGHTMAP";
            for (int y = 0; y < f.height; ++y) {
                text += "\r\n     ";
                for (int x = 0; x < f.width; ++x)
                    text += " " + Num(f.rise * y);
            }
            text += "\r\n";
        }
        text += "    CEILING 0\r\n";
        text += "    CEILMAP";
        for (int y = 0; y < f.height; ++y) {
            text += "\r\n     ";
            for (int x = 0; x < f.width; ++x)
                text += " 6";
        }
        text += "\r\n";
        for (int side = 0; side < 4; ++side) {
            // Sides 0 and 2 run along the width, 1 and 3 along the height, with one link for each
            // field on the side.
            const int n = side % 2 == 0 ? f.width : f.height;
            std::vector<Field> links(static_cast<size_t>(n));
            bool any = false;
            for (int k = 0; k < n; ++k) {
                const int x = side == 1 ? f.width - 1 : side == 3 ? 0 : k;
                const int y = side == 0 ? 0 : side == 2 ? f.height - 1 : k;
                // Steps from the centre of the border field to the centre of the next one outside:
                // with x0 0 and width 4, side 1 starts at column 3, centre 175, and looks at 225.
                const int px = f.x0 + FIELD * x + FIELD / 2 + DX[side] * FIELD;
                const int py = f.y0 + FIELD * y + FIELD / 2 + DY[side] * FIELD;
                // Passing i as the one to skip keeps a floor from linking to itself. The height
                // compared is that of the field's own row, so the sides of a flight of stairs link
                // row by row.
                links[size_t(k)] = FindFloorField(level.floors, i, px, py, FloorHeight(f, y));
                any = any || links[size_t(k)].platform != -1;
            }
            // Ladders meet a floor at their top or bottom row.
            for (size_t l = 0; l < level.ladders.size(); ++l) {
                const LadderRect& lad = level.ladders[l];
                for (int k = 0; k < n; ++k) {
                    const int x = side == 1 ? f.width - 1 : side == 3 ? 0 : k;
                    const int y = side == 0 ? 0 : side == 2 ? f.height - 1 : k;
                    const int cx = f.x0 + FIELD * x + FIELD / 2, cy = f.y0 + FIELD * y + FIELD / 2;
                    if (cx < lad.x0 || cx >= lad.x0 + FIELD * lad.width)
                        continue;
                    // The floor's edge must lie exactly on the ladder's plane. Side 2 meets it
                    // from the front and side 0 from behind; sides 1 and 3 cannot pass. A row with
                    // corner y 50 has its centre at 75, so its side 2 meets a ladder at y 100.
                    if (!(side == 2 && cy + FIELD / 2 == lad.y) && !(side == 0 && cy - FIELD / 2 == lad.y))
                        continue;
                    // Rows are half a field apart: z0 25 with four rows puts the top row at 100,
                    // so floors near height 0 meet row 0 and floors near 125 meet row 3. The
                    // bottom is tested first and wins if both fit, as with a single row level with
                    // the floor.
                    const int top = lad.z0 + (FIELD / 2) * (lad.rows - 1);
                    int row = -1;
                    if (std::abs(FloorHeight(f, y) - (lad.z0 - FIELD / 2)) <= STEP)
                        row = 0;
                    else if (std::abs(FloorHeight(f, y) - (top + FIELD / 2)) <= STEP)
                        row = lad.rows - 1;
                    if (row < 0)
                        continue;
                    // Replaces a floor link already found for this field, so a ladder takes
                    // precedence over a neighbouring floor, and a later ladder over an earlier
                    // one.
                    links[size_t(k)] = {floors + int(l), row * lad.width + (cx - lad.x0) / FIELD};
                    any = true;
                }
            }
            // A side with no link gets no EDGES block. Once one field links, all fields of the
            // side are written in order, the unlinked ones as "-1 -1 FALSE", because a link's
            // position tells which field it belongs to.
            if (!any)
                continue;
            text += "    EDGES " + Num(side);
            for (const Field& link : links)
                text += "\r\n      " + Num(link.platform) + " " + Num(link.field) + " " +
                        (link.platform == -1 ? "FALSE" : "TRUE");
            text += "\r\n";
        }
        text += "    NODE_ID 0\r\n";
        text += "  END_OF_PLATFORM\r\n";
    }
    for (size_t l = 0; l < level.ladders.size(); ++l) {
        const LadderRect& lad = level.ladders[l];
        text += "  PLATFORM\r\n";
        text += "    WIDTH " + Num(lad.width) + "\r\n";
        text += "    HEIGHT " + Num(lad.rows) + "\r\n";
        text += "    PASSABLE TRUE\r\n";
        text += "    LADDER TRUE\r\n";
        text += "    STAIRS FALSE\r\n";
        text += "    PROJECT_INTO_AXIS 1\r\n";
        text += "    PLANE_MINUS TRUE\r\n";
        text += "    START " + Num(lad.x0 + FIELD / 2) + " " + Num(lad.y) + " " + Num(lad.z0) + "\r\n";
        text += "    CEILING 6\r\n";
        // Row 0 steps down onto the floor in front of the ladder, the top row onto the floor above.
        for (int side : {0, 2}) {
            // These are the same two heights the floor loop compares with, half a field below row
            // 0 and half a field above the top row, so that links match in both directions.
            const int z = side == 0 ? lad.z0 - FIELD / 2 : lad.z0 + (FIELD / 2) * (lad.rows - 1) + FIELD / 2;
            std::vector<Field> links(static_cast<size_t>(lad.width));
            bool any = false;
            for (int k = 0; k < lad.width; ++k) {
                const int cx = lad.x0 + FIELD * k + FIELD / 2;
                // Tries the floor in front of the ladder first, then the one behind its plane.
                // Despite its name, `below` also holds the upper floor when side is 2. Nothing is
                // skipped, since ladders are not in the floor list.
                Field below = FindFloorField(level.floors, -1, cx, lad.y - FIELD / 2, z);
                if (below.platform == -1)
                    below = FindFloorField(level.floors, -1, cx, lad.y + FIELD / 2, z);
                links[size_t(k)] = below;
                any = any || below.platform != -1;
            }
            if (!any)
                continue;
            text += "    EDGES " + Num(side);
            for (const Field& link : links)
                text += "\r\n      " + Num(link.platform) + " " + Num(link.field) + " " +
                        (link.platform == -1 ? "FALSE" : "TRUE");
            text += "\r\n";
        }
        text += "    NODE_ID 0\r\n";
        text += "  END_OF_PLATFORM\r\n";
    }
    text += "END_OF_LIST_OF_PLATFORMS\r\n";
    return text;
}

void AddLevelModelFiles(const LevelModel& level, std::vector<DataFile>& out)
{
    // Solid boxes come first and decor after, and the model and its "_lmap" share this list, so
    // box n is the same box in both.
    std::vector<SolidBox> drawn = level.boxes;
    drawn.insert(drawn.end(), level.decor.begin(), level.decor.end());
    const std::string name = Stem(level.path);
    out.push_back({level.path, modelgen::ModelText(BoxesModel(name, drawn))});
    out.push_back({Companion(level.path, "_dummy"), DummyText(level)});
    out.push_back({Companion(level.path, "_minimap"), MinimapText(level)});
    out.push_back({Companion(level.path, "_lmap"), modelgen::ModelText(BoxesModel(name + "_lmap", drawn))});
    // The collision tree and the platform list share one file, in this order.
    out.push_back({Companion(level.path, "_pltbsp"), CollisionText(level) + PlatformListText(level)});
}

}   // namespace mapgen
