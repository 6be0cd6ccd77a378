/*
 * Keeps the drawn vertices of the combined arrays and their GL blocks in step: an upload refills
 * or replaces an array's block, and a release leaves each id at -1 for the next upload.
 */
#include "libvorrel/gui/drawables/GUIGraphicsRoot.h"

#include "libvorrel/render/mesh/VertexArrayManager.h"

void GUICombinedGeometry::ReleaseBuffers()
{
    VertexArrayManager* manager = VertexArrayManager::GetCurrent();
    for (GUICombinedArray& array : arrays) {
        if (manager && array.vertexBufferId != -1)
            manager->FreeBuffer(array.vertexBufferId);
        array.vertexBufferId = -1;
    }
}

void GUICombinedGeometry::UploadVertices(int index)
{
    if (index < 0 || index >= Count())
        return;
    GUICombinedArray& array = arrays[static_cast<size_t>(index)];
    VertexArrayManager* manager = VertexArrayManager::GetCurrent();
    if (!manager)
        return;
    const int bytes = static_cast<int>(array.drawn.size() * sizeof(float));
    // A block is refilled only when its byte size matches: 4 vertices are 80 bytes, so a fifth
    // (100) makes it free the block and create another.
    if (array.vertexBufferId != -1 && manager->GetBlockSize(array.vertexBufferId) == bytes) {
        manager->UpdateBuffer(array.vertexBufferId, bytes, array.drawn.data());
        return;
    }
    if (array.vertexBufferId != -1)
        manager->FreeBuffer(array.vertexBufferId);
    array.vertexBufferId =
        bytes > 0 ? manager->CreateBuffer(bytes, array.drawn.data(), VertexArrayManager::USAGE_STATIC_DRAW) : -1;
}
