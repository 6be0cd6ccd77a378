// Where the scripted actors of the event scripts stand: the globe scene, its walkway helpers as
// named points, and its current camera for the actors' heads to follow; and the video screen the
// scripts play their videos on.

#include "game/globe/geosphere/CGeosphere.h"

#include "game/globe/geosphere/CGeoScene.h"
#include "libvorrel/core/math/Vector3.h"
#include "libvorrel/scene/rendering/SceneCamera.h"
#include "libvorrel/scene/uscene/UScene.h"

CSceneObject* CGeosphere::GetActorScene()
{
    return scene && scene->GetScene() ? scene.get() : nullptr;
}

bool CGeosphere::GetActorPoint(const char* name, Vector3& position, Vector3& direction) const
{
    if (!scene || !scene->GetScene() || !name || !name[0])
        return false;
    float at[3];
    float towards[3];
    if (!scene->GetWalkwayHelper(name, at, towards))
        return false;
    position = Vector3(at[0], at[1], at[2]);
    direction = Vector3(towards[0], towards[1], towards[2]);
    return true;
}

bool CGeosphere::GetActorCameraEye(Vector3& eye) const
{
    const UScene* uscene = scene ? scene->GetScene() : nullptr;
    const SceneCamera* camera = uscene ? uscene->GetCurrentCamera() : nullptr;
    if (!camera)
        return false;
    camera->GetEyePosition(eye);
    return true;
}

bool CGeosphere::ShowGlobeVideo(const char* modelFile)
{
    if (!scene || !scene->GetScene() || !modelFile || !modelFile[0])
        return false;
    scene->ShowVideo(modelFile);
    if (!scene->GetVideoScreen()) {
        scene->RemoveVideo();   // a frame without its screen shows nothing
        return false;
    }
    return true;   // the screen starts its animation as it is shown
}

bool CGeosphere::IsGlobeVideoPlaying() const
{
    return scene && scene->IsVideoPlaying();
}

void CGeosphere::RemoveGlobeVideo()
{
    if (scene)
        scene->RemoveVideo();
}
