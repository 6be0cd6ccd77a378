#pragma once

// Stand-in models of our own for every file the Myrmecol scene loads, and its camera, written (CR LF,
// in the text model format) into the program's global archive. The body is a grey ball of radius 60
// around the origin whose front faces -y, with the helpers "mission01" to "mission17" on its front
// half in four rows; each organ is a small plate out beside the ball, cyan while living and brown
// when dead; the back fibres are a wide purple plate behind the ball, the room a dark blue wall
// further back. Defence marks are red, help marks green, the second ("fatal") marks magenta plates
// facing -y.

#include "tests/game/globe/GeoSceneModels.h"
#include "tools/modelgen/ModelText.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <string>

namespace myrmecolscene {

using geoscene::HelperDesc;
using geoscene::Mesh;
using geoscene::ModelDesc;

constexpr const char* MODELS = "Strategic/Models/Myrmecol/";
constexpr const char* CAMERA_FILE = "Strategic/Configs/Cameras/Myrmecol/camera_myrmecol_strategic.TXT";

constexpr double BODY_RADIUS = 60;
constexpr float BODY_GREY = 0.35f;
constexpr float DEFENCE_RGB[3] = {1, 0, 0};
constexpr float HELP_RGB[3] = {0, 1, 0};
constexpr float FATAL_RGB[3] = {1, 0, 1};
constexpr float VITAL_RGB[3] = {0, 0.9f, 0.9f};
constexpr float DEAD_RGB[3] = {0.6f, 0.3f, 0};
constexpr float FIBRES_RGB[3] = {0.4f, 0, 0.4f};
constexpr float ROOM_RGB[3] = {0.08f, 0.08f, 0.3f};

// The helper of mission k (1..17) at (x, z) on the ball's front, y on its surface: rows at heights
// 15, 40, -10 and -35 in this order of missions; mission 1 sits in the middle of the front.
inline std::array<double, 3> MissionPosition(int mission)
{
    static const double xz[17][2] = {
        {0, 15},   {-24, 15}, {24, 15},  {-48, 15},  {48, 15},                       // 1..5
        {-24, 40}, {0, 40},   {24, 40},                                              // 6..8
        {-48, -10}, {-24, -10}, {0, -10}, {24, -10}, {48, -10},                      // 9..13
        {-36, -35}, {-12, -35}, {12, -35}, {36, -35}};                               // 14..17
    const double x = xz[mission - 1][0], z = xz[mission - 1][1];
    return {x, -std::sqrt(BODY_RADIUS * BODY_RADIUS - x * x - z * z), z};
}

// Where organ n (1..3) stands in body coordinates: the centre of its plate.
inline std::array<double, 3> OrganPosition(int organ)
{
    static const double xz[3][2] = {{-85, 0}, {85, 0}, {0, -80}};
    return {xz[organ - 1][0], -62, xz[organ - 1][1]};
}

// A square of half size h in the plane y = depth, centred at (cx, cz), facing -y.
inline Mesh Plate(const char* name, double cx, double cz, double h, double depth, const float rgb[3])
{
    return modelgen::Wall(name, cx - h, cz - h, cx + h, cz + h, depth, {rgb[0], rgb[1], rgb[2]});
}

inline ModelDesc PlateModel(const char* name, double cx, double cz, double h, double depth, const float rgb[3])
{
    return {name, {modelgen::PLAIN_MATERIAL}, {Plate("plate", cx, cz, h, depth, rgb)}, {}};
}

// The body with all seventeen mission helpers.
inline ModelDesc BodyModel()
{
    ModelDesc body;
    body.name = "myrmecol-body";
    body.meshes = {geoscene::Sphere("ball", 0, BODY_RADIUS, BODY_GREY)};
    for (int k = 1; k <= 17; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "mission%02d", k);
        const std::array<double, 3> p = MissionPosition(k);
        body.helpers.push_back(geoscene::Helper(name, p[0], p[1], p[2]));
    }
    return body;
}

// Every model of the scene and the marks, and the camera: 250 units out on -y, looking at the
// body's centre, +z up, its field of view 53 degrees wide.
inline void WriteMyrmecolModels()
{
    const std::string dir = MODELS, geo = geoscene::GEO;
    geoscene::WriteModel(dir + "str-myrmekol-body.TXT", BodyModel());
    geoscene::WriteModel(dir + "str-myrmekol-vlakna-back.TXT", PlateModel("fibres", 0, 0, 90, 40, FIBRES_RGB));
    const char* vital[] = {"vlakna-01.TXT", "vlakna-02.TXT", "vlakna-05.TXT"};
    const char* dead[] = {"vlakna-dead-01.TXT", "vlakna-dead-02.TXT", "vlakna-dead-05.TXT"};
    for (int n = 1; n <= 3; ++n) {
        const std::array<double, 3> p = OrganPosition(n);
        geoscene::WriteModel(dir + vital[n - 1], PlateModel(vital[n - 1], p[0], p[2], 8, p[1], VITAL_RGB));
        geoscene::WriteModel(dir + dead[n - 1], PlateModel(dead[n - 1], p[0], p[2], 8, p[1], DEAD_RGB));
    }
    geoscene::WriteModel(dir + "Myrmecol_lmap.TXT", PlateModel("room", 0, 0, 150, 200, ROOM_RGB));
    geoscene::WriteModel(geo + "mission_defencing.TXT",
                         geoscene::SquareModel("mission_defencing", DEFENCE_RGB[0], DEFENCE_RGB[1], DEFENCE_RGB[2]));
    geoscene::WriteModel(geo + "mission_help.TXT",
                         geoscene::SquareModel("mission_help", HELP_RGB[0], HELP_RGB[1], HELP_RGB[2]));
    geoscene::WriteModel(dir + "fatal-mise.TXT", PlateModel("fatal", 0, 0, 3, -4, FATAL_RGB));
    geoscene::WriteFile(CAMERA_FILE, modelgen::CameraText("myrmecol", {0, 0, 0}, 250, 0, 53));
}

}   // namespace myrmecolscene
