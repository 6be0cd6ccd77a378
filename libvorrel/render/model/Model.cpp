/*
 * Draws and animates a model whose meshes and helpers can follow a skeleton. AttachSkeleton binds
 * them by bone name and takes one reference on the skeleton, Animate then moves them to a time,
 * and DetachSkeleton gives the reference back and unbinds them. Mesh i is always drawn with
 * material id i, so the two lists must stay in step. Drawing can be split in two, with blended
 * meshes left out of Render and drawn by RenderBlended.
 */
#include "libvorrel/render/model/Model.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/render/model/BasicSkeleton.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/MeshAnim.h"
#include "libvorrel/render/model/SkeletonManager.h"

#include <algorithm>
#include <cstring>

namespace {
// SaveHelpers writes these ids through the table of KeywordsFor(true), so they must agree with the
// numbers in it.
enum
{
    KW_HELPER = 10,
    KW_BASIC_HELPER = 11,
};

constexpr int RENDER_CLASS_BLENDED = 2;

// The cast is unchecked and relies on kind 1 being reported by MeshAnim objects alone.
MeshAnim* AsAnimated(MeshBase* mesh)
{
    return mesh->GetKind() == 1 ? static_cast<MeshAnim*>(mesh) : nullptr;
}
}

Model::Model(ModelManager* owner, MaterialSource* materials, MeshManager* meshes)
    : DummyModel(owner, materials, meshes)
{
    m_kind = KIND_MODEL;
}

// The base class part is destroyed after this body, so the mesh list still exists when
// DropSkeleton walks it to unbind.
Model::~Model()
{
    m_helpers.clear();
    // The manager drops the skeleton before deleting a model; a skeleton still held here is given
    // back all the same so that its count stays true.
    DropSkeleton();
}

int Model::Load(Loader& loader)
{
    // LoadHelper appends, so without this a second load would keep the old helpers in front of the
    // new ones.
    m_helpers.clear();
    return LoadBody(loader, true);
}

// The helper joins the list only after a complete read; on failure the unique_ptr deletes the
// half-read one.
int Model::LoadHelper(Loader& loader, bool linked)
{
    std::unique_ptr<Helper> helper = linked ? std::make_unique<LinkedHelper>() : std::make_unique<Helper>();
    if (helper->Load(loader) != 0)
        return -1;
    m_helpers.push_back(std::move(helper));
    return 0;
}

void Model::Animate(float time)
{
    for (MeshBase* mesh : m_meshes)
        if (MeshAnim* animated = AsAnimated(mesh))
            animated->SetTime(time);
    AnimateHelpers(time);
}

void Model::AnimateHelpers(float time)
{
    for (auto& helper : m_helpers)
        helper->SetTime(time);
}

// Stops at the first mesh that fails, with the meshes before it already changed. Helpers keep
// their own bind pose.
int Model::SetBindPose(const BasicSkeleton* skeleton, float time)
{
    for (MeshBase* mesh : m_meshes)
        if (MeshAnim* animated = AsAnimated(mesh))
            if (animated->SetBindPose(skeleton, time) != 0)
                return -1;
    return 0;
}

// With skipBlended set, this and RenderBlended together draw each mesh once: for render classes 0,
// 2, 1 this draws meshes 0 and 2, the other mesh 1. Without a material source nothing can be
// classed, so everything is drawn here and nothing there.
int Model::Render(int pass, bool skipBlended)
{
    for (size_t i = 0; i < m_meshes.size(); ++i) {
        if (skipBlended && m_materials && m_materials->GetRenderClass(m_materialIds[i]) == RENDER_CLASS_BLENDED)
            continue;
        m_meshes[i]->Draw(m_materials, pass, m_materialIds[i], 0);
    }
    return 0;
}

int Model::RenderBlended(int pass)
{
    for (size_t i = 0; i < m_meshes.size(); ++i)
        if (m_materials && m_materials->GetRenderClass(m_materialIds[i]) == RENDER_CLASS_BLENDED)
            m_meshes[i]->Draw(m_materials, pass, m_materialIds[i], 0);
    return 0;
}

int Model::RenderAt(int pass, const Vector3& position, bool skipBlended)
{
    // The shift goes on the currently selected matrix stack and is undone before returning, so the
    // caller's matrix is unchanged.
    glPushMatrix();
    glTranslatef(position.x, position.y, position.z);
    const int result = Render(pass, skipBlended);
    glPopMatrix();
    return result;
}

int Model::Save(MDSOutStream& out)
{
    return SaveBody(out, true);
}

void Model::SaveHelpers(MDSOutStream& out)
{
    for (auto& helper : m_helpers) {
        out.WriteKeyword(helper->GetKind() == Helper::KIND_LINKED ? KW_HELPER : KW_BASIC_HELPER);
        helper->Save(out);
        // The helper's Save selected its own table; the next helper's keyword has to come from the
        // model's again.
        out.SetKeywordTableIds(KeywordsFor(true));
    }
}

// Materials can be shared, so none is changed in place: a recoloured copy is handed to
// ReplaceMaterial, and other users of the old material keep their colour. Meshes that already have
// the colour are skipped, which makes repeated calls cheap.
void Model::SetColour(float red, float green, float blue, float alpha)
{
    MaterialManager* manager = GetVariantSource();
    if (!manager)
        return;
    const float wanted[4] = {red, green, blue, alpha};
    for (size_t i = 0; i < m_materialIds.size(); ++i) {
        const float* colour = manager->GetColourPtr(m_materialIds[i]);
        if (!colour || std::equal(wanted, wanted + 4, colour))
            continue;
        Material material(manager->GetTextureManager());
        if (!manager->GetMaterial(material, m_materialIds[i]))
            continue;
        material.colour = Vector4(red, green, blue, alpha);
        ReplaceMaterial(static_cast<int>(i), material, *manager);
    }
}

Helper* Model::GetHelper(int i) const
{
    return i >= 0 && i < GetHelperCount() ? m_helpers[i].get() : nullptr;
}

int Model::FindHelperIndex(const char* name) const
{
    const char* wanted = name ? name : "";
    for (size_t i = 0; i < m_helpers.size(); ++i)
        if (std::strcmp(m_helpers[i]->GetName().c_str(), wanted) == 0)
            return static_cast<int>(i);
    return -1;
}

// The helper stays owned by the model, and the pointer is good only until the helpers are cleared
// by Load or the destructor.
Helper* Model::FindHelper(const char* name) const
{
    const int index = FindHelperIndex(name);
    return index >= 0 ? m_helpers[index].get() : nullptr;
}

// Any earlier skeleton is dropped first, so a null argument just detaches and gives -1. A -1 with
// a real skeleton means that some mesh or helper did not bind fully; the skeleton is attached and
// counted all the same.
int Model::AttachSkeleton(BasicSkeleton* skeleton)
{
    DropSkeleton();
    if (!skeleton)
        return -1;
    bool all = true;
    for (MeshBase* mesh : m_meshes)
        if (MeshAnim* animated = AsAnimated(mesh))
            if (animated->BindSkeleton(skeleton) != 0)
                all = false;
    for (auto& helper : m_helpers)
        if (helper->BindSkeleton(skeleton) != 0)
            all = false;
    if (SkeletonManager* manager = skeleton->GetManager())
        manager->AddRef(skeleton);
    else
        skeleton->SetRefCount(skeleton->GetRefCount() + 1);
    m_skeleton = skeleton;
    return all ? 0 : -1;
}

int Model::DetachSkeleton()
{
    if (m_skeleton) {
        BasicSkeleton* skeleton = m_skeleton;
        m_skeleton = nullptr;
        // Takes the same branch as AttachSkeleton, so the reference goes back the way it was
        // taken.
        if (SkeletonManager* manager = skeleton->GetManager())
            manager->ReleaseSkeleton(skeleton);
        else
            skeleton->SetRefCount(skeleton->GetRefCount() - 1);
    }
    for (MeshBase* mesh : m_meshes)
        if (MeshAnim* animated = AsAnimated(mesh))
            animated->UnbindSkeleton();
    for (auto& helper : m_helpers)
        helper->UnbindSkeleton();
    return 0;
}

int Model::DropSkeleton()
{
    if (m_skeleton)
        DetachSkeleton();
    return 0;
}

void Model::CollectBoneNames(std::vector<olk::CAString>& names) const
{
    names.clear();
    // Names go through this list because a linked helper's GetBoneNames clears the list it is
    // given, which would wipe the names already collected. Meshes with hip and spine and a helper
    // with spine and hand give hip, spine, hand.
    std::vector<olk::CAString> found;
    auto gather = [&names, &found]() {
        for (const olk::CAString& name : found) {
            bool known = false;
            for (const olk::CAString& have : names)
                if (std::strcmp(have.c_str(), name.c_str()) == 0)
                    known = true;
            if (!known)
                names.push_back(name);
        }
    };
    for (MeshBase* mesh : m_meshes)
        if (MeshAnim* animated = AsAnimated(mesh)) {
            found.clear();
            animated->GetBoneNames(found);
            gather();
        }
    for (auto& helper : m_helpers) {
        found.clear();
        helper->GetBoneNames(found);
        gather();
    }
}

void Model::ReportMemory(MemoryUsageReport& report) const
{
    DummyModel::ReportMemory(report);
    // The base call has already counted the DummyModel part, so only the difference is added, plus
    // the pointer slots; the helpers report themselves below.
    report.Add(static_cast<uint32_t>(sizeof(Model) - sizeof(DummyModel) + m_helpers.capacity() * sizeof(Helper*)),
               "Model");
    for (auto& helper : m_helpers)
        helper->ReportMemory(report);
}

BasicModelBase* Model::Clone(bool deep) const
{
    auto* copy = new Model(m_manager, m_materials, m_meshManager);
    copy->CopyMeshesFrom(*this, deep);
    // Helpers are copied before the skeleton is attached, so that the attach binds them along with
    // the meshes. The copy takes its own reference on the skeleton.
    for (auto& helper : m_helpers)
        copy->m_helpers.emplace_back(helper->Clone());
    if (m_skeleton)
        copy->AttachSkeleton(m_skeleton);
    return copy;
}

// The time is set on the material source, so a material used by several meshes is set repeatedly
// to the same value, and others drawing with it see the change too.
void Model::SetTexturesTime(float time)
{
    if (m_materials)
        for (int id : m_materialIds)
            m_materials->SetTextureTime(id, 0, time);
}

void Model::SetTexturesLength(float length)
{
    if (m_materials)
        for (int id : m_materialIds)
            m_materials->SetTextureLength(id, 0, length);
}

// Takes ownership but does not bind, so a linked helper added after AttachSkeleton stays unbound
// until the next attach.
void Model::AddHelper(std::unique_ptr<Helper> helper)
{
    m_helpers.push_back(std::move(helper));
}
