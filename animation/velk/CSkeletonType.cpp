/*
 * Registers skeleton-type classes under their names and makes types through the factories found
 * there, so a class must be registered before its name is asked for.
 */
#include "animation/velk/CSkeletonType.h"

#include "animation/velk/CAnimCache.h"
#include "animation/velk/CAnimSkeleton.h"

#include <cstring>
#include <vector>

namespace {

struct ClassEntry
{
    std::string name;
    SkeletonTypeFactory factory;
};

// The table is built at the first call, so classes may register during static initialisation of
// other files, whatever its order.
std::vector<ClassEntry>& ClassTable()
{
    static std::vector<ClassEntry> table;
    return table;
}

} // namespace

CSkeletonType::CSkeletonType()
    : m_cache(std::make_unique<CAnimCache>(this)),
      m_skeleton(std::make_unique<CAnimSkeleton>()),
      m_workSkeleton(std::make_unique<CAnimSkeleton>())
{
}

// Defined here, where the types held by the unique_ptr members are complete and can be deleted.
CSkeletonType::~CSkeletonType() = default;

void RegisterSkeletonTypeClass(const char* name, SkeletonTypeFactory factory)
{
    if (FindSkeletonTypeClass(name))
        return;
    ClassTable().push_back({name ? name : "", factory});
}

SkeletonTypeFactory FindSkeletonTypeClass(const char* name)
{
    const char* key = name ? name : "";
    for (const ClassEntry& entry : ClassTable())
        if (entry.name == key)
            return entry.factory;
    return nullptr;
}

CSkeletonType* CreateSkeletonTypeByClassName(const char* name)
{
    SkeletonTypeFactory factory = FindSkeletonTypeClass(name);
    return factory ? factory() : nullptr;
}
