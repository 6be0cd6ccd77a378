/*
 * Converts points between degrees and spherical radians, compares them with fixed tolerances and
 * keeps the list in which near-equal points share one entry. The list hands out plain indices, and
 * Get turns an index back into a point. An index stays good as long as points are only appended.
 */
#include "game/globe/geosphere/GeoPoint.h"

#include <cmath>
#include <cstdlib>

namespace {
constexpr float DEG_TO_RAD = 0.017453292f;
constexpr float RAD_TO_DEG = 57.29578f;
}

void GeoPoint::ToSpherical(float& radius, float& azimuth, float& polar) const
{
    radius = 1.0f;
    azimuth = longitude * DEG_TO_RAD;
    // The polar angle counts from the north pole: latitude 90 gives 0, latitude -90 gives pi.
    polar = (90.0f - latitude) * DEG_TO_RAD;
}

GeoPoint GeoPoint::FromSpherical(float azimuth, float polar)
{
    GeoPoint point;
    point.latitude = 90.0f - polar * RAD_TO_DEG;
    point.longitude = azimuth * RAD_TO_DEG;
    // An azimuth of 270 degrees becomes -90. Only one turn is taken off.
    if (point.longitude > 180.0f)
        point.longitude -= 360.0f;
    return point;
}

float GeoPoint::DistanceTo(const GeoPoint& other) const
{
    const double lon1 = double(longitude) * DEG_TO_RAD, lat1 = double(latitude) * DEG_TO_RAD;
    const double lon2 = double(other.longitude) * DEG_TO_RAD, lat2 = double(other.latitude) * DEG_TO_RAD;
    double c = std::cos(lon1 - lon2) * std::cos(lat1) * std::cos(lat2) + std::sin(lat1) * std::sin(lat2);
    // Rounding can push the cosine of equal or opposite points just past 1.
    if (c > 1.0)
        c = 1.0;
    if (c < -1.0)
        c = -1.0;
    return static_cast<float>(std::fabs(std::acos(c)) * RAD_TO_DEG);
}

bool GeoPoint::NearEquals(const GeoPoint& other) const
{
    return std::fabs(longitude - other.longitude) <= 0.01f && std::fabs(latitude - other.latitude) <= 0.01f;
}

bool GeoPoint::CoarseEquals(const GeoPoint& other) const
{
    return std::fabs(longitude - other.longitude) <= 1.0f && std::fabs(latitude - other.latitude) <= 1.0f;
}

int CGeoPointsList::AddUnique(float lon, float lat)
{
    const GeoPoint point(lon, lat);
    // The first match wins, so the result depends on the order in which points were added.
    for (size_t i = 0; i < size(); ++i)
        if ((*this)[i].NearEquals(point))
            return static_cast<int>(i);
    push_back(point);
    return static_cast<int>(size()) - 1;
}

const GeoPoint* CGeoPointsList::Get(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= size())
        return nullptr;
    // The pointer goes stale once AddUnique makes the vector grow.
    return &(*this)[static_cast<size_t>(index)];
}
