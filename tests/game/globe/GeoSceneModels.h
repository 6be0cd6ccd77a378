#pragma once

// Stand-in models of our own for every file the globe scene loads, written by modelgen's text model
// writer into the program's global archive: a grey globe of radius 100, one small patch per area,
// coloured squares for the mission markers and building marks, base marks with the helpers slot01
// to slot06, walkways with two helpers, a screen frame with "ScreenHelper", and nearly invisible
// specks for the room, panel, glow and flying-base marks. The materials name the effects "bump",
// "bump_bot" and "defaultColor" where a test needs them; the effect list that defines those effects
// (and "track") is written here too.

#include "libvorrel/render/materials/ProgramManager.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/support/VfsFiles.h"
#include "tools/modelgen/ModelText.h"

#include <string>
#include <vector>

namespace geoscene {

using modelgen::Colour;
using modelgen::Helper;
using modelgen::HelperDesc;
using modelgen::Material;
using modelgen::Mesh;
using modelgen::ModelDesc;

// Makes the file's folders, then writes it into the global archive.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        olk::g_vfs->ForceDir(path.substr(0, slash).c_str());
    WriteVfsFile(*olk::g_vfs, path.c_str(), bytes);
}

// An axis-aligned square of half size h in the plane z = height, facing +z, in one colour.
inline Mesh Square(const char* name, int material, double cx, double cy, double h, double height, float r, float g,
                   float b)
{
    Mesh mesh = modelgen::Plate(name, cx - h, cy - h, cx + h, cy + h, height, {r, g, b});
    mesh.material = material;
    return mesh;
}

// A sphere around the origin in steps of 10 degrees, outward normals.
inline Mesh Sphere(const char* name, int material, double radius, float grey)
{
    Mesh mesh = modelgen::Ellipsoid(name, 0, 0, 0, radius, radius, radius, {grey, grey, grey}, 10);
    mesh.material = material;
    return mesh;
}

// The file of the model, its vertices in their mesh colours as given (a picture looks for them).
inline void WriteModel(const std::string& path, const ModelDesc& desc)
{
    WriteFile(path, modelgen::ModelText(desc, modelgen::Light::None));
}

// A model of one square in one plain material: small and far off when it should not show.
inline ModelDesc SquareModel(const char* name, float r, float g, float b, double half = 3, double height = 1)
{
    return {name, {modelgen::PLAIN_MATERIAL}, {Square("square", 0, 0, 0, half, height, r, g, b)}, {}};
}

inline ModelDesc Speck(const char* name)
{
    return SquareModel(name, 1, 1, 1, 0.001, -5000);
}

constexpr const char* GEO = "Strategic/Models/Geosphere/";
constexpr const char* LAPUTA = "Strategic/Models/Laputa/";

// The colours of the stand-ins a picture looks for.
constexpr float MISSION_HELP_RGB[3] = {0, 1, 0};
constexpr float MISSION_START_RGB[3] = {1, 1, 0};

// Effects stay only on textured materials: the white texel of the scene tests' archive.
constexpr const char* WHITE = "white.tga";

// Every model of the scene; areaCount areas get one patch each, in area order.
inline void WriteSceneModels(int areaCount)
{
    const std::string geo = GEO, laputa = LAPUTA;
    ModelDesc globe;
    globe.name = "Geosphere";
    globe.materials = {{"globe", true, false, WHITE, {"bump"}},
                       {"cap", false, false, WHITE, {"bump_bot"}},
                       {"ring", false, false, WHITE, {"bump", "defaultColor"}},
                       {"plain", false, false, "", {}}};
    globe.meshes = {Sphere("sphere", 0, 100, 0.35f), Square("cap", 1, 0, 0, 0.01, -99.5, 1, 1, 1),
                    Square("ring", 2, 0, 0, 0.01, -99.6, 1, 1, 1), Square("pole", 0, 0, 0, 0.01, -99.7, 1, 1, 1),
                    Square("plain", 3, 0, 0, 0.01, -99.8, 1, 1, 1)};
    WriteModel(geo + "GeosphereModel.txt", globe);

    ModelDesc areas;
    areas.name = "Areas";
    areas.materials = {{"area", true, true, WHITE, {}}};
    for (int a = 0; a < areaCount; ++a)
        areas.meshes.push_back(Square(("area" + std::to_string(a)).c_str(), 0, a * 10.0, 0, 4, 100.5, 1, 1, 1));
    WriteModel(geo + "Areas.txt", areas);

    for (const char* name : {"laputa.TXT", "laputaVliv.TXT", "laputaMark.TXT", "laputa14.TXT", "laputaVliv-14.TXT",
                             "Glow.txt"})
        WriteModel(geo + name, Speck(name));
    for (const char* name : {"Laputa_lmap.txt", "panel-laputa_lmap.txt"})
        WriteModel(laputa + name, Speck(name));
    ModelDesc ways = Speck("ways");
    ways.helpers = {Helper("way01", 10, 20, 30, 90), Helper("way02", -5, 0, 2)};
    WriteModel(laputa + "ways.txt", ways);
    ModelDesc frame = Speck("screen-ram");
    frame.helpers = {Helper("ScreenHelper", 0, 0, 50)};
    WriteModel(laputa + "screen-ram.txt", frame);

    WriteModel(geo + "mission_help.TXT",
               SquareModel("mission_help", MISSION_HELP_RGB[0], MISSION_HELP_RGB[1], MISSION_HELP_RGB[2]));
    WriteModel(geo + "mission_defencing.TXT", SquareModel("mission_defencing", 1, 0, 0));
    WriteModel(geo + "mission_iniciated.TXT", SquareModel("mission_iniciated", 0, 0, 1));
    WriteModel(geo + "scout_teritory.TXT", SquareModel("scout_teritory", 1, 0, 1));
    WriteModel(geo + "mission-start.TXT",
               SquareModel("mission_start", MISSION_START_RGB[0], MISSION_START_RGB[1], MISSION_START_RGB[2], 0.5, 2));

    for (int n = 4; n <= 6; ++n) {
        ModelDesc mark = SquareModel(("base-s" + std::to_string(n)).c_str(), 0, 1, 1);
        for (int k = 1; k <= 6; ++k)
            mark.helpers.push_back(Helper(("slot0" + std::to_string(k)).c_str(), k - 3.5, 0, 1.5));
        WriteModel(geo + "base-s" + std::to_string(n) + ".TXT", mark);
    }
    for (const char* name : {"_InContruction.txt", "Port.txt", "Terminal.txt", "Lab.txt", "Library.txt"})
        WriteModel(geo + "buildings/" + name, SquareModel(name, 1, 0.5f, 0, 0.3, 0.5));
}

// "defaultColor" without parameters, "bump" and "bump_bot" with "lightDir", "track" with "geoTime".
inline const char* const EFFECTS =
    "EFFECT_LIST\r\n"
    " EFFECT NAME \"defaultColor\" EFFECT_DESC_END\r\n"
    " EFFECT NAME \"bump\" PARAMETERS_BEGIN\r\n"
    "  PARAMETER NAME \"lightDir\" SEMANTIC VALUE TYPE FLOAT_VEC4 SIZE 1 DATA 0 0 1 0 END_OF_PARAMETER\r\n"
    " END_OF_PARAMETERS EFFECT_DESC_END\r\n"
    " EFFECT NAME \"bump_bot\" PARAMETERS_BEGIN\r\n"
    "  PARAMETER NAME \"lightDir\" SEMANTIC VALUE TYPE FLOAT_VEC4 SIZE 1 DATA 0 0 1 0 END_OF_PARAMETER\r\n"
    " END_OF_PARAMETERS EFFECT_DESC_END\r\n"
    " EFFECT NAME \"track\" PARAMETERS_BEGIN\r\n"
    "  PARAMETER NAME \"geoTime\" SEMANTIC VALUE TYPE FLOAT SIZE 1 DATA 0 END_OF_PARAMETER\r\n"
    " END_OF_PARAMETERS EFFECT_DESC_END\r\n"
    "EFFECT_LIST_END\r\n"
    "EFFECT_COMBINATIONS\r\nEFFECT_COMBINATIONS_END\r\n";

// The programs of a scene world over every kind of program the tests' context offers, reading from
// the global archive, with the effect list above loaded: what the loader returns (0 when it loaded).
inline int LoadEffects(ProgramManager& programs)
{
    programs.SetEnabledKinds(&gltest::Extensions(), true, true, true, true);
    programs.SetFileSystem(olk::g_vfs);
    WriteFile("effects.txt", EFFECTS);
    return programs.LoadEffectList("effects.txt");
}

// A camera at rest on the -y axis, 600 units out, looking at the origin with +z up, its field of
// view 53 degrees wide.
inline const std::string CAMERA = modelgen::CameraText("globe", {0, 0, 0}, 600, 0, 53);

}   // namespace geoscene
