#pragma once

// Signed areas of outlines and of the convex pieces a shape cuts them into, for the shape tests.

#include "libvorrel/render/shapes/Shape2D.h"

#include <gtest/gtest.h>

#include <vector>

// The signed area of the polygon through the listed points of xy (x, y pairs): positive when it turns
// counter-clockwise.
inline double Area(const std::vector<float>& xy, const std::vector<int>& indices)
{
    double sum = 0;
    for (size_t i = 0; i < indices.size(); ++i) {
        const size_t j = (i + 1) % indices.size();
        sum += double(xy[2 * indices[i]]) * xy[2 * indices[j] + 1] - double(xy[2 * indices[j]]) * xy[2 * indices[i] + 1];
    }
    return sum / 2;
}

// Fans every convex piece of the polygon into triangles, expecting each piece to be convex and each
// triangle to turn left; the sum of the triangles' areas.
inline double PiecesArea(const Shape2D& shape, const Shape2DPolygon& polygon)
{
    double total = 0;
    for (const std::vector<int>& piece : polygon.pieces) {
        EXPECT_TRUE(shape.IsConvexPiece(polygon, piece));
        for (size_t t = 1; t + 1 < piece.size(); ++t) {
            const double area = Area(polygon.merged, {piece[0], piece[t], piece[t + 1]});
            EXPECT_GT(area, 0.0);
            total += area;
        }
    }
    return total;
}
