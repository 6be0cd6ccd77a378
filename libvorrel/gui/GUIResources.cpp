/*
 * Looks up the model manager, texture manager or text printer for a GUI object through the desktop
 * it belongs to. A null object, or one without a desktop, gives null, so callers must test the
 * result.
 */
#include "libvorrel/gui/GUIResources.h"

#include "libvorrel/gui/CGUIHierarchyObject.h"
#include "libvorrel/gui/GUIScreen.h"

ModelManager* GetGUIModelManager(const CGUIHierarchyObject* object)
{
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
