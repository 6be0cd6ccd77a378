#pragma once

class AABBox;
class Matrix4;
class Vector2;
class Vector3;
struct ViewVolume;

// Geometric tests against rectangles, triangles, cylinders, cones and the view frustum; pure
// functions in single precision. A triangle is three consecutive Vector3 vertices.

// The ray o + t d against the rectangle [min, max]: t = the smallest crossing of an edge (negative
// ones included); false with t = 1e9 when no edge is crossed.
bool RayHitsRect2D(const Vector2& o, const Vector2& d, const Vector2& min, const Vector2& max,
                   float& t);
// The line p + s d against the segment e0-e1 in the x-y plane, when the two are coplanar.
bool LineHitsEdge(const Vector3& p, const Vector3& d, const Vector3& e0, const Vector3& e1);
// The whole line p + s d against the closed triangle p0 p1 p2.
bool LineHitsTriangle(const Vector3& p, const Vector3& d, const Vector3& p0, const Vector3& p1,
                      const Vector3& p2);
// The ray p + s d (s >= 0) against the closed solid cylinder about the vertical axis through c,
// reaching height / 2 above and below c. A zero direction misses.
bool RayHitsCylinder(const Vector3& p, const Vector3& d, const Vector3& c, float height,
                     float radius);
// Squared distance from p to the triangle; the closest point is t0 + s (t1 - t0) + t (t2 - t0).
// s and t may be null.
float PointTriangleDistanceSquared(const Vector3& p, const Vector3* triangle, float* s, float* t);
// axis must be a unit vector; angleDeg is the cone's half-angle in degrees.
bool SphereIntersectsCone(const Vector3& center, float radius, const Vector3& vertex,
                          const Vector3& axis, float angleDeg);
// axis must be a unit vector; cosAngle is the cosine of the cone's half-angle.
bool ConeIntersectsTriangle(const Vector3* triangle, const Vector3& axis, const Vector3& vertex,
                            float cosAngle);
// The box, placed by mat when mat is not null, against the view volume.
bool FrustumIntersectsBox(const Matrix4* mat, const AABBox& box, const ViewVolume& frustum);
