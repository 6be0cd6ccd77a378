#pragma once

// Fixtures of the animation library's tests: a scratch archive standing in for the game data, a
// log that collects reports, skeletons built from keyword text, and a skeleton-type class the
// registry can make from files.

#include "animation/velk/skeleton/CAnimBone.h"
#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/skeleton/CAnimSkeleton.h"
#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CFatVirtualFileSystem.h"
#include "olk/LogFacility.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/VfsFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

namespace velktest {

// An empty archive made the global file system while it lives.
struct ScratchData
{
    ScratchData()
    {
        archive = std::make_unique<olk::CFatVirtualFileSystem>(
            "anims.vfs", olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096, 1024, 256);
        previous = olk::g_vfs;
        olk::g_vfs = archive.get();
    }
    ~ScratchData() { olk::g_vfs = previous; }
    void Write(const std::string& path, const std::string& text)
    {
        const size_t slash = path.rfind('/');
        if (slash != std::string::npos)
            archive->ForceDir(path.substr(0, slash).c_str());
        WriteVfsFile(*archive, path.c_str(), text);
    }

    ScratchFolder folder;
    std::unique_ptr<olk::CFatVirtualFileSystem> archive;
    olk::CFatVirtualFileSystem* previous = nullptr;
};

// Collects every report; the facility makes reports outside a returning scope fatal.
struct CollectedLog
{
    CollectedLog() : facility(this, &CollectedLog::Record, "test") {}
    static int Record(uint32_t, const char* line, void* context)
    {
        static_cast<CollectedLog*>(context)->text += line;
        return 0;
    }
    int Count(const std::string& part) const
    {
        int n = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    std::string text;
    olk::LogFacility facility;
};

// A joint-format skeleton: a chain of bones named after their index, each at offset (0, step, 0)
// from its parent, with identity rotations.
inline std::string ChainJoints(int count, float step = 10.0f, const char* name = "chain")
{
    std::string text = std::string("SKELETON NAME \"") + name + "\" JOINTS\n";
    std::string tail;
    for (int i = 0; i < count; ++i) {
        text += "JOINT NAME \"b" + std::to_string(i) + "\" ROTATION 1 0 0 0 TRANSLATION 0 " +
                (i == 0 ? std::string("0") : std::to_string(step)) + " 0\n";
        if (i + 1 < count) {
            text += "CHILD_JOINTS 1\n";
            tail = "CHILD_JOINTS_END JOINT_END\n" + tail;
        } else {
            text += "JOINT_END\n";
        }
    }
    return text + tail + "JOINTS_END SKELETON_END\n";
}

inline Quaternion AboutZ(float angle)
{
    return Quaternion(0, 0, std::sin(angle / 2), std::cos(angle / 2));
}

inline float AngleAboutZ(const Quaternion& q)
{
    return 2.0f * std::atan2(q.z, q.w);
}

inline void ExpectQuat(const Quaternion& a, const Quaternion& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

inline std::unique_ptr<CAnimSkeleton> SkeletonFromJoints(const std::string& text)
{
    auto skeleton = std::make_unique<CAnimSkeleton>();
    TextLoader loader(text.c_str());
    EXPECT_EQ(skeleton->ReadJoints(&loader), 0) << text;
    return skeleton;
}

inline std::string WrittenText(const std::function<void(MDSOutStream*)>& write)
{
    MDSTextOutStream out(false);
    write(&out);
    return std::string(out.MemoryText(), out.MemoryTextLength());
}

// A skeleton type read from "TEST_SKELETON_TYPE NAME <n> BONES <file> END_OF_SKELETON_TYPE": its
// skeleton comes from the bone file in the type's folder, and its clips from that folder.
class TestSkeletonType : public CSkeletonType
{
public:
    static CSkeletonType* Make() { return new TestSkeletonType(); }
    static void Register() { RegisterSkeletonTypeClass("TEST_SKELETON_TYPE", &TestSkeletonType::Make); }

    int Read(Loader* loader) override
    {
        static KeywordTable table{{1, "NAME"}, {2, "BONES"}, {3, "JOINTS"}, {4, "END_OF_SKELETON_TYPE"}};
        const std::string folder = CAnimSystem::Instance ? CAnimSystem::Instance->GetSkeletonTypeManager()->GetFolder() : "";
        for (;;) {
            loader->SetKeywordTable(table);
            switch (loader->ReadKeyword()) {
            case 1:
                m_name = loader->ReadToken();
                m_cache->SetFolder(folder + m_name + "/");
                break;
            case 2:
                if (m_skeleton->LoadBones((m_cache->GetFolder() + loader->ReadToken()).c_str()) != 0)
                    return -1;
                m_workSkeleton->CopyFrom(*m_skeleton);
                break;
            case 3:
                if (m_skeleton->LoadJoints((m_cache->GetFolder() + loader->ReadToken()).c_str()) != 0)
                    return -1;
                m_workSkeleton->CopyFrom(*m_skeleton);
                break;
            case 4:
                return 0;
            default:
                return -1;
            }
        }
    }
    void Prepare() override { ++prepared; }

    int prepared = 0;
};

} // namespace velktest
