#pragma once

// Stand-in models of our own for every file the globe scene loads, written (CR LF, in the text model
// format) into the program's global archive: a grey globe of radius 100, one small patch per area,
// coloured squares for the mission markers and building marks, base marks with the helpers slot01
// to slot06, walkways with two helpers, a screen frame with "ScreenHelper", and nearly invisible
// specks for the room, panel, glow and flying-base marks. The materials name the effects "bump",
// "bump_bot" and "defaultColor" where a test needs them; the effect list that defines those effects
// (and "track") is written here too.

#include "olk/CFatVirtualFileSystem.h"
#include "tests/support/VfsFiles.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace geoscene {

constexpr double PI = 3.14159265358979323846;

// Makes the file's folders, then writes it into the global archive.
inline void WriteFile(const std::string& path, const std::string& bytes)
{
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos)
        olk::g_vfs->ForceDir(path.substr(0, slash).c_str());
    WriteVfsFile(*olk::g_vfs, path.c_str(), bytes);
}

inline std::string Num(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", v);
    return text;
}

struct Vertex
{
    double x, y, z, nx, ny, nz;
};

struct Mesh
{
    std::string name;
    int material = 0;
    std::vector<Vertex> vertices;
    std::vector<int> triangles;
    float rgba[4] = {1, 1, 1, 1};
};

struct HelperDesc
{
    std::string name;
    double matrix[16];
};

struct ModelDesc
{
    std::string name;
    std::vector<std::string> materials;   // the text between the name and END_OF_MATERIAL
    std::vector<Mesh> meshes;
    std::vector<HelperDesc> helpers;
};

// A helper at (x, y, z), its x axis turned by angle degrees about z; the file holds the matrix row
// by row.
inline HelperDesc Helper(const char* name, double x, double y, double z, double angle = 0)
{
    const double c = std::cos(angle * PI / 180), s = std::sin(angle * PI / 180);
    return {name, {c, -s, 0, x, s, c, 0, y, 0, 0, 1, z, 0, 0, 0, 1}};
}

// An axis-aligned square of half size h in the plane z = height, facing +z, in one colour.
inline Mesh Square(const char* name, int material, double cx, double cy, double h, double height, float r, float g,
                   float b)
{
    Mesh mesh;
    mesh.name = name;
    mesh.material = material;
    mesh.vertices = {{cx - h, cy - h, height, 0, 0, 1},
                     {cx + h, cy - h, height, 0, 0, 1},
                     {cx + h, cy + h, height, 0, 0, 1},
                     {cx - h, cy + h, height, 0, 0, 1}};
    mesh.triangles = {0, 1, 2, 0, 2, 3};
    mesh.rgba[0] = r, mesh.rgba[1] = g, mesh.rgba[2] = b;
    return mesh;
}

// A sphere around the origin in steps of 10 degrees, outward normals.
inline Mesh Sphere(const char* name, int material, double radius, float grey)
{
    Mesh mesh;
    mesh.name = name;
    mesh.material = material;
    for (int lat = -90; lat <= 90; lat += 10)
        for (int lon = 0; lon <= 360; lon += 10) {
            const double a = lon * PI / 180, b = lat * PI / 180;
            const double nx = std::cos(b) * std::cos(a), ny = std::cos(b) * std::sin(a), nz = std::sin(b);
            mesh.vertices.push_back({radius * nx, radius * ny, radius * nz, nx, ny, nz});
        }
    const int row = 37;
    for (int i = 0; i < 18; ++i)
        for (int j = 0; j < 36; ++j) {
            const int p = i * row + j, q = p + row;
            mesh.triangles.insert(mesh.triangles.end(), {p, p + 1, q + 1, p, q + 1, q});
        }
    mesh.rgba[0] = mesh.rgba[1] = mesh.rgba[2] = grey;
    return mesh;
}

inline std::string ModelText(const ModelDesc& desc)
{
    std::string t = "#!TXT#MODEL#\r\nMODEL \"" + desc.name + "\"\r\nEXPORT_VERSION 4\r\nMATERIAL_LIST\r\n";
    for (size_t i = 0; i < desc.materials.size(); ++i)
        t += "  MATERIAL " + std::to_string(i) + " " + desc.materials[i] + " END_OF_MATERIAL\r\n";
    t += "END_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\n";
    for (size_t i = 0; i < desc.meshes.size(); ++i)
        t += "  MESH " + std::to_string(i) + " USES " + std::to_string(desc.meshes[i].material) + "\r\n";
    t += "END_OF_MATERIAL_TABLE\r\n";
    for (const HelperDesc& h : desc.helpers) {
        t += "BASIC_HELPER \"" + h.name + "\" TYPE 0 PIVOT";
        for (double v : h.matrix)
            t += " " + Num(v);
        t += " END_OF_HELPER \"" + h.name + "\"\r\n";
    }
    for (const Mesh& m : desc.meshes) {
        t += "MESH \"" + m.name + "\"\r\nFIXED_VERTEX_ATTRIBS 4 3 0 3 4\r\nVERTS " + std::to_string(m.vertices.size()) +
             "\r\n";
        for (const Vertex& v : m.vertices)
            t += Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + " " + Num(v.nx) + " " + Num(v.ny) + " " + Num(v.nz) +
                 " " + Num(m.rgba[0]) + " " + Num(m.rgba[1]) + " " + Num(m.rgba[2]) + " " + Num(m.rgba[3]) + "\r\n";
        t += "PRIMITIVE_GEOMETRY_GROUPS 1\r\nGROUP 0 TYPE_LIST\r\nCOUNT " + std::to_string(m.triangles.size()) + "\r\n";
        for (size_t i = 0; i < m.triangles.size(); ++i)
            t += std::to_string(m.triangles[i]) + (i + 1 == m.triangles.size() || i % 12 == 11 ? "\r\n" : " ");
        t += "END_OF_GROUP 0\r\nEND_OF_MESH \"" + m.name + "\"\r\n";
    }
    t += "END_OF_MODEL\r\n";
    return t;
}

inline void WriteModel(const std::string& path, const ModelDesc& desc)
{
    WriteFile(path, ModelText(desc));
}

// A model of one square in one plain material: small and far off when it should not show.
inline ModelDesc SquareModel(const char* name, float r, float g, float b, double half = 3, double height = 1)
{
    return {name, {"\"plain\" TWO_SIDED"}, {Square("square", 0, 0, 0, half, height, r, g, b)}, {}};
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
inline const std::string WHITE = " TEXTURE 0 FILE_NAME \"white.tga\" END_OF_TEXTURE ";

// Every model of the scene; areaCount areas get one patch each, in area order.
inline void WriteSceneModels(int areaCount)
{
    const std::string geo = GEO, laputa = LAPUTA;
    ModelDesc globe;
    globe.name = "Geosphere";
    globe.materials = {"\"globe\" TWO_SIDED" + WHITE + "PROGRAM EFFECT \"bump\" ENABLED END_OF_PROGRAM",
                       "\"cap\"" + WHITE + "PROGRAM EFFECT \"bump_bot\" ENABLED END_OF_PROGRAM",
                       "\"ring\"" + WHITE +
                           "PROGRAM EFFECT \"bump\" ENABLED EFFECT \"defaultColor\" ENABLED END_OF_PROGRAM",
                       "\"plain\""};
    globe.meshes = {Sphere("sphere", 0, 100, 0.35f), Square("cap", 1, 0, 0, 0.01, -99.5, 1, 1, 1),
                    Square("ring", 2, 0, 0, 0.01, -99.6, 1, 1, 1), Square("pole", 0, 0, 0, 0.01, -99.7, 1, 1, 1),
                    Square("plain", 3, 0, 0, 0.01, -99.8, 1, 1, 1)};
    WriteModel(geo + "GeosphereModel.txt", globe);

    ModelDesc areas;
    areas.name = "Areas";
    areas.materials = {"\"area\" TWO_SIDED BLENDMODE BM_DEFAULT" + WHITE};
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

// A camera at rest on the -y axis, 600 units out, looking at the origin with +z up. A CAMERA file
// gives the view as R(ROTANGLE, ROTAXIS) x T(POS), so POS is the negated eye position.
inline const char* const CAMERA =
    "#!TXT#CAMERA#\r\n"
    "CAMERA \"globe\"\r\n"
    "EXPORT_VERSION 4\r\n"
    "POS 0 600 0\r\n"
    "ROTAXIS 1 0 0\r\n"
    "ROTANGLE -1.5707964\r\n"
    "FOV 0.9250245\r\n"
    "PERSPECTIVE TRUE\r\n"
    "END_OF_CAMERA \"globe\"\r\n";

}   // namespace geoscene
