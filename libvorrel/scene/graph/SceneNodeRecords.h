#pragma once

// What travels through the node records of one scene file: the material tables and counters, the
// handles the saved nodes get (1, 2, … in walk order; the tree files and conversion tables refer to
// nodes by them), and, while loading, the conversion-table entries whose nodes are resolved once the
// whole tree is read. Loaded BSP trees pass to the scene, which owns them.

#include <vector>

class UScene;
struct BSPConversionEntry;
namespace olk { class CVirtualFileSystem; }

struct SceneNodeSaveArgs
{
    const std::vector<int>* materialIndex = nullptr;   // position in the material file per mesh node
    const std::vector<int>* dummyIndex = nullptr;
    int materialCounter = 0;
    int dummyCounter = 0;
    bool binaryTrees = false;
    olk::CVirtualFileSystem* fs = nullptr;             // where tree files go
    const char* directory = "";                        // of the scene file
    const char* baseName = "";                         // of the scene file, without extension
    bool failed = false;                               // a tree file could not be written
};

struct SceneNodeLoadArgs
{
    const std::vector<int>* materialIds = nullptr;     // runtime id per material-file position; may be null
    const std::vector<int>* dummyIds = nullptr;
    UScene* scene = nullptr;
    struct PendingEntry
    {
        BSPConversionEntry* entry;
        int id;                                        // handle of the entry's node in the file
    };
    std::vector<PendingEntry> pending;
    int depth = 0;                                     // CHILDS blocks open around the record
};

// CHILDS blocks nest at most this deep in a file, so that a hostile file cannot exhaust the stack.
constexpr int MAX_NODE_DEPTH = 256;

// True when a path from a file may be opened: relative, without a drive letter and without "..".
bool IsSafeRecordPath(const char* path);
