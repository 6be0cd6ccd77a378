// The globe model's debug display and switches: the area overlay labels drawn over the rendered
// globe scene, the refresh of every area, the dummy drawing of the base views, and the markers the
// strategic AI places for missions and mission candidates.

#include "game/globe/geosphere/CGeosphere.h"

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBaseScene.h"
#include "game/globe/geosphere/CGeoScene.h"
#include "game/globe/geosphere/GeoPoint.h"
#include "game/strat/missions/CMission.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "platform/PlatGL.h"

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>

void CGeosphere::ToggleOverlay()
{
    overlayShown = !overlayShown;
}

void CGeosphere::RefreshAllAreas()
{
    for (int a = 0; a < int(geoGameStruct.geoAreasList.size()); ++a)
        RefreshArea(a);
    // The borders the areas reported are drawn by the line meshes.
    RebuildLineMeshes();
}

bool CGeosphere::AreaLabelPoint(int area, float& longitude, float& latitude) const
{
    const Shape2D* shape = m_areasShape.get();
    if (!shape || area < 0)
        return false;
    const std::vector<Shape2DObject>& objects = shape->GetObjects();
    const size_t count = std::min(objects.size(), geoGameStruct.areaOfShapeObject.size());
    for (size_t o = 0; o < count; ++o) {
        if (geoGameStruct.areaOfShapeObject[o] != area)
            continue;
        // The middle of the box round the object's outlines. An object that spans more than half the
        // globe in longitude crosses the date line: its western longitudes are taken one turn on.
        float box[4] = {FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX};
        auto extend = [&](bool shift) {
            for (const Shape2DPolygon& polygon : objects[o].polygons)
                for (size_t v = 0; v + 1 < polygon.vertices.size(); v += 2) {
                    float x = polygon.vertices[v];
                    if (shift && x < 0.0f)
                        x += 360.0f;
                    box[0] = std::min(box[0], x);
                    box[1] = std::max(box[1], x);
                    box[2] = std::min(box[2], polygon.vertices[v + 1]);
                    box[3] = std::max(box[3], polygon.vertices[v + 1]);
                }
        };
        extend(false);
        if (box[0] > box[1])
            return false;   // the object has no vertex
        if (box[1] - box[0] > 180.0f) {
            box[0] = box[2] = FLT_MAX;
            box[1] = box[3] = -FLT_MAX;
            extend(true);
        }
        longitude = (box[0] + box[1]) * 0.5f;
        if (longitude > 180.0f)
            longitude -= 360.0f;
        latitude = (box[2] + box[3]) * 0.5f;
        return true;
    }
    return false;
}

bool CGeosphere::AreaLabelPosition(int area, float position[3]) const
{
    float longitude = 0.0f, latitude = 0.0f;
    const Matrix4* globeMatrix = scene ? scene->GetGlobeMatrix() : nullptr;
    if (!globeMatrix || !AreaLabelPoint(area, longitude, latitude))
        return false;
    Matrix4 placement;
    scene->PlacementMatrix(placement, 1.0f, longitude, latitude);
    Vector3 local;
    placement.TransformPoint(Vector3(0, 0, 0), local);
    Vector3 world;
    globeMatrix->TransformPoint(local, world);
    position[0] = world.x;
    position[1] = world.y;
    position[2] = world.z;
    return true;
}

int CGeosphere::DrawAreaOverlay(const TextPrinter& printer, int windowWidth, int windowHeight) const
{
    UScene* view = scene ? scene->GetScene() : nullptr;
    if (!overlayShown || !view || !view->GetCurrentCamera() || windowWidth <= 0 || windowHeight <= 0 ||
        !plat::HasGLLibrary())
        return 0;
    // A 2D pass over the window, y down, with the state the text needs.
    glPushAttrib(GL_ENABLE_BIT | GL_TRANSFORM_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, double(windowWidth), double(windowHeight), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glEnable(GL_TEXTURE_2D);

    int drawn = 0;
    for (int a = 0; a < int(geoGameStruct.geoAreasList.size()); ++a) {
        float position[3];
        if (!AreaLabelPosition(a, position) || position[1] > OVERLAY_FRONT_Y)
            continue;   // no shape object, or on the far side of the globe
        float x = 0.0f, y = 0.0f, depth = 0.0f;
        view->ProjectPoint(Vector3(position[0], position[1], position[2]), &x, &y, &depth);
        const SubTerritory& area = geoGameStruct.geoAreasList[size_t(a)];
        printer.Printf(OVERLAY_FONT, x, float(windowHeight) - y, 0.0f, area.overlayColour[0], area.overlayColour[1],
                       area.overlayColour[2], area.overlayColour[3], "%.2f", double(area.overlayValue));
        ++drawn;
    }

    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glPopAttrib();
    return drawn;
}

void CGeosphere::SwitchDummyBaseScenes()
{
    CBasesList& bases = geoGameStruct.basesList;
    for (int b = 0; b < bases.Count(); ++b)
        if (CBase* base = bases.Get(b); base && base->baseScene)
            base->baseScene->ToggleLayerMode();
}

void CGeosphere::PlaceCandidateMarker(int origin, int point)
{
    const GeoPoint* at = geoGameStruct.geoPointsList.Get(point);
    if (!scene || !at)
        return;
    Matrix4 placement;
    scene->MissionMarker(at->longitude, at->latitude, placement, origin);
}

void CGeosphere::ShowMissionMarker(CMission& mission)
{
    UpdateMissionMarker(mission.id);
}

void CGeosphere::RefreshMissionMarker(CMission& mission)
{
    UpdateMissionMarker(mission.id);
}
