#pragma once

// Models in the engine's text model format, built from simple solids and written with CR LF line
// ends: one plain two-sided material per model, meshes of coloured vertices (position, normal,
// RGBA) as triangle lists, and basic helpers given by their matrix. Only + - * / and sqrt on
// doubles (the angles go through our own series), so every build writes the same bytes.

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
};

struct HelperDesc
{
    std::string name;
    double matrix[16];   // row by row; the translation is the last column
};

struct ModelDesc
{
    std::string name;
    std::vector<Mesh> meshes;
    std::vector<HelperDesc> helpers;
};

// A helper at (x, y, z), its x axis turned by angle degrees about z.
HelperDesc Helper(const std::string& name, double x, double y, double z, double angle = 0);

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

// The file's bytes.
std::string ModelText(const ModelDesc& model);

// A camera looking at target along +y, from distance units away and elevation degrees above the
// horizon, +z up, with a horizontal field of view of fov degrees: the CAMERA file, whose view is
// R(ROTANGLE about ROTAXIS) x T(POS): a turn about x and POS the negated eye position.
std::string CameraText(const std::string& name, const std::array<double, 3>& target, double distance,
                       double elevation, double fov);
// Where that camera's eye stands.
std::array<double, 3> CameraEye(const std::array<double, 3>& target, double distance, double elevation);

}   // namespace modelgen
