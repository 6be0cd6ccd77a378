#pragma once

// A control of the equipment screens that shows a small 3D scene in its rectangle: it owns a panel
// scene object and draws that object's scene in one of the GUI's custom-draw passes, with the
// camera's viewport following the control on the screen. Every child of the panel is drawn as a
// graphics root of its own, so the scene stays beneath the children's icons. Two panels can swap
// their scenes, looks, texts and data values. Owned by its parent. Main thread; drawing needs the
// desktop window's GL context current.

#include "game/equipgui/CPanelSceneObject.h"
#include "libvorrel/gui/controls/CGUIControl.h"

class CScenePanel : public CGUIControl
{
public:
    // drawMode: the custom-draw pass (0 with the control's own geometry, 1 after its graphics roots).
    CScenePanel(CGUIWnd* parent, int drawMode);
    // A copy of the template control with a scene of its own (the template's scene is not copied).
    CScenePanel(const CScenePanel& source);
    ~CScenePanel() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    CGUIControl* Clone() override;

    // The camera of the scene (when it has one) looks through the control's screen rectangle.
    virtual void UpdateViewport();
    // The scene, clipped by the nearest clipping ancestor; nothing without a scene or GL.
    virtual void Draw();
    // The two panels swap scenes, looks (skin models), texts and data values.
    virtual void Exchange(CScenePanel* other);

    void HideScene() { sceneObject.HideScene(); }
    void ShowScene() { sceneObject.ShowScene(); }
    CPanelSceneObject& GetSceneObject() { return sceneObject; }
    const CPanelSceneObject& GetSceneObject() const { return sceneObject; }

    void OnUpdate() override { UpdateViewport(); }
    void OnCustomDraw() override { Draw(); }

protected:
    // The height of the screen the control lies on: the desktop's client area, else the GL
    // viewport's.
    int ScreenHeight() const;

    CPanelSceneObject sceneObject;
};
