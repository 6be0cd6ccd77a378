/*
 * Hands out reference-counted skeletons from a table of plain pointers. A skeleton read or copied
 * here starts without a reference, is listed, and gets its first one from AddRef; one from Create
 * starts at 1 and is not listed. ReleaseSkeleton counts down and deletes at zero, but only what it
 * finds in the table.
 */
#include "libvorrel/render/model/SkeletonManager.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/model/BasicSkeleton.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
KeywordTable& Keywords()
{
    static KeywordTable table = {{1, "SKELETON"}};
    return table;
}
}

SkeletonManager::SkeletonManager() = default;

SkeletonManager::~SkeletonManager() = default;

BasicSkeleton* SkeletonManager::CreateFromLoader(Loader& loader)
{
    loader.SetKeywordTable(Keywords());
    const int keyword = loader.ReadKeyword();
    // The keyword was read only to check it; the skeleton's Load gets to read it again.
    loader.PushBack();
    if (keyword != 1)
        return nullptr;
    return new Skeleton(this);
}

BasicSkeleton* SkeletonManager::Create(int kind)
{
    if (kind != BasicSkeleton::KIND_SKELETON)
        return nullptr;
    BasicSkeleton* skeleton = new Skeleton(this);
    skeleton->SetRefCount(1);
    return skeleton;
}

BasicSkeleton* SkeletonManager::LoadSkeleton(const char* fileName, bool shared)
{
    if (shared) {
        if (BasicSkeleton* found = FindByName(fileName))
            return AddRef(found);
    }
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return nullptr;
    // The unique_ptr owns the skeleton until it is listed, so a failed Load frees it on return.
    std::unique_ptr<BasicSkeleton> skeleton(CreateFromLoader(*loader));
    if (!skeleton)
        return nullptr;
    skeleton->SetName(fileName);
    if (skeleton->Load(*loader) != 0)
        return nullptr;
    // Unshared skeletons are listed as well, because ReleaseSkeleton deletes only listed ones.
    m_skeletons.push_back(skeleton.get());
    return AddRef(skeleton.release());
}

BasicSkeleton* SkeletonManager::CopySkeleton(const BasicSkeleton& source)
{
    // Only a real Skeleton has the file form to copy; for others the cast gives null and the file
    // is read by name.
    const auto* read = source.GetKind() == BasicSkeleton::KIND_SKELETON ? dynamic_cast<const Skeleton*>(&source) : nullptr;
    if (!read)
        return LoadSkeleton(source.GetName(), false);
    auto skeleton = std::make_unique<Skeleton>(this);
    skeleton->CopyFileForm(*read);
    m_skeletons.push_back(skeleton.get());
    return AddRef(skeleton.release());
}

bool SkeletonManager::ReleaseSkeleton(BasicSkeleton*& skeleton)
{
    if (!skeleton)
        return true;
    // The count drops before the table is searched, so a skeleton of Create goes from 1 to 0 and
    // is returned to its owner with false.
    skeleton->SetRefCount(skeleton->GetRefCount() - 1);
    if (skeleton->GetRefCount() > 0) {
        skeleton = nullptr;
        return true;
    }
    auto it = std::find(m_skeletons.begin(), m_skeletons.end(), skeleton);
    if (it == m_skeletons.end())
        return false;
    // Removed before the delete, so the table never holds a dangling pointer.
    m_skeletons.erase(it);
    delete skeleton;
    skeleton = nullptr;
    return true;
}

BasicSkeleton* SkeletonManager::AddRef(BasicSkeleton* skeleton)
{
    if (skeleton)
        skeleton->SetRefCount(skeleton->GetRefCount() + 1);
    return skeleton;
}

BasicSkeleton* SkeletonManager::FindByName(const char* name) const
{
    // strcmp cannot take null, so a null name is looked up as an empty one.
    const char* wanted = name ? name : "";
    for (BasicSkeleton* skeleton : m_skeletons)
        if (std::strcmp(skeleton->GetName(), wanted) == 0)
            return skeleton;
    return nullptr;
}

void SkeletonManager::ReportMemory(MemoryUsageReport& report) const
{
    for (BasicSkeleton* skeleton : m_skeletons)
        skeleton->ReportMemory(report);
    report.Add(static_cast<uint32_t>(sizeof(SkeletonManager) + m_skeletons.size() * sizeof(BasicSkeleton*)),
               "SkeletonManager");
}
