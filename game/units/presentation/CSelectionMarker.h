#pragma once

// The marker under a player's unit in the tactical scene: a ring model in the unit's gui3d colour
// (the game scene's second gui3d set), highlighted while the unit is selected and hidden while the
// unit's state says so. Main thread.

#include "libvorrel/core/math/Matrix4.h"

class BasicModelBase;
class CTactScene;
class Vector3;
class ModelManager;
class SceneNode;
class UScene;

class CSelectionMarker
{
public:
    static constexpr const char* MODEL_FILE = "Tactical/Models/Interface/SceneInterface/Selection.txt";

    // State 5, no model, no node.
    explicit CSelectionMarker(CTactScene* scene);
    // The owner calls Release while the scene and the model manager live; the destructor touches
    // neither.
    ~CSelectionMarker() = default;
    // The node goes and the model is given back.
    void Release();
    CSelectionMarker(const CSelectionMarker&) = delete;
    CSelectionMarker& operator=(const CSelectionMarker&) = delete;

    // Loads the model in the colour's material, adds it under the parent (the scene root when
    // null) and shows it; false when there is no scene or model.
    bool Create(SceneNode* parent, int colorIndex);
    void SetMatrix(const Matrix4& matrix);
    const Matrix4& GetMatrix() const { return m_matrix; }
    // A marker's place: the translation to the point times the turn about +z by the angle
    // (degrees), with the values Matrix4::MakeTranslation and RotateDeg about +z give, written
    // straight into out. Every frame for every marker: no general rotation, no product.
    static void MakePlace(const Vector3& at, float angleDeg, Matrix4& out);
    void Show();
    // The scene's highlight of the marker's colour (-1 means 8).
    void SetHighlight(bool on);
    // 0 highlight off, 1 highlight on and shown, 2 to 4 hidden; the same state again does nothing,
    // any other value hides the marker and keeps the state.
    void SetState(int state);
    int GetState() const { return m_state; }
    int GetColorIndex() const { return m_colorIndex; }
    // Null before Create or once the scene it stood in has been made anew.
    SceneNode* GetNode();

private:
    CTactScene* m_scene = nullptr;
    ModelManager* m_models = nullptr;
    BasicModelBase* m_model = nullptr;
    Matrix4 m_matrix = MATRIX4_IDENTITY;
    SceneNode* m_node = nullptr;
    UScene* m_nodeScene = nullptr;
    int m_colorIndex = -1;
    int m_state = 5;
};
