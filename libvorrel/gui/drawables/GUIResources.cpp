/*
 * Finds a window service for a GUI object by asking the object for its desktop and the desktop for
 * the service.
 */
#include "libvorrel/gui/drawables/GUIResources.h"

#include "libvorrel/gui/objects/CGUIHierarchyObject.h"
#include "libvorrel/gui/windows/GUIScreen.h"

ModelManager* GetGUIModelManager(const CGUIHierarchyObject* object)
{
    // A null object is treated like one without a desktop, so callers test one result for both.
    const GUIScreen* desktop = object ? object->GetDesktop() : nullptr;
    return desktop ? desktop->GetModelManager() : nullptr;
}

TextureManager* GetGUITextureManager(const CGUIHierarchyObject* object)
{
    const GUIScreen* desktop = object ? object->GetDesktop() : nullptr;
    return desktop ? desktop->GetTextureManager() : nullptr;
}

TextPrinter* GetGUITextPrinter(const CGUIHierarchyObject* object)
{
    const GUIScreen* desktop = object ? object->GetDesktop() : nullptr;
    return desktop ? desktop->GetTextPrinter() : nullptr;
}
