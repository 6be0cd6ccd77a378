/*
 * Sets up the shadow state and, on destruction, returns the texture's reference to the manager.
 */
#include "libvorrel/scene/rendering/ShadowMap.h"

#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "libvorrel/scene/rendering/FrustumSupplier.h"

SceneShadowMap::SceneShadowMap() : camera(std::make_unique<OrthoFrustumSupplier>())
{
    // Maximum below minimum marks a box that holds nothing before the first pass.
    lightBox.max.Set(-3.4028235e38f, -3.4028235e38f, -3.4028235e38f);
    lightBox.min.Set(3.4028235e38f, 3.4028235e38f, 3.4028235e38f);
}

SceneShadowMap::~SceneShadowMap()
{
    TexAnimManager* animations = SceneResources::Get().texAnims;
    if (texture && animations)
        animations->ReleaseTexAnim(texture);
}
