#pragma once

// One named area of a tactical map: squares of 50 x 50 world units (the envelope, each given by its
// corner of smallest x and y in world coordinates), defined in a component's properties and placed
// with the component. It answers point queries, can place a model at every square, builds a mesh
// that shows its squares on the ground and draws a debug outline. Bad indices answer false, -1,
// (0, 0, 0) or nothing. Main thread.

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/core/math/Vector3.h"
#include "olk/CAString.h"

#include <vector>

class BasicModelBase;
class CMDSStream;
class SceneNode;
class UScene;
class ZUNUScene;
struct SComponentProperty;

class CItemsArea
{
public:
    static constexpr float SQUARE = 50.0f;

    CItemsArea();   // for loading
    CItemsArea(const olk::CAString& componentName, const olk::CAString& useName,
               std::vector<SComponentProperty>* propertyList);
    ~CItemsArea();
    CItemsArea(const CItemsArea&) = delete;
    CItemsArea& operator=(const CItemsArea&) = delete;

    // --- set-up -------------------------------------------------------------------------------
    void SetSettings(const std::vector<float>& values);   // cut or zero-extended to 4
    void SetPointsFromList(const std::vector<int>& list);
    void ApplyTransform(const Matrix4& m);

    // --- queries ------------------------------------------------------------------------------
    Vector3 GetOrigin() const { return Vector3(originPointX, originPointY, originPointZ); }
    int GetPointCount() const { return static_cast<int>(envelope.size()); }
    bool GetPoint(int i, Vector3& out) const;
    bool GetFieldCentre(int i, Vector3& out) const;
    void GetCentre(Vector3& out) const;
    void GetExtent(float& x, float& y, float& z) const;
    bool GetRandomPoint(Vector3& out) const;
    bool ContainsPoint(const Vector3& point, bool testHeight);
    int FindPointHitBySegment(const Vector3& start, const Vector3& end) const;
    int GetPointRotation(int i);
    // The point moved onto the collision below it (150 above to 150 below), raised by 20.
    static bool SnapToGround(UScene* scene, Vector3& point);

    // --- visuals and models -------------------------------------------------------------------
    // A green-by-default mesh of the squares on the ground; a square whose corners' ground differs
    // by more than 60 from its first corner's shows nothing. Null without a mesh manager.
    SceneNode* BuildAreaMesh(ZUNUScene* scene, SceneNode* parent, float r, float g, float b, float a);
    void PlaceModels(UScene* scene, BasicModelBase* model);
    void PlaceModelAt(int i, UScene* scene, BasicModelBase* model);
    void RemoveModels();
    void DrawDebug(bool selected) const;

    // --- save helpers and removal ---------------------------------------------------------------
    void FlattenEnvelope() const;
    void RestoreEnvelope();
    static std::vector<float>& SharedFloats();   // the one list of every area's save
    bool DropFirstPoint();
    bool RemoveFromComponent();
    int Clear(bool removeFromComponent);   // the former point count
    // The "ItemsArea" record body.
    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);

    void* owner = nullptr;
    std::vector<SComponentProperty>* propertyList = nullptr;   // not owned
    std::vector<float> settings;
    std::vector<Vector3> envelope;
    std::vector<int> rotArray;
    int lastFoundPoint = -1;   // index into the envelope
    int firstValue = 0;
    float density = 0.0f;
    SceneNode* modelGroup = nullptr;   // owned by the scene
    Matrix4 transform = MATRIX4_IDENTITY;
    float originPointX = 0.0f, originPointY = 0.0f, originPointZ = 0.0f;
    bool disabled = false;
    bool hidden = false;
    UScene* scene = nullptr;
    std::vector<SceneNode*> pointModels;
    AABBox modelBox;
    int renderMode = 0;
    olk::CAString componentName;
    olk::CAString areaUseName;

private:
    Matrix4 PointMatrix(int i) const;
};
