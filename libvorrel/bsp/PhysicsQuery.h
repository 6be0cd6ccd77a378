#pragma once

// The collision volume of a character part as the edge trees and the physics scene see it: a mode,
// a centre and a radius, and a contact list that the character animation keeps. The trees offer it
// face contacts (made by the query object itself from a cell polygon) and edge contacts (made by the
// tree); an accepted contact belongs to the query object, a refused one is released at once.
// The character animation derives its collision caches from these classes; libvorrel only calls them.
// Main thread only.

#include "libvorrel/core/math/LineSeg3.h"
#include "libvorrel/core/math/Vector3.h"

#include <cstdint>
#include <memory>

class BSPTree;
struct BSPPolygon;

// A convex edge where two real faces of one cell meet.
struct SceneEdge
{
    LineSeg3 segment;                        // the edge's first point and its edge vector
    Vector3 normal{0.0f, 0.0f, 0.0f};       // unit, between the two faces
    float convexity = 0.0f;                  // a cosine: how sharply the faces meet
    int32_t edge = -1;                       // index in the tree's edge pool
    int32_t other = -1;
    int32_t soft = 0;
};

// A real face of a cell, turned towards the inside of the cell.
class FaceContact
{
public:
    virtual ~FaceContact() = default;
    virtual int GetPointCount() const = 0;
    bool IsUsable() const { return GetPointCount() > 2; }
    // False when the point lies more than one unit outside an edge line.
    virtual bool ContainsPoint(const Vector3& point) const = 0;
    virtual float DistanceToEdges(const Vector3& point) const = 0;   // to the nearest edge segment
};

class PhysicsQuery
{
public:
    virtual ~PhysicsQuery() = default;

    // A face contact of the polygon of a cell of tree (planes, points and edges come from tree).
    virtual std::unique_ptr<FaceContact> MakeFaceContact(const BSPPolygon& polygon, const BSPTree& tree) const = 0;
    // False (the contact is released) when an equal contact is already held.
    virtual bool AddFaceContact(std::unique_ptr<FaceContact> contact, float distance) = 0;
    virtual bool AddEdgeContact(std::unique_ptr<SceneEdge> contact, float distance) = 0;
    bool IsWithinReach(float distance) const { return distance <= radius; }

    // Edge trees: 0 collects edge contacts, anything else face contacts. The physics scene's
    // terrain-aware query acts on mode 1, its plain edge-tree query on mode 0.
    int mode = 0;
    Vector3 center{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};
