#pragma once

// The scene configuration file: one "SCENE_CONFIG_FILE" record naming the files of a scene saved
// from an earlier generation (the 3D scene and its minimap, the platform list, the node
// information, the area set, the camera limits with the area model sets) and, per slot, the
// sub-configurations of further saved scenes. The generator reads it and then loads those files
// instead of generating. Reading only; a field whose key differs stops the record with its code and
// keeps what was read. Sub-configurations are read from their own files; a file that names itself
// or one of the files it is being read from is refused (logged), and the nesting is bounded.

#include "olk/CAString.h"

#include <memory>
#include <vector>

class CMDSStream;

namespace olk { class CVirtualFileSystem; }

struct SSceneConfig
{
    // Nesting of sub-configurations beyond which a file is refused.
    static constexpr int MAX_DEPTH = 8;

    std::vector<std::vector<std::unique_ptr<SSceneConfig>>> slots;
    int sceneNodeId = 0;
    olk::CAString directory;
    olk::CAString configPath;
    olk::CAString sceneBinFile;
    olk::CAString limitsAndAreasFile;
    olk::CAString minimapBinFile;
    olk::CAString sceneFile;
    olk::CAString sceneFileMode2;
    olk::CAString sceneFileMode4;
    olk::CAString minimapFile;
    olk::CAString platformsFile;
    olk::CAString nodeInfoFile;
    olk::CAString areaSetFile;
    std::vector<olk::CAString> bspOptFiles;

    // Stores the path and reads the file from the program's file system: 0 or the record code.
    int Load(const char* path);
    // Opens a reading stream on the file and reads the record with load, open and close. -1 when
    // the file cannot be opened.
    int LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options);
    // The record's reader; nothing (0) unless bit 0 of the options is set.
    int LoadSave(int flags, CMDSStream* stream, int options);

private:
    int Load(const char* path, std::vector<olk::CAString>& chain);
    int LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options, std::vector<olk::CAString>& chain);
    int LoadSave(int flags, CMDSStream* stream, int options, std::vector<olk::CAString>& chain);
};
