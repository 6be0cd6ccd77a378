#pragma once

// Small pieces that the scene generator, its readers and its builders share: the camera limits of
// a generated scene and their text block, companion-file names of level models, the material table
// of a collision tree, the light-file loader of a node, name lookups over the component records,
// the tree-dependency helpers of the configuration writer and the clean-up of placement matrices.
// Readers answer -1 or false and keep what they read so far. Main thread.

#include "libvorrel/core/math/AABBox.h"
#include "olk/CAString.h"
#include "olk/LogFacility.h"

#include <functional>
#include <memory>
#include <vector>

class CComponent;
class CComponentNode;
class LightMapBase;
class Loader;
class Matrix4;
class MDSOutStream;
class SceneNode;
class UScene;
class BSPTreeWithEdges;
class CMDSStream;
class Light;
namespace olk { class CVirtualFileSystem; }
struct BSPConversionEntry;
struct SSubcomponentSlot;

// Logs a failure of the generator's input without ending the game.
#define GEN_LOG(...)                        \
    do {                                    \
        ::olk::CAssertReturnScope genScope; \
        OLK_REPORT(__VA_ARGS__);            \
    } while (0)

// The region the tactical camera may look at, also the region whose geometry is merged into the
// scene's collision tree. Starts as the box holding only the origin, zoom 1000..3000, angle 20..70.
struct SCameraLimits
{
    SCameraLimits();
    void Extend(const Vector3& point);
    void Write(MDSOutStream& out) const;
    // The CAMERA_LIMITS block from an open loader: 0; -1 when it does not start with CAMERA_LIMITS
    // (nothing changed) or does not end with END_OF_CAMERA_LIMITS (the values read so far stay).
    int Read(Loader& loader);

    AABBox box;
    int zoomMin = 1000, zoomMax = 3000;
    int angleMin = 20, angleMax = 70;
};

// Companion files of a model: kind 2 "_dummy", 4 "_minimap", 8 "_pltbsp", 16 "_lmap", 32 "_lights",
// 128 "_lights_day", 256 "_lights_nght", 512 "_lights_twl", any other kind no suffix.
enum CompanionKind { CK_DUMMY = 2, CK_MINIMAP = 4, CK_PLTBSP = 8, CK_LMAP = 16, CK_LIGHTS = 32,
                     CK_LIGHTS_DAY = 128, CK_LIGHTS_NIGHT = 256, CK_LIGHTS_TWILIGHT = 512 };
// The name without its last four characters (".txt"), the suffix and ".txt"; empty for an empty
// name and (logged) for a name shorter than four characters.
olk::CAString MakeCompanionFileName(const olk::CAString& modelFile, int kind);

// A MATS block: the table {node, type} of `count` entries goes to the caller (also on a failing
// END_OF_MATS). 0; -1 without MATS (nothing allocated), for a count below 0 or beyond what the
// input can hold, or without END_OF_MATS.
int ReadMaterialTable(Loader& loader, std::unique_ptr<BSPConversionEntry[]>& table, SceneNode* node, int& count);

// Reads one record from a file of the file system (the program's when fs is null) through
// `read`, called with the flags load, open and close, inside a returning scope: saved scenes and
// their companion files may come from patches. -1 when the file cannot be opened; a failing
// record is logged with the file name and what it held.
int ReadRecordFile(olk::CVirtualFileSystem* fs, const char* path, const char* what,
                   const std::function<int(int flags, CMDSStream* stream)>& read);

// Every LIGHT record of a light file in turn; false when the file cannot be opened or a record
// fails (read inside a returning scope).
bool ForEachLight(const char* lightFile, const std::function<void(Light& light)>& use);

// The LIGHT records of a light file as light nodes under the node (placed by the matrix when
// given); with removeOld the node's light children are deleted first. False when the file cannot
// be opened or a record fails.
bool LoadLightsIntoNode(SceneNode* node, const char* lightFile, const Matrix4* matrix, bool removeOld);

// The tree and its table become the node's collision (world space; the scene keeps the tree); the
// node's previous table is freed.
void AttachCollisionTree(UScene* scene, SceneNode* node, std::unique_ptr<BSPTreeWithEdges> tree,
                         std::unique_ptr<BSPConversionEntry[]> table, int count);

// The LIGHT records of a light file as lights of a lightmap calculator's list (placed by the
// matrix when given). False when the file cannot be opened or a record fails.
bool LoadLightsIntoGroup(LightMapBase& calculator, const char* lightFile, const Matrix4* matrix, int list);

// True when the global archive (the program's file system) has the file.
bool ArchiveFileExists(const char* path);

// --- lookups over the component records ----------------------------------------------------------
CComponent* FindComponent(const std::vector<std::unique_ptr<CComponent>>& components, const char* name);
// The first node of that component, taken out of the list; null when none.
std::unique_ptr<CComponentNode> TakeNodeOfComponent(std::vector<std::unique_ptr<CComponentNode>>& nodes,
                                                    const char* componentName);
// Depth first over every candidate (not only the chosen ones); null when none.
CComponentNode* FindNodeOfComponent(CComponentNode* node, const CComponent* component);
SceneNode* FindModelChild(const CComponentNode* node);         // model (20) or particle (32) child
SceneNode* FindDummyChild(const CComponentNode* node);         // dummy-model node (4) child
SceneNode* FindMinimapModelChild(const CComponentNode* node);  // model child of the minimap node
// The slot of the parent's component through which the node was chosen; the first slot when none
// is; an empty slot when the node has no parent component slots.
SSubcomponentSlot SlotOfNode(const CComponentNode* node);

// --- the configuration writer's tree ordering ----------------------------------------------------
void CollectTreeReferences(const CComponentNode* node, std::vector<int>& out);
void RemoveTreeReference(std::vector<std::vector<int>>& lists, int treeIndex);
void RemoveAdjacentDuplicates(std::vector<int>& list);

// 0, 1 or -1 when within 0.001 of it (bounds exclusive); otherwise the value.
float SnapMatrixValue(float x);
