/*
 * Turns a few numbers into model text, platform text and component objects that a scene generator
 * can build from. Make does the joining: it hands every model text to the caller's write function,
 * registers the components with the generator, places their slots and adds the finished tree last.
 * That order matters, because nodes point at components and Slot writes into slots that Component
 * has already asked for. PlatformFile and the property helpers also serve tests that put together
 * smaller scenes of their own, and the component pointers are kept so that a test can change a
 * part before it builds.
 */
#pragma once

// A generated mission scene for the map tests: box models written into the archive, and a
// component library and tree built in code. The yard (2000 x 2000, three levels) holds two
// buildings of two floors each (the first floor of the first one an inner room with a light
// file), a crate with "Damaged" and "Destruct" models, and a door of an open and a closed model
// whose "Door_area" covers two fields. Every model is a solid box of one colour.

#include "game/map/areas/CComponent.h"
#include "game/map/generator/CSceneGenerator.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/MDSStream.h"
#include "tests/game/map/GeneratorTestSupport.h"
#include "tests/libvorrel/bsp/BSPTestShapes.h"

#include <array>
#include <cstdio>
#include <utility>
#include <vector>
#include <string>

namespace scenetest {

// A model of one box lo..hi in one colour, given to its vertices (the model reader keeps no
// material colours).
inline std::string BoxModel(const char* name, Vector3 lo, Vector3 hi, float r, float g, float b)
{
    char head[512];
    // snprintf cuts the text at the buffer size without an error, and the name goes in twice, so a
    // very long name would lose the end of the header. VERTS 24 has to agree with the six faces of
    // four corners written below.
    std::snprintf(head, sizeof head,
                  "#!TXT#MODEL#\r\nMODEL \"%s\"\r\nEXPORT_VERSION 4\r\nMATERIAL_LIST\r\n  MATERIAL 0 \"%s_paint\" "
                  "TWO_SIDED END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\n"
                  "  MESH 0 USES 0\r\nEND_OF_MATERIAL_TABLE\r\nMESH \"box\"\r\nFIXED_VERTEX_ATTRIBS 4 3 0 0 4\r\nVERTS 24\r\n",
                  name, name);
    std::string text = head;
    const float x[2] = {lo.x, hi.x}, y[2] = {lo.y, hi.y}, z[2] = {lo.z, hi.z};
    // Six faces, four corners each.
    const int faces[6][4][3] = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}},
                                {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
                                {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, {{1, 0, 0}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}}};
    for (const auto& face : faces)
        for (const auto& c : face) {
            char line[96];
            std::snprintf(line, sizeof line, "%g %g %g %g %g %g 1\r\n", x[c[0]], y[c[1]], z[c[2]], r, g, b);
            text += line;
        }
    text += "PRIMITIVE_GEOMETRY_GROUPS 1\r\nGROUP 0 TYPE_QUADS\r\nCOUNT 24\r\n";
    // Corners are not shared between faces, so the index list simply counts 0 to 23 and every four
    // in a row form one quad.
    for (int i = 0; i < 24; ++i)
        text += std::to_string(i) + " ";
    return text + "\r\nEND_OF_GROUP 0\r\nEND_OF_MESH \"box\"\r\nEND_OF_MODEL\r\n";
}

// A platform/BSP file: a solid box lo..hi of material type 1, its MATS block and one floor of
// w x h fields whose first field centre is `start`.
inline std::string PlatformFile(Vector3 lo, Vector3 hi, int w, int h, Vector3 start)
{
    char list[256];
    // The fields are not tied to the box by any check, so the caller must make them fit: 20 x 20
    // fields starting at (25, 25) cover a 1000 x 1000 top in steps of 50.
    std::snprintf(list, sizeof list,
                  "MATS 1 1 END_OF_MATS\r\nLIST_OF_PLATFORMS 1\r\nPLATFORM\r\nWIDTH %d\r\nHEIGHT %d\r\n"
                  "PASSABLE TRUE\r\nPROJECT_INTO_AXIS 2\r\nSTART %g %g %g\r\nEND_OF_PLATFORM\r\n"
                  "END_OF_LIST_OF_PLATFORMS\r\n",
                  w, h, start.x, start.y, start.z);
    return gentest::SolidBoxTreeText(lo, hi) + std::string(list);
}

inline SComponentProperty IntProperty(const char* name, std::vector<int> values)
{
    SComponentProperty p;
    p.name = name;
    p.type = CPT_INT;
    // The count is read before the vector is moved away in the next statement; afterwards it could
    // come out as 0.
    p.count = int(values.size());
    p.ints = std::move(values);
    return p;
}

inline SComponentProperty FileProperty(const char* name, std::vector<const char*> files)
{
    SComponentProperty p;
    p.name = name;
    p.type = CPT_FILE;
    p.count = int(files.size());
    for (const char* f : files)
        p.strings.emplace_back(f);
    return p;
}

inline SComponentProperty FloatProperty(const char* name, std::vector<float> values)
{
    SComponentProperty p;
    p.name = name;
    p.type = CPT_FLOAT;
    p.count = int(values.size());
    // As in IntProperty, the move has to stay after the count has been taken.
    p.floats = std::move(values);
    return p;
}

// Where the fixture puts things (world coordinates).
constexpr float HOUSE_X = 200, HOUSE_Y = 200, HOUSE2_X = 1200, HOUSE2_Y = 1000;
// Slots take these values cast to int, so they should be whole numbers. The footprints stay apart:
// the first house covers 200..600 on both axes, the door 700..800 and the crate 1000..1100 in x.
constexpr float CRATE_X = 1000, CRATE_Y = 300, DOOR_X = 700, DOOR_Y = 300;

// The pointers are null until Make has run, and the struct deletes nothing itself.
struct GeneratedScene
{
    // Writes the models with `write` (path, bytes) and fills the generator.
    template <class Write>
    void Make(CSceneGenerator& gen, Write&& write)
    {
        // The top of the ground lies at z 0, so everything placed in a slot with z 0 stands on it.
        // The colours differ from model to model so that a test can tell from one pixel which
        // model it sees.
        write("Models/yard.txt", BoxModel("yard", Vector3(0, 0, -20), Vector3(2000, 2000, 0), 0.4f, 0.4f, 0.4f));
        write("Models/floor0.txt", BoxModel("floor0", Vector3(0, 0, 0), Vector3(400, 400, 200), 0.6f, 0.3f, 0.1f));
        write("Models/floor1.txt", BoxModel("floor1", Vector3(0, 0, 0), Vector3(400, 400, 200), 0.1f, 0.2f, 0.9f));
        write("Models/crate.txt", BoxModel("crate", Vector3(0, 0, 0), Vector3(100, 100, 100), 1.0f, 0.5f, 0.0f));
        // The three crate models shrink from 100 to 80 to 10 in height, so a point on top of the
        // crate depends on its state.
        write("Models/crate_d.txt", BoxModel("crate_d", Vector3(0, 0, 0), Vector3(100, 100, 80), 0.7f, 0.35f, 0.0f));
        write("Models/crate_x.txt", BoxModel("crate_x", Vector3(0, 0, 0), Vector3(100, 100, 10), 0.1f, 0.1f, 0.1f));
        write("Models/door_open.txt", BoxModel("door_open", Vector3(0, 0, 0), Vector3(10, 100, 200), 0.0f, 0.9f, 0.0f));
        write("Models/door_closed.txt", BoxModel("door_closed", Vector3(0, 0, 0), Vector3(100, 20, 200), 0.9f, 0.9f, 0.0f));
        write("Lights/room.txt", "");

        yard = Component(gen, "yard", 2000, 2000, 100, 3, "Models/yard.txt", 4);
        house = Component(gen, "house", 400, 400, 450, 2, nullptr, 2);
        floor0 = Component(gen, "floor0", 400, 400, 200, 1, "Models/floor0.txt", 0);
        // variants[0] exists only because a model path was given; house and door are made with
        // nullptr and have no variant to index.
        floor0->variants[0].lightsPath = "Lights/room.txt";
        floor1 = Component(gen, "floor1", 400, 400, 200, 1, "Models/floor1.txt", 0);
        crate = Component(gen, "crate", 100, 100, 100, 1, "Models/crate.txt", 0);
        crate->properties.push_back(IntProperty("Sturdiness", {1}));
        crate->properties.push_back(FileProperty("Damaged", {"Models/crate_d.txt"}));
        crate->properties.push_back(FileProperty("Destruct", {"Models/crate_x.txt"}));
        door = Component(gen, "door", 100, 100, 200, 1, nullptr, 2);
        door->properties.push_back(FloatProperty("ItemsArea", {0, 0, 360, 0}));
        // After the leading 0 come two points of three numbers, (25, 25, 0) and (75, 25, 0), which
        // makes seven values for two fields.
        door->properties.push_back(IntProperty("Door_area", {0, 25, 25, 0, 75, 25, 0}));
        door->properties.push_back(FloatProperty("ItemsArea", {0, 0, 360, 0}));
        door->properties.push_back(IntProperty("TPort_pointA_area", {0, 25, 75, 0}));
        doorOpen = Component(gen, "door_open", 10, 100, 200, 1, "Models/door_open.txt", 0);
        doorClosed = Component(gen, "door_closed", 100, 20, 200, 1, "Models/door_closed.txt", 0);

        Slot(*house, 0, 0, 0, 0, 0);
        // The upper floor starts at 250 and is 200 high, so its roof is at 450, the height given
        // to the house. The last argument puts it on level 1.
        Slot(*house, 1, 0, 0, 250, 1);
        Slot(*door, 0, 0, 0, 0, 0);
        // The closed door is 20 thick and starts at y 40, so it stands in the middle of the 100
        // deep door component.
        Slot(*door, 1, 0, 40, 0, 0);
        Slot(*yard, 0, int(HOUSE_X), int(HOUSE_Y), 0, 0);
        Slot(*yard, 1, int(CRATE_X), int(CRATE_Y), 0, 0);
        Slot(*yard, 2, int(DOOR_X), int(DOOR_Y), 0, 0);
        Slot(*yard, 3, int(HOUSE2_X), int(HOUSE2_Y), 0, 0);

        auto root = gentest::MakeNode(yard);
        root->logicalType = 1;
        // Both houses use the same component objects, so a change to floor0 affects both, while
        // flags such as inner belong to the single node.
        for (int slot : {0, 3}) {
            CComponentNode* h = gentest::AddCandidate(*root, slot, gentest::MakeNode(house));
            h->building = true;
            CComponentNode* f0 = gentest::AddCandidate(*h, 0, gentest::MakeNode(floor0));
            f0->inner = slot == 0;
            gentest::AddCandidate(*h, 1, gentest::MakeNode(floor1));
        }
        gentest::AddCandidate(*root, 1, gentest::MakeNode(crate));
        CComponentNode* d = gentest::AddCandidate(*root, 2, gentest::MakeNode(door));
        gentest::AddCandidate(*d, 0, gentest::MakeNode(doorOpen));
        gentest::AddCandidate(*d, 1, gentest::MakeNode(doorClosed));
        gentest::AddTree(gen, "yard", std::move(root));
    }

    // Sizes and levels are set here for every component, but a variant is added only when a model
    // path is given.
    static CComponent* Component(CSceneGenerator& gen, const char* name, int sx, int sy, int sz, int levels,
                                 const char* model, int slots)
    {
        CComponent* c = gentest::AddComponent(gen, name, 0, slots);
        c->sizeX = sx, c->sizeY = sy, c->sizeZ = sz, c->levels = levels;
        if (model)
            c->AddVariant(model, 0.0f, 0, false, true);
        return c;
    }
    // The index must be below the slot count that was passed to Component for c.
    static void Slot(CComponent& c, int i, int x, int y, int z, int startlevel)
    {
        c.slots[size_t(i)].posx = x;
        c.slots[size_t(i)].posy = y;
        c.slots[size_t(i)].posz = z;
        c.slots[size_t(i)].startlevel = startlevel;
    }

    CComponent *yard = nullptr, *house = nullptr, *floor0 = nullptr, *floor1 = nullptr, *crate = nullptr,
               *door = nullptr, *doorOpen = nullptr, *doorClosed = nullptr;
};

} // namespace scenetest
