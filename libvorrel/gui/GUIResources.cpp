#include "libvorrel/gui/GUIResources.h"

#include "libvorrel/gui/CGUIHierarchyObject.h"
#include "libvorrel/window/DesktopWnd.h"

ModelManager* GetGUIModelManager(const CGUIHierarchyObject* object)
{
    const DesktopWnd* desktop = object ? object->GetDesktop() : nullptr;
    return desktop ? desktop->GetModelManager() : nullptr;
}

TextureManager* GetGUITextureManager(const CGUIHierarchyObject* object)
{
    const DesktopWnd* desktop = object ? object->GetDesktop() : nullptr;
    return desktop ? desktop->GetTextureManager() : nullptr;
}

TextPrinter* GetGUITextPrinter(const CGUIHierarchyObject* object)
{
    const DesktopWnd* desktop = object ? object->GetDesktop() : nullptr;
    return desktop ? desktop->GetTextPrinter() : nullptr;
}
