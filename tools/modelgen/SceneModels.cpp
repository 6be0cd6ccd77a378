/*
 * Builds the strategic scenes' models out of simple coloured solids and returns them as file paths
 * paired with file bytes; nothing is written to disk here. MakeSceneModelFiles drives the work:
 * small builders fill a ModelDesc, ModelText turns it into bytes, and the path comes from a name
 * function or a constant. The name and position functions outside the unnamed namespaces read the
 * same tables as the builders, so a path or slot asked for elsewhere agrees with what was
 * generated. Builders are pure functions of their arguments and can run in any order. Most select
 * their look by an index into the name arrays below.
 */
#include "tools/modelgen/SceneModels.h"

#include "tools/modelgen/ModelText.h"

#include <cmath>
#include <cstdio>

namespace modelgen {

// The position in this array is the climate index that LookOf uses, so reordering the names means
// reordering the looks too. The spelling also ends up, in lower case, in the ground file names.
const char* const CLIMATES[4] = {"Temperate", "Desert", "Tropical", "Arctic"};
// SlotCount compares against "port_small" exactly, so the lower-case spelling here matters: it is
// what gives that fence its sixth slot helper.
const char* const BASE_TYPE_NAMES[2] = {"Outpost", "port_small"};
// Same order as the half sizes in PadHalf.
const char* const SLOT_TYPES[3] = {"Terminal", "Building", "Port_small"};
// SlotState decides colours and scaffolding from the index, not from the text, so a state inserted
// in the middle would change the look of those after it. SlotModelName appends the text without
// lowering it.
const char* const SLOT_STATES[6] = {"empty", "in_progress", "select", "ip_select", "full", "full_select"};
// Same order as DEPOSIT_COLOURS. DepositModelFile matches these names with their capitals.
const char* const RESOURCE_NAMES[3] = {"Human", "Cyber", "Psi"};
// Building compares these names literally and takes whatever matches no branch as the port, so a
// new name needs a branch of its own.
const char* const BUILDING_NAMES[8] = {"Terminal", "Barracks", "Laboratory", "Workshop",
                                       "Archive",  "Mine",     "Watchtower", "Port"};

namespace {

// The folder prefixes end in a slash because file names are appended to them directly.
constexpr const char* MYRMECOL = "Strategic/Models/Myrmecol/";
constexpr const char* GROUNDS = "Strategic/Models/Bases/Grounds/";
constexpr const char* FENCES = "Strategic/Models/Bases/Grounds/Fence/";
constexpr const char* SLOTS = "Strategic/Models/Bases/Slots/";
constexpr const char* BUILDINGS = "Strategic/Models/Bases/Buildings/";
constexpr const char* DEPOSITS = "Strategic/Models/Deposits/";

// Folds the ASCII letters A to Z and leaves other bytes alone, so the result does not depend on
// the locale: "Port_small" becomes "port_small".
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// ---- the Myrmecol -------------------------------------------------------------------------------

// The body: an ellipsoid of these half axes around the origin.
constexpr double BODY_X = 64, BODY_Y = 48, BODY_Z = 56;
// Colours are red, green, blue; alpha is left at its default of 1.
constexpr Colour BODY_FLESH = {0.78, 0.46, 0.55};
constexpr Colour BODY_RIDGE = {0.62, 0.3, 0.42};
constexpr Colour FIBRES = {0.55, 0.2, 0.7};
constexpr Colour VITAL = {0.1, 0.95, 0.75};
constexpr Colour VITAL_CORE = {0.8, 1.0, 0.5};
constexpr Colour DEAD = {0.42, 0.28, 0.14};
constexpr Colour DEAD_SPOT = {0.22, 0.16, 0.1};
constexpr Colour ROOM_WALL = {0.1, 0.13, 0.36};
constexpr Colour ROOM_FLOOR = {0.06, 0.25, 0.28};
constexpr Colour ROOM_RIB = {0.2, 0.26, 0.55};
constexpr Colour FATAL = {1.0, 0.1, 0.85};
constexpr Colour FATAL_CORE = {0.15, 0.0, 0.12};

// The knobs follow the curve of the body by dropping with the square of k: the middle one is
// centred at z 52, its neighbours at 49 and the outer pair, at x -48 and 48, at 40.
ModelDesc MyrmecolBody()
{
    ModelDesc body;
    body.name = "myrmecol-body";
    body.meshes.push_back(Ellipsoid("body", 0, 0, 0, BODY_X, BODY_Y, BODY_Z, BODY_FLESH));
    // A crown of knobs along the top, and a ridge down the back.
    for (int k = -2; k <= 2; ++k)
        body.meshes.push_back(
            Ellipsoid("knob" + std::to_string(k + 2), 24.0 * k, 6, BODY_Z - 4 - 3.0 * k * k, 11, 11, 11, BODY_RIDGE, 30));
    body.meshes.push_back(Ellipsoid("ridge", 0, 30, 0, 14, 24, 50, BODY_RIDGE, 30));
    // Missions count from 1, as MyrmecolMissionPosition expects. The helpers run from mission01 to
    // mission17, and their places are worked out from the same half axes as the body, so the marks
    // stay on its surface if the body is resized.
    for (int k = 1; k <= 17; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "mission%02d", k);
        const std::array<double, 3> p = MyrmecolMissionPosition(k);
        body.helpers.push_back(Helper(name, p[0], p[1], p[2]));
    }
    return body;
}

ModelDesc BackFibres()
{
    ModelDesc fibres;
    fibres.name = "myrmecol-fibres";
    // Strands fanning out behind the body, each a thin slanted box.
    for (int k = 0; k < 12; ++k) {
        // Twelve strands 30 degrees apart close the circle, and the start at 15 keeps them off the
        // vertical and horizontal axes.
        const double a = 15.0 + 30.0 * k, c = CosDeg(a), s = SinDeg(a);
        Mesh strand = Box("strand" + std::to_string(k), -4, 38, 0, 4, 46, 120, FIBRES);
        // Turn the strand about y so that it points away from the centre in the x-z plane.
        for (Vertex& v : strand.vertices) {
            // The old values are copied first because v.x is overwritten before v.z is computed
            // from it. A strand is modelled along +z, so angle a sends it towards (sin a, cos a)
            // in x and z: for the first one, at 15 degrees, the far end at z 120 moves to about
            // (31, 116). The normals turn with the positions so that the baked light fits the
            // final direction.
            const double x = v.x, z = v.z, nx = v.nx, nz = v.nz;
            v.x = x * c + z * s;
            v.z = -x * s + z * c;
            v.nx = nx * c + nz * s;
            v.nz = -nx * s + nz * c;
        }
        fibres.meshes.push_back(strand);
    }
    // Spans y 48 to 56, just behind the strands, which keep their y of 38 to 46 through the turn.
    fibres.meshes.push_back(Ellipsoid("web", 0, 52, 0, 80, 4, 70, {0.35, 0.1, 0.45}, 30));
    return fibres;
}

// Organs count from 1 to 3. The geometry is placed at the organ's final position rather than
// around the origin, so a living organ and its dead form share the body's coordinates and can be
// swapped without moving anything.
ModelDesc Organ(int organ, bool alive)
{
    const std::array<double, 3> p = MyrmecolOrganPosition(organ);
    ModelDesc model;
    model.name = (alive ? "vital" : "dead") + std::to_string(organ);
    if (alive) {
        model.meshes.push_back(Ellipsoid("organ", p[0], p[1], p[2], 20, 16, 24, VITAL, 15));
        // The core is moved 13 towards -y with a half axis of 6, so its front lies 19 from the
        // organ's centre against the organ's own 16 and shows through by 3.
        model.meshes.push_back(Ellipsoid("core", p[0], p[1] - 13, p[2], 8, 6, 10, VITAL_CORE, 30));
    } else {
        // Shrunk and dark, with a darker spot.
        model.meshes.push_back(Ellipsoid("organ", p[0], p[1], p[2] - 8, 18, 12, 12, DEAD, 15));
        // Moved forward like the living core: its front is at 14 against 12 for the shrunken
        // organ.
        model.meshes.push_back(Ellipsoid("spot", p[0], p[1] - 9, p[2] - 8, 7, 5, 5, DEAD_SPOT, 30));
    }
    // A stalk back to the body.
    const double length = std::sqrt(p[0] * p[0] + p[2] * p[2]);
    // Unit direction from the centre to the organ in the x-z plane. The division needs an organ
    // off the y axis, which holds for the three positions in the table.
    const double ux = p[0] / length, uz = p[2] / length;
    // Modelled along +x and stopped 16 short of the organ's centre. The organ at (100, -10, 20) is
    // about 102 away, which gives a stalk about 86 long.
    Mesh stalk = Box("stalk", 0, -3, -3, length - 16, 3, 3, alive ? VITAL : DEAD);
    for (Vertex& v : stalk.vertices) {
        // Turns the x axis onto (ux, uz), working from copies since both results need both old
        // values. For the organ straight below, ux is 0 and uz is -1, so the far end at x 68 lands
        // at z -68. It is a pure turn, so the triangles keep their winding.
        const double x = v.x, z = v.z, nx = v.nx, nz = v.nz;
        v.x = x * ux - z * uz;
        v.z = x * uz + z * ux;
        // The stalk runs 20 behind the organ's centre in y, on the side away from the front.
        v.y += p[1] + 20;
        v.nx = nx * ux - nz * uz;
        v.nz = nx * uz + nz * ux;
    }
    model.meshes.push_back(stalk);
    return model;
}

ModelDesc MyrmecolRoom()
{
    ModelDesc room;
    room.name = "myrmecol-room";
    // Wall and floor share the edge at y 190 and z -170, so the room has no gap at the back. The
    // ribs stand in front of the wall, at y 170 to 185.
    room.meshes.push_back(Wall("back", -420, -170, 420, 280, 190, ROOM_WALL));
    room.meshes.push_back(Plate("floor", -420, -260, 420, 190, -170, ROOM_FLOOR));
    for (int k = -3; k <= 3; ++k)
        room.meshes.push_back(Box("rib" + std::to_string(k + 3), 110.0 * k - 8, 170, -170, 110.0 * k + 8, 185, 280, ROOM_RIB));
    return room;
}

ModelDesc FatalMark()
{
    // A magenta diamond with a dark core, facing -y, in front of the helper it stands on.
    ModelDesc mark;
    mark.name = "fatal-mark";
    Mesh diamond;
    diamond.name = "diamond";
    diamond.colour = FATAL;
    // The corners go bottom, right, top, left, which is counter-clockwise seen from -y and agrees
    // with the normals given by hand.
    diamond.vertices = {{0, -3, -20, 0, -1, 0}, {20, -3, 0, 0, -1, 0}, {0, -3, 20, 0, -1, 0}, {-20, -3, 0, 0, -1, 0}};
    diamond.triangles = {0, 1, 2, 0, 2, 3};
    mark.meshes.push_back(diamond);
    // One unit in front of the diamond, at y -4 against -3, so that the two flat faces do not
    // share a plane and flicker.
    mark.meshes.push_back(Wall("core", -6, -6, 6, 6, -4, FATAL_CORE));
    return mark;
}

// ---- the base view ------------------------------------------------------------------------------

constexpr double GROUND_HALF = 1200;
// GATE is half the opening: the front stays free from x -90 to 90.
constexpr double FENCE_X = 700, FENCE_Y = 500, FENCE_HEIGHT = 60, FENCE_THICK = 20, GATE = 90;
// The rail helper sits on the front fence line, so track coordinates are counted from the gate.
constexpr double RAIL_AT_Y = -FENCE_Y;

struct ClimateLook
{
    Colour ground, yard, detail;
};

// The rows follow the order of CLIMATES. The index is used unchecked and must be 0 to 3.
ClimateLook LookOf(int climate)
{
    static const ClimateLook looks[4] = {
        {{0.33, 0.6, 0.24}, {0.62, 0.6, 0.52}, {0.15, 0.38, 0.12}},    // meadow, trees
        {{0.86, 0.72, 0.42}, {0.7, 0.62, 0.48}, {0.62, 0.45, 0.25}},   // sand, rocks
        {{0.12, 0.48, 0.2}, {0.55, 0.5, 0.38}, {0.05, 0.3, 0.1}},      // jungle, dense trees
        {{0.88, 0.93, 0.98}, {0.6, 0.65, 0.72}, {0.55, 0.7, 0.85}},    // ice, ice blocks
    };
    return looks[climate];
}

// The flat layers are stacked a unit apart to keep them from sharing a plane: ground at 0, yard at
// 1 and the fence helper at 2.
ModelDesc Ground(int climate, bool ready)
{
    const ClimateLook look = LookOf(climate);
    ModelDesc ground;
    ground.name = Lower(CLIMATES[climate]) + (ready ? "-ground" : "-ground-empty");
    ground.meshes.push_back(Plate("ground", -GROUND_HALF, -GROUND_HALF, GROUND_HALF, GROUND_HALF, 0, look.ground));
    // Scattered bushes or rocks around the site; an empty site has some in the middle too.
    static const double spots[][2] = {{-1000, -900}, {-850, 700},  {950, 850},  {1050, -700}, {-1050, 100},
                                      {1000, 150},   {-500, 950},  {400, 1000}, {-300, -1000}, {650, -1050},
                                      {-300, 200},   {250, -150},  {450, 300},  {-450, -250}};
    // The split relies on the order of the table: the first ten spots lie outside the fence, the
    // last four inside the yard. A new outer spot has to go before those four, and the 10 has to
    // grow with it.
    const size_t count = ready ? 10 : std::size(spots);
    for (size_t i = 0; i < count; ++i) {
        // The radius cycles through 40, 50 and 60 with the index, so the scatter looks uneven yet
        // comes out the same on every run.
        const double x = spots[i][0], y = spots[i][1], r = 40 + 10.0 * double(i % 3);
        ground.meshes.push_back(Ellipsoid("spot" + std::to_string(i), x, y, 0, r, r, r * 1.2, look.detail, 30, 0));
    }
    if (ready)
        ground.meshes.push_back(Plate("yard", -FENCE_X, -FENCE_Y, FENCE_X, FENCE_Y, 1, look.yard));
    ground.helpers.push_back(Helper("helper-fence", 0, 0, 2));
    return ground;
}

// Slots count from 0, and the place at (0, 290) is the sixth, used when SlotCount gives 6.
// Neighbours in a row stand 430 apart in x; the two widest pads, with half widths of 190 and 170,
// still leave 70 between them.
std::array<double, 3> SlotPositionOf(int slot)
{
    static const double at[6][2] = {{0, -290}, {-430, -250}, {430, -250}, {-430, 230}, {430, 230}, {0, 290}};
    return {at[slot][0], at[slot][1], 2};
}

// Both stages put the helpers at the same places, so whatever stands on the slots or the rail
// stays put when the finished fence replaces the one in progress.
ModelDesc Fence(int baseType, bool completed)
{
    ModelDesc fence;
    fence.name = std::string("fence-") + BASE_TYPE_NAMES[baseType] + (completed ? "" : "-progress");
    const Colour wall = completed ? Colour{0.55, 0.55, 0.6} : Colour{0.95, 0.55, 0.1};
    const Colour post = completed ? Colour{0.35, 0.35, 0.4} : Colour{0.6, 0.4, 0.2};
    // 60 when completed, 30 in progress; the towers and gate posts below are measured from this
    // height and shrink with it.
    const double h = completed ? FENCE_HEIGHT : FENCE_HEIGHT / 2;
    const double t = FENCE_THICK / 2;
    // The walls around the yard with a gate in the front for the rail; a fence in progress has its
    // front and sides only half built.
    fence.meshes.push_back(Box("back", -FENCE_X, FENCE_Y - t, 0, FENCE_X, FENCE_Y + t, h, wall));
    // In progress, the left wall covers the front half, y -500 to 0, and the right wall the back
    // half, 0 to 500, so the gaps lie diagonally opposite.
    fence.meshes.push_back(Box("left", -FENCE_X - t, -FENCE_Y, 0, -FENCE_X + t, completed ? FENCE_Y : 0, h, wall));
    fence.meshes.push_back(Box("right", FENCE_X - t, completed ? -FENCE_Y : 0, 0, FENCE_X + t, FENCE_Y, h, wall));
    fence.meshes.push_back(Box("front-left", -FENCE_X, -FENCE_Y - t, 0, -GATE, -FENCE_Y + t, h, wall));
    if (completed)
        fence.meshes.push_back(Box("front-right", GATE, -FENCE_Y - t, 0, FENCE_X, -FENCE_Y + t, h, wall));
    for (int i = 0; i < 4; ++i) {
        // The low bit of i picks the side in x and the next bit the side in y: i = 1 is (700,
        // -500), i = 2 is (-700, 500). The pads, poles and tower legs further down use the same
        // scheme.
        const double x = i % 2 ? FENCE_X : -FENCE_X, y = i / 2 ? FENCE_Y : -FENCE_Y;
        fence.meshes.push_back(Box("tower" + std::to_string(i), x - 30, y - 30, 0, x + 30, y + 30, h + 40, post));
    }
    // The posts stand outside the opening, from 90 to 120 on either side, so they do not narrow
    // the gate.
    fence.meshes.push_back(Box("gate-left", -GATE - 30, -FENCE_Y - 30, 0, -GATE, -FENCE_Y + 30, h + 30, post));
    fence.meshes.push_back(Box("gate-right", GATE, -FENCE_Y - 30, 0, GATE + 30, -FENCE_Y + 30, h + 30, post));
    fence.helpers.push_back(Helper("Slot_Rail", 0, RAIL_AT_Y, 2));
    // The names run from slot_00 to slot_04, or to slot_05 for port_small.
    for (int slot = 0; slot < SlotCount(BASE_TYPE_NAMES[baseType]); ++slot) {
        char name[16];
        std::snprintf(name, sizeof name, "slot_%02d", slot);
        const std::array<double, 3> p = SlotPositionOf(slot);
        fence.helpers.push_back(Helper(name, p[0], p[1], p[2]));
    }
    return fence;
}

// A track along y from the rail helper: two rails on sleepers, from y0 to y1 in the helper's
// coordinates.
void Track(ModelDesc& model, double y0, double y1)
{
    const Colour sleeper = {0.45, 0.3, 0.18}, rail = {0.2, 0.2, 0.22};
    // Numbers the sleepers so that their mesh names differ within the model.
    int n = 0;
    // The first sleeper is centred 20 after y0, then one follows every 60 while the centre is
    // before y1. From -700 to 150 that makes 14, from -680 to 100.
    for (double y = y0 + 20; y < y1; y += 60)
        model.meshes.push_back(Box("sleeper" + std::to_string(n++), -50, y - 10, 0, 50, y + 10, 6, sleeper));
    // The rails start at 6, the top of the sleepers.
    model.meshes.push_back(Box("rail-left", -34, y0, 6, -26, y1, 14, rail));
    model.meshes.push_back(Box("rail-right", 26, y0, 6, 34, y1, 14, rail));
}

ModelDesc Railtrack()
{
    // From outside the ground through the gate to the terminal's platform.
    ModelDesc model;
    model.name = "railtrack";
    // With the rail helper at y -500, -700 reaches y -1200, the edge of the ground, and 150 ends
    // at y -350.
    Track(model, -700, 150);
    return model;
}

ModelDesc WallRail()
{
    // A rail that ends just inside the gate at a red buffer stop.
    ModelDesc model;
    model.name = "wall_rail";
    // The rail stops where the buffer begins, at 60. Counted from the helper, the buffer fills y
    // -440 to -420, short of the front edge of the terminal-sized pad on slot 0 at y -400.
    Track(model, -700, 60);
    model.meshes.push_back(Box("buffer", -55, 60, 0, 55, 80, 40, {0.9, 0.12, 0.1}));
    return model;
}

// The footprint of a slot type's pad: half sizes.
std::array<double, 2> PadHalf(int slotType)
{
    // In the order of SLOT_TYPES. SlotState and SlotDummy both take their size from here, so the
    // clickable area stays equal to the visible pad.
    static const double half[3][2] = {{160, 110}, {170, 170}, {190, 130}};
    return {half[slotType][0], half[slotType][1]};
}

ModelDesc SlotState(int slotType, int state)
{
    const std::array<double, 2> half = PadHalf(slotType);
    const double hx = half[0], hy = half[1];
    // Indices into SLOT_STATES: 2, 3 and 5 are the selected ones, 1 and 3 are in progress, 4 and 5
    // are full.
    const bool selected = state == 2 || state == 3 || state == 5;
    const bool building = state == 1 || state == 3;
    const bool full = state == 4 || state == 5;
    // Selection is tested before progress, so ip_select gets the same blue as a selected empty
    // slot and is told apart by its scaffolding. An empty, unselected slot falls through to dark
    // grey.
    const Colour pad = selected ? (full ? Colour{0.45, 0.9, 0.75} : Colour{0.35, 0.65, 1.0})
                                : (full ? Colour{0.62, 0.62, 0.6} : building ? Colour{0.5, 0.44, 0.32}
                                                                              : Colour{0.34, 0.34, 0.38});
    ModelDesc model;
    model.name = Lower(SLOT_TYPES[slotType]) + "-" + SLOT_STATES[state];
    model.meshes.push_back(Box("pad", -hx, -hy, 0, hx, hy, 6, pad));
    const Colour corner = selected ? Colour{1, 1, 1} : Colour{0.9, 0.85, 0.3};
    for (int i = 0; i < 4; ++i) {
        // These are the lower corners of squares 20 wide, set 5 in from the edge: with hx 160 they
        // cover -155 to -135 and 135 to 155. They lie at 7, one above the top of the pad.
        const double x = i % 2 ? hx - 25 : -hx + 5, y = i / 2 ? hy - 25 : -hy + 5;
        model.meshes.push_back(Plate("corner" + std::to_string(i), x, y, x + 20, y + 20, 7, corner));
    }
    if (building) {
        // Scaffolding: four orange poles with beams between them.
        const Colour scaffold = {1.0, 0.55, 0.05};
        // The poles stand 30 in from the edge, which keeps them clear of the corner squares. The
        // beams reuse px and py to run from pole to pole.
        const double px = hx - 30, py = hy - 30;
        for (int i = 0; i < 4; ++i) {
            const double x = i % 2 ? px : -px, y = i / 2 ? py : -py;
            model.meshes.push_back(Box("pole" + std::to_string(i), x - 6, y - 6, 6, x + 6, y + 6, 110, scaffold));
        }
        model.meshes.push_back(Box("beam-front", -px, -py - 4, 96, px, -py + 4, 104, scaffold));
        model.meshes.push_back(Box("beam-back", -px, py - 4, 96, px, py + 4, 104, scaffold));
        model.meshes.push_back(Box("crate", -50, -40, 6, 30, 30, 50, {0.6, 0.42, 0.2}));
    }
    return model;
}

ModelDesc SlotDummy(int slotType)
{
    // What a click hits: the pad's footprint, under the pad.
    const std::array<double, 2> half = PadHalf(slotType);
    ModelDesc model;
    model.name = Lower(SLOT_TYPES[slotType]) + "-dummy";
    // Height 1 puts the plate inside the pad's body, which fills 0 to 6, so the pad covers it from
    // above.
    model.meshes.push_back(Plate("pick", -half[0], -half[1], half[0], half[1], 1, {0.3, 0.3, 0.3}));
    return model;
}

// Coordinates are centred on the slot, with z counted from the slot rather than from the pad's
// top. Parts resting on the pad therefore start at 6, its thickness; if the pad's height changes,
// these have to follow. Parts stacked higher start at the top of what carries them, as the
// terminal's roof does at 90.
ModelDesc Building(const std::string& name)
{
    ModelDesc m;
    m.name = Lower(name);
    if (name == "Terminal") {
        m.meshes.push_back(Box("hall", -130, -60, 6, 130, 80, 90, {0.3, 0.45, 0.75}));
        m.meshes.push_back(Roof("roof", -140, -70, 140, 90, 90, 130, {0.18, 0.25, 0.5}));
        m.meshes.push_back(Box("tower", 80, -95, 6, 125, -50, 170, {0.85, 0.85, 0.9}));
        m.meshes.push_back(Box("platform", -60, -110, 6, 60, -60, 20, {0.7, 0.7, 0.7}));
    } else if (name == "Archive") {
        m.meshes.push_back(Box("hall", -120, -90, 6, 120, 90, 80, {0.88, 0.78, 0.52}));
        m.meshes.push_back(Pyramid("roof", -130, -100, 130, 100, 80, 160, {0.6, 0.32, 0.18}));
        for (int i = 0; i < 4; ++i)
            m.meshes.push_back(Cylinder("pillar" + std::to_string(i), -90.0 + 60 * i, -105, 6, 80, 9, {0.95, 0.92, 0.8}, 10));
    } else if (name == "Barracks") {
        for (int i = 0; i < 2; ++i) {
            // The blocks cover y -125 to -25 and 25 to 125, leaving an alley 50 wide between them.
            const double y0 = i ? 25 : -125;
            m.meshes.push_back(Box("block" + std::to_string(i), -140, y0, 6, 140, y0 + 100, 60, {0.38, 0.48, 0.2}));
            m.meshes.push_back(Roof("roof" + std::to_string(i), -145, y0 - 5, 145, y0 + 105, 60, 95, {0.2, 0.3, 0.12}));
        }
        m.meshes.push_back(Cylinder("flagpole", 150, -140, 6, 200, 4, {0.9, 0.9, 0.9}, 8));
        m.meshes.push_back(Box("flag", 154, -142, 160, 214, -138, 195, {0.9, 0.15, 0.1}));
    } else if (name == "Laboratory") {
        m.meshes.push_back(Box("hall", -110, -110, 6, 110, 110, 70, {0.92, 0.92, 0.95}));
        // Starting from latitude 0 gives just the upper half, whose rim rests on the hall's top at
        // 70.
        m.meshes.push_back(Ellipsoid("dome", 0, 0, 70, 85, 85, 75, {0.2, 0.8, 0.95}, 15, 0));
        m.meshes.push_back(Cylinder("antenna", 90, 90, 70, 200, 4, {0.8, 0.8, 0.8}, 8));
    } else if (name == "Workshop") {
        m.meshes.push_back(Box("hall", -130, -100, 6, 130, 100, 85, {0.78, 0.4, 0.2}));
        m.meshes.push_back(Roof("roof", -135, -105, 135, 105, 85, 120, {0.45, 0.2, 0.1}));
        m.meshes.push_back(Cylinder("chimney0", -70, 60, 85, 210, 16, {0.3, 0.3, 0.32}, 12));
        m.meshes.push_back(Cylinder("chimney1", -20, 60, 85, 180, 16, {0.3, 0.3, 0.32}, 12));
        // Stands 4 out from the hall's front face at y -100, so the door is not buried in it.
        m.meshes.push_back(Box("door", -40, -104, 6, 40, -100, 60, {0.25, 0.2, 0.18}));
    } else if (name == "Mine") {
        m.meshes.push_back(Pyramid("heap", -150, -140, 40, 50, 6, 100, {0.32, 0.26, 0.2}));
        m.meshes.push_back(Box("leg0", 60, 40, 6, 75, 55, 210, {0.95, 0.78, 0.1}));
        m.meshes.push_back(Box("leg1", 125, 40, 6, 140, 55, 210, {0.95, 0.78, 0.1}));
        m.meshes.push_back(Box("leg2", 60, 110, 6, 75, 125, 210, {0.95, 0.78, 0.1}));
        m.meshes.push_back(Box("leg3", 125, 110, 6, 140, 125, 210, {0.95, 0.78, 0.1}));
        m.meshes.push_back(Box("head", 55, 35, 210, 145, 130, 235, {0.8, 0.62, 0.05}));
        m.meshes.push_back(Box("shed", -60, 80, 6, 40, 150, 60, {0.5, 0.5, 0.55}));
    } else if (name == "Watchtower") {
        for (int i = 0; i < 4; ++i) {
            // Legs are 15 wide, so starting at -55 and 40 makes them mirror each other: -55 to -40
            // and 40 to 55.
            const double x = i % 2 ? 40 : -55, y = i / 2 ? 40 : -55;
            m.meshes.push_back(Box("leg" + std::to_string(i), x, y, 6, x + 15, y + 15, 220, {0.5, 0.35, 0.2}));
        }
        m.meshes.push_back(Box("platform", -75, -75, 220, 75, 75, 240, {0.6, 0.45, 0.25}));
        m.meshes.push_back(Box("rail", -75, -75, 240, 75, -65, 270, {0.6, 0.45, 0.25}));
        m.meshes.push_back(Pyramid("roof", -85, -85, 85, 85, 290, 360, {0.85, 0.15, 0.1}));
        for (int i = 0; i < 4; ++i) {
            const double x = i % 2 ? 65 : -75, y = i / 2 ? 65 : -75;
            // The posts bridge the open space from the platform's top at 240 to the roof's base at
            // 290.
            m.meshes.push_back(Box("post" + std::to_string(i), x, y, 240, x + 10, y + 10, 290, {0.5, 0.35, 0.2}));
        }
    } else {   // the port
        // Height 7 lifts the water one above the pad's top, and its edges at x -190 and 190 and y
        // 130 meet those of the port's pad.
        m.meshes.push_back(Plate("water", -190, 20, 190, 130, 7, {0.1, 0.4, 0.85}));
        m.meshes.push_back(Box("dock", -170, -120, 6, 170, 20, 30, {0.58, 0.42, 0.25}));
        m.meshes.push_back(Box("pier", -30, 20, 20, 30, 125, 30, {0.58, 0.42, 0.25}));
        m.meshes.push_back(Box("crane", 100, -90, 30, 125, -65, 220, {0.95, 0.75, 0.1}));
        m.meshes.push_back(Box("jib", 20, -90, 200, 200, -65, 220, {0.95, 0.75, 0.1}));
        m.meshes.push_back(Box("crate0", -140, -100, 30, -80, -40, 80, {0.75, 0.2, 0.15}));
        m.meshes.push_back(Box("crate1", -70, -100, 30, -10, -40, 80, {0.2, 0.5, 0.75}));
    }
    return m;
}

// ---- a soldier's own marks ----------------------------------------------------------------------

// The blob shadow of a one-field footprint (the unit's presentation scales it to its footprint): a
// flat disc a little narrower than a field, blended, darkest in the middle and fading out to its rim.
std::string ShadowText()
{
    constexpr int SEGMENTS = 24;
    constexpr double RADIUS = 24.0;
    // Rings from the centre outwards: their share of the radius and their opacity.
    constexpr double RING_SHARE[3] = {0.0, 0.55, 1.0};
    // The zero at the rim makes the disc fade out without a visible edge; the colours between
    // rings come from blending the vertex colours.
    constexpr double RING_ALPHA[3] = {0.55, 0.42, 0.0};
    // Built as a TextModel directly because a Mesh has one colour for the whole solid, while the
    // fade needs an opacity per vertex. The normals stay at the default, straight up.
    TextModel model;
    model.name = "blob-shadow";
    model.materials = {Material{"shade", true, true, "", {}}};
    TextMesh disc;
    disc.name = "blob";
    TextVertex centre;
    // Raised by half a unit, as the rings are, so that the shadow does not share a plane with a
    // floor at 0.
    centre.z = 0.5;
    centre.colour = {0, 0, 0, RING_ALPHA[0]};
    disc.vertices.push_back(centre);
    for (int ring = 1; ring < 3; ++ring)
        for (int k = 0; k < SEGMENTS; ++k) {
            const double a = 360.0 * k / SEGMENTS;
            TextVertex v;
            v.x = RADIUS * RING_SHARE[ring] * CosDeg(a);
            v.y = RADIUS * RING_SHARE[ring] * SinDeg(a);
            v.z = 0.5;
            v.colour = {0, 0, 0, RING_ALPHA[ring]};
            disc.vertices.push_back(v);
        }
    // Index of a vertex in the order they were pushed: the centre is 0, ring 1 holds 1 to 24 and
    // ring 2 holds 25 to 48. The remainder closes the circle, so at(1, 24) is 1 again.
    const auto at = [](int ring, int k) { return ring == 0 ? 0 : 1 + (ring - 1) * SEGMENTS + k % SEGMENTS; };
    for (int k = 0; k < SEGMENTS; ++k) {
        // One triangle from the centre, then two for the piece between the rings, 72 in total.
        // They run counter-clockwise seen from above.
        disc.triangles.insert(disc.triangles.end(), {at(0, 0), at(1, k), at(1, k + 1)});
        disc.triangles.insert(disc.triangles.end(), {at(1, k), at(2, k), at(2, k + 1)});
        disc.triangles.insert(disc.triangles.end(), {at(1, k), at(2, k + 1), at(1, k + 1)});
    }
    model.meshes.push_back(disc);
    return TextModelBytes(model);
}

// The floor sign of a race in the equipment views: a low disc in the race's colour with a lighter
// ring round its rim, the soldier standing at its centre.
ModelDesc FloorSign(int race)
{
    // The three tables share the race index, which is also the index into FLOOR_SIGN_MODELS when
    // the files are made.
    static const char* const NAMES[3] = {"humansign", "cyborgsign", "psisign"};
    static const Colour BASE[3] = {{0.20, 0.36, 0.62}, {0.36, 0.42, 0.40}, {0.46, 0.26, 0.58}};
    static const Colour RIM[3] = {{0.46, 0.66, 0.92}, {0.66, 0.74, 0.70}, {0.76, 0.56, 0.90}};
    ModelDesc sign;
    sign.name = NAMES[race];
    sign.meshes.push_back(Cylinder("rim", 0, 0, 0, 1.0, 34.0, RIM[race], 32));
    // Half a unit higher than the rim's cylinder and 6 narrower, so it covers the middle and
    // leaves the lighter ring showing from radius 28 to 34.
    sign.meshes.push_back(Cylinder("disc", 0, 0, 0, 1.5, 28.0, BASE[race], 32));
    return sign;
}

// A sign over the soldier's head made of blocks on a plate: a yellow question mark or a red
// exclamation mark, facing -y and +y alike.
ModelDesc Sign(bool question)
{
    ModelDesc sign;
    sign.name = question ? "mark-question" : "mark-warning";
    const Colour colour = question ? Colour{1.0, 0.85, 0.1} : Colour{1.0, 0.15, 0.1};
    // The bottom of the sign; the other heights are counted from it, up to 310. The dot ends at
    // 242 and the stem starts at 250, which leaves the gap between them.
    const double z = 230;
    if (question) {
        // The blocks overlap where strokes meet. They share one colour and the same front and back
        // planes, so the joints do not show.
        sign.meshes.push_back(Box("top", -20, -5, z + 70, 20, 5, z + 80, colour));
        sign.meshes.push_back(Box("right", 10, -5, z + 45, 20, 5, z + 80, colour));
        sign.meshes.push_back(Box("middle", -5, -5, z + 40, 20, 5, z + 50, colour));
        sign.meshes.push_back(Box("stem", -5, -5, z + 20, 5, 5, z + 50, colour));
        sign.meshes.push_back(Box("left", -20, -5, z + 60, -10, 5, z + 80, colour));
    } else {
        sign.meshes.push_back(Box("stem", -6, -5, z + 20, 6, 5, z + 80, colour));
    }
    sign.meshes.push_back(Box("dot", -6, -5, z, 6, 5, z + 12, colour));
    return sign;
}

}   // namespace

// Takes missions from 1 to 17. The table gives x and z, and y is solved from the ellipsoid's
// equation, with the minus sign choosing the front half. Mission 1 at (0, 14) has 1 - 0.0625 =
// 0.9375 under the root, so y is about -46.5. A mark must stay inside the body's outline, or the
// root would be of a negative number; the closest to it, (33, -34), still has about 0.37.
std::array<double, 3> MyrmecolMissionPosition(int mission)
{
    // Rows across the front of the body: 5, 3, 5 and 4 marks.
    static const double xz[17][2] = {
        {0, 14},    {-22, 14},  {22, 14},  {-44, 12},  {44, 12},
        {-20, 36},  {0, 38},    {20, 36},
        {-44, -12}, {-22, -10}, {0, -10},  {22, -10},  {44, -12},
        {-33, -34}, {-11, -36}, {11, -36}, {33, -34}};
    const double x = xz[mission - 1][0], z = xz[mission - 1][1];
    const double inside = 1 - x * x / (BODY_X * BODY_X) - z * z / (BODY_Z * BODY_Z);
    return {x, -BODY_Y * std::sqrt(inside), z};
}

// Organs count from 1: left, right and below the body, whose half axes these places exceed in x or
// z.
std::array<double, 3> MyrmecolOrganPosition(int organ)
{
    static const double at[3][3] = {{-100, -10, 20}, {100, -10, 20}, {0, -20, -84}};
    return {at[organ - 1][0], at[organ - 1][1], at[organ - 1][2]};
}

// The brackets make a std::string before the folder is joined, since two plain character pointers
// cannot be added. The words are ordered differently from the model's inner name: the file is
// ground-desert-empty.TXT, the model desert-ground-empty.
std::string GroundModelName(const std::string& climate, bool ready)
{
    return GROUNDS + ("ground-" + Lower(climate)) + (ready ? ".TXT" : "-empty.TXT");
}

std::string FenceModelName(const std::string& baseType, bool completed)
{
    return FENCES + ("fence-" + Lower(baseType)) + (completed ? ".TXT" : "-progress.TXT");
}

// One track serves all base types, so the argument is ignored and the file is generated once.
std::string RailtrackModelName(const std::string&)
{
    return std::string(FENCES) + "railtrack.TXT";
}

// The state goes in as given, so it has to be spelled as in SLOT_STATES; the type's case does not
// matter.
std::string SlotModelName(const std::string& slotType, const std::string& state)
{
    return SLOTS + Lower(slotType) + "-" + state + ".TXT";
}

std::string SlotDummyModelName(const std::string& slotType)
{
    return SLOTS + Lower(slotType) + "-dummy.TXT";
}

std::string BuildingModelName(const std::string& building)
{
    return BUILDINGS + Lower(building) + ".TXT";
}

// Compared without folding case. Names other than "port_small", unknown ones included, give 5.
int SlotCount(const std::string& baseType)
{
    return baseType == "port_small" ? 6 : 5;
}

// Reads the table behind the fence's slot helpers, so both give the same places. The slot must be
// 0 to 5.
std::array<double, 3> SlotPosition(int slot)
{
    return SlotPositionOf(slot);
}

// ---- the globe's deposits -----------------------------------------------------------------------

namespace {

// The crystal colour of each resource, in the order of RESOURCE_NAMES: amber for the human resource,
// steel blue for the cybernetic one, violet for the psionic one.
constexpr Colour DEPOSIT_COLOURS[3] = {{1.0, 0.62, 0.12}, {0.3, 0.7, 1.0}, {0.78, 0.35, 1.0}};
constexpr Colour DEPOSIT_RIM = {0.92, 0.92, 0.86};
constexpr Colour DEPOSIT_GROUND = {0.18, 0.16, 0.14};

// A crystal standing on (cx, cy): a square column with a pointed top, turned by angle degrees about z
// and leaning outwards by lean units at its tip along its turn.
std::vector<Mesh> Crystal(const std::string& name, double cx, double cy, double half, double height, double angle,
                          double lean, Colour colour)
{
    // The column takes the lower 65 per cent of the height and the tip the rest; both use the same
    // base square, so they meet without a step.
    Mesh column = Box(name + "_body", -half, -half, 0, half, half, height * 0.65, colour);
    Mesh tip = Pyramid(name + "_tip", -half, -half, half, half, height * 0.65, height, colour);
    const double c = CosDeg(angle), s = SinDeg(angle);
    std::vector<Mesh> parts = {column, tip};
    for (Mesh& part : parts)
        for (Vertex& v : part.vertices) {
            // The lean grows evenly from 0 at the foot to its full value at the tip, so the foot
            // stays planted and column and tip still join. With height 3.2 and lean 0.7 the joint
            // at 2.08 moves by 0.455. The height must not be zero.
            const double shift = lean * v.z / height;
            // The lean is added along x before the turn, which is what makes it point along the
            // angle. The normals are turned but not tilted for the lean.
            const double x = v.x + shift, y = v.y, nx = v.nx, ny = v.ny;
            v.x = cx + x * c - y * s;
            v.y = cy + x * s + y * c;
            v.nx = nx * c - ny * s;
            v.ny = nx * s + ny * c;
        }
    return parts;
}

ModelDesc Deposit(int resource, bool temporary)
{
    ModelDesc deposit;
    deposit.name = std::string("deposit-") + Lower(RESOURCE_NAMES[resource]) + (temporary ? "-temp" : "");
    const Colour colour = DEPOSIT_COLOURS[resource];
    const double plate = temporary ? 2.6 : 3.6;
    deposit.meshes.push_back(Cylinder("rim", 0, 0, 0, 0.5, plate, DEPOSIT_RIM, 12));
    // Rests on the rim's top at 0.5 and has 82 per cent of its radius, leaving a light ring around
    // it. The crystals start at 0, so their lowest 0.7 is sunk in the plate.
    deposit.meshes.push_back(Cylinder("ground", 0, 0, 0.5, 0.7, plate * 0.82, DEPOSIT_GROUND, 12));
    // Takes the parts by value so that they can be moved into the model instead of copied again.
    auto add = [&deposit](std::vector<Mesh> parts) {
        for (Mesh& part : parts)
            deposit.meshes.push_back(std::move(part));
    };
    if (temporary) {
        // A temporary deposit is finished here, with one smaller crystal on a smaller plate.
        add(Crystal("crystal", 0, 0, 0.8, 4.2, 45, 0, colour));
        return deposit;
    }
    // A tall crystal in the middle with three shorter ones leaning away from it.
    add(Crystal("crystal0", 0, 0, 0.9, 5.2, 45, 0, colour));
    for (int k = 0; k < 3; ++k) {
        // The same angle, 30, 150 or 270 degrees, sets where the crystal stands and which way it
        // is turned, so its lean points outwards. The heights are 3.2, 2.8 and 2.4.
        const double a = 30.0 + 120.0 * k;
        add(Crystal("crystal" + std::to_string(k + 1), 1.6 * CosDeg(a), 1.6 * SinDeg(a), 0.6, 3.2 - 0.4 * k, a, 0.7,
                    colour));
    }
    return deposit;
}

}   // namespace

// An unknown resource gives an empty path, which callers can test for. The match is exact,
// capitals included, and the lower-case form goes into the file name: Human_temp would be
// human_temp.TXT.
std::string DepositModelFile(const std::string& resource, bool temporary)
{
    for (const char* known : RESOURCE_NAMES)
        if (resource == known)
            return std::string(DEPOSITS) + Lower(resource) + (temporary ? "_temp" : "") + ".TXT";
    return "";
}

// The loop bounds are written as numbers, so lengthening one of the name arrays means raising the
// matching bound here; the buildings are the exception, as that loop walks the array itself.
std::vector<ModelFile> MakeSceneModelFiles()
{
    std::vector<ModelFile> files;
    // Leaves the light at its default, so models added this way have it baked into their vertex
    // colours.
    auto add = [&](const std::string& path, const ModelDesc& model) { files.push_back({path, ModelText(model)}); };

    const std::string my = MYRMECOL;
    add(my + "str-myrmekol-body.TXT", MyrmecolBody());
    add(my + "str-myrmekol-vlakna-back.TXT", BackFibres());
    // File numbers do not follow the organ numbers: the third organ is 05.
    const char* organFiles[3] = {"01", "02", "05"};
    for (int organ = 1; organ <= 3; ++organ) {
        add(my + "vlakna-" + organFiles[organ - 1] + ".TXT", Organ(organ, true));
        add(my + "vlakna-dead-" + organFiles[organ - 1] + ".TXT", Organ(organ, false));
    }
    add(my + "Myrmecol_lmap.TXT", MyrmecolRoom());
    add(my + "fatal-mise.TXT", FatalMark());
    // Cameras are already text, so they skip the helper and are pushed directly. Elevation 0 looks
    // level along +y, straight at the front of the body where the mission marks lie.
    files.push_back({MYRMECOL_CAMERA, CameraText("myrmecol", {0, 0, 0}, MYRMECOL_CAMERA_DISTANCE, 0, MYRMECOL_FOV)});

    for (int climate = 0; climate < 4; ++climate)
        for (bool ready : {false, true})
            add(GroundModelName(CLIMATES[climate], ready), Ground(climate, ready));
    for (int type = 0; type < 2; ++type)
        for (bool completed : {false, true})
            add(FenceModelName(BASE_TYPE_NAMES[type], completed), Fence(type, completed));
    add(RailtrackModelName(BASE_TYPE_NAMES[0]), Railtrack());
    add(WALL_RAIL_MODEL, WallRail());
    for (int slotType = 0; slotType < 3; ++slotType) {
        for (int state = 0; state < 6; ++state)
            add(SlotModelName(SLOT_TYPES[slotType], SLOT_STATES[state]), SlotState(slotType, state));
        add(SlotDummyModelName(SLOT_TYPES[slotType]), SlotDummy(slotType));
    }
    for (const char* building : BUILDING_NAMES)
        add(BuildingModelName(building), Building(building));
    files.push_back({BASE_CAMERA, CameraText("base", BASE_CAMERA_TARGET, BASE_CAMERA_DISTANCE, BASE_CAMERA_ELEVATION, BASE_FOV)});

    // ShadowText returns finished bytes, so it is pushed directly too, without baked light.
    files.push_back({SHADOW_MODEL, ShadowText()});
    add(QUESTION_MARK_MODEL, Sign(true));
    add(WARNING_MARK_MODEL, Sign(false));
    for (int race = 0; race < 3; ++race)
        add(FLOOR_SIGN_MODELS[race], FloorSign(race));

    for (int resource = 0; resource < 3; ++resource)
        for (const bool temporary : {false, true})
            add(DepositModelFile(RESOURCE_NAMES[resource], temporary), Deposit(resource, temporary));
    return files;
}

}   // namespace modelgen
