// Records "AreaMng", "AreasMng" and "ItemsArea": the named areas of a mission. An area writes its
// points as one flat array of floats (x, y and z of every point in turn) through the areas' shared
// list; the set writes its areas in order, so that every stored area index stays valid. The areas
// are template content: the area files of saved scenes hold them, while a saved game holds only
// the manager's slot line for its area set.

#include "game/map/areas/CAreasMng.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int CItemsArea::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    if (!(flags & lsLoad) && (flags & lsSave))
        FlattenEnvelope();
    else if (flags & lsLoad)
        SharedFloats().clear();
    RECORD_KEY(Open(flags, stream, "ItemsArea", fieldName));
    RECORD_KEY(Flt(flags, stream, "density", density));
    RECORD_KEY(Str(flags, stream, "componentName", componentName));
    RECORD_KEY(Str(flags, stream, "areaUseName", areaUseName));
    RECORD_KEY(Flt(flags, stream, "originPointX", originPointX));
    RECORD_KEY(Flt(flags, stream, "originPointY", originPointY));
    RECORD_KEY(Flt(flags, stream, "originPointZ", originPointZ));
    RECORD_KEY(Bool(flags, stream, "disabled", disabled));
    RECORD_KEY(FloatArray(flags, stream, "envelopeFloat", SharedFloats(), true));
    RECORD_KEY(FloatArray(flags, stream, "settings", settings, true));
    RECORD_KEY(IntArray(flags, stream, "rotArray", rotArray, true));
    RECORD_KEY(Close(flags, stream, "ItemsArea"));
    if (flags & lsLoad)
        RestoreEnvelope();
    return 0;
}

int CAreasMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmTemplate))
        return 0;
    HeldStream held(recordStream, stream);
    RECORD_KEY(Open(flags, stream, "AreasMng", fieldName));
    RECORD_KEY(LoadSavePointerArrayField(flags, stream, "areas", areas, mask, true));
    RECORD_KEY(Int(flags, stream, "selectedArea", selectedArea));
    RECORD_KEY(Close(flags, stream, "AreasMng"));
    if (flags & lsLoad)
        ResetCursor();
    return 0;
}

int CAreaMng::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
{
    if (!(mask & lsmState))
        return 0;
    HeldStream held(recordStream, stream);
    RECORD_KEY(Open(flags, stream, "AreaMng", fieldName));
    RECORD_KEY(LoadSavePointerField(flags, stream, "areas", m_areas, mask));
    RECORD_KEY(Close(flags, stream, "AreaMng"));
    if (flags & lsLoad)
        RefreshModelManager();
    return 0;
}
