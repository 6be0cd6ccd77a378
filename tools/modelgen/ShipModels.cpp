/*
 * Builds the parts of a ship as separate models, each from a few coloured solids about its own
 * origin, and turns them into text files together with the camera that views them. Parts are not
 * joined here: the hull and the corridor carry named helper points, and the other shapes are laid
 * out so that their origin can sit on such a point. One table holds the file paths and helper
 * names, and the file maker pairs it with the built models purely by position.
 */
#include "tools/modelgen/ShipModels.h"

#include "tools/modelgen/ModelText.h"

#include <cstdio>
#include <iterator>

namespace modelgen {

namespace {

constexpr Colour HULL = {0.62, 0.64, 0.7};
constexpr Colour TRIM = {0.3, 0.33, 0.4};
constexpr Colour FLAME = {1.0, 0.6, 0.15};
constexpr Colour BRIDGE = {0.35, 0.75, 0.95};
constexpr Colour STORE = {0.85, 0.7, 0.3};
constexpr Colour LIVING = {0.45, 0.8, 0.45};

// Where module slot 1..4 of the hull and 5..8 of the corridor stand.
std::array<double, 3> CapsulePosition(int slot)
{
    // Slots 1 to 4 run forward along the hull, x -90, -30, 30 and 90; slots 5 to 8 run backward
    // along the corridor, x -40, -85, -130 and -175. The corridor's values are relative to its own
    // front end, not to the hull.
    if (slot <= 4)
        return {-90.0 + 60.0 * (slot - 1), -44, 0};
    return {-40.0 - 45.0 * (slot - 5), -34, 0};
}

std::string CapsuleHelper(int slot)
{
    char name[24];
    // Two digits with a leading zero, so slot 5 gives "helper-capsule05", the same spelling as the
    // literals in ShipModelTable; a change here must be made there too.
    std::snprintf(name, sizeof name, "helper-capsule%02d", slot);
    return name;
}

ModelDesc Hull()
{
    ModelDesc model;
    model.name = "main_ship";
    model.meshes = {Box("hull", -150, -40, -30, 150, 40, 30, HULL), Pyramid("nose", 150, -40, 230, 40, -30, 30, HULL),
                    Box("spine", -150, -10, 30, 120, 10, 44, TRIM), Box("rear", -160, -34, -24, -150, 34, 24, TRIM)};
    model.helpers = {Helper("helper-engyne01", -150, 0, 40), Helper("helper-engyne02", -150, 0, -40),
                     Helper("helper-control", 150, 0, 30), Helper("helper-back", -160, 0, 0)};
    for (int slot = 1; slot <= 4; ++slot) {
        const std::array<double, 3> at = CapsulePosition(slot);
        model.helpers.push_back(Helper(CapsuleHelper(slot), at[0], at[1], at[2]));
    }
    return model;
}

ModelDesc Engine(int engine)
{
    ModelDesc model;
    model.name = engine == 1 ? "nms_engine01" : "nms_engine02";
    // The casing hangs from its helper towards the ship's middle. Engine 1 spans z -36 to 0, which
    // below the helper at 40 gives 4 to 40; engine 2 spans 0 to 36 and, from -40, gives -40 to -4.
    const double side = engine == 1 ? 1 : -1;
    model.meshes = {Box("casing", -70, -18, -18 * side - 18, 20, 18, -18 * side + 18, TRIM),
                    Box("flame", -90, -12, -18 * side - 12, -70, 12, -18 * side + 12, FLAME)};
    return model;
}

ModelDesc Control()
{
    ModelDesc model;
    model.name = "nms_control";
    model.meshes = {Box("deck", -40, -24, 0, 40, 24, 20, HULL), Box("window", 10, -26, 6, 36, 26, 16, BRIDGE)};
    return model;
}

ModelDesc Capsule()
{
    ModelDesc model;
    model.name = "capsule";
    model.meshes = {Ellipsoid("capsule", -30, 0, 0, 36, 32, 26, HULL, 30), Box("ring", -6, -34, -28, 0, 34, 28, TRIM)};
    return model;
}

ModelDesc Corridor()
{
    ModelDesc model;
    model.name = "extra_corridor";
    model.meshes = {Box("corridor", -210, -26, -20, 0, 26, 20, HULL), Box("rib", -110, -30, -24, -100, 30, 24, TRIM)};
    // The same name as the hull's rear helper, at the corridor's far end, so what fits behind the
    // hull also fits behind the corridor.
    model.helpers = {Helper("helper-back", -210, 0, 0)};
    for (int slot = 5; slot <= 8; ++slot) {
        const std::array<double, 3> at = CapsulePosition(slot);
        model.helpers.push_back(Helper(CapsuleHelper(slot), at[0], at[1], at[2]));
    }
    return model;
}

// A module hangs in front of its helper, towards the camera.
ModelDesc Module(bool living)
{
    ModelDesc model;
    model.name = living ? "nms_living" : "nms_storage";
    // The back face lies at y 0. On a hull slot at y -44 the pod fills -84 to -44, 4 clear of the
    // hull's side at -40.
    if (living)
        model.meshes = {Box("pod", -26, -40, -26, 26, 0, 26, LIVING), Box("window", -16, -42, 6, 16, -40, 16, BRIDGE)};
    else
        model.meshes = {Box("crate", -27, -42, -28, 27, 0, 28, STORE), Box("band", -28, -43, -5, 28, -41, 5, TRIM)};
    return model;
}

}   // namespace

const std::vector<ShipModel>& ShipModelTable()
{
    static const std::vector<ShipModel> table = {
        {"Strategic/models/Spaceship/main_ship.txt",
         {"helper-engyne01", "helper-engyne02", "helper-control", "helper-back", "helper-capsule01", "helper-capsule02",
          "helper-capsule03", "helper-capsule04"}},
        {"Strategic/models/Spaceship/nms_engine01.txt", {}},
        {"Strategic/models/Spaceship/nms_engine02.txt", {}},
        {"Strategic/models/Spaceship/nms_control.txt", {}},
        {"Strategic/models/Spaceship/capsule.txt", {}},
        {"Strategic/models/Spaceship/extra_corridor.txt",
         {"helper-back", "helper-capsule05", "helper-capsule06", "helper-capsule07", "helper-capsule08"}},
        {"Strategic/models/Spaceship/nms_storage.txt", {}},
        {"Strategic/models/Spaceship/nms_living.txt", {}},
    };
    return table;
}

std::vector<ModelFile> MakeShipModelFiles()
{
    // Must keep the order of ShipModelTable, since the loop below takes each path by the same
    // index; swapping two entries would write a model under another's name.
    const ModelDesc models[] = {Hull(), Engine(1), Engine(2), Control(), Capsule(), Corridor(), Module(false), Module(true)};
    std::vector<ModelFile> files;
    // The window names the files with a lower-case folder; the pack finds them in either case.
    const std::string named = "Strategic/models/";
    for (size_t i = 0; i < std::size(models); ++i)
        files.push_back({"Strategic/Models/" + std::string(ShipModelTable()[i].file).substr(named.size()),
                         ModelText(models[i])});
    // The hull is shown at a third of its size; the camera looks at the whole ship from the front
    // left, a little above it.
    files.push_back({SHIP_CAMERA, CameraText("spaceship", {-30, 0, 0}, 230, 30, 60)});
    return files;
}

}   // namespace modelgen
