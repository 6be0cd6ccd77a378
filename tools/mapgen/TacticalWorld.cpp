/*
 * Builds in memory the data files of the tactical maps: three environment libraries (models,
 * lights, component trees), the phase layouts made from their trees, the landing capsules and the
 * capsule markers. MakeTacticalMapFiles passes one World through the builders; models and lights
 * become files at once, while configurations wait until World::Finish, when the set of shipped
 * paths is complete. Libraries and phases meet only through names such as "keep_tower", so a
 * renamed or resized tree must be changed in the library, in TreeChild, in TreeSize and in the
 * plans. Plans also feeds the phase and saved scene lists, which therefore agree with the files.
 */
#include "tools/mapgen/TacticalWorld.h"

#include "libvorrel/core/MDSStream.h"
#include "libvorrel/scene/rendering/Light.h"
#include "tools/mapgen/ComponentsText.h"

#include <deque>
#include <map>
#include <set>

namespace mapgen {

namespace {

using modelgen::Colour;

constexpr int TILE = 500;            // a ground tile: 10 x 10 fields
constexpr int WALL = 10;             // house walls and roof edges
constexpr int HOUSE_HEIGHT = 230;
constexpr int ROOF = 20;

const char* const GENERATOR_DIR = "Tactical/Configs/Generator/Environments/";
const char* const MODEL_DIR = "Tactical/Models/environments/";

// The style of one environment. The geometry code in AddLibrary is shared, so a look supplies
// colours, names and the prop's height, and its key switches on the extra pieces of the keep and
// the hamlet.
struct Look
{
    // Must not contain an underscore: TreeChild and TreeSize take what follows the first '_' of a
    // tree name as its kind, so a key like "salt_marsh" would turn "salt_marsh_house" into the
    // unknown kind "marsh_house".
    const char* key;     // folder and component prefix
    const char* title;   // file name of the library
    Colour ground[2], floor, wall, roof, crate, prop, detail;
    // Names the prop's model file only; the component and tree are called "prop" in each look,
    // which lets the phases place and swap props without knowing what they show.
    const char* propName;
    // Has to stay above 20, because the prop's drawn side piece ends 20 below this height.
    int propHeight;
    bool twilight;
};

const Look SALTMARSH = {"saltmarsh",
                        "Saltmarsh",
                        {{0.45, 0.52, 0.38}, {0.52, 0.55, 0.42}},
                        {0.55, 0.47, 0.36},
                        {0.62, 0.6, 0.55},
                        {0.35, 0.3, 0.26},
                        {0.55, 0.42, 0.25},
                        {0.6, 0.66, 0.32},
                        {0.82, 0.84, 0.8},
                        "reeds",
                        90,
                        false};
const Look KEEP = {"keep",
                   "Keep",
                   {{0.42, 0.45, 0.36}, {0.48, 0.47, 0.4}},
                   {0.5, 0.5, 0.52},
                   {0.6, 0.58, 0.55},
                   {0.3, 0.32, 0.38},
                   {0.5, 0.38, 0.22},
                   {0.45, 0.3, 0.2},
                   {0.35, 0.4, 0.3},
                   "barrel",
                   60,
                   false};
const Look HAMLET = {"hamlet",
                     "Hamlet",
                     {{0.36, 0.58, 0.28}, {0.4, 0.6, 0.3}},
                     {0.6, 0.48, 0.32},
                     {0.85, 0.8, 0.68},
                     {0.55, 0.22, 0.16},
                     {0.58, 0.44, 0.26},
                     {0.86, 0.76, 0.36},
                     {0.3, 0.48, 0.22},
                     "haystack",
                     70,
                     true};

// For the saltmarsh this gives "Tactical/Configs/Generator/Environments/saltmarsh/Saltmarsh.txt".
// AddLibrary ships the file under this path and the phases include it in lower case.
std::string LibraryPath(const Look& look)
{
    return std::string(GENERATOR_DIR) + look.key + "/" + look.title + ".txt";
}

std::string ModelPath(const Look& look, const std::string& name)
{
    return std::string(MODEL_DIR) + look.key + "/" + name + ".txt";
}

// The time is "day", "night" or "twilight". AddLibrary writes the file and AddPhase names it
// through this same function, so the two cannot drift apart.
std::string LightsPath(const Look& look, const char* time)
{
    return std::string(GENERATOR_DIR) + look.key + "/Lights/" + look.key + "_" + time + ".txt";
}

// Builds the names that tie components, trees and slots together, for example "keep" and "wall" to
// "keep_wall". The plans spell the same names out by hand with their prefixes.
std::string Name(const Look& look, const char* what)
{
    return std::string(look.key) + "_" + what;
}

// ---- files -------------------------------------------------------------------------------------

class World
{
public:
    std::vector<DataFile> files;
    // Paths of the files in the result, handed to ComponentsConfigText when the configurations are
    // written. A file pushed into the list without being entered here would be unknown to them.
    std::set<std::string> shipped;
    // Has to be a deque: children hold raw pointers to these nodes, and emplace_back on a deque
    // leaves existing elements where they are, while a vector could move them. The nodes must live
    // until Finish has written the configurations, so the World has to outlive its builders' local
    // trees.
    std::deque<Node> inlineNodes;   // nodes that children of a tree point to

    void Add(DataFile file)
    {
        // The path is recorded before the move, which may leave file.path empty.
        shipped.insert(file.path);
        files.push_back(std::move(file));
    }
    void AddLevel(const LevelModel& model)
    {
        std::vector<DataFile> out;
        AddLevelModelFiles(model, out);
        for (DataFile& file : out)
            Add(std::move(file));
    }
    // Configurations go last: they name only the files shipped before them.
    void AddConfig(const std::string& path, const ComponentsConfig& config)
    {
        // Keeps a copy, so the caller's configuration may go out of scope. The copy is shallow
        // where children point to nodes: those pointers still lead into inlineNodes.
        m_configs.push_back({path, config});
    }
    // Call once, after the last Add, AddLevel and AddConfig. A second call would append the
    // configurations again, and a file added later would be missing from the set the texts were
    // written with.
    void Finish()
    {
        // Enters the configuration paths before the first text is made. With a single loop, a
        // configuration would see only those queued ahead of it, and the result would depend on
        // the order of the AddConfig calls.
        for (const auto& [path, config] : m_configs)
            shipped.insert(path);
        // Pushes straight into files instead of calling Add, since the paths were entered by the
        // loop above.
        for (const auto& [path, config] : m_configs)
            files.push_back({path, ComponentsConfigText(config, shipped)});
    }

private:
    std::vector<std::pair<std::string, ComponentsConfig>> m_configs;
};

Variant LevelVariant(const std::string& model)
{
    Variant v;
    v.model = model;
    return v;
}

// Position and size are in units, not fields, and relative to the component that owns the slot.
// The defaults describe a piece on the ground level that takes up one level.
Slot MakeSlot(const std::string& desc, int x, int y, int z, int sx, int sy, int sz, int startLevel = 0, int levels = 1)
{
    Slot s;
    s.desc = desc;
    s.posx = x;
    s.posy = y;
    s.posz = z;
    s.xsize = sx;
    s.ysize = sy;
    s.zsize = sz;
    s.startlevel = startLevel;
    s.levels = levels;
    return s;
}

// A copy of a library tree; it keeps the tree's flags (the reader joins them) and takes its kind.
Child TreeChild(const std::string& tree, float rotation = 0)
{
    static const std::map<std::string, std::pair<const char*, bool>> kinds = {
        {"ground", {"Main ground", false}}, {"house", {"Building", true}}, {"tower", {"Building", true}},
        {"crate", {"Container", false}},    {"prop", {"Part", false}},     {"wall", {"Outer", false}},
        {"fence", {"Outer", false}},        {"rampart", {"Outer", false}}};
    Child c;
    c.tree = tree;
    c.rotation = rotation;
    // The kind is the part after the first '_': "hamlet_fence" gives "fence". Without an
    // underscore find returns npos, npos + 1 wraps to 0 and the whole name is looked up. An
    // unknown kind leaves the child's type and building flag at their defaults.
    const auto it = kinds.find(tree.substr(tree.find('_') + 1));
    if (it != kinds.end()) {
        c.logicalType = it->second.first;
        c.building = it->second.second;
    }
    return c;
}

// An area of the component: its settings, then its use name with the squares' corners.
void AddArea(Component& component, const std::string& useName, const std::vector<std::pair<int, int>>& squares,
             int z = 0)
{
    Property settings;
    settings.name = "ItemsArea";
    settings.type = Property::Float;
    settings.floats = {0.0f, 0.0f, 360.0f, 0.0f};
    Property points;
    points.name = useName;
    points.type = Property::Int;
    // The list starts with the number of squares, followed by x, y, z for each. The single square
    // (300, 1300) on the ground becomes 1, 300, 1300, 0; the count must match the triples behind
    // it.
    points.ints.push_back(int(squares.size()));
    for (const auto& [x, y] : squares) {
        points.ints.push_back(x);
        points.ints.push_back(y);
        points.ints.push_back(z);
    }
    component.properties.push_back(settings);
    component.properties.push_back(points);
}

// The squares of a block of fields from corner (x, y), w by h fields.
std::vector<std::pair<int, int>> Block(int x, int y, int w, int h)
{
    // Row by row, x running fastest. Block(50, 400, 2, 3) gives (50, 400), (100, 400), (50, 450),
    // (100, 450), (50, 500), (100, 500).
    std::vector<std::pair<int, int>> squares;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            squares.push_back({x + FIELD * i, y + FIELD * j});
    return squares;
}

// Writes the lights one after another into a text stream kept in memory, so their order in the
// file is the order of the list.
std::string LightText(const std::vector<Light>& lights)
{
    MDSTextOutStream out(false);
    for (const Light& light : lights)
        light.Save(out);
    return out.MemoryText();
}

Light Parallel(float dx, float dy, float dz, Colour colour, float intensity)
{
    Light light;
    light.kind = Light::KIND_PARALLEL;
    light.direction[0] = dx;
    light.direction[1] = dy;
    light.direction[2] = dz;
    light.color[0] = float(colour.r);
    light.color[1] = float(colour.g);
    light.color[2] = float(colour.b);
    light.intensity = intensity;
    light.enabled = true;
    light.shadows = true;
    return light;
}

Light Lamp(float x, float y, float z, Colour colour, float radius)
{
    Light light;
    light.kind = Light::KIND_OMNI;
    light.position[0] = x;
    light.position[1] = y;
    light.position[2] = z;
    light.color[0] = float(colour.r);
    light.color[1] = float(colour.g);
    light.color[2] = float(colour.b);
    light.intensity = 1.0f;
    light.enabled = true;
    // Full strength reaches half the radius: a lamp of 600 has a full radius of 300 and an end
    // radius of 600.
    light.fullRadius = radius / 2;
    light.endRadius = radius;
    return light;
}

// ---- the libraries ---------------------------------------------------------------------------------

// A house of w x d with a one-field door gap on its front (y = 0) at doorX; walls, roof, a room
// floor and a door are their own components.
struct HouseShape
{
    int w, d, doorX;
};

// The height is that of the walls; the roof adds ROOF on top. The house passes 230 and ends at
// 250, the tower passes 460 and ends at 480, and the components' z sizes have to follow.
LevelModel HouseModel(const Look& look, const std::string& name, const HouseShape& h, int height)
{
    LevelModel m;
    m.path = ModelPath(look, name);
    const Solid W = Solid::Wall;
    // The front wall is two boxes with the door gap between them. With a width of 300 and doorX
    // 100 they cover x 0 to 100 and 150 to 300. doorX has to be above 0 and doorX + FIELD below
    // the width, or one box loses its extent.
    m.boxes.push_back({0, 0, 0, h.doorX, WALL, height, W, look.wall});
    m.boxes.push_back({h.doorX + FIELD, 0, 0, h.w, WALL, height, W, look.wall});
    m.boxes.push_back({0, h.d - WALL, 0, h.w, h.d, height, W, look.wall});
    // The side walls start and end one wall thickness in, so they meet the front and back walls
    // without overlapping them at the corners.
    m.boxes.push_back({0, WALL, 0, WALL, h.d - WALL, height, W, look.wall});
    m.boxes.push_back({h.w - WALL, WALL, 0, h.w, h.d - WALL, height, W, look.wall});
    m.boxes.push_back({0, 0, height, h.w, h.d, height + ROOF, W, look.roof});
    // A lintel over the door.
    m.decor.push_back({h.doorX, 0, 200, h.doorX + FIELD, WALL, height, Solid::Wall, look.wall});
    return m;
}

// The room on the ground: its boards drawn just above the ground tile, whose fields it stands on
// (a floor list of its own would lie on the tile's fields); its solid lies inside the tile's slab.
LevelModel RoomModel(const Look& look, const std::string& name, int w, int d)
{
    LevelModel m;
    m.path = ModelPath(look, name);
    // The slab of the ground tile reaches from -20 to 0, so a solid from -20 to -10 stays hidden
    // in it and adds no obstacle inside the house. It leaves out the wall thickness on each side.
    m.boxes.push_back({WALL, WALL, -20, w - WALL, d - WALL, -10, Solid::Floor, look.floor});
    m.decor.push_back({WALL, WALL, 0, w - WALL, d - WALL, 1, Solid::Floor, look.floor});
    return m;
}

struct Library
{
    std::string ground, crate, prop, house;
    std::vector<std::string> extra;   // the library's further trees
};

// The given models become variants of one component, in the order of the list. They share the
// component's size, so they should have the same footprint.
Component LevelComponent(const std::string& name, int x, int y, int z, std::vector<std::string> models)
{
    Component c;
    c.name = name;
    c.sizeX = x;
    c.sizeY = y;
    c.sizeZ = z;
    for (const std::string& model : models)
        c.variants.push_back(LevelVariant(model));
    return c;
}

// The tree takes the component's name, which is why the phases can refer to a piece by one name.
// Slots of the root stay empty; the house and the tower fill them in afterwards.
Tree SingleTree(const std::string& component, const char* logicalType, bool building = false)
{
    Tree t;
    t.name = component;
    t.logicalType = logicalType;
    t.building = building;
    t.root.component = component;
    return t;
}

Library AddLibrary(World& world, const Look& look)
{
    ComponentsConfig config;
    Library lib;

    // Ground tiles: a slab with a 10 x 10 floor, two looks.
    std::vector<std::string> groundModels;
    for (int k = 0; k < 2; ++k) {
        LevelModel m;
        m.path = ModelPath(look, std::string("ground_") + char('a' + k));
        m.boxes.push_back({0, 0, -20, TILE, TILE, 0, Solid::Floor, look.ground[k]});
        // Flat patches on the ground, drawn only.
        for (int i = 0; i < 4; ++i) {
            // Shifts the patches with k so that the two looks differ: the first patch lies at (60,
            // 80) on tile a and at (80, 170) on tile b. The largest corner is (450, 380), inside
            // the 500 x 500 tile.
            const int x = 60 + 110 * i + 20 * k, y = 80 + 90 * ((i + k) % 4);
            m.decor.push_back({x, y, 0, x + 40, y + 30, 1, Solid::Floor, look.detail});
        }
        // The box is only the solid slab; this entry gives the tile its fields, TILE / FIELD = 10
        // along each axis at height 0.
        m.floors.push_back({0, 0, TILE / FIELD, TILE / FIELD, 0});
        world.AddLevel(m);
        groundModels.push_back(m.path);
    }
    lib.ground = Name(look, "ground");
    config.components.push_back(LevelComponent(lib.ground, TILE, TILE, 20, groundModels));
    config.trees.push_back(SingleTree(lib.ground, "Main ground"));

    // A crate: an obstacle on one field, with its damaged and destroyed looks.
    {
        LevelModel m;
        m.path = ModelPath(look, "crate");
        // Keeps 5 units clear on each side of its 50 x 50 field, so two crates on neighbouring
        // fields show a gap of 10.
        m.boxes.push_back({5, 5, 0, 45, 45, 45, Solid::Crate, look.crate});
        world.AddLevel(m);
        // The damaged and destroyed looks are written as plain box models and reached only through
        // the component's properties below. They are not variants, so they cannot turn up as a
        // fresh crate.
        const std::string damaged = ModelPath(look, "crate_damaged");
        world.Add({damaged, BoxModelText("crate_damaged", {{5, 5, 0, 45, 45, 28, Solid::Crate, look.crate},
                                                           {8, 30, 28, 20, 42, 38, Solid::Crate, look.crate}})});
        const std::string debris = ModelPath(look, "crate_debris");
        world.Add({debris, BoxModelText("crate_debris", {{4, 6, 0, 22, 14, 4, Solid::Crate, look.crate},
                                                         {26, 20, 0, 44, 26, 5, Solid::Crate, look.crate},
                                                         {10, 32, 0, 30, 38, 3, Solid::Crate, look.crate}})});
        lib.crate = Name(look, "crate");
        Component c = LevelComponent(lib.crate, FIELD, FIELD, 50, {m.path});
        Property sturdiness{"Sturdiness", Property::Int, {40}, {}, {}};
        Property damagedProp{"Damaged", Property::File, {}, {}, {damaged}};
        Property destruct{"Destruct", Property::File, {}, {}, {debris}};
        c.properties = {sturdiness, damagedProp, destruct};
        config.components.push_back(c);
        config.trees.push_back(SingleTree(lib.crate, "Container"));
    }

    // A prop of the place, an obstacle on one field.
    {
        LevelModel m;
        m.path = ModelPath(look, look.propName);
        m.boxes.push_back({10, 10, 0, 40, 40, look.propHeight, Solid::Crate, look.prop});
        m.decor.push_back({6, 18, 0, 14, 30, look.propHeight - 20, Solid::Crate, look.prop});
        world.AddLevel(m);
        lib.prop = Name(look, "prop");
        config.components.push_back(LevelComponent(lib.prop, FIELD, FIELD, look.propHeight, {m.path}));
        config.trees.push_back(SingleTree(lib.prop, "Part"));
    }

    // The house: walls and roof, a room inside (inner) and a door whose open look comes first.
    const HouseShape shape{300, 250, 100};
    {
        const LevelModel room = RoomModel(look, "house_room", shape.w, shape.d);
        world.AddLevel(room);
        config.components.push_back(LevelComponent(Name(look, "room"), shape.w, shape.d, 10, {room.path}));

        LevelModel open, closed;
        open.path = ModelPath(look, "door_open");
        closed.path = ModelPath(look, "door_closed");
        // Both looks get the same threshold, 50 wide and 10 deep. It fills the door gap and lies
        // in the ground slab with its top at 0, level with the fields on either side.
        for (LevelModel* m : {&open, &closed})
            m->boxes.push_back({0, 0, -10, FIELD, WALL, 0, Solid::Floor, look.floor});
        // The leaf is drawn only, so it doesn't block the gap. Open, it stands along the left edge
        // of the gap and reaches into the room from y 10 to 46; closed, it lies within the wall's
        // thickness, from y 2 to 8.
        open.decor.push_back({0, WALL, 0, 6, FIELD - 4, 200, Solid::Wall, look.crate});
        closed.decor.push_back({0, 2, 0, FIELD, 8, 200, Solid::Wall, look.crate});
        world.AddLevel(open);
        world.AddLevel(closed);
        Component door = LevelComponent(Name(look, "door"), FIELD, WALL, 200, {open.path, closed.path});
        AddArea(door, "Door_area", {{0, 0}});
        config.components.push_back(door);

        const LevelModel house = HouseModel(look, "house", shape, HOUSE_HEIGHT);
        world.AddLevel(house);
        lib.house = Name(look, "house");
        Component c = LevelComponent(lib.house, shape.w, shape.d, HOUSE_HEIGHT + ROOF, {house.path});
        c.slots.push_back(MakeSlot("room", 0, 0, 0, shape.w, shape.d, HOUSE_HEIGHT));
        // The slot matches the gap left by HouseModel: it starts at doorX, is one field wide and
        // one wall deep, and its height of 200 ends where the lintel begins.
        c.slots.push_back(MakeSlot("door", shape.doorX, 0, 0, FIELD, WALL, 200));
        config.components.push_back(c);

        // The nodes are made in the World and not as locals, because the queued configuration
        // still points to them after this function has returned.
        Node& roomNode = world.inlineNodes.emplace_back();
        roomNode.component = Name(look, "room");
        Node& doorNode = world.inlineNodes.emplace_back();
        doorNode.component = Name(look, "door");
        Tree t = SingleTree(lib.house, "Building", true);
        Child roomChild;
        roomChild.node = &roomNode;
        roomChild.inner = true;
        roomChild.logicalType = "Room";
        Child doorChild;
        doorChild.node = &doorNode;
        doorChild.logicalType = "Part";
        // Slots are matched by position: the first list holds the candidates for the component's
        // first slot, here the room, the second those for the door. Changing the order of one side
        // alone would put the door in the room's slot.
        t.root.slots = {{roomChild}, {doorChild}};
        config.trees.push_back(t);
    }

    // The keep's curtain wall and two-level tower; the hamlet's fences.
    if (std::string(look.key) == "keep") {
        LevelModel wall;
        wall.path = ModelPath(look, "curtain_wall");
        wall.boxes.push_back({0, 0, 0, 250, 20, 300, Solid::Wall, look.wall});
        // Five merlons, each 25 wide with gaps of 25: they start at x 10, 60, 110, 160 and 210 and
        // stand from 300 to 330. They are drawn only, so the solid wall ends at 300.
        for (int i = 0; i < 5; ++i)
            wall.decor.push_back({10 + 50 * i, 0, 300, 35 + 50 * i, 20, 330, Solid::Wall, look.wall});
        world.AddLevel(wall);
        config.components.push_back(LevelComponent(Name(look, "wall"), 250, 20, 330, {wall.path}));
        config.trees.push_back(SingleTree(Name(look, "wall"), "Outer"));
        lib.extra.push_back(Name(look, "wall"));

        // The tower: the house's shell twice as high, its room on level 0 and a loft on level 1.
        const HouseShape tower{250, 250, 100};
        // The walls run through both levels in one piece, 2 * 230 = 460 high. The lintel therefore
        // reaches from 200 to 460 and closes the front above the door.
        const LevelModel shell = HouseModel(look, "tower", tower, 2 * HOUSE_HEIGHT);
        world.AddLevel(shell);
        const LevelModel room = RoomModel(look, "tower_room", tower.w, tower.d);
        world.AddLevel(room);
        // The loft covers the back of the tower; a ladder up its front edge starts from a landing
        // of one field on the ground (which takes the ground tile's field there when merged).
        constexpr int LOFT_Y = 100, LADDER_X = 150;
        LevelModel loft;
        loft.path = ModelPath(look, "tower_loft");
        // The boards are 10 thick with their top at 230, the height of the loft's fields. They
        // start at y 100, which leaves the front of the tower open from the ground up to the roof.
        loft.boxes.push_back({WALL, LOFT_Y, HOUSE_HEIGHT - 10, tower.w - WALL, tower.d - WALL, HOUSE_HEIGHT,
                              Solid::Floor, look.floor});
        // 250 / 50 = 5 fields across and (250 - 100) / 50 = 3 deep, counted from the tower's outer
        // edge and not from the inner side of the walls, so they stay on the field grid.
        loft.floors.push_back({0, LOFT_Y, tower.w / FIELD, (tower.d - LOFT_Y) / FIELD, HOUSE_HEIGHT});
        loft.floors.push_back({LADDER_X, LOFT_Y - FIELD, 1, 1, 0});
        // Rungs stand 25 apart, the first at 25. (230 - 50) / 25 is 7 in whole numbers, plus one
        // makes 8, so the last is at 200, 30 below the loft.
        const int rungs = (HOUSE_HEIGHT - FIELD) / (FIELD / 2) + 1;
        loft.ladders.push_back({LADDER_X, LOFT_Y, FIELD / 2, 1, rungs});
        // The two rails, 4 wide, at x 154 and 192. They stand just in front of the loft's edge,
        // from y 94 to 98, and the rungs drawn below span from one to the other.
        for (int x : {LADDER_X + 4, LADDER_X + FIELD - 8})
            loft.decor.push_back({x, LOFT_Y - 6, 0, x + 4, LOFT_Y - 2, HOUSE_HEIGHT, Solid::Floor, look.crate});
        for (int r = 0; r < rungs; ++r) {
            const int z = FIELD / 2 + (FIELD / 2) * r;
            loft.decor.push_back({LADDER_X + 4, LOFT_Y - 6, z - 2, LADDER_X + FIELD - 4, LOFT_Y - 2, z + 2, Solid::Floor,
                                  look.crate});
        }
        world.AddLevel(loft);
        config.components.push_back(LevelComponent(Name(look, "tower_room"), tower.w, tower.d, 10, {room.path}));
        config.components.push_back(LevelComponent(Name(look, "loft"), tower.w, tower.d, 10, {loft.path}));
        Component c = LevelComponent(Name(look, "tower"), tower.w, tower.d, 2 * HOUSE_HEIGHT + ROOF, {shell.path});
        // Needed for the loft's slot below, which starts on level 1; the other slots stay on level
        // 0.
        c.levels = 2;
        c.slots.push_back(MakeSlot("room", 0, 0, 0, tower.w, tower.d, HOUSE_HEIGHT));
        c.slots.push_back(MakeSlot("door", tower.doorX, 0, 0, FIELD, WALL, 200));
        // Its z stays 0 although it belongs to level 1, because the loft's model already carries
        // the height 230 in its own coordinates. Raising the slot as well would count the storey
        // twice.
        c.slots.push_back(MakeSlot("loft", 0, 0, 0, tower.w, tower.d, HOUSE_HEIGHT, 1, 1));
        config.components.push_back(c);
        Node& roomNode = world.inlineNodes.emplace_back();
        roomNode.component = Name(look, "tower_room");
        Node& doorNode = world.inlineNodes.emplace_back();
        // The tower shares the house's door component. This works because both shapes leave a gap
        // one field wide in a wall of the same thickness, with the lintel at 200.
        doorNode.component = Name(look, "door");
        Node& loftNode = world.inlineNodes.emplace_back();
        loftNode.component = Name(look, "loft");
        Tree t = SingleTree(Name(look, "tower"), "Building", true);
        Child roomChild, doorChild, loftChild;
        roomChild.node = &roomNode;
        roomChild.inner = true;
        roomChild.logicalType = "Room";
        doorChild.node = &doorNode;
        doorChild.logicalType = "Part";
        loftChild.node = &loftNode;
        loftChild.inner = true;
        loftChild.logicalType = "Room";
        t.root.slots = {{roomChild}, {doorChild}, {loftChild}};
        config.trees.push_back(t);
        lib.extra.push_back(Name(look, "tower"));

        // A rampart walk 100 above the ground, reached by a flight of four steps from a landing.
        LevelModel rampart;
        rampart.path = ModelPath(look, "rampart");
        constexpr int RISE = 20, STEPS = 4, WALK = STEPS * RISE + RISE;
        // Each step is one field deep and 20 higher than the one before: tops at 20, 40, 60 and
        // 80, from y 50 to 250. The walk at 100 is one more rise above the last step.
        for (int r = 0; r < STEPS; ++r) {
            const int z = RISE * (r + 1), y = FIELD * (r + 1);
            rampart.boxes.push_back({0, y, z - 10, FIELD, y + FIELD, z, Solid::Floor, look.floor});
        }
        rampart.boxes.push_back({0, FIELD * (STEPS + 1), WALK - 10, 250, FIELD * (STEPS + 2), WALK, Solid::Floor,
                                 look.floor});
        // Posts under the walk, drawn only. They end at WALK - 10, the underside of its boards.
        for (int x : {0, 120, 244})
            rampart.decor.push_back({x, FIELD * (STEPS + 1) + 22, 0, x + 6, FIELD * (STEPS + 1) + 28, WALK - 10,
                                     Solid::Wall, look.wall});
        rampart.floors.push_back({0, 0, 1, 1, 0});
        // One entry covers the whole flight: it starts at (0, 50), is 1 field wide and 4 long, and
        // begins at the height of the first step. It has to agree with the step boxes above, or
        // the fields would float over the boards or sink into them.
        FloorRect flight{0, FIELD, 1, STEPS, RISE};
        flight.stairs = true;
        flight.rise = RISE;
        rampart.floors.push_back(flight);
        // Five fields at height 100, starting at y 250 where the flight ends. Together with the
        // landing and the four steps this makes the depth of 300 that TreeSize gives for
        // "rampart".
        rampart.floors.push_back({0, FIELD * (STEPS + 1), 5, 1, WALK});
        world.AddLevel(rampart);
        config.components.push_back(LevelComponent(Name(look, "rampart"), 250, FIELD * (STEPS + 2), WALK, {rampart.path}));
        config.trees.push_back(SingleTree(Name(look, "rampart"), "Outer"));
        lib.extra.push_back(Name(look, "rampart"));
    } else if (std::string(look.key) == "hamlet") {
        LevelModel fence;
        fence.path = ModelPath(look, "fence");
        fence.boxes.push_back({0, 0, 0, 250, 8, 60, Solid::Wall, look.crate});
        world.AddLevel(fence);
        config.components.push_back(LevelComponent(Name(look, "fence"), 250, 10, 60, {fence.path}));
        config.trees.push_back(SingleTree(Name(look, "fence"), "Outer"));
        lib.extra.push_back(Name(look, "fence"));
    }

    // Day and night lights (and dusk in the hamlet), named by the phases' MAIN_LIGHTS.
    world.Add({LightsPath(look, "day"), LightText({Parallel(-0.4f, 0.5f, -0.77f, {1.0, 0.96, 0.88}, 1.0f)})});
    world.Add({LightsPath(look, "night"),
               LightText({Parallel(0.3f, -0.4f, -0.87f, {0.42, 0.5, 0.75}, 0.45f),
                          Lamp(150, 125, 200, {1.0, 0.75, 0.4}, 600)})});
    // AddPhase names the twilight file under the same flag, so a look without twilight neither
    // ships the file nor refers to it.
    if (look.twilight)
        world.Add({LightsPath(look, "twilight"), LightText({Parallel(-0.8f, 0.2f, -0.3f, {1.0, 0.62, 0.4}, 0.7f)})});

    config.camera = {{0, 0, 0}, {float(TILE), float(TILE), 100}};
    world.AddConfig(LibraryPath(look), config);
    return lib;
}

// ---- the phases ----------------------------------------------------------------------------------

struct Placed
{
    std::string tree;
    int x, y;
    float rotation = 0;
    std::vector<std::string> alternatives;   // further candidates of the slot
};

struct PhasePlan
{
    PhaseInfo info;
    // Points to one of the constant looks above, which live as long as the program, so plans can
    // be copied and returned freely.
    const Look* look;
    int tilesX, tilesY;
    std::vector<Placed> placed;   // houses, walls, crates and props, one slot each
    std::vector<std::pair<std::string, std::vector<std::pair<int, int>>>> areas;
};

// Builds the list anew on each call. The order is kept by the phase list and by the layouts, and a
// saved phase differs from the others only in its flag and paths.
std::vector<PhasePlan> Plans()
{
    // Maps of 3 x 2 or 3 x 3 ground tiles; the squares of the areas are kept clear of every solid
    // and every capsule landing point has 300 x 300 units of open ground around it.
    auto areaNames = [](const PhasePlan& p) {
        std::vector<std::string> names;
        for (const auto& a : p.areas)
            names.push_back(a.first);
        return names;
    };
    std::vector<PhasePlan> plans;
    // Fills in what follows from the rest of the plan, which is why the entries leave the area
    // names and paths empty. The names are taken from the plan's own areas, so they can't disagree
    // with the layout.
    auto add = [&](PhasePlan p) {
        p.info.areas = areaNames(p);
        p.info.library = LibraryPath(*p.look);
        const std::string base = "Tactical/Maps/" + p.info.templateName + "/phase" + std::to_string(p.info.phase);
        p.info.path = base + ".txt";
        // For grove_a phase 2, which is saved, path is ".../grove_a/phase2.txt" and layout
        // ".../grove_a/phase2_layout.txt". Other phases are generated straight from path, so there
        // both are the same file.
        p.info.layout = p.info.saved ? base + "_layout.txt" : p.info.path;
        plans.push_back(std::move(p));
    };
    const std::string sm = "saltmarsh_", kp = "keep_", hm = "hamlet_";
    // Positions in the plans are multiples of 50, so pieces and area squares fall on the field
    // grid. The map here is 1500 x 1000, and the house at (650, 550) covers x 650 to 950 and y 550
    // to 800.
    add({{"saltmarsh_a", 1, true, {}, "", ""},
         &SALTMARSH,
         3,
         2,
         {{sm + "house", 650, 550, 0, {sm + "house"}},
          {sm + "crate", 500, 300, 0, {sm + "prop"}},
          {sm + "crate", 550, 300, 0, {sm + "prop"}},
          {sm + "prop", 1000, 250, 0, {sm + "crate"}},
          {sm + "prop", 1100, 800, 0, {sm + "crate"}},
          {sm + "crate", 400, 800, 0, {sm + "prop"}}},
         {{"Entry_area", Block(50, 400, 2, 3)},
          {"Deployment_area", {{100, 100}, {150, 650}}},
          {"Exit_area", Block(1350, 400, 2, 3)}}});
    // The first house is turned by 180, which puts its door on the +y side; the second keeps its
    // door toward -y.
    add({{"saltmarsh_a", 2, false, {}, "", ""},
         &SALTMARSH,
         3,
         2,
         {{sm + "house", 300, 500, 180, {sm + "house"}},
          {sm + "house", 900, 150, 0, {}},
          {sm + "crate", 700, 700, 0, {sm + "prop"}},
          {sm + "prop", 1200, 700, 0, {sm + "crate"}}},
         {{"Entry_area", Block(50, 100, 3, 2)},
          {"Recover_area", Block(1000, 600, 2, 2)},
          {"Exit_area", Block(1350, 800, 2, 2)}}});
    // A phase's name need not match its library: this one is built from saltmarsh trees, so its
    // pieces carry that prefix while its files go to the folder of cinder_a.
    add({{"cinder_a", 1, true, {}, "", ""},
         &SALTMARSH,
         3,
         2,
         {{sm + "house", 1000, 600, 0, {}},
          {sm + "crate", 600, 450, 0, {sm + "prop"}},
          {sm + "crate", 650, 450, 0, {sm + "prop"}},
          {sm + "prop", 700, 850, 0, {sm + "crate"}}},
         {{"Entry_area", Block(50, 450, 2, 2)},
          {"Deployment_area", {{100, 700}, {350, 100}}},
          {"Exit_area", Block(1400, 100, 2, 2)}}});
    // The walls at y 1000 cover x 250 to 500 and 1000 to 1250. The gap of 500 between them leaves
    // a way past the tower to the exit area at (700, 1300).
    add({{"hollow_a", 1, true, {}, "", ""},
         &KEEP,
         3,
         3,
         {{kp + "tower", 650, 650, 0, {}},
          {kp + "wall", 250, 1000, 0, {}},
          {kp + "wall", 1000, 1000, 0, {}},
          {kp + "crate", 500, 400, 0, {kp + "prop"}},
          {kp + "prop", 1000, 400, 0, {kp + "crate"}}},
         {{"Entry_area", Block(50, 150, 2, 2)},
          {"Deployment_area", {{100, 600}, {1150, 250}}},
          {"Exit_area", Block(700, 1300, 2, 2)}}});
    // The rampart at (1000, 750) has its landing there, climbs toward +y over y 800 to 1000 and
    // ends in the walk at y 1000 to 1050, so it needs 250 x 300 units free of other pieces.
    add({{"hollow_a", 2, false, {}, "", ""},
         &KEEP,
         3,
         3,
         {{kp + "tower", 200, 900, 0, {}},
          {kp + "house", 900, 300, 0, {}},
          {kp + "wall", 500, 700, 0, {}},
          {kp + "rampart", 1000, 750, 0, {}},
          {kp + "crate", 800, 900, 0, {kp + "prop"}}},
         {{"Entry_area", Block(50, 100, 2, 2)},
          {"Protect_start_area", Block(600, 100, 2, 2)},
          {"Protect_end_area", Block(1300, 1250, 2, 2)},
          {"Exit_area", Block(1350, 100, 2, 2)}}});
    add({{"hollow_a", 3, false, {}, "", ""},
         &KEEP,
         3,
         3,
         {{kp + "tower", 650, 650, 0, {}},
          {kp + "wall", 200, 400, 0, {}},
          {kp + "wall", 1000, 400, 0, {}},
          {kp + "prop", 400, 1100, 0, {kp + "crate"}}},
         {{"Entry_area", Block(50, 100, 2, 2)},
          {"TPort_pointA_area", {{300, 1300}}},
          {"TPort_pointB_area", {{1200, 1300}}},
          {"Exit_area", Block(1350, 1300, 2, 2)}}});
    // The Myrmecol assault's landing: a keep held by the Myrmecol's soldiers, its tower in the middle,
    // the rampart walk behind it and the way out past the wall at the back.
    add({{"myrmecol_a", 1, true, {}, "", ""},
         &KEEP,
         3,
         3,
         {{kp + "tower", 650, 650, 0, {}},
          {kp + "wall", 250, 1000, 0, {}},
          {kp + "rampart", 1000, 1000, 0, {}},
          {kp + "crate", 500, 400, 0, {kp + "prop"}},
          {kp + "prop", 1000, 400, 0, {kp + "crate"}}},
         {{"Entry_area", Block(50, 150, 2, 2)},
          {"Deployment_area", {{100, 600}, {1150, 250}}},
          {"Exit_area", Block(700, 1300, 2, 2)}}});
    // The hamlet of fennick_a, which the tutorial's landing shares.
    const std::vector<Placed> fennickHamlet = {{hm + "house", 600, 550, 0, {hm + "house"}},
                                               {hm + "house", 1050, 150, 180, {}},
                                               {hm + "fence", 250, 400, 0, {}},
                                               {hm + "prop", 550, 450, 0, {hm + "crate"}},
                                               {hm + "crate", 950, 800, 0, {hm + "prop"}}};
    add({{"fennick_a", 1, true, {}, "", ""},
         &HAMLET,
         3,
         2,
         fennickHamlet,
         {{"Entry_area", Block(50, 100, 2, 2)},
          {"Deployment_area", {{100, 650}, {400, 100}}},
          {"Exit_area", Block(1350, 800, 2, 2)}}});
    // The tutorial's landing: the hamlet of fennick_a with a teleport pad on either side of its houses.
    add({{"tutorial_a", 1, true, {}, "", ""},
         &HAMLET,
         3,
         2,
         fennickHamlet,
         {{"Entry_area", Block(50, 100, 2, 2)},
          {"Deployment_area", {{100, 650}, {400, 100}}},
          {"Exit_area", Block(1350, 800, 2, 2)},
          {"TPort_pointA_area", {{300, 850}}},
          {"TPort_pointB_area", {{1200, 650}}}}});
    add({{"grove_a", 1, true, {}, "", ""},
         &HAMLET,
         3,
         2,
         {{hm + "house", 1000, 500, 0, {}},
          {hm + "prop", 600, 300, 0, {hm + "crate"}},
          {hm + "prop", 650, 650, 0, {hm + "crate"}},
          {hm + "fence", 500, 850, 0, {}}},
         {{"Entry_area", Block(50, 450, 2, 2)},
          {"Deployment_area", {{100, 100}, {150, 700}}},
          {"Exit_area", Block(1350, 100, 2, 2)}}});
    // Shipped as a saved scene: both ways of loading a phase run on real data.
    add({{"grove_a", 2, false, {}, "", "", "", true},
         &HAMLET,
         3,
         2,
         {{hm + "house", 300, 150, 0, {}},
          {hm + "house", 900, 550, 180, {hm + "house"}},
          {hm + "crate", 700, 250, 0, {hm + "prop"}}},
         {{"Entry_area", Block(50, 800, 2, 2)},
          {"Recover_area", Block(750, 150, 2, 2)},
          {"Exit_area", Block(1350, 100, 2, 2)}}});
    return plans;
}

// Gives the slot's extent along x for axis 0 and along y otherwise; "keep_rampart" gives 250 and
// 300. The numbers repeat the component sizes set in AddLibrary. An unknown kind gives 0, a slot
// without extent, so a new kind of piece needs an entry here before a plan places it.
int TreeSize(const std::string& tree, int axis)
{
    // Sizes of the trees placed by the phases, by the end of their name.
    static const std::map<std::string, std::pair<int, int>> sizes = {
        {"house", {300, 250}}, {"crate", {FIELD, FIELD}}, {"prop", {FIELD, FIELD}},
        {"wall", {250, 20}},   {"tower", {250, 250}},     {"fence", {250, 10}},
        {"rampart", {250, 300}}};
    const std::string kind = tree.substr(tree.find('_') + 1);
    const auto it = sizes.find(kind);
    return it == sizes.end() ? 0 : axis == 0 ? it->second.first : it->second.second;
}

// Turns a plan into one component the size of the map, with a slot for each ground tile and each
// placed piece, and a tree whose root lists the candidates for those slots.
void AddPhase(World& world, const PhasePlan& plan)
{
    const Look& look = *plan.look;
    ComponentsConfig config;
    config.includes.push_back(LibraryPath(look));
    // Lower case, as the generator keeps its includes.
    for (char& c : config.includes.back())
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');

    Component map;
    map.name = plan.info.templateName + "_phase" + std::to_string(plan.info.phase);
    map.sizeX = plan.tilesX * TILE;
    map.sizeY = plan.tilesY * TILE;
    // High enough for the tallest piece, the tower with 2 * 230 + 20 = 480.
    map.sizeZ = 600;
    Node root;
    root.component = map.name;
    for (int j = 0; j < plan.tilesY; ++j)
        for (int i = 0; i < plan.tilesX; ++i) {
            // map.slots and root.slots grow together, one entry each per pass, because they are
            // matched by position. A 3 x 2 map has the ground in slots 0 to 5 and its first placed
            // piece in slot 6.
            map.slots.push_back(MakeSlot("ground", TILE * i, TILE * j, 0, TILE, TILE, 20));
            root.slots.push_back({TreeChild(Name(look, "ground"))});
        }
    for (const Placed& p : plan.placed) {
        map.slots.push_back(
            MakeSlot(p.tree.substr(p.tree.find('_') + 1), p.x, p.y, 0, TreeSize(p.tree, 0), TreeSize(p.tree, 1), 600));
        // The planned piece is the first candidate and the alternatives follow it. The slot is
        // sized for the first, so an alternative should have the same footprint; the plans swap
        // crates with props and houses with houses.
        std::vector<Child> candidates = {TreeChild(p.tree, p.rotation)};
        // An alternative that is the same tree would change nothing unless turned, so it gets the
        // opposite rotation: 0 becomes 180 and 180 becomes 0. Other trees stand unrotated.
        for (const std::string& other : p.alternatives)
            candidates.push_back(TreeChild(other, other == p.tree ? 180.0f - p.rotation : 0.0f));
        root.slots.push_back(candidates);
    }
    for (const auto& [name, squares] : plan.areas)
        AddArea(map, name, squares);
    config.components.push_back(map);
    Tree tree;
    tree.name = map.name;
    tree.logicalType = "Main ground";
    tree.root = root;
    config.trees.push_back(tree);
    // Names the tree to generate and must equal tree.name. The library's trees reach the
    // configuration through the include and aren't listed here.
    config.primary.push_back(map.name);
    config.lightsDay = LightsPath(look, "day");
    config.lightsNight = LightsPath(look, "night");
    if (look.twilight)
        config.lightsTwilight = LightsPath(look, "twilight");
    // Spans the whole map and leaves 100 below the ground and 100 above the map's height of 600.
    config.camera = {{0, 0, -100}, {float(map.sizeX), float(map.sizeY), 700}};
    // Written under the layout path. For a saved phase the file at info.path is therefore not part
    // of the result; it is the one SavedScenes gives as the scene configuration to write.
    world.AddConfig(plan.info.layout, config);
}

// ---- the landing capsule ---------------------------------------------------------------------------

const char* const CAPSULE_MODELS = "Tactical/Models/environments/reticul/capsule/";
const char* const LAPUTA_MODELS = "Tactical/Models/environments/reticul/laputa/";

constexpr Colour HULL = {0.62, 0.66, 0.74};
constexpr Colour DECK = {0.4, 0.44, 0.52};

// A capsule of size x size fields, open toward -y, its deck 20 above the ground.
void AddCapsule(World& world, const std::string& path, const std::string& modelName, int fields)
{
    // 3 fields make a capsule 150 wide, 4 fields one of 200. The height of 260 is where the walls
    // end and the roof, 20 thick, begins.
    const int w = fields * FIELD, h = 260;
    LevelModel m;
    m.path = std::string(CAPSULE_MODELS) + modelName + ".txt";
    m.boxes.push_back({0, 0, 0, w, w, 20, Solid::Floor, DECK});
    // Back and side walls only; the side at y 0 gets none, which makes the opening. They stand on
    // the deck and so start at 20.
    m.boxes.push_back({0, w - WALL, 20, w, w, h, Solid::Wall, HULL});
    m.boxes.push_back({0, WALL, 20, WALL, w - WALL, h, Solid::Wall, HULL});
    m.boxes.push_back({w - WALL, WALL, 20, w, w - WALL, h, Solid::Wall, HULL});
    m.boxes.push_back({0, 0, h, w, w, h + 20, Solid::Wall, HULL});
    m.floors.push_back({0, 0, fields, fields, 20});
    world.AddLevel(m);

    ComponentsConfig config;
    Component c = LevelComponent("capsule_inn", w, w, h + 20, {m.path});
    // The areas lie at z 20, the height of the deck's fields. Left at the default 0 they would be
    // under the deck.
    AddArea(c, "Entry_area", Block(0, 0, fields, fields), 20);
    // Along the open side, from +x to -x: the forced links lead out toward -y.
    std::vector<std::pair<int, int>> edge;
    // For 3 fields this gives x 100, 50, 0. Counting upward would list the same squares but
    // reverse the direction of the edge.
    for (int i = fields - 1; i >= 0; --i)
        edge.push_back({FIELD * i, 0});
    AddArea(c, "Force_connect_area", edge, 20);
    config.components.push_back(c);
    Tree t = SingleTree("capsule_inn", "Capsule");
    t.inner = true;
    config.trees.push_back(t);
    // The three capsule configurations use the same component and tree name. They differ in their
    // path and model, so the name stays the same whichever of them is loaded.
    config.primary.push_back("capsule_inn");
    config.camera = {{0, 0, 0}, {float(w), float(w), float(h + 20)}};
    world.AddConfig(path, config);
}

// The capsule's markers: its top and bottom as the deployment screen shows them: every landing
// point offered (grey), the one chosen (green) and the one under the pointer, which a click would
// choose (light green).
void AddCapsuleMarkers(World& world)
{
    // The rows follow the order of the description above: grey, green, light green. The state
    // becomes the end of the file name, as in "kapsle-vrsek_canplace.txt".
    static const struct
    {
        const char* state;
        Colour top, bottom;
    } states[] = {{"minimap", {0.75, 0.8, 0.9}, {0.45, 0.5, 0.6}},
                  {"canplace", {0.3, 0.9, 0.35}, {0.15, 0.6, 0.2}},
                  {"unplace", {0.75, 1.0, 0.45}, {0.5, 0.78, 0.28}}};
    for (const auto& s : states) {
        // Top and bottom are separate models in one coordinate system: the bottom fills z 0 to 180
        // and the top 180 to 300, so they join without an offset when drawn at the same place.
        // Their 150 x 150 base is that of a capsule of 3 fields.
        modelgen::ModelDesc top;
        top.name = std::string("kapsle-vrsek_") + s.state;
        top.meshes.push_back(modelgen::Pyramid("dome", 0, 0, 150, 150, 200, 300, s.top));
        top.meshes.push_back(modelgen::Box("collar", 10, 10, 180, 140, 140, 200, s.top));
        // Added as a plain model and not through AddLevel, since a marker is only shown and has no
        // fields of its own.
        world.Add({std::string(LAPUTA_MODELS) + top.name + ".txt", modelgen::ModelText(top)});
        modelgen::ModelDesc bottom;
        bottom.name = std::string("kapsle-spodek_") + s.state;
        bottom.meshes.push_back(modelgen::Box("base", 0, 0, 0, 150, 150, 20, s.bottom));
        bottom.meshes.push_back(modelgen::Box("hull", 10, 10, 20, 140, 140, 180, s.bottom));
        world.Add({std::string(LAPUTA_MODELS) + bottom.name + ".txt", modelgen::ModelText(bottom)});
    }
}

}   // namespace

const std::vector<PhaseInfo>& Phases()
{
    // Built on the first call and kept, so the returned reference stays valid and later calls
    // don't build the plans again.
    static const std::vector<PhaseInfo> phases = [] {
        std::vector<PhaseInfo> list;
        for (const PhasePlan& p : Plans())
            list.push_back(p.info);
        return list;
    }();
    return phases;
}

// Lists the phases that still have to be generated and written as scenes. For grove_a phase 2 the
// directory is path without its ".txt", ".../grove_a/phase2", next to the configuration
// "phase2.txt"; the seed is 1.
std::vector<SavedScenePhase> SavedScenes()
{
    std::vector<SavedScenePhase> list;
    // Cutting four characters relies on path ending in ".txt", which Plans sees to.
    for (const PhaseInfo& p : Phases())
        if (p.saved)
            list.push_back({p.layout, p.path, p.path.substr(0, p.path.size() - 4), 1});
    return list;
}

std::vector<std::string> Libraries()
{
    return {LibraryPath(SALTMARSH), LibraryPath(KEEP), LibraryPath(HAMLET)};
}

// The order matters: MakeTacticalMapFiles picks the entries by index and gives 0 and 2 a capsule
// of 3 fields and 1 the big one of 4.
std::vector<std::string> CapsuleConfigs()
{
    return {"Tactical/Configs/Generator/Environments/reticul/Capsule/Capsule.txt",
            "Tactical/Scenes/Generator/Environments/reticul/capsule/capsule_big.cfg",
            "Tactical/Scenes/Generator/Environments/reticul/capsule/capsule_small.cfg"};
}

// Returns model, light and marker files first and the configurations behind them, in the order
// they were queued: libraries, phases, capsules.
std::vector<DataFile> MakeTacticalMapFiles()
{
    World world;
    for (const Look* look : {&SALTMARSH, &KEEP, &HAMLET})
        AddLibrary(world, *look);
    for (const PhasePlan& plan : Plans())
        AddPhase(world, plan);
    const std::vector<std::string> capsules = CapsuleConfigs();
    AddCapsule(world, capsules[0], "capsule", 3);
    AddCapsule(world, capsules[1], "capsule_big", 4);
    AddCapsule(world, capsules[2], "capsule_small", 3);
    AddCapsuleMarkers(world);
    // Has to come after the last builder and before the return: until then the configurations are
    // not in files, and their texts still need the nodes that go away with world.
    world.Finish();
    return world.files;
}

}   // namespace mapgen
