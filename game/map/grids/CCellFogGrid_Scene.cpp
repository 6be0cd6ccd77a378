// The line-of-sight grid's meshes in a tactical scene: every model leaf below the scene root with a
// mesh is one object of one mesh, its vertices in world space. The meshes' materials take the
// "fogOfWar" effect and the meshes a per-vertex "LOSKoef" value; a value is written only while the
// leaf still holds the same mesh and the mesh still has the vertex.

#include "game/map/grids/CCellFogGrid.h"

#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneModelNodes.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <memory>
#include <vector>

namespace {

// Passed to the program and material managers to find the effect's id; PrepareMesh and
// DisableEffect then work with that id.
constexpr const char* EFFECT = "fogOfWar";
// Names both the program parameter and the mesh attribute, so ValuePtr can still find the values
// by name when no parameter id was found.
constexpr const char* VALUE = "LOSKoef";
constexpr int PARAMETER_SEMANTIC = 8;

// Leaves are gathered once, at construction, and an object number is an index into m_leaves.
// Entries are not removed when a leaf changes its mesh; MeshOf then yields null and the object
// acts as one without vertices, so the numbers held in the grid's vertex lists keep their meaning.
class CSceneFogMeshes : public ICellFogScene
{
public:
    explicit CSceneFogMeshes(CTactScene& scene) : m_scene(scene)
    {
        UScene* engine = scene.GetScene();
        if (engine && engine->GetSceneRoot())
            Collect(engine->GetSceneRoot());
        const SceneResources resources = SceneResources::Get();
        m_programs = resources.programs;
        m_materials = resources.materials;
        // Without a program manager both ids stay -1: ProgramsAvailable then answers false, and
        // PrepareMesh and DisableEffect leave the materials alone.
        if (m_programs) {
            m_effect = m_programs->GetEffectId(EFFECT);
            m_parameter = m_programs->FindParameter(VALUE, PARAMETER_SEMANTIC, 1, 1);
        }
    }

    bool ProgramsAvailable() const override
    {
        // The parameter id is not required here, since ValuePtr can fall back on the attribute's
        // name.
        return m_programs && m_materials && m_programs->IsKindEnabled(PK_GLSL_FRAGMENT) && m_effect >= 0;
    }
    bool GetBox(Vector3& lo, Vector3& hi) override
    {
        UScene* engine = m_scene.GetScene();
        if (!engine || !engine->UpdateBoundingBox())
            return false;
        const AABBox& box = engine->GetBoundingBox();
        lo = box.min;
        hi = box.max;
        return true;
    }
    int GetObjectCount() const override { return int(m_leaves.size()); }
    int GetMeshCount(int) const override { return 1; }
    int GetVertexCount(int o, int) const override
    {
        const MeshBase* mesh = MeshOf(o);
        return mesh ? mesh->GetVertexCount() : 0;
    }
    // On false neither output is written. A mesh with fewer than three normal components gets +z
    // as its normal, so the caller can still choose a cell by direction.
    bool GetVertex(int o, int, int v, Vector3& p, Vector3& n) const override
    {
        const MeshBase* mesh = MeshOf(o);
        if (!mesh || v < 0 || v >= mesh->GetVertexCount())
            return false;
        const float* vertex = mesh->GetVertex(v);
        const Vector3 local(vertex[0], vertex[1], vertex[2]);
        Vector3 normal(0.0f, 0.0f, 1.0f);
        if (mesh->GetVertexTypeCount(VC_NORMAL) >= 3) {
            const float* nn = vertex + mesh->GetComponentOffset(VC_NORMAL);
            normal = Vector3(nn[0], nn[1], nn[2]);
        }
        const Matrix4* world = m_leaves[size_t(o)].leaf->GetWorldMatrix();
        // A leaf without a world matrix has its local coordinates taken as world ones.
        if (!world) {
            p = local;
            n = normal;
            return true;
        }
        world->TransformPoint(local, p);
        Matrix4TransformNormal(*world, normal, n);
        return true;
    }
    // Must run before WriteValue can succeed on a mesh that lacks the attribute, because it is
    // this method that creates the slots.
    void PrepareMesh(int o, int) override
    {
        SLeaf& entry = m_leaves[size_t(o)];
        MeshBase* mesh = MeshOf(o);
        if (!mesh)
            return;
        const int material = entry.leaf->GetMaterialId();
        // The effect is added to a local copy of the material, which is registered under its own
        // id and given to this leaf. Other users of the old id are thus not switched to the fog
        // effect along with it.
        if (m_materials && m_effect >= 0 && !m_materials->HasEffect(material, m_effect, true)) {
            Material copy;
            if (m_materials->GetMaterial(copy, material)) {
                copy.AddEffect(m_effect);
                const int made = m_materials->CreateMaterial(copy, false);
                if (made >= 0 && made != material)
                    entry.leaf->SetMaterial(made);
            }
        }
        if (!mesh->HasGenericAttrib(VALUE)) {
            MeshGenericAttrib attribute;
            attribute.id = m_parameter;
            attribute.name = VALUE;
            attribute.semantic = GAS_GENERIC;
            const float zero[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            mesh->AddGenericAttrib(attribute, false, zero);
        }
        const int id = m_parameter;
        // A mesh that already had the attribute may hold values from an earlier grid. The loop
        // brings those back to 0, the value that matches the unseen state.
        for (int v = 0; v < mesh->GetVertexCount(); ++v)
            if (float* value = ValuePtr(*mesh, v, id))
                *value = 0.0f;
        mesh->UploadGenericBuffer();
    }
    // Changes the mesh's own array and does not upload it; UploadObject has to follow before the
    // new shade can be drawn. This lets many writes share one upload.
    bool WriteValue(int o, int, int v, float value) override
    {
        MeshBase* mesh = MeshOf(o);
        if (!mesh || v < 0 || v >= mesh->GetVertexCount())
            return false;
        float* slot = ValuePtr(*mesh, v, m_parameter);
        if (!slot)
            return false;
        *slot = value;
        return true;
    }
    void UploadObject(int o) override
    {
        if (MeshBase* mesh = MeshOf(o))
            mesh->UploadGenericBuffer();
    }
    void DisableEffect() override
    {
        if (!m_materials || m_effect < 0)
            return;
        // Goes by the leaf's present material and does not ask MeshOf, so a leaf whose mesh was
        // replaced has the effect switched off as well.
        for (const SLeaf& entry : m_leaves)
            m_materials->SetEffectEnabled(entry.leaf->GetMaterialId(), m_effect, false);
    }
    bool SegmentHits(const Vector3& a, const Vector3& b) const override
    {
        // The hit point and index are outputs the call asks for; they are dropped, as the answer
        // needs just hit or no hit.
        Vector3 point(0.0f, 0.0f, 0.0f);
        int index = -1;
        return m_scene.IntersectSegment(a, b, &point, &index) != nullptr;
    }

private:
    // Both pointers are borrowed from the scene graph, so the leaves must outlive this object.
    struct SLeaf
    {
        SceneDummyModelLeaf* leaf;
        MeshBase* mesh;   // the mesh the vertex lists were made for
    };
    // Walks depth first, a node before its children; this order fixes the object numbers. The type
    // is tested before the cast, and a leaf without a mesh gets no number.
    void Collect(SceneNode* node)
    {
        const unsigned type = node->GetType();
        if (type == SceneNode::TYPE_MODEL_LEAF || type == SceneNode::TYPE_DUMMY_LEAF) {
            auto* leaf = static_cast<SceneDummyModelLeaf*>(node);
            if (leaf->GetMesh())
                m_leaves.push_back({leaf, leaf->GetMesh()});
        }
        for (SceneNode* child : node->GetChildren())
            Collect(child);
    }
    // The leaf's mesh while it is still the one the lists were made for.
    MeshBase* MeshOf(int o) const
    {
        if (o < 0 || o >= int(m_leaves.size()))
            return nullptr;
        const SLeaf& entry = m_leaves[size_t(o)];
        return entry.leaf->GetMesh() == entry.mesh ? entry.mesh : nullptr;
    }
    // Gives the vertex's value slot, or null when the fallback finds no attribute or no room for
    // the vertex.
    static float* ValuePtr(MeshBase& mesh, int vertex, int id)
    {
        if (id >= 0)
            return mesh.GetGenericAttribPtr(vertex, id);
        const int offset = mesh.GetGenericAttribOffset(VALUE);
        if (offset < 0 || vertex >= mesh.GetVertexRoom())
            return nullptr;
        // The array holds groups of four floats, GetPerVertexCount of them per vertex, and the
        // offset counts floats. With 2 groups and offset 4, vertex 3 is at 3 x 2 x 4 + 4 = 28.
        const size_t at = size_t(vertex) * size_t(mesh.GetPerVertexCount()) * 4 + size_t(offset);
        // The const_cast undoes the accessor's const; the mesh itself comes in as a non-const
        // reference.
        std::vector<float>& data = const_cast<std::vector<float>&>(mesh.GetPerVertexData());
        return at < data.size() ? &data[at] : nullptr;
    }

    CTactScene& m_scene;
    std::vector<SLeaf> m_leaves;
    ProgramManager* m_programs = nullptr;
    MaterialManager* m_materials = nullptr;
    int m_effect = -1;
    int m_parameter = -1;
};

} // namespace

// The result keeps a reference to the scene, which must therefore outlive it.
std::unique_ptr<ICellFogScene> MakeCellFogSceneMeshes(CTactScene& scene)
{
    return std::make_unique<CSceneFogMeshes>(scene);
}
