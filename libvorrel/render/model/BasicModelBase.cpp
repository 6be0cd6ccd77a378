/*
 * Holds what models have in common, namely names, a kind, a bounding box and the link to their
 * manager, and answers the rest of the model interface as a model with no meshes, helpers or
 * skeleton would. Those neutral answers differ in kind: counts are 0, lookups give null or -1, and
 * Load reports success without reading while Save reports failure. LoadFromFile and SaveToFile
 * open the stream, record the file name as the model's name and hand over to Load or Save.
 */
#include "libvorrel/render/model/BasicModelBase.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/model/ModelManager.h"

#include <cfloat>
#include <memory>

namespace {
uint32_t TextBytes(const olk::CAString& text)
{
    return text.GetBuffer() ? static_cast<uint32_t>(text.GetLength() + 1) : 0;
}
}

BasicModelBase::BasicModelBase(ModelManager* owner, int kind) : m_manager(owner), m_kind(kind)
{
    // Starts the box empty, so that the first GrowBoundingBox sets it outright.
    EmptyBoundingBox();
}

BasicModelBase::~BasicModelBase() = default;

BasicModelBase* BasicModelBase::Acquire(bool copy, bool deep)
{
    // A model built without a manager cannot be acquired; the result is then null.
    return m_manager ? m_manager->AcquireModel(this, copy, deep) : nullptr;
}

void BasicModelBase::Translate(float x, float y, float z)
{
    // Only the box moves here. An empty box stays empty under ordinary shifts, because adding
    // something like 10 to FLT_MAX rounds back to FLT_MAX.
    m_box.max.x += x;
    m_box.max.y += y;
    m_box.max.z += z;
    m_box.min.x += x;
    m_box.min.y += y;
    m_box.min.z += z;
}

int BasicModelBase::Load(Loader&)
{
    return 0;
}

void BasicModelBase::Animate(float)
{
}

void BasicModelBase::AnimateHelpers(float)
{
}

int BasicModelBase::SetBindPose(const BasicSkeleton*, float)
{
    return -1;
}

int BasicModelBase::Render(int, bool)
{
    return 0;
}

int BasicModelBase::RenderBlended(int)
{
    return 0;
}

int BasicModelBase::RenderAt(int, const Vector3&, bool)
{
    return 0;
}

int BasicModelBase::GetTriangleCount() const
{
    return 0;
}

int BasicModelBase::GetVertexCount() const
{
    return 0;
}

int BasicModelBase::SaveToFile(const char* fileName, bool binary)
{
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(nullptr, fileName, binary, false));
    if (!out)
        return -1;
    // The name is set before saving, so it stays changed even when Save fails; a file that could
    // not be opened leaves it alone.
    SetName(fileName);
    const int result = Save(*out);
    out->NewLine();
    return result;
}

int BasicModelBase::Save(MDSOutStream&)
{
    return -1;
}

bool BasicModelBase::IntersectRay(const Vector3&, const Vector3&, Vector3&, float, float, Vector3*, const Vector3*,
                                  float) const
{
    // A miss writes to none of the vectors passed in, so a caller must not read a hit from them
    // after false.
    return false;
}

void BasicModelBase::SetColour(float, float, float, float)
{
}

int BasicModelBase::GetMeshCount() const
{
    return 0;
}

MeshBase* BasicModelBase::GetMesh(int) const
{
    return nullptr;
}

void BasicModelBase::GetTransform(Matrix4& out) const
{
    out = MATRIX4_IDENTITY;
}

int BasicModelBase::GetHelperCount() const
{
    return 0;
}

Helper* BasicModelBase::GetHelper(int) const
{
    return nullptr;
}

int BasicModelBase::FindHelperIndex(const char*) const
{
    return -1;
}

int BasicModelBase::AttachSkeleton(BasicSkeleton*)
{
    return -1;
}

int BasicModelBase::DetachSkeleton()
{
    return -1;
}

int BasicModelBase::DropSkeleton()
{
    return -1;
}

BasicSkeleton* BasicModelBase::GetSkeleton() const
{
    return nullptr;
}

void BasicModelBase::CollectBoneNames(std::vector<olk::CAString>&) const
{
}

void BasicModelBase::ReleaseMeshBuffers()
{
}

void BasicModelBase::UploadMeshBuffers()
{
}

void BasicModelBase::RecomputeBoundingBox(bool)
{
}

MaterialSource* BasicModelBase::GetMaterialSource() const
{
    return nullptr;
}

// No material is -1 here, while the material class and blend mode below answer 0 for the same
// case.
int BasicModelBase::GetMeshMaterial(int) const
{
    return -1;
}

bool BasicModelBase::SetMeshMaterial(int, int)
{
    return false;
}

int BasicModelBase::GetMeshMaterialClass(int) const
{
    return 0;
}

int BasicModelBase::GetMeshBlendMode(int) const
{
    return 0;
}

const void* BasicModelBase::GetMeshMaterialEntry(int) const
{
    return nullptr;
}

void BasicModelBase::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(BasicModelBase)) + TextBytes(m_modelName) + TextBytes(m_name),
               "BasicModelBase");
}

int BasicModelBase::LoadFromFile(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return -1;
    // Set once the file is open but before it is read, so a failed Load still leaves the new name
    // in place.
    SetName(fileName);
    return Load(*loader);
}

void BasicModelBase::SetName(const char* name)
{
    m_name = name;
}

void BasicModelBase::SetModelName(const char* name)
{
    m_modelName = name;
}

void BasicModelBase::EmptyBoundingBox()
{
    // The empty box is inside out, with max below min. The low end has to be -FLT_MAX, since
    // FLT_MIN is a tiny positive number and would lose every negative coordinate.
    m_box.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    m_box.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
}

void BasicModelBase::GrowBoundingBox(const float* max, const float* min)
{
    // Note the order of the arguments, max before min. Growing an empty box by max 1, 2, 3 and min
    // -1, 0, 0 gives exactly those corners, and growing by another empty box changes nothing. A
    // coordinate that is not a number fails its comparison and is skipped.
    if (max[0] > m_box.max.x) m_box.max.x = max[0];
    if (max[1] > m_box.max.y) m_box.max.y = max[1];
    if (max[2] > m_box.max.z) m_box.max.z = max[2];
    if (min[0] < m_box.min.x) m_box.min.x = min[0];
    if (min[1] < m_box.min.y) m_box.min.y = min[1];
    if (min[2] < m_box.min.z) m_box.min.z = min[2];
}

void BasicModelBase::CopyBaseFrom(const BasicModelBase& other)
{
    // m_manager is not taken over: the copy stays with the manager it was constructed with.
    m_kind = other.m_kind;
    m_box = other.m_box;
    m_modelName = other.m_modelName;
    m_name = other.m_name;
    m_refCount = other.m_refCount;
}
