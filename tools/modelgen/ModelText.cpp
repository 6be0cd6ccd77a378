/*
 * Builds simple solids as triangle lists with outward normals and writes them, with materials,
 * helpers and cameras, as the engine's text formats. The shape functions append faces to a Mesh;
 * ModelText converts each mesh through TextMeshOf, which may bake a fixed light into the colours,
 * and hands the result to TextModelBytes. That last step also serves callers who fill a TextModel
 * themselves, with texture coordinates or bones. Angles are in degrees throughout the interface, z
 * points up, and sines come from a series here instead of the maths library. No state is kept
 * between calls.
 */
#include "tools/modelgen/ModelText.h"

#include <cmath>
#include <cstdio>

namespace modelgen {

namespace {

// Sine of x radians, |x| <= pi, by its series: the terms fall below 1e-17 long before the last.
double SinSeries(double x)
{
    // Each term is made from the one before, so no power or factorial is computed on its own: n =
    // 1 gives -x^3/6, n = 2 gives x^5/120.
    double term = x, sum = x;
    for (int n = 1; n < 20; ++n) {
        term = -term * x * x / ((2.0 * n) * (2.0 * n + 1));
        sum += term;
    }
    return sum;
}

// Brings an angle into -180 to 180, both ends included, which is the range SinSeries needs. It
// steps by whole turns, so 450 becomes 90 in one step; the angle must be finite, or the loop does
// not end.
double Fold(double degrees)
{
    while (degrees > 180)
        degrees -= 360;
    while (degrees < -180)
        degrees += 360;
    return degrees;
}

// Camera files use a fixed five decimals, whereas models bring their own count.
std::string Num(double v)
{
    return TextNumber(v, 5);
}

// Optional parts are written just when set, so a plain material is its quoted name alone. Names go
// in unescaped and must not hold a double quote.
std::string MaterialText(const Material& m)
{
    std::string t = "\"" + m.name + "\"";
    if (m.twoSided)
        t += " TWO_SIDED";
    if (m.blended)
        t += " BLENDMODE BM_DEFAULT";
    if (!m.texture.empty())
        t += " TEXTURE 0 FILE_NAME \"" + m.texture + "\" END_OF_TEXTURE";
    if (!m.effects.empty()) {
        t += " PROGRAM";
        for (const std::string& effect : m.effects)
            t += " EFFECT \"" + effect + "\" ENABLED";
        t += " END_OF_PROGRAM";
    }
    return t;
}

// A vector of length zero is left as it is, so a degenerate triangle gets a zero normal instead of
// a division by zero.
void Normalise(double& x, double& y, double& z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length > 0) {
        x /= length;
        y /= length;
        z /= length;
    }
}

// A flat quad of four corners in order around it, with the normal given.
void Quad(Mesh& mesh, const std::array<double, 3> (&c)[4], double nx, double ny, double nz)
{
    const int base = int(mesh.vertices.size());
    for (const auto& p : c)
        mesh.vertices.push_back({p[0], p[1], p[2], nx, ny, nz});
    // Both triangles fan out from the first corner. The normal is taken on trust, so the corners
    // must run counter-clockwise seen from the side it points to, or winding and lighting
    // disagree. Vertices are not shared between quads, which keeps edges sharp.
    mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void Triangle(Mesh& mesh, const std::array<double, 3>& a, const std::array<double, 3>& b,
              const std::array<double, 3>& c)
{
    // The normal of the face a, b, c counter-clockwise.
    const double ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const double vx = c[0] - a[0], vy = c[1] - a[1], vz = c[2] - a[2];
    // The cross product of the two edges leaving a; swapping two corners flips both the normal and
    // the winding.
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    Normalise(nx, ny, nz);
    const int base = int(mesh.vertices.size());
    for (const auto* p : {&a, &b, &c})
        mesh.vertices.push_back({(*p)[0], (*p)[1], (*p)[2], nx, ny, nz});
    mesh.triangles.insert(mesh.triangles.end(), {base, base + 1, base + 2});
}

// The plain material draws the vertex colours as they are: a fixed light from the front left above
// is baked into them, so that the faces of a solid read apart.
double Shade(const Vertex& v)
{
    constexpr double LX = -0.4, LY = -0.7, LZ = 0.6;
    const double length = std::sqrt(LX * LX + LY * LY + LZ * LZ);
    // The light vector is not of unit length, so the dot product is divided by its length, about
    // 1.005. Faces turned away stay at 0.6; an upward face gets 0.6 + 0.4 * 0.597, about 0.84, and
    // one facing -y about 0.88.
    const double lit = (v.nx * LX + v.ny * LY + v.nz * LZ) / length;
    return 0.6 + 0.4 * (lit > 0 ? lit : 0);
}

Mesh Named(const std::string& name, Colour colour)
{
    Mesh mesh;
    mesh.name = name;
    mesh.colour = colour;
    return mesh;
}

}   // namespace

double SinDeg(double degrees)
{
    return SinSeries(Fold(degrees) * PI / 180);
}

// Uses cos(d) = sin(90 - d). After folding, the difference can reach 270, which SinDeg folds
// again: for -180 it becomes -90, giving -1.
double CosDeg(double degrees)
{
    return SinDeg(90 - Fold(degrees));
}

HelperDesc Helper(const std::string& name, double x, double y, double z, double angle)
{
    const double c = CosDeg(angle), s = SinDeg(angle);
    // A 4 by 4 matrix row by row, with the position in the last column and a counter-clockwise
    // turn about z. At 90 degrees the helper's x axis points along +y.
    return {name, {c, -s, 0, x, s, c, 0, y, 0, 0, 1, z, 0, 0, 0, 1}};
}

// Six separate quads, 24 vertices, so each face keeps its own flat normal. The first corner must
// be the lower one on each axis: swapping one pair would turn the windings against the fixed
// normals.
Mesh Box(const std::string& name, double x0, double y0, double z0, double x1, double y1, double z1, Colour colour)
{
    Mesh mesh = Named(name, colour);
    Quad(mesh, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}, 0, 0, 1);
    Quad(mesh, {{x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {x0, y0, z0}}, 0, 0, -1);
    Quad(mesh, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}}, 0, -1, 0);
    Quad(mesh, {{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}, 0, 1, 0);
    Quad(mesh, {{x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}}, -1, 0, 0);
    Quad(mesh, {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}}, 1, 0, 0);
    return mesh;
}

// A single quad facing up, with no underside.
Mesh Plate(const std::string& name, double x0, double y0, double x1, double y1, double height, Colour colour)
{
    Mesh mesh = Named(name, colour);
    Quad(mesh, {{x0, y0, height}, {x1, y0, height}, {x1, y1, height}, {x0, y1, height}}, 0, 0, 1);
    return mesh;
}

// A single quad facing -y; depth is the y coordinate of its plane, not a thickness.
Mesh Wall(const std::string& name, double x0, double z0, double x1, double z1, double depth, Colour colour)
{
    Mesh mesh = Named(name, colour);
    Quad(mesh, {{x0, depth, z0}, {x1, depth, z0}, {x1, depth, z1}, {x0, depth, z1}}, 0, -1, 0);
    return mesh;
}

// Lays out a grid of rows by latitude, from fromLat up, and columns by longitude, then joins
// neighbouring rows. The step must be positive and divide both 360 and 90 - fromLat, or the
// surface stays open at the seam or the top. The three radii must not be zero.
Mesh Ellipsoid(const std::string& name, double cx, double cy, double cz, double ax, double ay, double az,
               Colour colour, int step, int fromLat)
{
    Mesh mesh = Named(name, colour);
    int rows = 0;
    // Longitudes 0 and 360 both get a vertex, so step 30 makes 13 columns, not 12. This count must
    // match the inner loop, since the indices below rely on it.
    const int row = 360 / step + 1;
    for (int lat = fromLat; lat <= 90; lat += step, ++rows)
        for (int lon = 0; lon <= 360; lon += step) {
            const double ux = CosDeg(lat) * CosDeg(lon), uy = CosDeg(lat) * SinDeg(lon), uz = SinDeg(lat);
            // Dividing by the radii once more gives the true normal of a stretched sphere; the
            // plain direction would be right just for equal radii.
            double nx = ux / ax, ny = uy / ay, nz = uz / az;
            Normalise(nx, ny, nz);
            mesh.vertices.push_back({cx + ax * ux, cy + ay * uy, cz + az * uz, nx, ny, nz});
        }
    for (int i = 0; i + 1 < rows; ++i)
        for (int j = 0; j + 1 < row; ++j) {
            // p and q lie one above the other in adjacent rows. At a pole a whole row falls on one
            // point, so one triangle of each pair there has no area.
            const int p = i * row + j, q = p + row;
            mesh.triangles.insert(mesh.triangles.end(), {p, p + 1, q + 1, p, q + 1, q});
        }
    if (fromLat == 0) {
        // The flat bottom of a dome.
        const int centre = int(mesh.vertices.size());
        // The base needs its own vertices, because the lowest ring already carries sideways
        // normals. The ring is copied from the first row, vertices 0 to row - 1.
        mesh.vertices.push_back({cx, cy, cz, 0, 0, -1});
        for (int j = 0; j < row; ++j) {
            // The new vertex is built from v before push_back may move the storage, so v must not
            // be read after that call.
            const Vertex& v = mesh.vertices[size_t(j)];
            mesh.vertices.push_back({v.x, v.y, v.z, 0, 0, -1});
        }
        for (int j = 0; j + 1 < row; ++j)
            mesh.triangles.insert(mesh.triangles.end(), {centre, centre + 2 + j, centre + 1 + j});
    }
    return mesh;
}

// The side is a strip of vertex pairs, bottom then top, with radial normals for a round look; the
// two caps follow with vertices of their own. With 12 segments that is 26 side vertices and 14 for
// each cap.
Mesh Cylinder(const std::string& name, double cx, double cy, double z0, double z1, double radius, Colour colour,
              int segments)
{
    Mesh mesh = Named(name, colour);
    // Runs one past the last segment, so the seam has a second pair and the strip needs no
    // wrap-around index.
    for (int k = 0; k <= segments; ++k) {
        const double a = 360.0 * k / segments, c = CosDeg(a), s = SinDeg(a);
        mesh.vertices.push_back({cx + radius * c, cy + radius * s, z0, c, s, 0});
        mesh.vertices.push_back({cx + radius * c, cy + radius * s, z1, c, s, 0});
    }
    for (int k = 0; k < segments; ++k) {
        const int p = 2 * k;
        mesh.triangles.insert(mesh.triangles.end(), {p, p + 2, p + 3, p, p + 3, p + 1});
    }
    // End 0 is the bottom and end 1 the top. The bottom fan runs the other way round so that it
    // faces down.
    for (int end = 0; end < 2; ++end) {
        const double z = end ? z1 : z0, nz = end ? 1 : -1;
        const int centre = int(mesh.vertices.size());
        mesh.vertices.push_back({cx, cy, z, 0, 0, nz});
        for (int k = 0; k <= segments; ++k) {
            const double a = 360.0 * k / segments;
            mesh.vertices.push_back({cx + radius * CosDeg(a), cy + radius * SinDeg(a), z, 0, 0, nz});
        }
        for (int k = 0; k < segments; ++k)
            if (end)
                mesh.triangles.insert(mesh.triangles.end(), {centre, centre + 1 + k, centre + 2 + k});
            else
                mesh.triangles.insert(mesh.triangles.end(), {centre, centre + 2 + k, centre + 1 + k});
    }
    return mesh;
}

// A gable roof with its ridge along x, halfway between y0 and y1, and no underside.
Mesh Roof(const std::string& name, double x0, double y0, double x1, double y1, double z0, double z1, Colour colour)
{
    Mesh mesh = Named(name, colour);
    const double ym = (y0 + y1) / 2;
    // The slope's direction turned by a right angle: for a half width of 4 and a rise of 3 it is
    // (0, -3, 4), normalised to (0, -0.6, 0.8). The other slope mirrors y.
    double ny = -(z1 - z0), nz = ym - y0, nx = 0;
    Normalise(nx, ny, nz);
    Quad(mesh, {{x0, y0, z0}, {x1, y0, z0}, {x1, ym, z1}, {x0, ym, z1}}, 0, ny, nz);
    Quad(mesh, {{x1, y1, z0}, {x0, y1, z0}, {x0, ym, z1}, {x1, ym, z1}}, 0, -ny, nz);
    Triangle(mesh, {x0, y1, z0}, {x0, y0, z0}, {x0, ym, z1});
    Triangle(mesh, {x1, y0, z0}, {x1, y1, z0}, {x1, ym, z1});
    return mesh;
}

// Four sides meeting above the centre of the rectangle, each with its normal taken from its
// corners; the base is left open.
Mesh Pyramid(const std::string& name, double x0, double y0, double x1, double y1, double z0, double z1, Colour colour)
{
    Mesh mesh = Named(name, colour);
    const std::array<double, 3> tip = {(x0 + x1) / 2, (y0 + y1) / 2, z1};
    Triangle(mesh, {x0, y0, z0}, {x1, y0, z0}, tip);
    Triangle(mesh, {x1, y0, z0}, {x1, y1, z0}, tip);
    Triangle(mesh, {x1, y1, z0}, {x0, y1, z0}, tip);
    Triangle(mesh, {x0, y1, z0}, {x0, y0, z0}, tip);
    return mesh;
}

std::string TextNumber(double value, int decimals)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    // No "-0.000": a value that rounds to zero is written as zero.
    const std::string written = text;
    // With five decimals, -0.000001 prints as "-0.00000" and loses its sign, while "-0.00001"
    // holds another digit and keeps it.
    if (written[0] == '-' && written.find_first_not_of("-0.") == std::string::npos)
        return written.substr(1);
    return written;
}

// Materials and meshes are referred to by their position in the lists, so each mesh's material
// must be a valid index. A mesh with bones also needs one entry in vertexBones per vertex, itself
// an index into bones.
std::string TextModelBytes(const TextModel& model)
{
    const auto num = [&model](double v) { return TextNumber(v, model.decimals); };
    std::string t = "#!TXT#MODEL#\r\nMODEL \"" + model.name + "\"\r\nEXPORT_VERSION 4\r\nMATERIAL_LIST\r\n";
    for (size_t i = 0; i < model.materials.size(); ++i)
        t += "  MATERIAL " + std::to_string(i) + " " + MaterialText(model.materials[i]) + " END_OF_MATERIAL\r\n";
    t += "END_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\n";
    for (size_t i = 0; i < model.meshes.size(); ++i)
        t += "  MESH " + std::to_string(i) + " USES " + std::to_string(model.meshes[i].material) + "\r\n";
    t += "END_OF_MATERIAL_TABLE\r\n";
    for (const HelperDesc& h : model.helpers) {
        t += "BASIC_HELPER \"" + h.name + "\" TYPE 0 PIVOT";
        for (double v : h.matrix)
            t += " " + num(v);
        t += " END_OF_HELPER \"" + h.name + "\"\r\n";
    }
    for (const TextMesh& m : model.meshes) {
        const bool skinned = !m.bones.empty();
        // A skinned mesh first names its bones with their rest matrices, row by row.
        t += std::string(skinned ? "ANIMATED_MESH" : "MESH") + " \"" + m.name + "\"\r\n";
        if (skinned) {
            t += "LINKINFO LINK_TYPE SKIN BONES " + std::to_string(m.bones.size()) + "\r\n";
            for (const SkinBone& b : m.bones)
                t += "  BONE \"" + b.name + "\" PIVOT 1 0 0 " + num(b.x) + " 0 1 0 " + num(b.y) + " 0 0 1 " + num(b.z) +
                     " 0 0 0 1 END_OF_BONE\r\n";
            t += "END_OF_BONES END_OF_LINKINFO\r\n";
        }
        // Position, texture coordinates when carried, normal and colour in each vertex.
        t += std::string("FIXED_VERTEX_ATTRIBS 4 3 ") + (model.texCoords ? "2" : "0") + " 3 4\r\n" +
             (skinned ? "WVERTS " : "VERTS ") + std::to_string(m.vertices.size()) + "\r\n";
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            const TextVertex& v = m.vertices[i];
            t += num(v.x) + " " + num(v.y) + " " + num(v.z) + " ";
            if (model.texCoords)
                t += num(v.u) + " " + num(v.v) + " ";
            t += num(v.nx) + " " + num(v.ny) + " " + num(v.nz) + " " + num(v.colour.r) + " " + num(v.colour.g) + " " +
                 num(v.colour.b) + " " + num(v.colour.a);
            if (skinned)
                t += " 1 1 \"" + m.bones[size_t(m.vertexBones[i])].name + "\"";
            t += "\r\n";
        }
        // COUNT is the number of indices, three per triangle: a box writes 36.
        t += "PRIMITIVE_GEOMETRY_GROUPS 1\r\nGROUP 0 TYPE_LIST\r\nCOUNT " + std::to_string(m.triangles.size()) + "\r\n";
        // Breaks the line after twelve indices, four triangles, and after the last one; the single
        // condition keeps a list of exactly 12 or 24 from ending in an empty line.
        for (size_t i = 0; i < m.triangles.size(); ++i)
            t += std::to_string(m.triangles[i]) + (i + 1 == m.triangles.size() || i % 12 == 11 ? "\r\n" : " ");
        t += "END_OF_GROUP 0\r\nEND_OF_MESH \"" + m.name + "\"\r\n";
    }
    t += "END_OF_MODEL\r\n";
    return t;
}

// Sets neither the decimals nor the texture coordinate switch, which keep TextModel's defaults.
std::string ModelText(const ModelDesc& model, Light light)
{
    TextModel text;
    text.name = model.name;
    text.materials = model.materials;
    text.helpers = model.helpers;
    for (const Mesh& m : model.meshes)
        text.meshes.push_back(TextMeshOf(m, light));
    return TextModelBytes(text);
}

TextMesh TextMeshOf(const Mesh& m, Light light)
{
    TextMesh mesh;
    mesh.name = m.name;
    mesh.material = m.material;
    mesh.triangles = m.triangles;
    for (const Vertex& v : m.vertices) {
        // Without baked light the factor is 1 and the mesh colour passes unchanged. Alpha is never
        // shaded, so transparency does not depend on a face's direction.
        const double shade = light == Light::Baked ? Shade(v) : 1;
        TextVertex w;
        w.x = v.x, w.y = v.y, w.z = v.z;
        w.nx = v.nx, w.ny = v.ny, w.nz = v.nz;
        w.colour = {m.colour.r * shade, m.colour.g * shade, m.colour.b * shade, m.colour.a};
        mesh.vertices.push_back(w);
    }
    return mesh;
}

// The eye sits on the -y side of the target and above it: distance 100 at elevation 30 puts it
// about 86.6 back and 50 up.
std::array<double, 3> CameraEye(const std::array<double, 3>& target, double distance, double elevation)
{
    return {target[0], target[1] - distance * CosDeg(elevation), target[2] + distance * SinDeg(elevation)};
}

std::string CameraText(const std::string& name, const std::array<double, 3>& target, double distance,
                       double elevation, double fov)
{
    // Looking along +y tilted down by the elevation: the view turns the world about x by
    // -(90 - elevation) degrees after moving the eye to the origin.
    const std::array<double, 3> eye = CameraEye(target, distance, elevation);
    std::string t = "#!TXT#CAMERA#\r\nCAMERA \"" + name + "\"\r\nEXPORT_VERSION 4\r\n";
    // The position is written negated, as the shift that brings the eye to the origin.
    t += "POS " + Num(-eye[0]) + " " + Num(-eye[1]) + " " + Num(-eye[2]) + "\r\n";
    t += "ROTAXIS 1 0 0\r\n";
    // Elevation 30 gives -60 degrees, written as -1.04720 radians; at 90 the camera looks straight
    // down and the angle is zero.
    t += "ROTANGLE " + Num(-(90 - elevation) * PI / 180) + "\r\n";
    t += "FOV " + Num(fov * PI / 180) + "\r\n";
    t += "PERSPECTIVE TRUE\r\n";
    t += "END_OF_CAMERA \"" + name + "\"\r\n";
    return t;
}

}   // namespace modelgen
