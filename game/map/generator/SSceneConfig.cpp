/*
 * Reads a scene configuration record into the fields of SSceneConfig and, per slot, loads the
 * sub-configurations it names as further SSceneConfig objects. Load stores the path and calls
 * LoadFile, which opens the file and runs LoadSave on its stream; LoadSave calls Load again for
 * each sub-configuration. A chain of lowered paths travels through these calls and holds the files
 * currently being read, which is how cycles and too deep nesting are found.
 */
#include "game/map/generator/SSceneConfig.h"

#include "game/map/generator/GeneratorHelpers.h"
#include "game/records/strat/RecordKeys.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/TextUtils.h"

using namespace reckey;

namespace {

// Lowers ASCII letters so that two spellings of one path compare equal in the chain; null gives an
// empty string.
olk::CAString Lowered(const char* path)
{
    olk::CAString out;
    for (const char* p = path ? path : ""; *p; ++p)
        out.Append(olk::AsciiToLower(*p));
    return out;
}

// Reads a count field; a negative count fails the record like a count beyond the input.
int Count(int flags, CMDSStream* stream, const char* key, int& value)
{
    RECORD_KEY(Int(flags, stream, key, value));
    if (value < 0) {
        GEN_LOG("SCENE_CONFIG_FILE: %s %d is negative", key, value);
        return MDS_ELEMENT_FAILED;
    }
    return 0;
}

} // namespace

int SSceneConfig::Load(const char* path)
{
    std::vector<olk::CAString> chain;
    return Load(path, chain);
}

int SSceneConfig::Load(const char* path, std::vector<olk::CAString>& chain)
{
    configPath = path ? path : "";
    return LoadFile(nullptr, path, 1, chain);
}

// Unlike Load, this leaves configPath as it was.
int SSceneConfig::LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options)
{
    std::vector<olk::CAString> chain;
    return LoadFile(fs, path, options, chain);
}

int SSceneConfig::LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options,
                           std::vector<olk::CAString>& chain)
{
    // The path is in the chain only while its own record is read. Popping it afterwards lets two
    // slots name the same file, since only an ancestor counts as a cycle.
    chain.push_back(Lowered(path));
    const int result = ReadRecordFile(fs, path, "Scene configuration", [&](int flags, CMDSStream* in) {
        return LoadSave(flags, in, options, chain);
    });
    chain.pop_back();
    return result;
}

int SSceneConfig::LoadSave(int flags, CMDSStream* stream, int options)
{
    std::vector<olk::CAString> chain;
    return LoadSave(flags, stream, options, chain);
}

int SSceneConfig::LoadSave(int flags, CMDSStream* stream, int options, std::vector<olk::CAString>& chain)
{
    if (!(options & 1) || !(flags & lsLoad))
        return 0;
    RECORD_KEY(Open(flags, stream, "SCENE_CONFIG_FILE", ""));
    RECORD_KEY(Str(flags, stream, "PATH_ONLY", directory));
    // The two BIN_FILE fields share a key, so only their order tells the scene from the minimap.
    RECORD_KEY(Str(flags, stream, "BIN_FILE", sceneBinFile));
    RECORD_KEY(Str(flags, stream, "BIN_FILE", minimapBinFile));
    // All eight fields share the key NORMAL_FILE, so this list must keep the order of the record;
    // a swap would still read without error but put paths into the wrong fields.
    olk::CAString* normal[] = {&platformsFile, &nodeInfoFile,   &areaSetFile,    &limitsAndAreasFile,
                               &sceneFile,     &sceneFileMode2, &sceneFileMode4, &minimapFile};
    for (olk::CAString* field : normal)
        RECORD_KEY(Str(flags, stream, "NORMAL_FILE", *field));

    int bspOptCount = 0;
    RECORD_KEY(Count(flags, stream, "bspOptCount", bspOptCount));
    bspOptFiles.clear();
    // Grown one name at a time: a count past the input ends at the first missing field.
    for (int i = 0; i < bspOptCount; ++i) {
        olk::CAString file;
        RECORD_KEY(Str(flags, stream, "BIN_FILE", file));
        bspOptFiles.push_back(file);
    }

    int slotCount = 0;
    RECORD_KEY(Count(flags, stream, "slotCount", slotCount));
    slots.clear();
    for (int s = 0; s < slotCount; ++s) {
        // The slot is added before its fields are read, so a slot whose files are all skipped
        // still keeps its index.
        slots.emplace_back();
        int variants = 0, nodeId = 0, minimapNodeId = 0;
        RECORD_KEY(Count(flags, stream, "slotVariantsCount", variants));
        RECORD_KEY(Int(flags, stream, "sceneNodeId", nodeId));
        RECORD_KEY(Int(flags, stream, "mmSceneNodeId", minimapNodeId));
        for (int v = 0; v < variants; ++v) {
            olk::CAString file;
            RECORD_KEY(Str(flags, stream, "SUB_CONFIG", file));
            // A skipped variant leaves no gap: if the second of three is absent, the third becomes
            // entry 1 of the slot.
            if (!ArchiveFileExists(file.c_str()))
                continue;
            const olk::CAString lowered = Lowered(file.c_str());
            bool cycle = false;
            for (const olk::CAString& ancestor : chain)
                cycle = cycle || ancestor == lowered;
            if (cycle) {
                GEN_LOG("SCENE_CONFIG_FILE: sub-configuration \"%s\" names a file it is read from", file.c_str());
                continue;
            }
            // The chain includes the file being read, so with MAX_DEPTH 8 the eighth nested file
            // can be read but its own sub-configurations are refused.
            if (int(chain.size()) >= MAX_DEPTH) {
                GEN_LOG("SCENE_CONFIG_FILE: sub-configuration \"%s\" nests deeper than %d", file.c_str(), MAX_DEPTH);
                continue;
            }
            auto sub = std::make_unique<SSceneConfig>();
            // The result is not checked: a sub-configuration that fails midway stays in the slot
            // with the fields it had read.
            sub->Load(file.c_str(), chain);
            sub->sceneNodeId = minimapNodeId;
            slots.back().push_back(std::move(sub));
        }
    }
    return Close(flags, stream, "SCENE_CONFIG_FILE");
}
