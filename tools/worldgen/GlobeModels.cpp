// The globe scene's models in the text model format, drawn from the same world as the area
// outlines: the globe (radius 100, textured with the countries' land tints and the area borders),
// one overlay mesh per area in area order, the glow ring around the globe, the flying base with its
// range and target marks, the room's backdrop and panel, the walkways, the video frame, the mission
// markers, the base marks with their six slot helpers and the building marks.
//
// The files are written by the text model writer of modelgen, to four decimals with texture
// coordinates in every vertex, so a run writes the same bytes each time.

#include "tools/modelgen/ModelText.h"
#include "tools/worldgen/WorldMap.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace worldgen {

namespace {

using modelgen::PI;
constexpr double RADIUS = 100.0;          // the globe's radius the scene and its shapes assume
constexpr double OVERLAY_RADIUS = 100.45; // the area overlays, just above the surface
constexpr int TEXTURE_WIDTH = 256;
constexpr int TEXTURE_HEIGHT = 128;

const std::string GEO = "Strategic/Models/Geosphere/";
const std::string LAPUTA = "Strategic/Models/Laputa/";
const std::string GLOBE_TEXTURE = GEO + "Textures/globe.tga";

using modelgen::Colour;
using modelgen::Helper;
using modelgen::Material;
using Vertex = modelgen::TextVertex;
using Mesh = modelgen::TextMesh;
using modelgen::TextModel;

Vertex OnSphere(double longitude, double latitude, double radius, Colour c)
{
    const double lon = longitude * PI / 180, lat = latitude * PI / 180;
    Vertex v;
    v.nx = std::cos(lat) * std::cos(lon);
    v.ny = std::cos(lat) * std::sin(lon);
    v.nz = std::sin(lat);
    v.x = radius * v.nx, v.y = radius * v.ny, v.z = radius * v.nz;
    v.u = (longitude + 180) / 360;
    v.v = (latitude + 90) / 180;
    v.colour = c;
    return v;
}

// --- shapes -------------------------------------------------------------------------------------

// A flat quad facing +z: the corners counter-clockwise.
void AddQuad(Mesh& mesh, const double corners[4][3], Colour c)
{
    const int base = int(mesh.vertices.size());
    for (int k = 0; k < 4; ++k) {
        Vertex v;
        v.x = corners[k][0], v.y = corners[k][1], v.z = corners[k][2];
        v.u = (k == 1 || k == 2) ? 1 : 0;
        v.v = k >= 2 ? 1 : 0;
        v.colour = c;
        mesh.vertices.push_back(v);
    }
    mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// An axis-aligned rectangle in the plane z = height.
void AddRect(Mesh& mesh, double x0, double y0, double x1, double y1, double height, Colour c)
{
    const double corners[4][3] = {{x0, y0, height}, {x1, y0, height}, {x1, y1, height}, {x0, y1, height}};
    AddQuad(mesh, corners, c);
}

// A box from (x0, y0, z0) to (x1, y1, z1), its faces outward, the top lighter than the sides.
void AddBox(Mesh& mesh, double x0, double y0, double z0, double x1, double y1, double z1, Colour c)
{
    const Colour side{c.r * 0.7, c.g * 0.7, c.b * 0.7, c.a};
    auto face = [&](double ax, double ay, double az, double bx, double by, double bz, double cx, double cy,
                    double cz, double dx, double dy, double dz, double nx, double ny, double nz, Colour colour) {
        const double corners[4][3] = {{ax, ay, az}, {bx, by, bz}, {cx, cy, cz}, {dx, dy, dz}};
        const size_t first = mesh.vertices.size();
        AddQuad(mesh, corners, colour);
        for (size_t k = first; k < mesh.vertices.size(); ++k)
            mesh.vertices[k].nx = nx, mesh.vertices[k].ny = ny, mesh.vertices[k].nz = nz;
    };
    face(x0, y0, z1, x1, y0, z1, x1, y1, z1, x0, y1, z1, 0, 0, 1, c);        // top
    face(x0, y0, z0, x1, y0, z0, x1, y0, z1, x0, y0, z1, 0, -1, 0, side);    // front (-y)
    face(x1, y1, z0, x0, y1, z0, x0, y1, z1, x1, y1, z1, 0, 1, 0, side);     // back (+y)
    face(x1, y0, z0, x1, y1, z0, x1, y1, z1, x1, y0, z1, 1, 0, 0, side);     // right (+x)
    face(x0, y1, z0, x0, y0, z0, x0, y0, z1, x0, y1, z1, -1, 0, 0, side);    // left (-x)
}

// A flat ring, or a part of one, around the z axis from radius r0 to r1 at the height, from angle
// `from` to `to` degrees in segments; the colour goes from inner to outer across it.
void AddRing(Mesh& mesh, double r0, double r1, double from, double to, double height, int segments, Colour inner,
             Colour outer)
{
    const int base = int(mesh.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const double a = (from + (to - from) * s / segments) * PI / 180;
        for (int k = 0; k < 2; ++k) {
            const double r = k ? r1 : r0;
            Vertex v;
            v.x = r * std::cos(a), v.y = r * std::sin(a), v.z = height;
            v.u = double(s) / segments, v.v = k;
            v.colour = k ? outer : inner;
            mesh.vertices.push_back(v);
        }
    }
    for (int s = 0; s < segments; ++s) {
        const int p = base + 2 * s;
        mesh.triangles.insert(mesh.triangles.end(), {p, p + 2, p + 3, p, p + 3, p + 1});
    }
}

// A filled regular polygon of n corners around the z axis at the height, one corner on +y.
void AddDisc(Mesh& mesh, double radius, double height, int corners, Colour c)
{
    const int centre = int(mesh.vertices.size());
    Vertex v;
    v.z = height;
    v.u = v.v = 0.5;
    v.colour = c;
    mesh.vertices.push_back(v);
    for (int k = 0; k < corners; ++k) {
        const double a = PI / 2 + 2 * PI * k / corners;
        Vertex w = v;
        w.x = radius * std::cos(a), w.y = radius * std::sin(a);
        mesh.vertices.push_back(w);
    }
    for (int k = 0; k < corners; ++k)
        mesh.triangles.insert(mesh.triangles.end(), {centre, centre + 1 + k, centre + 1 + (k + 1) % corners});
}

// A band on the sphere around the z axis (the pole of the model) at the angular distance in degrees
// from it, width degrees wide, at the radius.
void AddSphereRing(Mesh& mesh, double angle, double width, double radius, Colour c)
{
    const int segments = 72;
    const int base = int(mesh.vertices.size());
    for (int s = 0; s <= segments; ++s) {
        const double around = 2 * PI * s / segments;
        for (int k = 0; k < 2; ++k) {
            const double polar = (angle + (k ? width / 2 : -width / 2)) * PI / 180;
            Vertex v;
            v.nx = std::sin(polar) * std::cos(around);
            v.ny = std::sin(polar) * std::sin(around);
            v.nz = std::cos(polar);
            v.x = radius * v.nx, v.y = radius * v.ny, v.z = radius * v.nz;
            v.u = double(s) / segments, v.v = k;
            v.colour = c;
            mesh.vertices.push_back(v);
        }
    }
    for (int s = 0; s < segments; ++s) {
        const int p = base + 2 * s;
        mesh.triangles.insert(mesh.triangles.end(), {p, p + 2, p + 3, p, p + 3, p + 1});
    }
}

// A four-sided pyramid on the z axis from height z0 (base of half size h) up to z1.
void AddPyramid(Mesh& mesh, double h, double z0, double z1, Colour c)
{
    const double corners[4][2] = {{-h, -h}, {h, -h}, {h, h}, {-h, h}};
    const Colour dark{c.r * 0.75, c.g * 0.75, c.b * 0.75, c.a};
    for (int k = 0; k < 4; ++k) {
        const int base = int(mesh.vertices.size());
        const double* a = corners[k];
        const double* b = corners[(k + 1) % 4];
        const double mx = (a[0] + b[0]) / 2, my = (a[1] + b[1]) / 2;
        const double length = std::sqrt(mx * mx + my * my + h * h);
        for (const double* p : {a, b}) {
            Vertex v;
            v.x = p[0], v.y = p[1], v.z = z0;
            v.nx = mx / length, v.ny = my / length, v.nz = h / length;
            v.colour = k % 2 ? dark : c;
            mesh.vertices.push_back(v);
        }
        Vertex top;
        top.z = z1;
        top.nx = mx / length, top.ny = my / length, top.nz = h / length;
        top.colour = k % 2 ? dark : c;
        mesh.vertices.push_back(top);
        mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2});
    }
}

// --- the file and its materials --------------------------------------------------------------------

// The globe's models carry texture coordinates in every vertex and are written to four decimals.
std::vector<uint8_t> ModelBytes(TextModel model)
{
    model.texCoords = true;
    model.decimals = 4;
    const std::string text = modelgen::TextModelBytes(model);
    return std::vector<uint8_t>(text.begin(), text.end());
}

// An opaque material of the vertex colours. Always two-sided: a one-sided material without texture,
// blending or effects is the material manager's empty material (id 0), which the scene draws black
// whatever the vertex colours.
Material Plain(const std::string& name)
{
    return {name, true, false, "", {}};
}

Material Blended(const std::string& name)
{
    return {name, true, true, "", {}};
}

// A model of one mesh in one material, draw(mesh) adding the mesh's faces.
template <class Draw>
TextModel OneMeshModel(const std::string& name, const Material& material, const char* meshName, Draw draw)
{
    TextModel model;
    model.name = name;
    model.materials = {material};
    Mesh mesh;
    mesh.name = meshName;
    draw(mesh);
    model.meshes.push_back(std::move(mesh));
    return model;
}

// --- the globe ----------------------------------------------------------------------------------

// Land tints by country: muted greens and ochres, so that marks and lines stand out on them.
Colour LandTint(int country)
{
    static const double TINTS[6][3] = {{0.50, 0.76, 0.42}, {0.72, 0.78, 0.46}, {0.84, 0.72, 0.48},
                                       {0.46, 0.70, 0.56}, {0.62, 0.82, 0.50}, {0.78, 0.64, 0.44}};
    const double* t = TINTS[(country * 5) % 6];
    const double shade = 1.0 - 0.05 * ((country / 6) % 3);
    return {t[0] * shade, t[1] * shade, t[2] * shade, 1};
}

// The index of the area whose outline holds the map point, -1 when none does, and the distance of
// the point to that outline's nearest edge.
int AreaAt(const World& world, double x, double y, double& edgeDistance)
{
    for (size_t a = 0; a < world.areas.size(); ++a) {
        const std::vector<int>& outline = world.areas[a].outline;
        bool inside = outline.size() >= 3;
        double nearest = 1e30;
        for (size_t k = 0; inside && k < outline.size(); ++k) {
            const Point& p = world.points[size_t(outline[k])];
            const Point& q = world.points[size_t(outline[(k + 1) % outline.size()])];
            const double ex = q.x - p.x, ey = q.y - p.y;
            const double cross = ex * (y - p.y) - ey * (x - p.x);
            if (cross < 0) {
                inside = false;
                break;
            }
            const double length = std::sqrt(ex * ex + ey * ey);
            if (length > 0)
                nearest = std::fmin(nearest, cross / length);
        }
        if (inside) {
            edgeDistance = nearest;
            return int(a);
        }
    }
    edgeDistance = 0;
    return -1;
}

// The globe's texture: longitude across, latitude up (the bottom row at the south pole), each texel
// tinted by its area's country, the area borders dark and the country borders darker; the polar
// caps fade to ice. An uncompressed 24-bit TGA.
std::vector<uint8_t> GlobeTexture(const World& world)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;   // uncompressed true colour
    bytes[12] = uint8_t(TEXTURE_WIDTH & 0xff), bytes[13] = uint8_t(TEXTURE_WIDTH >> 8);
    bytes[14] = uint8_t(TEXTURE_HEIGHT & 0xff), bytes[15] = uint8_t(TEXTURE_HEIGHT >> 8);
    bytes[16] = 24;
    const double texelWidth = MAP_WIDTH / TEXTURE_WIDTH;
    for (int row = 0; row < TEXTURE_HEIGHT; ++row)
        for (int column = 0; column < TEXTURE_WIDTH; ++column) {
            const double x = (column + 0.5) * texelWidth;
            const double y = (row + 0.5) * MAP_HEIGHT / TEXTURE_HEIGHT;
            double edge = 0;
            const int area = AreaAt(world, x, y, edge);
            Colour c = area >= 0 ? LandTint(world.areas[size_t(area)].country) : Colour{0.2, 0.3, 0.6, 1};
            if (area >= 0 && edge < texelWidth * 0.9) {
                // A border: darker where the neighbour across it is of another country.
                double otherEdge = 0;
                bool countryBorder = false;
                for (const double step : {-texelWidth * 1.5, texelWidth * 1.5}) {
                    const int across1 = AreaAt(world, x + step, y, otherEdge);
                    const int across2 = AreaAt(world, x, y + step, otherEdge);
                    for (int other : {across1, across2})
                        if (other >= 0 && world.areas[size_t(other)].country != world.areas[size_t(area)].country)
                            countryBorder = true;
                }
                const double dark = countryBorder ? 0.35 : 0.7;
                c.r *= dark, c.g *= dark, c.b *= dark;
            }
            const double latitude = y / 10 - 90;
            const double ice = std::fabs(latitude) > 72 ? std::fmin(1.0, (std::fabs(latitude) - 72) / 10) : 0;
            c.r += (0.92 - c.r) * ice, c.g += (0.95 - c.g) * ice, c.b += (0.98 - c.b) * ice;
            bytes.push_back(uint8_t(std::lround(c.b * 255)));
            bytes.push_back(uint8_t(std::lround(c.g * 255)));
            bytes.push_back(uint8_t(std::lround(c.r * 255)));
        }
    return bytes;
}

// A band of the sphere from latitude lat0 to lat1 in steps of 5 degrees, white vertices (the
// texture gives the colour).
Mesh SphereBand(const std::string& name, int material, int lat0, int lat1)
{
    Mesh mesh;
    mesh.name = name;
    mesh.material = material;
    constexpr int STEP = 5;
    const int columns = 360 / STEP + 1;
    for (int lat = lat0; lat <= lat1; lat += STEP)
        for (int lon = -180; lon <= 180; lon += STEP)
            mesh.vertices.push_back(OnSphere(lon, lat, RADIUS, {1, 1, 1, 1}));
    const int rows = (lat1 - lat0) / STEP;
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j + 1 < columns; ++j) {
            const int p = i * columns + j, q = p + columns;
            mesh.triangles.insert(mesh.triangles.end(), {p, p + 1, q + 1, p, q + 1, q});
        }
    return mesh;
}

TextModel GlobeModel()
{
    TextModel model;
    model.name = "Geosphere";
    model.materials = {{"globe_land", false, false, GLOBE_TEXTURE, {"bump"}},
                       {"globe_south", false, false, GLOBE_TEXTURE, {"bump_bot"}}};
    model.meshes = {SphereBand("globe_north", 0, -60, 90), SphereBand("globe_south", 1, -90, -60)};
    return model;
}

// One overlay per area: its outline on the sphere just above the surface, filled as a fan from the
// area's site, each fan triangle cut into a small grid so that it follows the curve.
TextModel AreasModel(const World& world)
{
    TextModel model;
    model.name = "Areas";
    model.materials = {Blended("area_overlay")};
    constexpr int CUTS = 4;
    for (size_t a = 0; a < world.areas.size(); ++a) {
        const Area& area = world.areas[a];
        Mesh mesh;
        mesh.name = "area" + std::to_string(a);
        const Colour c = LandTint(area.country);
        const Colour tint{c.r, c.g, c.b, 0.45};
        auto add = [&](double x, double y) {
            mesh.vertices.push_back(OnSphere(x / 10 - 180, y / 10 - 90, OVERLAY_RADIUS, tint));
            return int(mesh.vertices.size()) - 1;
        };
        const size_t n = area.outline.size();
        for (size_t k = 0; k < n; ++k) {
            const Point& p = world.points[size_t(area.outline[k])];
            const Point& q = world.points[size_t(area.outline[(k + 1) % n])];
            const Point& s = area.site;
            // Grid points s + (p - s) * i / CUTS + (q - p) * j / CUTS for j <= i.
            std::vector<std::vector<int>> grid(CUTS + 1);
            for (int i = 0; i <= CUTS; ++i)
                for (int j = 0; j <= i; ++j)
                    grid[size_t(i)].push_back(add(s.x + (p.x - s.x) * i / CUTS + (q.x - p.x) * j / CUTS,
                                                  s.y + (p.y - s.y) * i / CUTS + (q.y - p.y) * j / CUTS));
            for (int i = 0; i < CUTS; ++i)
                for (int j = 0; j <= i; ++j) {
                    const std::vector<int>& row = grid[size_t(i)];
                    const std::vector<int>& next = grid[size_t(i + 1)];
                    mesh.triangles.insert(mesh.triangles.end(), {row[size_t(j)], next[size_t(j)], next[size_t(j + 1)]});
                    if (j < i)
                        mesh.triangles.insert(mesh.triangles.end(), {row[size_t(j)], next[size_t(j + 1)], row[size_t(j + 1)]});
                }
        }
        model.meshes.push_back(std::move(mesh));
    }
    return model;
}

// The halo around the globe's rim: a ring in the x-z plane from the rim outwards, fading out.
TextModel GlowModel()
{
    return OneMeshModel("Glow", Blended("glow"), "glow", [&](Mesh& mesh) {
        AddRing(mesh, 100, 112, 0, 360, 0, 72, {0.55, 0.75, 1.0, 0.55}, {0.55, 0.75, 1.0, 0});
        // Turn the ring from the x-y into the x-z plane.
        for (Vertex& v : mesh.vertices) {
            const double y = v.y;
            v.y = v.z, v.z = -y;
            v.nx = 0, v.ny = 1, v.nz = 0;
        }
    });
}

// --- the flying base ----------------------------------------------------------------------------

// The range around the flying base's target: a band on the globe at that angular distance from it.
TextModel RangeModel(const char* name, double degrees, Colour c)
{
    return OneMeshModel(name, Blended("laputa_range"), "range", [&](Mesh& mesh) {
        AddSphereRing(mesh, degrees, 0.8, 100.6, c);
    });
}

// The flying base over its position: a double pyramid hovering above the surface with a shadow disc.
TextModel FlyingBaseModel(const char* name, double size, Colour c)
{
    TextModel model;
    model.name = name;
    model.materials = {Plain("laputa_body"), Blended("laputa_shadow")};
    Mesh body;
    body.name = "body";
    AddPyramid(body, size, 104, 104 + size * 1.6, c);
    Mesh under;
    AddPyramid(under, size, 104, 104 - size * 1.2, {c.r * 0.8, c.g * 0.8, c.b * 0.8, 1});
    // The lower half points down: its faces turn outward with it.
    for (Vertex& v : under.vertices)
        v.nz = -v.nz;
    for (size_t k = 0; k + 2 < under.triangles.size(); k += 3)
        std::swap(under.triangles[k], under.triangles[k + 1]);
    const int offset = int(body.vertices.size());
    for (const Vertex& v : under.vertices)
        body.vertices.push_back(v);
    for (int i : under.triangles)
        body.triangles.push_back(i + offset);
    Mesh shadow;
    shadow.name = "shadow";
    shadow.material = 1;
    AddDisc(shadow, size * 1.3, 100.5, 16, {0, 0, 0, 0.35});
    model.meshes = {std::move(body), std::move(shadow)};
    return model;
}

// The flying base's target: a cross on the surface.
TextModel TargetMarkModel()
{
    return OneMeshModel("laputaMark", Plain("laputa_mark"), "cross", [&](Mesh& mesh) {
        const Colour c{1.0, 0.55, 0.1, 1};
        AddRect(mesh, -2.2, -0.35, 2.2, 0.35, 100.7, c);
        AddRect(mesh, -0.35, -2.2, 0.35, 2.2, 100.72, c);
    });
}

// --- the room -----------------------------------------------------------------------------------

// The room around the globe: a dark backdrop far behind it, strewn with stars.
TextModel RoomModel()
{
    return OneMeshModel("Laputa_lmap", Plain("room_stars"), "stars", [&](Mesh& mesh) {
        uint64_t state = 0x5EEDF00Dull;
        auto next = [&state]() {   // splitmix64, to a fraction in [0, 1)
            uint64_t z = (state += 0x9E3779B97F4A7C15ull);
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
            return double((z ^ (z >> 31)) >> 11) / double(1ull << 53);
        };
        for (int k = 0; k < 160; ++k) {
            // A star on a shell of radius 1600 around the globe: a small quad facing the middle.
            double d[3];
            double length = 0;
            do {
                for (double& c : d)
                    c = next() * 2 - 1;
                length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            } while (length < 0.2 || length > 1);
            for (double& c : d)
                c /= length;
            // Two axes across the direction.
            double a[3] = {-d[1], d[0], 0};
            double al = std::sqrt(a[0] * a[0] + a[1] * a[1]);
            if (al < 1e-6)
                a[0] = 1, a[1] = 0, al = 1;
            for (double& c : a)
                c /= al;
            const double b[3] = {d[1] * a[2] - d[2] * a[1], d[2] * a[0] - d[0] * a[2], d[0] * a[1] - d[1] * a[0]};
            const double size = 4 + 5 * next();
            const double grey = 0.6 + 0.4 * next();
            const double corners[4][3] = {
                {1600 * d[0] - size * (a[0] + b[0]), 1600 * d[1] - size * (a[1] + b[1]), 1600 * d[2] - size * (a[2] + b[2])},
                {1600 * d[0] + size * (a[0] - b[0]), 1600 * d[1] + size * (a[1] - b[1]), 1600 * d[2] + size * (a[2] - b[2])},
                {1600 * d[0] + size * (a[0] + b[0]), 1600 * d[1] + size * (a[1] + b[1]), 1600 * d[2] + size * (a[2] + b[2])},
                {1600 * d[0] - size * (a[0] - b[0]), 1600 * d[1] - size * (a[1] - b[1]), 1600 * d[2] - size * (a[2] - b[2])}};
            const size_t first = mesh.vertices.size();
            AddQuad(mesh, corners, {grey, grey, grey * 0.9 + 0.1, 1});
            for (size_t v = first; v < mesh.vertices.size(); ++v)
                mesh.vertices[v].nx = -d[0], mesh.vertices[v].ny = -d[1], mesh.vertices[v].nz = -d[2];
        }
    });
}

// The panel of the room: a console cradling the globe from below, an arc just outside its rim
// (the globe is drawn 1.7 times its radius) facing the camera down the z axis, with a row of lamps.
TextModel PanelModel()
{
    return OneMeshModel("panel-laputa_lmap", Plain("panel"), "console", [&](Mesh& mesh) {
        auto arc = [&mesh](double r0, double r1, double from, double to, double height, Colour c) {
            AddRing(mesh, r0, r1, from, to, height, 24, c, c);
        };
        arc(196, 222, 215, 325, 0, {0.22, 0.27, 0.34, 1});
        arc(196, 199, 215, 325, 0.5, {0.45, 0.62, 0.8, 1});
        for (int k = 0; k < 9; ++k) {
            const double a = 230 + 10 * k;
            const Colour lamp = k % 3 == 0 ? Colour{0.3, 0.9, 0.4, 1} : k % 3 == 1 ? Colour{0.95, 0.75, 0.2, 1}
                                                                                 : Colour{0.3, 0.7, 1.0, 1};
            arc(207, 213, a - 1.5, a + 1.5, 1, lamp);
        }
    });
}

// A named point of the walkways and its angle on the console's arc, in degrees.
struct WalkwayPoint
{
    const char* name;
    double angle;
};

std::vector<WalkwayPoint> WalkwayPoints()
{
    return {{"Pier", 196}, {"Steps", 211}, {"Gate", 226}, {"Hall", 328}, {"Grove", 344}};
}

// The walkways of the room's crew: one helper for every point the globe's scenes place or walk an
// actor to, named as the scripts name it, on the console's circle where the room's camera sees
// past the globe: the landing walk's Pier, Steps and Gate down its left end, Hall and Grove at its
// right end; each faces along the console. With a floor strip that is never drawn (the scene keeps
// the node disabled).
TextModel WaysModel()
{
    TextModel model = OneMeshModel("ways", Plain("way"), "floor", [&](Mesh& mesh) {
        AddRect(mesh, -80, -215, 80, -205, 2, {0.3, 0.3, 0.3, 1});
    });
    for (const WalkwayPoint& point : WalkwayPoints()) {
        const double a = point.angle * PI / 180;
        model.helpers.push_back(Helper(point.name, 209 * std::cos(a), 209 * std::sin(a), 2, point.angle + 90));
    }
    return model;
}

// The frame the videos play in, in front of the globe camera, with "ScreenHelper" at its middle.
TextModel ScreenFrameModel()
{
    TextModel model = OneMeshModel("screen-ram", Plain("frame"), "frame", [&](Mesh& mesh) {
        const Colour c{0.35, 0.42, 0.5, 1};
        AddRect(mesh, -44, 30, 44, 34, 200, c);
        AddRect(mesh, -44, -34, 44, -30, 200, c);
        AddRect(mesh, -44, -30, -40, 30, 200, c);
        AddRect(mesh, 40, -30, 44, 30, 200, c);
    });
    model.helpers = {Helper("ScreenHelper", 0, 0, 200)};
    return model;
}

// --- markers and marks --------------------------------------------------------------------------

// A mission marker on the surface: a diamond of the mission's colour in a white rim.
TextModel MissionMarker(const char* name, Colour c)
{
    return OneMeshModel(name, Plain("marker"), "marker", [&](Mesh& mesh) {
        AddDisc(mesh, 3.4, 0.8, 4, {1, 1, 1, 1});
        AddDisc(mesh, 2.6, 0.9, 4, c);
    });
}

// The mark on a mission's marker that the opening of the mission shows: a small yellow triangle.
TextModel MissionStartMark()
{
    return OneMeshModel("mission_start", Plain("start"), "start", [&](Mesh& mesh) {
        AddDisc(mesh, 1.3, 1.2, 3, {1, 0.9, 0.1, 1});
    });
}

// The base mark of a base of slots places: a pale plate of that many corners with its six slot
// helpers on a circle over it (the places beyond its count stay at the middle).
TextModel BaseMark(int places)
{
    TextModel model = OneMeshModel("base-s" + std::to_string(places), Plain("base_plate"), "plate", [&](Mesh& mesh) {
        AddDisc(mesh, 4.4, 0.5, places, {0.1, 0.15, 0.25, 1});
        AddDisc(mesh, 3.8, 0.6, places, {0.85, 0.95, 1.0, 1});
    });
    for (int k = 0; k < 6; ++k) {
        char name[8];
        std::snprintf(name, sizeof name, "slot%02d", k + 1);
        const double a = PI / 2 + 2 * PI * k / places;
        const bool placed = k < places;
        model.helpers.push_back(Helper(name, placed ? 2.3 * std::cos(a) : 0, placed ? 2.3 * std::sin(a) : 0, 0.6,
                                       placed ? 360.0 * k / places : 0));
    }
    return model;
}

// A building mark: a small block of its type's colour and height standing on a slot.
TextModel BuildingMark(const std::string& name, Colour c, double height)
{
    return OneMeshModel(name, Plain("building"), "block", [&](Mesh& mesh) {
        AddBox(mesh, -0.7, -0.7, 0, 0.7, 0.7, height, c);
    });
}

// The colour and height of a building type's mark; a type not listed here is grey.
void BuildingLook(const std::string& type, Colour& c, double& height)
{
    struct Look
    {
        const char* type;
        Colour colour;
        double height;
    };
    static const Look LOOKS[] = {
        {"Terminal", {0.95, 0.95, 0.95, 1}, 1.4}, {"Port", {0.2, 0.45, 0.95, 1}, 1.0},
        {"Barracks", {0.85, 0.2, 0.2, 1}, 1.0},   {"Laboratory", {0.2, 0.8, 0.35, 1}, 1.2},
        {"Workshop", {0.7, 0.45, 0.2, 1}, 1.0},   {"Archive", {0.6, 0.3, 0.8, 1}, 1.1},
        {"Mine", {0.45, 0.45, 0.45, 1}, 0.7},     {"Watchtower", {0.95, 0.8, 0.15, 1}, 2.2},
    };
    c = {0.6, 0.6, 0.6, 1};
    height = 1.0;
    for (const Look& look : LOOKS)
        if (type == look.type)
            c = look.colour, height = look.height;
}

}   // namespace

std::vector<WorldFile> MakeGlobeModelFiles(const World& world)
{
    std::vector<WorldFile> files;
    auto add = [&files](const std::string& path, const TextModel& model) { files.push_back({path, ModelBytes(model)}); };
    files.push_back({GLOBE_TEXTURE, GlobeTexture(world)});
    add(GEO + "GeosphereModel.txt", GlobeModel());
    add(GEO + "Areas.txt", AreasModel(world));
    add(GEO + "Glow.txt", GlowModel());
    add(GEO + "laputa.TXT", RangeModel("laputa", 18, {0.35, 0.85, 1.0, 0.8}));
    add(GEO + "laputa14.TXT", RangeModel("laputa14", 27, {0.35, 0.85, 1.0, 0.8}));
    add(GEO + "laputaVliv.TXT", FlyingBaseModel("laputaVliv", 2.2, {0.95, 0.85, 0.55, 1}));
    add(GEO + "laputaVliv-14.TXT", FlyingBaseModel("laputaVliv-14", 2.8, {1.0, 0.7, 0.3, 1}));
    add(GEO + "laputaMark.TXT", TargetMarkModel());
    add(LAPUTA + "Laputa_lmap.txt", RoomModel());
    add(LAPUTA + "panel-laputa_lmap.txt", PanelModel());
    add(LAPUTA + "ways.txt", WaysModel());
    add(LAPUTA + "screen-ram.txt", ScreenFrameModel());
    add(GEO + "mission_help.TXT", MissionMarker("mission_help", {0.15, 0.85, 0.25, 1}));
    add(GEO + "mission_defencing.TXT", MissionMarker("mission_defencing", {0.9, 0.15, 0.15, 1}));
    add(GEO + "mission_iniciated.TXT", MissionMarker("mission_iniciated", {0.2, 0.4, 1.0, 1}));
    add(GEO + "scout_teritory.TXT", MissionMarker("scout_teritory", {0.85, 0.25, 0.9, 1}));
    add(GEO + "mission-start.TXT", MissionStartMark());
    for (int places = 4; places <= 6; ++places)
        add(GEO + "base-s" + std::to_string(places) + ".TXT", BaseMark(places));
    add(GEO + "buildings/_InContruction.txt", BuildingMark("_InContruction", {1.0, 0.55, 0.1, 1}, 0.5));
    // The port and terminal marks the scene names itself, and one for every building type.
    std::vector<std::string> types = {"Port", "Terminal"};
    for (const std::string& type : BuildingTypeNames())
        if (type != "Port" && type != "Terminal")
            types.push_back(type);
    for (const std::string& type : types) {
        Colour c;
        double height = 1;
        BuildingLook(type, c, height);
        const std::string path = BuildingMarkModel(type);
        add(path, BuildingMark(type, c, height));
    }
    return files;
}

}   // namespace worldgen
