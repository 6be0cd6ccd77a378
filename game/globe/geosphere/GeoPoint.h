#pragma once

// Globe points: longitude and latitude in float degrees (longitude normally in (-180, 180],
// latitude in [-90, 90]), their spherical form and great-circle distance, and the shared point list
// that globe line segments refer to by index. Main thread.

#include <vector>

class CMDSStream;

struct GeoPoint
{
    GeoPoint() = default;
    GeoPoint(float lon, float lat) : longitude(lon), latitude(lat) {}

    // Radius 1, azimuth and polar angle in radians.
    void ToSpherical(float& radius, float& azimuth, float& polar) const;
    static GeoPoint FromSpherical(float azimuth, float polar);
    // Great-circle distance in degrees.
    float DistanceTo(const GeoPoint& other) const;
    bool NearEquals(const GeoPoint& other) const;     // both coordinates within 0.01
    bool CoarseEquals(const GeoPoint& other) const;   // both coordinates within 1

    // Record "GeoPoint": "longitude", "lattitude".
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    float longitude = 0.0f;
    float latitude = 0.0f;
};

class CGeoPointsList : public std::vector<GeoPoint>
{
public:
    // The index of the first stored point near-equal to (longitude, latitude), else of the point
    // appended for it.
    int AddUnique(float longitude, float latitude);
    const GeoPoint* Get(int index) const;   // null outside the list

    // Record "GeoPointsList" with the array "ListOfGeoPoints"; state content only, points reloaded
    // by position.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
};
