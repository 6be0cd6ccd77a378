#pragma once

// Models placed in the areas of a component: grass, stones, debris. An area file holds one set:
// placement rules (which model; the density, rotation and scale values are carried and saved
// only) and the instances already placed, each with its rule and matrix. A set is read once,
// attached under a scene node (it makes a group node of its own there), and instantiated once:
// one scene node per instance, with a collision tree of its own when the option "no_merge" is on.
// Components own their sets; the scene nodes a set creates belong to the scene. Main thread.

#include "libvorrel/core/math/Matrix4.h"
#include "olk/CAString.h"

#include <vector>

class BasicModelBase;
class CMDSStream;
class SceneNode;
class UScene;

namespace olk { class CVirtualFileSystem; }

// One placement rule. Copying loads the model of the path again (its own reference) and leaves
// the platform path empty.
struct ModelInArea
{
    ModelInArea() = default;
    ModelInArea(const ModelInArea& other);
    ModelInArea& operator=(const ModelInArea& other);
    ~ModelInArea();

    // The path in lower case without the development prefix "u:\workdata\" and the separators
    // after it; the previous model is released and the model of the new path loaded.
    void LoadModel(const char* path);
    // The rule record "ModelInArea"; nothing unless bit 1 of the options is set.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int options);

    CMDSStream* stream = nullptr;
    olk::CAString modelPath;
    olk::CAString platformPath;
    int density = 1;
    int vertDensity = 1;
    int rotFrom = 0, rotTo = 360;
    int step = 1;
    int scaleFrom = 50, scaleTo = 200;
    BasicModelBase* model = nullptr;   // one reference held
};

// One placed instance: its rule index and local matrix under the set's group node.
struct SPlacedModel
{
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int options);

    Matrix4 matrix = MATRIX4_IDENTITY;
    float extra[3] = {0.0f, 0.0f, 0.0f};
    int i = 0;
    SceneNode* node = nullptr;   // the scene's; none until instantiated
};

class CAreaModelSet
{
public:
    CAreaModelSet();
    virtual ~CAreaModelSet();
    CAreaModelSet(const CAreaModelSet&) = delete;
    CAreaModelSet& operator=(const CAreaModelSet&) = delete;

    // True at once when a file was read already; false when the file does not exist; otherwise
    // the file is read and the answer is true.
    bool LoadFromFile(const char* path);
    // Opens a reading stream on the file and reads "AreaWithModels": -1 when it cannot be opened.
    int LoadFile(olk::CVirtualFileSystem* fs, const char* path, int options);
    // "AreaWithModels": "modelSet", "modelsInArea", "names"; nothing unless bit 1 of the options.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int options);

    // A new group under the parent when there is none yet or one is asked for.
    void Attach(SceneNode* parent, UScene* scene, bool newGroup);
    void Show(bool on);
    bool IsPlaced() const;
    // One scene node per instance under the group (last first); rules load their models, and
    // without a platform path take the "_pltbsp" companion of the model when it exists.
    void Instantiate();
    void CollectInstanceNodes(std::vector<SceneNode*>& out) const;

    CMDSStream* stream = nullptr;
    std::vector<ModelInArea> rules;
    std::vector<SPlacedModel> instances;
    std::vector<olk::CAString> names;
    olk::CAString filePath;
    bool attached = false;
    SceneNode* group = nullptr;
    UScene* scene = nullptr;
    bool shown = false;
};
