#pragma once

// The resources of a scene's shadow map: the orthographic light camera, the 2,048 x 2,048 shadow
// texture and the off-screen target its depth pass renders into (ShadowMapTarget.h).

#include "libvorrel/core/math/AABBox.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/texanim/ShadowMapTarget.h"

#include <memory>

class OrthoFrustumSupplier;
class TexAnimBasic;

// The scene's shadow state, made by UScene::CreateShadowResources.
class SceneShadowMap
{
public:
    SceneShadowMap();
    ~SceneShadowMap();

    std::unique_ptr<OrthoFrustumSupplier> camera;
    TexAnimBasic* texture = nullptr;   // one reference in the texture-animation manager
    unsigned textureName = 0;
    int width = 2048;
    int height = 2048;
    bool depthCompare = true;
    bool showMap = false;
    ShadowMapTarget target;
    AABBox lightBox;                   // the box of the last depth pass
    Matrix4 lightProjection = MATRIX4_IDENTITY;   // the light camera's matrices of the last pass
    Matrix4 lightView = MATRIX4_IDENTITY;
};
