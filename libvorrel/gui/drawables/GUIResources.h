#pragma once

class CGUIHierarchyObject;
class ModelManager;
class TextPrinter;
class TextureManager;

// The OpenGL window's services as a GUI object reaches them: through its desktop window. Each is null
// while the object has no desktop or the window has not made it yet.
ModelManager* GetGUIModelManager(const CGUIHierarchyObject* object);
TextureManager* GetGUITextureManager(const CGUIHierarchyObject* object);
TextPrinter* GetGUITextPrinter(const CGUIHierarchyObject* object);
