#pragma once

// The 3D scene of one scene panel of the equipment screens: a scene object that makes its scene
// and the default lights as it is built, keeps the panel's light as set (its ambient hook does
// nothing) and can hand its scene to another panel. Owns its scene. Main thread.

#include "libvorrel/scene/game/CSceneObject.h"

class UScene;

class CPanelSceneObject : public CSceneObject
{
public:
    CPanelSceneObject();
    ~CPanelSceneObject() override;

    // The ambient colour of the panel's light stays as the default lights set it.
    virtual void SetAmbientColor(const float* colour) { (void)colour; }

    // Installs the scene (owned from now on) and returns the previous one, which the caller owns.
    UScene* ExchangeScene(UScene* scene);
};
