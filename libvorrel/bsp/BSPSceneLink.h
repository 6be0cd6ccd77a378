#pragma once

// What the trees ask of the scene nodes they refer to (the objects of a conversion table, the owners
// of surfaces). The trees sit below the scene and hold scene nodes only by pointer: these queries are
// declared here and defined with the scene node (scene/graph/SceneNode_BSP.cpp). Every node given is
// non-null. Main thread only.

class SceneNode;

struct BSPSceneLink
{
    // Hidden or disabled by itself or by an ancestor.
    static bool IsHidden(const SceneNode& node);
    static bool IsDisabled(const SceneNode& node);
    static int GetStreamId(const SceneNode& node);          // the id a tree file saves for the node
    static unsigned GetType(const SceneNode& node);
    static unsigned GetVisibilityMask(const SceneNode& node);
    static int GetRenderMode(const SceneNode& node);
    static int IsBlended(const SceneNode& node);            // blend mode of a leaf's material; 0 otherwise
    static bool IsAlphaTested(const SceneNode& node);
};
