// The animation world of the benches that move humanoids of the shipped "ZUNHumanoid" body: the
// body and the parameter list copied from the data folder into a scratch archive (the global one
// meanwhile), the animation system over it, the engine skeletons, and a configuration database whose
// sub-race class 1 is that body. The benches keep their units in a struct derived from this one, so
// that the units go before the world they were made in.
#pragma once

#include "animation/velk/playback/CAnimSystem.h"
#include "animation/velk/skeleton/CSkeletonType.h"
#include "game/configdb/core/GameConfigDB.h"
#include "libvorrel/render/model/SkeletonManager.h"
#include "olk/CFatVirtualFileSystem.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace bench {

struct ShippedHumanoid
{
    // name: the scratch archive's name in the temporary folder (the process id is added).
    explicit ShippedHumanoid(const std::string& name)
    {
        namespace fs = std::filesystem;
        archivePath = fs::temp_directory_path() / (name + "_" + std::to_string(::getpid()) + ".vfs");
        vfs = std::make_unique<olk::CFatVirtualFileSystem>(
            archivePath.c_str(), olk::VFS_READ | olk::VFS_WRITE | olk::VFS_CREATE, 4096, 1024, 256);
        const fs::path data = TESSARINE_DATA_DIR;
        std::vector<fs::path> files = {data / "Tactical/Anims/AnimParams.txt"};
        for (const auto& entry : fs::recursive_directory_iterator(data / "Tactical/Anims/ZUNHumanoid"))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        for (const fs::path& file : files) {
            const std::string inside = fs::relative(file, data).generic_string();
            vfs->ForceDir(fs::path(inside).parent_path().generic_string().c_str());
            std::ifstream in(file, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            const int handle = vfs->Open(inside.c_str(), 22, false);
            if (handle < 0)
                return;
            vfs->Write(handle, bytes.data(), static_cast<int>(bytes.size()));
            vfs->Close(handle);
        }
        olk::g_vfs = vfs.get();
        system = std::make_unique<CAnimSystem>();
        system->Init("Tactical/Anims/", "AnimParams.txt", false, nullptr);
        CSkeletonType::SetEngineSkeletonManager(&skeletons);
        CGameConfigDB::Create();
        CSubRaceRecord row;
        row.subraceClass = 1;
        row.skeleton = "Tactical/Anims/ZUNHumanoid/computed.txt";
        row.humanoid = 1;
        g_GameConfigDB->subRaceTable.Records().push_back(row);
        loaded = true;
    }
    ~ShippedHumanoid()
    {
        CGameConfigDB::Destroy();
        system.reset();
        CSkeletonType::SetEngineSkeletonManager(nullptr);
        olk::g_vfs = nullptr;
        vfs.reset();
        std::error_code ignored;
        std::filesystem::remove(archivePath, ignored);
    }
    ShippedHumanoid(const ShippedHumanoid&) = delete;
    ShippedHumanoid& operator=(const ShippedHumanoid&) = delete;

    std::filesystem::path archivePath;
    std::unique_ptr<olk::CFatVirtualFileSystem> vfs;
    SkeletonManager skeletons;
    std::unique_ptr<CAnimSystem> system;
    bool loaded = false;   // false when the body's files could not be copied: no units are made then
};

} // namespace bench
