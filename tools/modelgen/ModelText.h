#pragma once

// Models in the engine's text model format, written with CR LF line ends. Two layers:
//
// - The file itself (TextModel): a list of materials (plain, two-sided, blended, with a texture or
//   with effects), meshes of vertices as triangle lists, each mesh using one material, and basic
//   helpers given by their matrix. Each vertex holds its position, normal and RGBA colour, and its
//   texture coordinates when the model carries them. Numbers are written to a fixed count of
//   decimals, and a value that rounds to zero is written without a sign, so that a model is the same
//   bytes on every run.
//
// - Models built from simple solids (ModelDesc): one colour per mesh, and by default one plain
//   two-sided material with a fixed light baked into the vertex colours. Only + - * / and sqrt on
//   doubles (the angles go through our own series), so every build writes the same bytes.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

constexpr double PI = 3.14159265358979323846;

// Sine and cosine of an angle in degrees, summed as series after folding the angle into -180..180.
double SinDeg(double degrees);
double CosDeg(double degrees);

struct Colour
{
    double r = 1, g = 1, b = 1, a = 1;
};

struct Material
{
    std::string name;
    bool twoSided = false;
    bool blended = false;      // drawn with the default blend mode
    std::string texture;       // the file of texture 0; empty: none
    std::vector<std::string> effects;   // the effects its program enables, in order
};

struct HelperDesc
{
    std::string name;
    double matrix[16];   // row by row; the translation is the last column
};

// A helper at (x, y, z), its x axis turned by angle degrees about z.
HelperDesc Helper(const std::string& name, double x, double y, double z, double angle = 0);

// ---- the file --------------------------------------------------------------------------------

struct TextVertex
{
    double x = 0, y = 0, z = 0;
    double u = 0, v = 0;   // written only when the model carries texture coordinates
    double nx = 0, ny = 0, nz = 1;
    Colour colour;
};

// A bone a skinned mesh is bound to: its name in the skeleton and where it stands in the rest pose
// the mesh is modelled in (no turn).
struct SkinBone
{
    std::string name;
    double x = 0, y = 0, z = 0;
};

struct TextMesh
{
    std::string name;
    int material = 0;   // index into the model's materials
    std::vector<TextVertex> vertices;
    std::vector<int> triangles;   // three vertex indices each
    // A skinned mesh (written as an animated mesh with weighted vertices) names its bones, and every
    // vertex follows one of them wholly: vertexBones holds its index into bones. Empty: a plain mesh.
    std::vector<SkinBone> bones;
    std::vector<int> vertexBones;
};

struct TextModel
{
    std::string name;
    std::vector<Material> materials;
    std::vector<TextMesh> meshes;
    std::vector<HelperDesc> helpers;
    bool texCoords = false;   // vertices carry u v after the position
    int decimals = 5;         // of every number written
};

// A number as the model file writes it: fixed decimals, and no sign on a value that rounds to zero.
std::string TextNumber(double value, int decimals);

// The file's bytes.
std::string TextModelBytes(const TextModel& model);

// ---- models of solids ----------------------------------------------------------------------------

struct Vertex
{
    double x, y, z, nx, ny, nz;
};

struct Mesh
{
    std::string name;
    Colour colour;
    std::vector<Vertex> vertices;
    std::vector<int> triangles;   // three vertex indices each, counter-clockwise seen from outside
    int material = 0;             // index into the model's materials
};

// The material of a model of solids unless it names its own.
inline const Material PLAIN_MATERIAL = {"plain", true, false, "", {}};

struct ModelDesc
{
    std::string name;
    std::vector<Material> materials = {PLAIN_MATERIAL};
    std::vector<Mesh> meshes;
    std::vector<HelperDesc> helpers;
};

// How a model of solids colours its vertices: the fixed light from the front left above baked in,
// so that the faces of a solid read apart, or the mesh colour as it is.
enum class Light
{
    Baked,
    None
};

// The solids, each one mesh of one colour.
// An axis-aligned box from (x0, y0, z0) to (x1, y1, z1).
Mesh Box(const std::string& name, double x0, double y0, double z0, double x1, double y1, double z1, Colour colour);
// A rectangle in the plane z = height from (x0, y0) to (x1, y1), facing +z.
Mesh Plate(const std::string& name, double x0, double y0, double x1, double y1, double height, Colour colour);
// A rectangle in the plane y = depth from (x0, z0) to (x1, z1), facing -y.
Mesh Wall(const std::string& name, double x0, double z0, double x1, double z1, double depth, Colour colour);
// An ellipsoid around (cx, cy, cz) with half axes (ax, ay, az), in steps of step degrees; from
// latitude fromLat (-90 for the whole solid, 0 for the upper half).
Mesh Ellipsoid(const std::string& name, double cx, double cy, double cz, double ax, double ay, double az,
               Colour colour, int step = 15, int fromLat = -90);
// An upright cylinder on (cx, cy) from z0 to z1 with closed ends, in segments.
Mesh Cylinder(const std::string& name, double cx, double cy, double z0, double z1, double radius, Colour colour,
              int segments = 16);
// A roof ridge along x: a triangular prism over x0..x1, y0..y1, from z0 up to the ridge at z1.
Mesh Roof(const std::string& name, double x0, double y0, double x1, double y1, double z0, double z1, Colour colour);
// A square pyramid over x0..x1, y0..y1 from z0 to its tip at z1.
Mesh Pyramid(const std::string& name, double x0, double y0, double x1, double y1, double z0, double z1, Colour colour);

// The file's bytes, to five decimals without texture coordinates.
std::string ModelText(const ModelDesc& model, Light light = Light::Baked);
// A solid as a mesh of the file, coloured as ModelText colours it.
TextMesh TextMeshOf(const Mesh& mesh, Light light);

// A camera looking at target along +y, from distance units away and elevation degrees above the
// horizon, +z up, with a horizontal field of view of fov degrees: the CAMERA file, whose view is
// R(ROTANGLE about ROTAXIS) x T(POS): a turn about x and POS the negated eye position.
std::string CameraText(const std::string& name, const std::array<double, 3>& target, double distance,
                       double elevation, double fov);
// Where that camera's eye stands.
std::array<double, 3> CameraEye(const std::array<double, 3>& target, double distance, double elevation);

}   // namespace modelgen
