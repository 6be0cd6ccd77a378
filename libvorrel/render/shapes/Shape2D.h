#pragma once

// A list of 2D vector objects read from a LIST_OF_2D_OBJECTS keyword file: outlines with holes and
// sub-outlines, colours, border and fill settings and an optional texture. Beyond loading it holds
// the geometry the strategic globe builds on: drawing coordinates to longitude and latitude, wrapped
// longitudes, outlines on a sphere cut into convex pieces, point-inside tests, edge lists and meshes
// swept along a great-circle arc. Loading returns -1 on a malformed file and keeps the objects read
// before the fault. Main thread only.

#include <string>
#include <vector>

class Loader;
class MaterialManager;
class Matrix4;
class MemoryUsageReport;
class MeshBase;
class MeshManager;

struct Shape2DHole
{
    std::vector<float> vertices;   // x, y pairs
    std::vector<float> colours;    // r, g, b, a per vertex, or empty
    int count = 0;
};

struct Shape2DPolygon
{
    std::vector<float> vertices;   // x, y pairs as read (reoriented at load)
    std::vector<float> colours;    // r, g, b, a per vertex, or empty
    int count = 0;
    // The outline with its holes joined in; the vertices themselves until a hole is joined.
    std::vector<float> merged;
    int mergedCount = 0;
    std::vector<float> sphere;     // x, y, z per merged vertex, or empty
    std::vector<Shape2DHole> holes;             // the holes not joined
    std::vector<Shape2DHole> joinedHoles;       // the holes joined into the merged outline, as read
    std::vector<std::vector<int>> pieces;       // convex pieces: indices into the merged vertices
};

struct Shape2DObject
{
    bool filled = false;
    bool open = false;
    float borderWidth[2] = {1.0f, 1.0f};
    float borderColour[3] = {0, 0, 0};
    std::string textId;
    std::string texture;
    int currentTextureShape = 0;
    int shapesInTexture = 0;
    int normalsMode = 0;           // 0 none, 1 smooth, 2 sharp
    float backgroundColour[3] = {0, 0, 0};
    float backgroundCmyk[4] = {0, 0, 0, 0};
    std::vector<Shape2DPolygon> polygons;   // sub-objects in file order, then the object's own outline
};

struct Shape2DEdgeList
{
    std::vector<float> vertices;   // x, y pairs of the distinct points
    int vertexCount = 0;
    std::vector<int> edges;        // pairs of point indices
    int edgeCount = 0;
};

class Shape2D
{
public:
    Shape2D();
    virtual ~Shape2D();

    virtual int Load(Loader& loader);                       // 0, or -1 for a malformed file
    virtual void ReportMemory(MemoryUsageReport& report) const;

    int LoadFromFile(const char* fileName);                 // from the global archive; -1 when missing

    void MapToGeo();
    void WrapLongitudes();
    void ProjectToSphere(float radius);
    bool ContainsPoint(int object, float longitude, float latitude) const;
    void BuildEdgeList(Shape2DEdgeList& out) const;
    float GetObjectWidth(int object) const;
    float GetObjectMinX(int object) const;

    // The managers that the mesh and material builders register with (not owned). Without a mesh
    // manager no mesh is built.
    void SetManagers(MeshManager* meshes, MaterialManager* materials);
    // A material "ShapeMat" of the object's texture in its background colour, shared with an equal
    // one; its id without a reference (the caller takes one). 0 for an object without a texture, and
    // without a material manager.
    int CreateShapeMaterial(int object);
    // Sweeps the first outline of the object (in its x, y plane) about the X axis on a circle of the
    // radius whose centre is (0, -radius, 0), for the arc angle in degrees, rings every angle step
    // (above 0.01 degrees), then transforms by the matrix (may be null). The cuts at both ends pass
    // through the origin of the result, where the matrix is expected to put the circle's centre;
    // c and d slant the start cut, e and f the end cut (degrees). out: a mesh of the mesh manager
    // with one reference and one indexed triangle list, or null when nothing is left after the cuts
    // or the object has no outline.
    void BuildSweptMesh(MeshBase*& out, int object, float radius, float arcAngle, float angleStep, float c, float d,
                        float e, float f, const Matrix4* matrix);
    // The object swept along the great circle from (longitude 1, latitude 1) to (longitude 2,
    // latitude 2) on a sphere of the radius round the origin, in degrees. The start and end points
    // (longitude, latitude pairs; may be null) are the neighbouring tracks' other ends: each end is
    // cut at the smallest half-angle to them so that tracks meeting there do not overlap. out is null
    // for equal or opposite ends.
    void BuildTrackMesh(MeshBase*& out, int object, float longitude1, float latitude1, float longitude2,
                        float latitude2, float radius, const std::vector<float>* startPoints,
                        const std::vector<float>* endPoints);
    // Every corner of a piece (indices into the polygon's merged vertices) turns left.
    bool IsConvexPiece(const Shape2DPolygon& polygon, const std::vector<int>& piece) const;

    const std::vector<Shape2DObject>& GetObjects() const { return m_objects; }
    std::vector<Shape2DObject>& GetObjects() { return m_objects; }
    const std::string& GetTimestamp() const { return m_timestamp; }
    const float* GetBoundingBox() const { return m_box; }   // x min, x max, y min, y max

    // The two passes that end a load: outlines counter-clockwise and holes clockwise (closed objects
    // only), then every hole that lies inside its object joined into the outline.
    void OrientOutlines();
    void JoinHoles();
    // Cuts the merged outline of every polygon of every closed object into convex pieces.
    void DecomposeConvex();

private:
    int ReadObject(Loader& loader, Shape2DObject& object);
    int ReadHoles(Loader& loader, Shape2DPolygon& polygon);
    int ReadSubObjects(Loader& loader, Shape2DObject& object);
    bool CornerConvex(const Shape2DPolygon& polygon, int a, int b, int c) const;
    void DecomposePolygon(Shape2DPolygon& polygon) const;
    bool JoinHole(Shape2DPolygon& polygon, const Shape2DHole& hole) const;

    float m_box[4] = {0, 0, 0, 0};
    std::vector<Shape2DObject> m_objects;
    std::string m_timestamp;
    MeshManager* m_meshManager = nullptr;           // not owned
    MaterialManager* m_materialManager = nullptr;   // not owned
};
