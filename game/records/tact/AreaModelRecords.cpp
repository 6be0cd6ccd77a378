// Record "AreaWithModels": the models placed in the areas of a component. The rules ("ModelInArea"
// with their keys) and the placed instances (also "ModelInArea": the 16 matrix floats and three
// further floats as bare numbers, then "i") are read into emptied lists. Area files come with the
// scene data and with patches; what a failing record read stays.

#include "game/map/areas/CAreaModelSet.h"
#include "game/records/strat/RecordKeys.h"

using namespace reckey;

int ModelInArea::LoadSave(int flags, CMDSStream* in, const char* fieldName, int options)
{
    if (!(options & 2))
        return 0;
    HeldStream held(stream, in);
    olk::CAString path = modelPath;
    RECORD_KEY(Open(flags, in, "ModelInArea", fieldName));
    RECORD_KEY(Str(flags, in, "modelPath", path));
    RECORD_KEY(Int(flags, in, "density", density));
    RECORD_KEY(Int(flags, in, "vertDensity", vertDensity));
    RECORD_KEY(Int(flags, in, "rotFrom", rotFrom));
    RECORD_KEY(Int(flags, in, "rotTo", rotTo));
    RECORD_KEY(Int(flags, in, "step", step));
    RECORD_KEY(Int(flags, in, "scaleFrom", scaleFrom));
    RECORD_KEY(Int(flags, in, "scaleTo", scaleTo));
    RECORD_KEY(Close(flags, in, "ModelInArea"));
    // A rule read holds the model of its (normalised) path, as a copied rule does.
    if (flags & lsLoad)
        LoadModel(path.c_str());
    return 0;
}

int SPlacedModel::LoadSave(int flags, CMDSStream* in, const char* fieldName, int options)
{
    if (!(options & 2))
        return 0;
    RECORD_KEY(Open(flags, in, "ModelInArea", fieldName));
    float values[19];
    if (flags & lsLoad) {
        Loader* reader = in ? in->Reader() : nullptr;
        if (!reader)
            return MDS_NO_DIRECTION;
        if (reader->ReadFloats(values, 19) != 19)
            return MDS_TYPE_MISMATCH;
        for (int k = 0; k < 16; ++k)
            matrix[k] = values[k];
        for (int k = 0; k < 3; ++k)
            extra[k] = values[16 + k];
        node = nullptr;
    } else if (flags & lsSave) {
        MDSOutStream* writer = in ? in->Writer() : nullptr;
        if (!writer)
            return MDS_NO_DIRECTION;
        for (int k = 0; k < 16; ++k)
            values[k] = matrix[k];
        for (int k = 0; k < 3; ++k)
            values[16 + k] = extra[k];
        writer->WriteFloats(values, 19);
    }
    RECORD_KEY(Int(flags, in, "i", i));
    return Close(flags, in, "ModelInArea");
}

int CAreaModelSet::LoadSave(int flags, CMDSStream* in, const char* fieldName, int options)
{
    if (!(options & 2))
        return 0;
    HeldStream held(stream, in);
    if (flags & lsLoad) {
        rules.clear();
        instances.clear();
        names.clear();
    }
    RECORD_KEY(Open(flags, in, "AreaWithModels", fieldName));
    RECORD_KEY(LoadSaveRecordArrayField(flags, in, "modelSet", rules, options, false));
    RECORD_KEY(LoadSaveRecordArrayField(flags, in, "modelsInArea", instances, options, false));
    if (flags & lsLoad)
        RECORD_KEY(LoadStringArrayField(flags, in, "names", names, false));
    else if (flags & lsSave)
        RECORD_KEY(SaveStringArrayField(flags, in, "names", names));
    return Close(flags, in, "AreaWithModels");
}
