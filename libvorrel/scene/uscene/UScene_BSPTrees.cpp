// The BSP trees a scene makes for its nodes: plain trees in the base scene.

#include "libvorrel/scene/uscene/UScene.h"

#include "libvorrel/bsp/BSPTree.h"

BSPTree* UScene::CreateBSPTree() const
{
    return new BSPTree();
}
