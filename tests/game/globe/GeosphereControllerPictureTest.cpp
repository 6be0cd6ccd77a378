// The globe matrix drawn by OpenGL in a real Mesa context: a grey globe with coloured marks at known
// longitudes and latitudes, seen by a camera off every axis. A mark must land on the pixel its
// projected point names, the looked-at mark in the middle, north up and east to the right, and a
// mark on the far side hidden behind the globe.

#include "game/globe/geosphere/GeosphereController.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/core/math/Vector4.h"
#include "tests/libvorrel/render/GLTestContext.h"

#include "tests/game/globe/ScenePicture.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdint>
#include <vector>

using scenepicture::ViewFrom;
using scenepicture::ProjectToPixel;

namespace {
constexpr double PI = 3.14159265358979323846;

Vector3 OnSphere(double longitude, double latitude, double radius)
{
    const double lon = longitude * PI / 180, lat = latitude * PI / 180;
    return Vector3(float(radius * std::cos(lat) * std::cos(lon)), float(radius * std::cos(lat) * std::sin(lon)),
                   float(radius * std::sin(lat)));
}

// A perspective frustum whose sides at distance 1 are at ±0.33.
Matrix4 Projection()
{
    const float n = 1, f = 2000, s = 0.33f;
    Matrix4 p;
    p.SetZero();
    p[0] = n / s;
    p[5] = n / s;
    p[10] = -(f + n) / (f - n);
    p[11] = -1;
    p[14] = -2 * f * n / (f - n);
    return p;
}

// The pixel (x from the left, y from the bottom) that the point projects to.
void ProjectToPixel(const Matrix4& projection, const Matrix4& modelView, const Vector3& point, int& x, int& y)
{
    Vector4 eye, clip;
    modelView.Transform(Vector4(point.x, point.y, point.z, 1), eye);
    projection.Transform(eye, clip);
    x = int(std::floor((clip.x / clip.w + 1) * 0.5 * gltest::WIDTH));
    y = int(std::floor((clip.y / clip.w + 1) * 0.5 * gltest::HEIGHT));
}

void DrawGlobe()
{
    glColor3ub(90, 90, 90);
    for (int lat = -90; lat < 90; lat += 10) {
        glBegin(GL_TRIANGLE_STRIP);
        for (int lon = -180; lon <= 180; lon += 10) {
            const Vector3 a = OnSphere(lon, lat, 100), b = OnSphere(lon, lat + 10, 100);
            glVertex3f(a.x, a.y, a.z);
            glVertex3f(b.x, b.y, b.z);
        }
        glEnd();
    }
}

void DrawMark(double longitude, double latitude, uint8_t r, uint8_t g, uint8_t b)
{
    const Vector3 p = OnSphere(longitude, latitude, 103);
    glColor3ub(r, g, b);
    glBegin(GL_POINTS);
    glVertex3f(p.x, p.y, p.z);
    glEnd();
}

bool Near(const std::vector<uint8_t>& pixels, int x, int y, uint32_t rgba)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px >= 0 && py >= 0 && px < gltest::WIDTH && py < gltest::HEIGHT &&
                gltest::PixelAt(pixels, px, py) == rgba)
                return true;
        }
    return false;
}

int CountOf(const std::vector<uint8_t>& pixels, uint32_t rgba)
{
    int count = 0;
    for (int y = 0; y < gltest::HEIGHT; ++y)
        for (int x = 0; x < gltest::WIDTH; ++x)
            count += gltest::PixelAt(pixels, x, y) == rgba;
    return count;
}
}   // namespace

TEST(GeosphereControllerPicture, MarksLandWhereTheirPointsProject)
{
    if (!gltest::Available())
        GTEST_SKIP() << "no GL context";
    const Matrix4 view = ViewFrom(250, -500, 180);
    const Matrix4 projection = Projection();

    GeosphereController controller;
    const Vector3 far = OnSphere(30, 20, 900);
    controller.LookAt(far.x, far.y, far.z, 0, 0, 0, 0, 100);
    controller.Update(800);
    Matrix4 globe;
    controller.GetGlobeMatrix(globe, view);
    Matrix4 modelView = globe;
    modelView.PostMultiply(view);

    gltest::BeginFrame();
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.m);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView.m);
    glPointSize(3);
    DrawGlobe();
    DrawMark(30, 20, 255, 0, 0);      // looked at
    DrawMark(55, 38, 0, 255, 0);      // north-east of it
    DrawMark(5, 10, 255, 255, 0);     // south-west of it
    DrawMark(-150, -20, 0, 0, 255);   // the antipode: behind the globe
    const std::vector<uint8_t> pixels = gltest::ReadPixels();
    glDisable(GL_DEPTH_TEST);
    ASSERT_EQ(gltest::GLErrorCode(), 0u);

    const uint32_t RED = 0xff0000ff, GREEN = 0x00ff00ff, YELLOW = 0xffff00ff, BLUE = 0x0000ffff, GREY = 0x5a5a5aff;
    // The globe fills the middle of the picture.
    EXPECT_GT(CountOf(pixels, GREY), 1500);
    EXPECT_EQ(gltest::PixelAt(pixels, 2, 2), 0x000000ffu);
    EXPECT_TRUE(Near(pixels, 32, 32, RED));

    struct Mark { double lon, lat; uint32_t rgba; };
    const Mark marks[] = {{30, 20, RED}, {55, 38, GREEN}, {5, 10, YELLOW}};
    for (const Mark& m : marks) {
        SCOPED_TRACE(testing::Message() << m.lon << " " << m.lat);
        int x = 0, y = 0;
        ProjectToPixel(projection, modelView, OnSphere(m.lon, m.lat, 103), x, y);
        EXPECT_TRUE(Near(pixels, x, y, m.rgba)) << x << " " << y;
    }
    // Without the projection: north-east is up and to the right, south-west down and to the left.
    int gx = 0, gy = 0, yx = 0, yy = 0;
    for (int y = 0; y < gltest::HEIGHT; ++y)
        for (int x = 0; x < gltest::WIDTH; ++x) {
            if (gltest::PixelAt(pixels, x, y) == GREEN)
                gx = x, gy = y;
            if (gltest::PixelAt(pixels, x, y) == YELLOW)
                yx = x, yy = y;
        }
    EXPECT_GT(gx, 36);
    EXPECT_GT(gy, 36);
    EXPECT_LT(yx, 30);
    EXPECT_LT(yy, 30);
    EXPECT_EQ(CountOf(pixels, BLUE), 0);
}
