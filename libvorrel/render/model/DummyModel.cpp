/*
 * Loads, saves, draws and edits a model held as two parallel arrays, where entry i of m_meshes is
 * drawn with the material id at entry i of m_materialIds. Loading reads a material list, then a
 * table that maps mesh numbers to list positions, then the meshes, and AddMesh joins the results.
 * The model holds one mesh reference and one material reference per entry, and hands both back to
 * the managers when the entry goes. LoadBody and SaveBody serve both file forms through their full
 * flag, with LoadHelper and SaveHelpers as the hooks for helpers.
 */
#include "libvorrel/render/model/DummyModel.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// Ids 9 and 10 mean different words in the two tables: 9 is ANIMATED_MESH for a full model but
// HELPER for a dummy model. An id from 9 up therefore makes sense only together with the full flag
// that chose the table.
enum
{
    KW_EXPORT_VERSION = 1,
    KW_TIMESTAMP = 2,
    KW_SOURCE_FILE = 3,
    KW_MATERIAL_LIST = 4,
    KW_MATERIAL_TABLE = 5,
    KW_USES = 6,
    KW_END_OF_MATERIAL_TABLE = 7,
    KW_MESH = 8,
    // Model
    KW_ANIMATED_MESH = 9,
    KW_HELPER = 10,
    KW_BASIC_HELPER = 11,
    KW_END_OF_MODEL = 12,
    // DummyModel
    KW_DUMMY_HELPER = 9,
    KW_DUMMY_END_OF_MODEL = 10,
};

// The keywords both tables share, with the same ids; each table numbers its own after them.
const KeywordTable::Entry SHARED_KEYWORDS[] = {{KW_EXPORT_VERSION, "EXPORT_VERSION"},
                                               {KW_TIMESTAMP, "TIMESTAMP"},
                                               {KW_SOURCE_FILE, "SOURCE_FILE"},
                                               {KW_MATERIAL_LIST, "MATERIAL_LIST"},
                                               {KW_MATERIAL_TABLE, "MATERIAL_TABLE"},
                                               {KW_USES, "USES"},
                                               {KW_END_OF_MATERIAL_TABLE, "END_OF_MATERIAL_TABLE"},
                                               {KW_MESH, "MESH"}};

KeywordTable& Keywords(bool full)
{
    static KeywordTable model(SHARED_KEYWORDS, {{KW_ANIMATED_MESH, "ANIMATED_MESH"},
                                                {KW_HELPER, "HELPER"},
                                                {KW_BASIC_HELPER, "BASIC_HELPER"},
                                                {KW_END_OF_MODEL, "END_OF_MODEL"}});
    static KeywordTable dummy(SHARED_KEYWORDS, {{KW_DUMMY_HELPER, "HELPER"}, {KW_DUMMY_END_OF_MODEL, "END_OF_MODEL"}});
    return full ? model : dummy;
}

// One line of the material table: MESH 3 USES 1 gives mesh 3 and index 1. The index is a position
// in the file's list, not a material id of the manager.
struct TablePair
{
    int mesh;
    int index;   // into the loaded material list, -1 for none
};

const char* const NONAME = "noname model";
constexpr int EXPORT_VERSION = 5;
}

KeywordTable& DummyModel::KeywordsFor(bool full)
{
    return Keywords(full);
}

DummyModel::DummyModel(ModelManager* owner, MaterialSource* materials, MeshManager* meshes)
    : BasicModelBase(owner, KIND_DUMMY_MODEL), m_materials(materials), m_meshManager(meshes)
{
}

// Calls into both managers, so they must outlive the model.
DummyModel::~DummyModel()
{
    ReleaseMeshes();
}

// Undoes what AddMesh and CopyMeshesFrom took: one mesh reference and one material reference per
// entry. Both arrays are cleared together so that they stay parallel.
void DummyModel::ReleaseMeshes()
{
    for (size_t i = 0; i < m_meshes.size(); ++i) {
        MeshBase* mesh = m_meshes[i];
        if (m_meshManager)
            m_meshManager->ReleaseMesh(mesh, true);
        if (m_materials)
            m_materials->Release(m_materialIds[i], true);
    }
    m_meshes.clear();
    m_materialIds.clear();
}

int DummyModel::Load(Loader& loader)
{
    return LoadBody(loader, false);
}

int DummyModel::LoadHelper(Loader&, bool)
{
    return -1;
}

// Reads the model after its MODEL keyword, so the first token is the name. The order in the file
// matters: a mesh is matched when it is read, against the list and table seen up to then. On -1
// the meshes already added stay in the model, and the next load or the destructor releases them.
int DummyModel::LoadBody(Loader& loader, bool full)
{
    loader.SetKeywordTableIds(Keywords(full));
    ReleaseMeshes();

    const char* name = loader.ReadToken();
    SetModelName(name ? name : "");

    std::vector<int> listIds;
    bool haveList = false;
    bool haveTable = false;
    std::vector<TablePair> pairs;
    // Counts the meshes read, including those released again for want of a table entry, so it can
    // differ from the size of m_meshes.
    int meshNumber = 0;
    // A failed read still completes the material list, so that nothing it loaded lingers unused.
    auto fail = [&]() {
        if (haveList && m_materials)
            m_materials->EndOfList();
        return -1;
    };

    for (;;) {
        int keyword = loader.ReadKeyword();
        // The dummy-model table gives ids 9 and 10 to HELPER and END_OF_MODEL: both end it.
        if (!full && (keyword == KW_DUMMY_HELPER || keyword == KW_DUMMY_END_OF_MODEL))
            keyword = KW_END_OF_MODEL;
        switch (keyword) {
        case KW_EXPORT_VERSION:
            loader.ReadInt();
            break;
        case KW_TIMESTAMP: {
            const char* timestamp = loader.ReadToken();
            m_timestamp = timestamp ? timestamp : "";
            break;
        }
        case KW_SOURCE_FILE:
            loader.ReadToken();
            break;
        case KW_MATERIAL_LIST:
            if (!m_materials || m_materials->ReadList(loader) != 0)
                return fail();
            haveList = true;
            // The ids are copied in list order, so a table index i stands for listIds[i].
            listIds = m_materials->GetLoadedIds();
            // Reading a list, a mesh or a helper may switch the loader to other keywords, so this
            // table is restored after each of them.
            loader.SetKeywordTableIds(Keywords(full));
            break;
        case KW_MATERIAL_TABLE: {
            std::vector<TablePair> read;
            for (;;) {
                const int entry = loader.ReadKeyword();
                if (entry == KW_END_OF_MATERIAL_TABLE)
                    break;
                // The end of the file also lands here, so a table without its end keyword fails
                // the load rather than looping.
                if (entry != KW_MESH)
                    return fail();
                TablePair pair;
                pair.mesh = loader.ReadInt();
                if (loader.ReadKeyword() != KW_USES)
                    return fail();
                pair.index = loader.ReadInt();
                read.push_back(pair);
            }
            // The sort must be stable for the first entry in the file to win below. With 2 USES 5,
            // 0 USES 1, 2 USES 7 the result is (0, 1), (2, 5). The order by mesh number is also
            // what lower_bound needs later.
            std::stable_sort(read.begin(), read.end(),
                             [](const TablePair& a, const TablePair& b) { return a.mesh < b.mesh; });
            // A mesh named twice keeps its first entry.
            read.erase(std::unique(read.begin(), read.end(),
                                   [](const TablePair& a, const TablePair& b) { return a.mesh == b.mesh; }),
                       read.end());
            pairs = std::move(read);
            haveTable = true;
            break;
        }
        case KW_MESH:
        case KW_ANIMATED_MESH: {
            const int kind = keyword == KW_ANIMATED_MESH ? 1 : 0;
            MeshBase* mesh = m_meshManager ? m_meshManager->CreateNamedMesh(kind, 0, GetName(), meshNumber) : nullptr;
            if (!mesh)
                return fail();
            // The mesh is not in m_meshes yet, so ReleaseMeshes would not reach it and it has to
            // be released here on failure.
            if (mesh->Load(loader) != 0) {
                m_meshManager->ReleaseMesh(mesh, true);
                return fail();
            }
            loader.SetKeywordTableIds(Keywords(full));
            // A full model's mesh p takes the entry naming mesh p (the table with its gaps filled);
            // a dummy model's mesh p takes the p-th entry in mesh order.
            const TablePair* pair = nullptr;
            // Take the entries (0, 2) and (2, 1) and three meshes. In a full model mesh 0 gets
            // listIds[2], mesh 1 finds nothing and mesh 2 gets listIds[1]. In a dummy model mesh 0
            // gets listIds[2], mesh 1 gets listIds[1] and mesh 2 has no entry.
            if (haveTable && full) {
                auto it = std::lower_bound(pairs.begin(), pairs.end(), meshNumber,
                                           [](const TablePair& a, int mesh) { return a.mesh < mesh; });
                if (it != pairs.end() && it->mesh == meshNumber)
                    pair = &*it;
            } else if (haveTable && meshNumber < static_cast<int>(pairs.size())) {
                pair = &pairs[meshNumber];
            }
            const bool havePair = pair != nullptr;
            // An index outside the list, such as the -1 that SaveBody can write, leaves the id at
            // -1.
            int materialId = -1;
            if (pair && pair->index >= 0 && pair->index < static_cast<int>(listIds.size()))
                materialId = listIds[pair->index];
            // A full model keeps each mesh it reads and puts id 0 in place of a missing material.
            // A dummy model keeps a mesh whose entry has no usable index, with id -1, but drops a
            // mesh without an entry; without a table it drops them all.
            if (full) {
                AddMesh(mesh, materialId == -1 ? 0 : materialId);
            } else if (havePair) {
                AddMesh(mesh, materialId);
            } else {
                // A mesh the table does not name belongs to no model.
                m_meshManager->ReleaseMesh(mesh, true);
            }
            ++meshNumber;
            break;
        }
        case KW_HELPER:
        case KW_BASIC_HELPER:
            // The version in this class returns -1, so a full load that meets a helper needs an
            // override. A dummy load does not get here, because its HELPER was turned into the end
            // of the model above.
            if (LoadHelper(loader, keyword == KW_HELPER) != 0)
                return fail();
            loader.SetKeywordTableIds(Keywords(full));
            break;
        default:
            // END_OF_MODEL, anything out of place and the end of the file end the model.
            if (m_materials)
                m_materials->EndOfList();
            return 0;
        }
    }
}

int DummyModel::Save(MDSOutStream& out)
{
    return SaveBody(out, false);
}

void DummyModel::SaveHelpers(MDSOutStream&)
{
}

// Writes the sections in the order LoadBody needs them, list and table before the meshes. The
// keyword table is set again after each nested writer, which may have installed its own.
int DummyModel::SaveBody(MDSOutStream& out, bool full)
{
    out.SetKeywordTableIds(Keywords(full));
    if (out.IsBinary())
        out.WriteHeader("");   // the binary loader knows its form by the header
    out.WriteStringLine(GetModelName() ? GetModelName() : NONAME);
    out.WriteKeywordInt(KW_EXPORT_VERSION, EXPORT_VERSION);
    if (!m_timestamp.empty())
        out.WriteKeywordString(KW_TIMESTAMP, m_timestamp.c_str());
    out.WriteKeywordString(KW_SOURCE_FILE, "#vrlsave#");

    out.WriteKeywordLine(KW_MATERIAL_LIST);
    // WriteList works on a copy, so m_materialIds keeps the manager's ids. What it leaves in
    // indices is written after USES, where LoadBody reads a position in the list.
    std::vector<int> indices = m_materialIds;
    if (m_materials)
        m_materials->WriteList(out, indices);
    else
        indices.assign(m_materialIds.size(), -1);
    out.SetKeywordTableIds(Keywords(full));

    out.WriteKeywordLine(KW_MATERIAL_TABLE);
    for (size_t i = 0; i < m_meshes.size(); ++i) {
        // A full model can leave the entry out because LoadBody matches by mesh number. A dummy
        // model matches by position, so -1 is written too: with indices 4, -1, 2, leaving out the
        // middle one would give mesh 1 index 2 and leave mesh 2 without an entry.
        if (full && indices[i] == -1)
            continue;
        out.WriteKeyword(KW_MESH);
        out.WriteInt(static_cast<int>(i));
        out.WriteKeyword(KW_USES);
        out.WriteInt(indices[i]);
        out.NewLine();
    }
    out.WriteKeywordLine(KW_END_OF_MATERIAL_TABLE);

    SaveHelpers(out);
    out.SetKeywordTableIds(Keywords(full));
    for (MeshBase* mesh : m_meshes) {
        // The dummy table has no ANIMATED_MESH, and id 9 there is HELPER, which would end the
        // model on reading. All its meshes are therefore written as MESH.
        out.WriteKeyword(full && mesh->GetKind() == 1 ? KW_ANIMATED_MESH : KW_MESH);
        mesh->Save(out);
        out.SetKeywordTableIds(Keywords(full));
    }
    out.WriteKeyword(full ? KW_END_OF_MODEL : KW_DUMMY_END_OF_MODEL);
    return 0;
}

int DummyModel::Render(int pass, bool)
{
    for (size_t i = 0; i < m_meshes.size(); ++i)
        m_meshes[i]->Draw(m_materials, pass, m_materialIds[i], 0);
    return 0;
}

int DummyModel::GetTriangleCount() const
{
    int count = 0;
    for (MeshBase* mesh : m_meshes)
        count += mesh->GetTriangleCount();
    return count;
}

int DummyModel::GetVertexCount() const
{
    int count = 0;
    for (MeshBase* mesh : m_meshes)
        count += mesh->GetVertexCount();
    return count;
}

bool DummyModel::IntersectRay(const Vector3& origin, const Vector3& direction, Vector3& hit, float tMin, float tMax,
                              Vector3* normal, const Vector3* facing, float minFacing) const
{
    // Cheap rejection before the meshes are tested. It relies on m_box enclosing them, so the box
    // has to be refitted after meshes change shape.
    if (!m_box.OverlapsLine(origin, direction))
        return false;
    bool found = false;
    float best = 0.0f;
    for (MeshBase* mesh : m_meshes) {
        Vector3 point;
        Vector3 meshNormal;
        float t = 0.0f;
        if (!mesh->IntersectRay(origin, direction, point, t, tMin, tMax, normal ? &meshNormal : nullptr, facing,
                                minFacing))
            continue;
        // The hit nearest to the origin on either side wins: between t = -2 and t = 3 the first is
        // kept. On a tie the earlier mesh stays. Without a hit, hit and normal are left untouched.
        if (!found || std::fabs(t) < best) {
            found = true;
            best = std::fabs(t);
            hit = point;
            if (normal)
                *normal = meshNormal;
        }
    }
    return found;
}

MeshBase* DummyModel::GetMesh(int i) const
{
    return i >= 0 && i < GetMeshCount() ? m_meshes[i] : nullptr;
}

void DummyModel::ReleaseMeshBuffers()
{
    for (MeshBase* mesh : m_meshes)
        mesh->ReleaseVertexBuffer();
}

void DummyModel::UploadMeshBuffers()
{
    for (MeshBase* mesh : m_meshes)
        mesh->UploadBuffers();
}

// AddMesh can only grow the box, so this is the way to shrink it after RemoveMesh. With
// updateMeshes the meshes refit their own boxes first; otherwise the boxes they hold are merged as
// they are.
void DummyModel::RecomputeBoundingBox(bool updateMeshes)
{
    EmptyBoundingBox();
    for (MeshBase* mesh : m_meshes) {
        if (updateMeshes)
            mesh->RecomputeBoundingBox();
        GrowBoundingBox(mesh->GetBoxMax(), mesh->GetBoxMin());
    }
}

// Gives nullptr when there is no material source or when it is not a MaterialManager; callers must
// check.
MaterialManager* DummyModel::GetVariantSource() const
{
    return dynamic_cast<MaterialManager*>(m_materials);
}

// Moves mesh i to the id the manager gives for material. An unchanged id returns early, with the
// reference counts as they were. Otherwise the new reference is taken before the old one is
// released.
void DummyModel::ReplaceMaterial(int i, Material& material, MaterialManager& manager)
{
    const int id = manager.CreateMaterial(material, false);
    if (id == m_materialIds[i])
        return;
    manager.AddRef(id);
    manager.Release(m_materialIds[i], true);
    m_materialIds[i] = id;
}

// Edits a local Material filled from the manager and then asks for an id for the result, so the
// mesh changes its id instead of the old entry being edited in place. Ids the manager cannot
// supply are skipped.
void DummyModel::AddEffectToMaterials(int effect)
{
    MaterialManager* manager = GetVariantSource();
    if (!manager)
        return;
    for (size_t i = 0; i < m_materialIds.size(); ++i) {
        Material material(manager->GetTextureManager());
        if (!manager->GetMaterial(material, m_materialIds[i]))
            continue;
        material.AddEffect(effect);
        ReplaceMaterial(static_cast<int>(i), material, *manager);
    }
}

// i must be a valid mesh index. Setting the id already in use changes no reference count, and the
// result is true in either case.
bool DummyModel::SetMeshMaterial(int i, int materialId)
{
    if (m_materialIds[i] == materialId)
        return true;
    if (m_materials) {
        m_materials->AddRef(materialId);
        m_materials->Release(m_materialIds[i], true);
    }
    m_materialIds[i] = materialId;
    return true;
}

int DummyModel::GetMeshMaterialClass(int i) const
{
    return m_materials ? m_materials->GetRenderClass(m_materialIds[i]) : 0;
}

int DummyModel::GetMeshBlendMode(int i) const
{
    return m_materials ? m_materials->GetBlendMode(m_materialIds[i]) : 0;
}

const void* DummyModel::GetMeshMaterialEntry(int i) const
{
    return m_materials ? m_materials->GetEntry(m_materialIds[i]) : nullptr;
}

void DummyModel::ReportMemory(MemoryUsageReport& report) const
{
    BasicModelBase::ReportMemory(report);
    // The base has reported its own size, so the rest of the object is added here together with
    // the array of mesh pointers.
    report.Add(static_cast<uint32_t>(sizeof(DummyModel) - sizeof(BasicModelBase) + m_meshes.size() * sizeof(MeshBase*)),
               "DummyModel");
    for (MeshBase* mesh : m_meshes)
        mesh->ReportMemory(report);
}

// Meant for a model without meshes, as Clone uses it, since entries are appended. A mesh that
// ShareOrCopy does not deliver is skipped with its material, which keeps the arrays parallel but
// shifts later indices: if mesh 1 of 3 is missing, mesh 2 becomes mesh 1. The box comes from
// CopyBaseFrom and is not refitted.
void DummyModel::CopyMeshesFrom(const DummyModel& other, bool deep)
{
    CopyBaseFrom(other);
    for (size_t i = 0; i < other.m_meshes.size(); ++i) {
        MeshBase* mesh = m_meshManager ? m_meshManager->ShareOrCopy(other.m_meshes[i], deep) : nullptr;
        if (!mesh)
            continue;
        m_meshes.push_back(mesh);
        m_materialIds.push_back(other.m_materialIds[i]);
        if (m_materials)
            m_materials->AddRef(other.m_materialIds[i]);
    }
}

BasicModelBase* DummyModel::Clone(bool deep) const
{
    // The copy gets the same material source and mesh manager, so the material ids mean the same
    // in both models.
    auto* copy = new DummyModel(m_manager, m_materials, m_meshManager);
    copy->CopyMeshesFrom(*this, deep);
    return copy;
}

// Takes over the caller's mesh reference without adding one, but adds a reference for the
// material. The caller must not release the mesh afterwards.
void DummyModel::AddMesh(MeshBase* mesh, int materialId)
{
    m_meshes.push_back(mesh);
    m_materialIds.push_back(materialId);
    if (m_materials)
        m_materials->AddRef(materialId);
    GrowBoundingBox(mesh->GetBoxMax(), mesh->GetBoxMin());
}

// An index out of range is ignored. Later meshes move down by one, so after removing mesh 1 the
// old mesh 2 answers to index 1.
void DummyModel::RemoveMesh(int i)
{
    if (i < 0 || i >= GetMeshCount())
        return;
    // Both values are saved first, because after the erase index i refers to the next mesh or to
    // none.
    MeshBase* mesh = m_meshes[i];
    const int materialId = m_materialIds[i];
    m_meshes.erase(m_meshes.begin() + i);
    m_materialIds.erase(m_materialIds.begin() + i);
    if (m_meshManager)
        m_meshManager->ReleaseMesh(mesh, true);
    if (m_materials)
        m_materials->Release(materialId, true);
}

const char* DummyModel::GetMeshName(int i) const
{
    return m_meshes[i]->GetName().c_str();
}

void DummyModel::GetMeshPixelSize(int i, int& width, int& height) const
{
    m_meshes[i]->GetPixelSize(width, height);
}

// i must be a valid mesh index, here and in the two methods above.
bool DummyModel::MeshContainsPoint(float x, float y, int i) const
{
    return m_meshes[i]->ContainsPoint(x, y);
}

void DummyModel::SnapMeshVertices()
{
    for (size_t i = m_meshes.size(); i-- > 0;)
        m_meshes[i]->RoundPositions();
}

// Goes through the ids mesh by mesh, so a material used by two meshes is resumed twice.
void DummyModel::ResumeTexAnims()
{
    if (m_materials)
        for (int id : m_materialIds)
            m_materials->ResumeTextures(id);
}

void DummyModel::StopTexAnims()
{
    if (m_materials)
        for (int id : m_materialIds)
            m_materials->StopTextures(id);
}

// True as soon as one material has playing textures; false without a material source or meshes.
bool DummyModel::IsTexAnimPlaying() const
{
    bool playing = false;
    if (m_materials)
        for (int id : m_materialIds)
            if (m_materials->AreTexturesPlaying(id))
                playing = true;
    return playing;
}

bool DummyModel::HasAnimatedMesh() const
{
    // Kind 1 is the value LoadBody passes to CreateNamedMesh for ANIMATED_MESH, and SaveBody tests
    // for it too.
    for (MeshBase* mesh : m_meshes)
        if (mesh->GetKind() == 1)
            return true;
    return false;
}
