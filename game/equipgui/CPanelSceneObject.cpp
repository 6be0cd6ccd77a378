/*
 * Builds a scene with default lights and swaps scene pointers without freeing either one.
 */
#include "game/equipgui/CPanelSceneObject.h"

CPanelSceneObject::CPanelSceneObject()
{
    CreateScene();
    SetupDefaultLights();
}

CPanelSceneObject::~CPanelSceneObject() = default;

UScene* CPanelSceneObject::ExchangeScene(UScene* scene)
{
    UScene* previous = m_scene;
    m_scene = scene;
    return previous;
}
