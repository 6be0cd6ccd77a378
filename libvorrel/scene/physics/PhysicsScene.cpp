/*
 * Answers collision queries by passing a query object to the edge tree of each BSP node that has
 * one, in one case together with a terrain object, and draws debug lines. The query object
 * collects the results, so the order in which trees and terrain see it matters. The scene creates
 * its BSP trees with edges itself, and nodes holding another kind of tree are passed over without
 * error.
 */
#include "libvorrel/scene/physics/PhysicsScene.h"

#include "libvorrel/bsp/BSPTreeWithEdges.h"
#include "libvorrel/bsp/PhysicsQuery.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/graph/SceneNode.h"

#include <GL/gl.h>

#include <cstdint>

// --- terrain ---------------------------------------------------------------------------------------

bool PhysicsTerrain::Test(float, float) const
{
    return false;
}

void PhysicsTerrain::Collide(PhysicsQuery&)
{
}

bool PhysicsTerrain::TestSecond(float, float) const
{
    return false;
}

MemoryUsageReport& PhysicsTerrain::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(uint32_t(sizeof(PhysicsTerrain)), "PhysicsTerrain");
    return report;
}

// --- scene -----------------------------------------------------------------------------------------

PhysicsScene::PhysicsScene()
    : m_terrain(new PhysicsTerrain())
{
}

PhysicsScene::~PhysicsScene()
{
    ClearCollisionLines();
    ClearSecondList();
    // The terrain must still be alive here, as it is asked who owns it. The constructor has
    // already stored a PhysicsTerrain, so a derived scene that puts in its own has to delete that
    // one first.
    if (m_terrain && m_terrain->IsOwnedByScene())
        delete m_terrain;
    m_terrain = nullptr;
}

BSPTree* PhysicsScene::CreateBSPTree() const
{
    return new BSPTreeWithEdges();
}

MemoryUsageReport& PhysicsScene::ReportMemory(MemoryUsageReport& report) const
{
    UScene::ReportMemory(report);
    // Leaves out the base part, which the UScene call above reports.
    size_t bytes = sizeof(PhysicsScene) - sizeof(UScene);
    // Pointer slots count by capacity, the objects by the number present: capacity 8 with 5 lines
    // gives 8 pointers and 5 CollisionLine objects.
    bytes += sizeof(CollisionLine*) * m_collisionLines.capacity() + sizeof(CollisionLine) * m_collisionLines.size();
    bytes += sizeof(PhysicsSceneItem*) * m_secondList.capacity() + sizeof(PhysicsSceneItem) * m_secondList.size();
    report.Add(uint32_t(bytes), "PhysicsScene");
    if (m_terrain) {
        MemoryUsageReport terrain;
        report.Merge(m_terrain->ReportMemory(terrain));
    }
    return report;
}

void PhysicsScene::QueryEdgeTreesOfNodes(PhysicsQuery& query)
{
    for (SceneNode* node : GetBSPNodes()) {
        const auto* tree = dynamic_cast<const BSPTreeWithEdges*>(node ? node->GetBSPTree() : nullptr);
        if (tree)
            tree->Query(query);
    }
}

void PhysicsScene::QueryWithTerrain(PhysicsQuery& query)
{
    if (query.mode != 1)
        return;
    // Both sides are asked in either branch; the test only picks who goes first. With the default
    // PhysicsTerrain the trees always come first and the terrain adds nothing.
    if (m_terrain && m_terrain->Test(query.center.x, query.center.y)) {
        m_terrain->Collide(query);
        QueryEdgeTreesOfNodes(query);
    } else {
        QueryEdgeTreesOfNodes(query);
        if (m_terrain)
            m_terrain->Collide(query);
    }
}

void PhysicsScene::QueryEdgeTrees(PhysicsQuery& query)
{
    if (query.mode != 0)
        return;
    QueryEdgeTreesOfNodes(query);
}

void PhysicsScene::DrawEdgeTrees()
{
    for (SceneNode* node : GetBSPNodes()) {
        const auto* tree = dynamic_cast<const BSPTreeWithEdges*>(node ? node->GetBSPTree() : nullptr);
        if (tree)
            tree->DrawEdges();
    }
}

void PhysicsScene::DrawCollisionLines() const
{
    // The lines are still depth tested but leave no depth behind, so they cannot hide what is
    // drawn later. The mask is set back to GL_TRUE at the end whatever it was before.
    glDepthMask(GL_FALSE);
    const bool lighting = glIsEnabled(GL_LIGHTING) == GL_TRUE;
    const bool texturing = glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    for (const auto& line : m_collisionLines) {
        // Moves the line off the surface along its normal: a contact line starting at z = 10 with
        // normal (0, 0, 1) is drawn at z = 12.5, any other at 15.
        const float t = line->contact ? 2.5f : 5.0f;
        if (line->contact)
            glColor3f(0.0f, 0.9f, 0.3f);
        else
            glColor3f(0.7f, 0.0f, 1.0f);
        const Vector3& s = line->start;
        const Vector3& d = line->delta;
        const Vector3& n = line->normal;
        glBegin(GL_LINES);
        glVertex3f(s.x + t * n.x, s.y + t * n.y, s.z + t * n.z);
        glVertex3f(s.x + d.x + t * n.x, s.y + d.y + t * n.y, s.z + d.z + t * n.z);
        glEnd();
    }
    if (lighting)
        glEnable(GL_LIGHTING);
    if (texturing)
        glEnable(GL_TEXTURE_2D);
    glDepthMask(GL_TRUE);
}

void PhysicsScene::ClearCollisionLines()
{
    m_collisionLines.clear();
}

void PhysicsScene::ClearSecondList()
{
    m_secondList.clear();
}
