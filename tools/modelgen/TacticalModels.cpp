#include "tools/modelgen/TacticalModels.h"

#include "tools/modelgen/ModelText.h"

namespace modelgen {

namespace {

constexpr const char* CURSORS = "Tactical/Models/Interface/SceneInterface/";
constexpr const char* MARKERS = "Tactical/Models/Interface/";
constexpr const char* HOLES = "Tactical/Models/diry/";
constexpr const char* CAMERAS = "Tactical/Configs/Cameras/";

// A square frame around a field (50 units, centred on the origin) lying just above the ground.
ModelDesc FieldFrame(const std::string& name, Colour colour)
{
    ModelDesc model;
    model.name = name;
    const double h = 25, t = 4, z0 = 1, z1 = 4;
    model.meshes.push_back(Box("south", -h, -h, z0, h, -h + t, z1, colour));
    model.meshes.push_back(Box("north", -h, h - t, z0, h, h, z1, colour));
    model.meshes.push_back(Box("west", -h, -h + t, z0, -h + t, h - t, z1, colour));
    model.meshes.push_back(Box("east", h - t, -h + t, z0, h, h - t, z1, colour));
    return model;
}

// A flat triangle in the plane z = height, facing +z (the material is two-sided).
Mesh FlatTriangle(const std::string& name, std::array<double, 2> a, std::array<double, 2> b, std::array<double, 2> c,
                  double height, Colour colour)
{
    Mesh mesh;
    mesh.name = name;
    mesh.colour = colour;
    for (const auto& p : {a, b, c})
        mesh.vertices.push_back({p[0], p[1], height, 0, 0, 1});
    mesh.triangles = {0, 1, 2};
    return mesh;
}

// A flat ring about the origin between the two radii in the plane z = height, facing +z.
Mesh FlatRing(const std::string& name, double inner, double outer, double height, Colour colour, int segments)
{
    Mesh mesh;
    mesh.name = name;
    mesh.colour = colour;
    for (int k = 0; k <= segments; ++k) {
        const double a = 360.0 * k / segments, c = CosDeg(a), s = SinDeg(a);
        mesh.vertices.push_back({inner * c, inner * s, height, 0, 0, 1});
        mesh.vertices.push_back({outer * c, outer * s, height, 0, 0, 1});
    }
    for (int k = 0; k < segments; ++k) {
        const int i = 2 * k;
        mesh.triangles.insert(mesh.triangles.end(), {i, i + 1, i + 3, i, i + 3, i + 2});
    }
    return mesh;
}

ModelFile File(const std::string& path, const std::string& bytes)
{
    return {path, bytes};
}

}   // namespace

std::vector<ModelFile> MakeTacticalModelFiles()
{
    std::vector<ModelFile> files;
    // The cursor: a frame on a field that can be entered, a crossed red frame where it cannot, a
    // frame with a raised post over a target the selection can act on.
    files.push_back(File(std::string(CURSORS) + "3DCursor.txt",
                         ModelText(FieldFrame("3DCursor", {0.35, 0.95, 0.45}), Light::None)));
    ModelDesc impassable = FieldFrame("3DCursorImpassable", {0.95, 0.2, 0.15});
    impassable.meshes.push_back(Box("cross1", -20, -2, 1, 20, 2, 4, {0.95, 0.2, 0.15}));
    impassable.meshes.push_back(Box("cross2", -2, -20, 1, 2, 20, 4, {0.95, 0.2, 0.15}));
    files.push_back(File(std::string(CURSORS) + "3DCursorImpassable.txt", ModelText(impassable, Light::None)));
    ModelDesc target = FieldFrame("current_place_teleport", {1.0, 0.85, 0.2});
    target.meshes.push_back(Cylinder("post", 0, 0, 1, 60, 3, {1.0, 0.85, 0.2}, 8));
    files.push_back(File(std::string(CURSORS) + "current_place_teleport.TXT", ModelText(target, Light::None)));

    // Markers over objectives, turned about z by the game: an arrow pointing down, a ring with a pin.
    ModelDesc here;
    here.name = "here";
    here.meshes.push_back(Pyramid("arrow", -20, -20, 20, 20, 40, 0, {1.0, 0.75, 0.1}));
    here.meshes.push_back(Box("shaft", -6, -6, 40, 6, 6, 90, {1.0, 0.75, 0.1}));
    files.push_back(File(std::string(MARKERS) + "here.txt", ModelText(here)));
    ModelDesc thisOne;
    thisOne.name = "this";
    thisOne.meshes.push_back(Pyramid("arrow", -16, -16, 16, 16, 30, 0, {0.3, 0.85, 1.0}));
    thisOne.meshes.push_back(Box("vane", -24, -2, 40, 24, 2, 64, {0.3, 0.85, 1.0}));
    files.push_back(File(std::string(MARKERS) + "this.txt", ModelText(thisOne)));

    // The units' minimap marks, seen from above: a green pyramid for the player's side, a red one for
    // the others.
    ModelDesc own;
    own.name = "MinimapPlayerUnit";
    own.meshes.push_back(Pyramid("mark", -30, -30, 30, 30, 0, 24, {0.2, 0.95, 0.35}));
    files.push_back(File(std::string(CURSORS) + "MinimapPlayerUnit.txt", ModelText(own, Light::None)));
    ModelDesc enemy;
    enemy.name = "MinimapEnemyUnit";
    enemy.meshes.push_back(Pyramid("mark", -30, -30, 30, 30, 0, 24, {0.95, 0.2, 0.15}));
    files.push_back(File(std::string(CURSORS) + "MinimapEnemyUnit.txt", ModelText(enemy, Light::None)));
    // The plan's markers, in light colours that the game replaces by the unit's interface colour.
    // The stretched ones span one field (50) along +x from the origin, which the game turns and
    // stretches onto a step; all lie flat a little above the point they mark.
    const Colour plan = {0.9, 0.95, 1.0};
    ModelDesc waypoint;
    waypoint.name = "PlanWaypoint";
    waypoint.meshes.push_back(Cylinder("point", 0, 0, 0, 2, 6, plan, 8));
    files.push_back(File(std::string(CURSORS) + "PlanWaypoint.txt", ModelText(waypoint, Light::None)));
    ModelDesc walk;
    walk.name = "PlanWalk";
    walk.meshes.push_back(Box("segment", 0, -2, 0, 50, 2, 2, plan));
    files.push_back(File(std::string(CURSORS) + "PlanWalk.txt", ModelText(walk, Light::None)));
    ModelDesc end;
    end.name = "PlanEnd";
    end.meshes.push_back(Box("segment", 0, -2, 0, 42, 2, 2, plan));
    end.meshes.push_back(Box("stop", 42, -9, 0, 50, 9, 2, plan));
    files.push_back(File(std::string(CURSORS) + "PlanEnd.txt", ModelText(end, Light::None)));
    // The facing: an arrow of 30 along +x.
    ModelDesc facing;
    facing.name = "Facing";
    facing.meshes.push_back(Box("shaft", 0, -2, 0, 18, 2, 2, plan));
    facing.meshes.push_back(FlatTriangle("head", {18, -9}, {30, 0}, {18, 9}, 1, plan));
    files.push_back(File(std::string(CURSORS) + "Facing.txt", ModelText(facing, Light::None)));
    // A climb: two rails with three rungs along +x; a wait on a ladder: a plate standing off it.
    ModelDesc ladderWalk;
    ladderWalk.name = "PlanLadderWalk";
    ladderWalk.meshes.push_back(Box("rail1", 0, -8, 0, 50, -5, 2, plan));
    ladderWalk.meshes.push_back(Box("rail2", 0, 5, 0, 50, 8, 2, plan));
    for (int k = 0; k < 3; ++k)
        ladderWalk.meshes.push_back(
            Box("rung" + std::to_string(k + 1), 10 + 15 * k, -5, 0, 13 + 15 * k, 5, 2, plan));
    files.push_back(File(std::string(CURSORS) + "PlanLadderWalk.txt", ModelText(ladderWalk, Light::None)));
    ModelDesc ladderWait;
    ladderWait.name = "PlanLadderWait";
    ladderWait.meshes.push_back(Box("plate", 0, -8, -8, 3, 8, 8, plan));
    files.push_back(File(std::string(CURSORS) + "PlanLadderWait.txt", ModelText(ladderWait, Light::None)));
    // The selection marker: a flat ring round a unit's feet.
    ModelDesc selection;
    selection.name = "Selection";
    selection.meshes.push_back(FlatRing("ring", 20, 25, 1, plan, 32));
    files.push_back(File(std::string(CURSORS) + "Selection.txt", ModelText(selection, Light::None)));

    // A throw's flight: a thin bar of 75 along +x for each part of the path, a flat disc at the end.
    ModelDesc fly;
    fly.name = "GranadeFly";
    fly.meshes.push_back(Box("segment", 0, -2, -2, 75, 2, 2, {1.0, 0.85, 0.2}));
    files.push_back(File(std::string(CURSORS) + "GranadeFly.txt", ModelText(fly, Light::None)));
    ModelDesc impact;
    impact.name = "GranadeImpact";
    impact.meshes.push_back(Cylinder("disc", 0, 0, -2, 2, 24, {1.0, 0.45, 0.1}, 16));
    files.push_back(File(std::string(CURSORS) + "GranadeImpact.txt", ModelText(impact, Light::None)));
    // A scan's bubble: a sphere of radius 100, which its node scales to the scan's radius, drawn with
    // the scanner-wave effect; the game gives each bubble a material of its own whose animation runs
    // from the scan's start.
    ModelDesc wave;
    wave.name = "ScannerWave";
    wave.materials = {Material{"scannerWave", true, true, "", {"fxScannerWave"}}};
    wave.meshes.push_back(Ellipsoid("bubble", 0, 0, 0, 100, 100, 100, {0.45, 0.85, 1.0, 0.35}, 15));
    files.push_back(File("Tactical/Models/Effects/ScannerWave.txt", ModelText(wave, Light::None)));
    // The mark a shot leaves on a surface: a small dark patch lying on the surface. The mark is
    // placed with +z along the shot, into the surface: the patch stands out of it on the -z side.
    ModelDesc mark;
    mark.name = "fx_aftershoot_v01";
    mark.meshes.push_back(Box("patch", -4, -4, -0.5, 4, 4, 0, {0.12, 0.1, 0.08}));
    files.push_back(File("Tactical/Models/effects/fx_aftershoot_v01.txt", ModelText(mark, Light::None)));

    // Wall-hole shapes: closed boxes about the hit point, half a field to a large breach.
    static const struct
    {
        const char* name;
        double x, y, z;
    } holes[] = {{"cihla-05-05-05", 25, 25, 25}, {"cihla-1-1-1", 50, 50, 50}, {"cihla-1-1-2", 50, 50, 100},
                 {"hole-big", 100, 100, 160}};
    for (const auto& h : holes) {
        ModelDesc hole;
        hole.name = h.name;
        hole.meshes.push_back(Box("shape", -h.x / 2, -h.y / 2, -h.z / 2, h.x / 2, h.y / 2, h.z / 2, {0.5, 0.45, 0.4}));
        files.push_back(File(std::string(HOLES) + h.name + ".TXT", ModelText(hole, Light::None)));
    }

    // The free camera over the map and the minimap's camera from high above. The minimap cameras
    // orbit 12000 to 30000 units away (21000 at first): a narrow view of 6 degrees shows our maps of
    // 1000 to 1500 units across filling most of the window and lets the wheel zoom from a part of
    // the map to all of it.
    files.push_back(File(std::string(CAMERAS) + "TestCamera.txt", CameraText("TestCamera", {750, 500, 0}, 1150, 50, 70)));
    files.push_back(
        File(std::string(CAMERAS) + "MinimapCamera.txt", CameraText("MinimapCamera", {750, 500, 0}, 21000, 80, 6)));

    // The camera of the items' views in the equipment screens: from the +x side, 110 units away,
    // onto the middle of the items' length where they are modelled, in the right hand's bind pose
    // (x 20, z about 86; their models run along y, up along z), so that a rifle lies across the
    // view. The view turns the world by -120 degrees about (1, 1, 1): x to z, y to x and z to y.
    files.push_back(File(std::string(CAMERAS) + "ItemCamera.txt",
                         "#!TXT#CAMERA#\r\nCAMERA \"ItemCamera\"\r\nEXPORT_VERSION 4\r\n"
                         "POS -130.00000 -2.00000 -86.00000\r\n"
                         "ROTAXIS 0.57735 0.57735 0.57735\r\n"
                         "ROTANGLE -2.09440\r\n"
                         "FOV 0.78540\r\n"
                         "PERSPECTIVE TRUE\r\n"
                         "END_OF_CAMERA \"ItemCamera\"\r\n"));
    return files;
}

}   // namespace modelgen
