// The MESH block and LIST_OF_2D_OBJECTS readers and writers are built on the keyword loader and the
// structured streams; until those are part of the engine core they report failure.
#include "libvorrel/render/MeshBase.h"
#include "libvorrel/render/Shape2D.h"

int MeshBase::Load(Loader&)
{
    return -1;
}

int MeshBase::Save(MDSOutStream&)
{
    return -1;
}

int Shape2D::Load(Loader&)
{
    return -1;
}

int Shape2D::LoadFromFile(const char*)
{
    return -1;
}
