#pragma once

// What the scene tests that draw share beside SceneFixtures.h: a world drawing in the folder's
// shared test context, and the scene's active camera looking at the origin.

#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "tests/libvorrel/render/GLTestContext.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <memory>

// A world whose vertex arrays take the mode of the shared test context; without a context the
// world has no extensions and draws nothing.
inline std::unique_ptr<SceneWorld> MakeContextWorld()
{
    auto world = std::make_unique<SceneWorld>(gltest::Available() ? &gltest::Extensions() : nullptr);
    if (gltest::Available())
        world->arrays.SetModeFromExtensionString(gltest::ExtensionString(), false);
    return world;
}

// A camera over a size x size viewport at the eye, looking at the origin with the up axis given,
// made the scene's active camera; the scene owns it.
inline SceneCamera* AddActiveCamera(UScene& scene, int size, const Vector3& eye, const Vector3& up = Vector3(0, 0, 1))
{
    auto* camera = new SceneCamera;
    camera->SetViewport(0, 0, size, size);
    camera->LookAt(eye, Vector3(0, 0, 0), up);
    scene.SetActiveCamera(scene.AddCamera(camera, nullptr));
    return camera;
}
