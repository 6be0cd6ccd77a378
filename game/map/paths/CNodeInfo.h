#pragma once

// Scene node information: a tree of records that parallels the scene graph of a mission and says
// what each placed part is (the whole map, buildings with floors, inner parts with their own
// lights, doors tied to an area, destructible objects), where it lies, how large it is and on which
// floor level. The kind is stored as a number and used as a bit mask. A record owns its children.
// Main thread.

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <memory>
#include <vector>

class CMDSStream;
class SceneNode;
namespace olk { class CVirtualFileSystem; }

enum NodeInfoKind { NIK_GENERAL = 1, NIK_BUILDING = 2, NIK_INNER = 4, NIK_DESTRUCT = 8, NIK_DOOR = 16 };

class CNodeInfo
{
public:
    CNodeInfo(CNodeInfo* parent, SceneNode* node, int level, int levelsCount, const Vector3& position,
              const Vector3& size, bool furniture);
    explicit CNodeInfo(int kind = NIK_GENERAL);   // for loading
    virtual ~CNodeInfo();
    CNodeInfo(const CNodeInfo&) = delete;
    CNodeInfo& operator=(const CNodeInfo&) = delete;

    // Sets the child's parent and appends it; ancestors spanning fewer levels than the child are
    // raised to the child's count; a child below this node's level is shifted up with its subtree.
    void AddChild(CNodeInfo* child);
    void ShiftLevel(int delta);
    void SetLevel(int newLevel) { ShiftLevel(newLevel - level); }
    // The child at the cursor, advancing it; the cursor becomes -1 after the last child; null at the end.
    CNodeInfo* NextChild(int& cursor) const;
    olk::CAString GetName() const { return name; }
    int ChildCount() const { return static_cast<int>(children.size()); }
    CNodeInfo* GetChild(int i) const { return children[size_t(i)].get(); }
    // Only a destructible piece takes damage; the hit points left (0 for other kinds).
    virtual int TakeDamage(int amount) { (void)amount; return 0; }
    // After loading: the children's parent links and the box from position and size.
    void OnLoaded();

    // The record of the piece and its subtree. Every kind writes its base record under
    // "NodeInfo" first; children are written as "childType" and the record under "ChildGeneral",
    // "ChildBuilding", "ChildInner", "ChildDamaged" or "ChildDoor". Scene nodes are saved by their
    // stream identities and resolved against the scene afterwards. Nesting and child counts are
    // bounded (-5, logged).
    virtual int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
    // The "NodeInfo" record alone, whatever the kind (the members of the derived kinds are left).
    int LoadSaveBaseRecord(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        return LoadSaveBase(flags, stream, fieldName, mask);
    }
    // Reads the record and its subtree from a file (the program's file system when fs is null).
    int LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options);
    // A new empty piece of that kind (1, 2, 4, 8 or 16); null for any other value.
    static CNodeInfo* CreateOfKind(int kind);
    static constexpr int MAX_DEPTH = 64;

    olk::CAString name;
    int kind = NIK_GENERAL;
    SceneNode* nodeId = nullptr;   // not owned
    int nodeStreamId = 0;          // the saved identity of the scene node, until it is resolved
    float sizeX = 0.0f, sizeY = 0.0f, sizeZ = 0.0f;
    float positionX = 0.0f, positionY = 0.0f, positionZ = 0.0f;
    int level = 0;
    int levelsCount = 1;
    bool furniture = false;
    AABBox box{};
    int logInfo = 0;
    CNodeInfo* parent = nullptr;
    std::vector<std::unique_ptr<CNodeInfo>> children;
    void* navigationNode = nullptr;
    int ownFieldCount = 0;
    int totalFieldCount = 0;
    std::vector<int> platforms;

    CMDSStream* stream = nullptr;

protected:
    void SetBoxFromPlacement();
    int LoadSaveBase(int flags, CMDSStream* stream, const char* fieldName, int mask);
};

class CNodeInfoBuilding : public CNodeInfo
{
public:
    CNodeInfoBuilding(CNodeInfo* parent, SceneNode* node, int level, int levelsCount, const Vector3& position,
                      const Vector3& size, bool furniture);
    CNodeInfoBuilding();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask) override;
    int currentLevel = 0;
};

class CNodeInfoInner : public CNodeInfo
{
public:
    CNodeInfoInner(CNodeInfo* parent, SceneNode* node, int level, int levelsCount, const Vector3& position,
                   const Vector3& size, bool furniture, const olk::CAString& lightsConfig);
    CNodeInfoInner();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask) override;
    olk::CAString pathToLightsConfigFile;
};

class CNodeInfoDestruct : public CNodeInfo
{
public:
    // With hasDestroyed and at least one model, the last model is the destroyed look.
    CNodeInfoDestruct(CNodeInfo* parent, SceneNode* node, int level, int levelsCount, const Vector3& position,
                      const Vector3& size, bool furniture, int sturdiness, const std::vector<SceneNode*>& models,
                      bool hasDestroyed);
    CNodeInfoDestruct();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask) override;
    // Destroyed: 0, nothing changes. Otherwise hp falls by the amount, at 0 the piece with a
    // destroyed model is destroyed; the hp left.
    int TakeDamage(int amount) override;
    int sturdiness = 1;
    int hp = 0;
    int hpMax = 0;
    bool isDestroyedNow = false;
    std::vector<SceneNode*> stageModels;   // not owned
    SceneNode* destroyedModel = nullptr;   // not owned
    std::vector<int> stageModelIds;        // saved identities, until they are resolved
    int destroyedModelId = 0;
    int activeModel = 0;
};

class CNodeInfoDoor : public CNodeInfo
{
public:
    CNodeInfoDoor(CNodeInfo* parent, SceneNode* node, int level, const Vector3& position, const Vector3& size,
                  int areaIndex);
    CNodeInfoDoor();
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask) override;
    int areaIndex = -1;
};
