// The debug drawing of a tree's cells with GL immediate mode.

#include "libvorrel/bsp/BSPTree.h"

#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/bsp/BSPSceneLink.h"

#include <GL/gl.h>

#include <cstdint>

namespace {

// Paints the cells of a tree from the farthest to the nearest as seen by the viewer, so that
// blending comes out right without depth writes. DebugDraw refreshes stale cells and fills this
// context, DebugWalk sets the order by the viewer's side of each split plane, and DrawNode draws
// one node according to the tree's debug switches. The context holds plain pointers to the
// caller's data and lives for a single draw.
struct DebugDrawContext
{
    const BSPTree* tree;
    const Vector3* viewer;
    // Indexed by leaf type minus 1; it may be null, and then no object or kind is known.
    const BSPConversionEntry* table;
};

// The colour of a plane material: green marks kind 2 or material bit 0x20, blue the material's
// class bits.
void MaterialColour(int material, int kind, bool addHighBits, float out[4])
{
    // For material 44 (0x2C) bit 0x20 is set, so red is 0 and green 1, and blue is ((44 >> 2) & 7)
    // / 12 = 3 / 12 = 0.25.
    out[0] = (material & 0x20) ? 0.0f : 1.0f;
    out[1] = ((material & 0x20) || kind == 2) ? 1.0f : (kind == 3 ? 0.5f : 0.0f);
    float blue = float((material >> 2) & 7) / 12.0f;
    if (addHighBits && material > 127)
        blue += float((material >> 7) + 7);
    out[2] = blue;
    out[3] = 1.0f;
}

// Sends just the start of each edge, which relies on the edges following one another around the
// polygon. The caller has to open and close the primitive.
void EmitPolygon(const BSPTree& tree, const BSPPolygon& polygon)
{
    for (uint32_t reference : polygon.edges) {
        const Vector3& p = tree.EdgeStart(reference);
        glVertex3f(p.x, p.y, p.z);
    }
}

void DrawWireBox(const BSPNode& node)
{
    const Vector3 lo(node.center.x - node.halfDiag.x, node.center.y - node.halfDiag.y, node.center.z - node.halfDiag.z);
    const Vector3 hi(node.center.x + node.halfDiag.x, node.center.y + node.halfDiag.y, node.center.z + node.halfDiag.z);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    for (float z : {lo.z, hi.z}) {
        glBegin(GL_LINE_LOOP);
        glVertex3f(lo.x, lo.y, z);
        glVertex3f(hi.x, lo.y, z);
        glVertex3f(hi.x, hi.y, z);
        glVertex3f(lo.x, hi.y, z);
        glEnd();
    }
    glBegin(GL_LINES);
    for (float x : {lo.x, hi.x})
        for (float y : {lo.y, hi.y}) {
            glVertex3f(x, y, lo.z);
            glVertex3f(x, y, hi.z);
        }
    glEnd();
}

void DrawNode(const DebugDrawContext& context, const BSPNode& node, int depth)
{
    const BSPTree& tree = *context.tree;
    const int limit = tree.debugDrawDepth;
    // With a depth limit and debugDrawSwitch1 set, only nodes exactly at the limit are drawn;
    // leaves that end higher up are left out. A node without polygons is skipped together with its
    // box.
    if (!(limit == -1 || depth == limit || !tree.debugDrawSwitch1) || node.polyhedron.empty())
        return;
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    const int mode = tree.debugDrawMode;
    if (!node.IsLeaf()) {
        if (mode != 2) {
            // The outline goes from red at the root to yellow at depth 20, where green reaches 1.
            glColor4f(1.0f, float(depth) * 0.05f, 0.0f, 1.0f);
            for (const BSPPolygon& polygon : node.polyhedron) {
                glBegin(GL_LINE_LOOP);
                EmitPolygon(tree, polygon);
                glEnd();
            }
        }
    } else {
        // Types of solid leaves start at 1, hence the shift by one. Type 0, the empty leaf, has no
        // entry.
        const BSPConversionEntry* entry = (context.table && node.type >= 1) ? &context.table[node.type - 1] : nullptr;
        bool drawn;
        // Mode 0 shows the empty leaves, modes 1 to 4 the solid ones, and mode 1 leaves out those
        // whose object is hidden. Other modes draw no leaf.
        if (mode == 0)
            drawn = node.type == 0;
        else if (mode >= 1 && mode <= 4)
            drawn = node.type != 0 &&
                    !(mode == 1 && entry && entry->object && BSPSceneLink::IsHidden(*entry->object));
        else
            drawn = false;
        if (drawn) {
            // Without a table the kind is 4095, which matches neither kind tested in
            // MaterialColour. Reading entry->kind relies on a non-zero type being at least 1,
            // which ValidateNode enforces for trees read from a file.
            const int kind = node.type == 0 ? 0 : (context.table ? entry->kind : 4095);
            GLboolean depthWrite = GL_TRUE;
            glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
            // Translucent faces must not block those drawn later. The mask found before is put
            // back after the leaf.
            glDepthMask(GL_FALSE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDisable(GL_ALPHA_TEST);
            for (const BSPPolygon& polygon : node.polyhedron) {
                const BSPPlaneMaterial* found = nullptr;
                for (const BSPPlaneMaterial& pm : node.planeMaterials)
                    if ((pm.plane & ~BSP_PLANE_BACK) == (polygon.plane & BSP_PLANE_INDEX_MASK)) {
                        found = &pm;
                        break;
                    }
                float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
                if (found)
                    MaterialColour(found->material, kind, true, colour);
                else if (mode == 3)
                    continue;
                glColor4fv(colour);
                glBegin(GL_POLYGON);
                EmitPolygon(tree, polygon);
                glEnd();
            }
            for (const BSPPlaneMaterialOutline& outline : node.outlines) {
                float colour[4];
                MaterialColour(outline.material, kind, false, colour);
                glColor4fv(colour);
                glBegin(GL_POLYGON);
                for (const Vector3& p : outline.points)
                    glVertex3f(p.x, p.y, p.z);
                glEnd();
            }
            glDisable(GL_BLEND);
            glDepthMask(depthWrite);
        }
    }
    if (tree.debugDrawSwitch2 && node.HasBox())
        DrawWireBox(node);
    if (lighting)
        glEnable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
}

// Visits the far child, the node itself, then the near child. Leaves and nodes at the depth limit
// are drawn without going further.
void DebugWalk(const DebugDrawContext& context, const BSPNode& node, int depth)
{
    const int limit = context.tree->debugDrawDepth;
    if (node.IsLeaf() || !(limit == -1 || depth < limit)) {
        DrawNode(context, node, depth);
        return;
    }
    const BSPPlane& plane = context.tree->GetPlane(uint32_t(node.plane));
    // A viewer in front of the plane shares the side of children[0], so children[1] is the far
    // one. A viewer exactly on the plane counts as behind.
    const int farSide = plane.normal.Dot(*context.viewer) + plane.d > 0.0f ? 1 : 0;
    if (node.children[farSide])
        DebugWalk(context, *node.children[farSide], depth + 1);
    DrawNode(context, node, depth);
    if (node.children[1 - farSide])
        DebugWalk(context, *node.children[1 - farSide], depth + 1);
}

}  // namespace

void BSPTree::DebugDraw(const Vector3& viewer, const BSPConversionEntry* table)
{
    // Loading marks the cells stale, so they are computed here at the first draw, before the root
    // is tested.
    if (cellsStale)
        ComputeCells();
    if (!root)
        return;
    const DebugDrawContext context{this, &viewer, table};
    DebugWalk(context, *root, 0);
}
