/*
 * Holds up to three slice models for a GUI object and reads and writes their description as
 * keywords. File names are the lasting record: ReadDefinition stores names only, and Reload turns
 * names into models through the owner's model manager. Each way of replacing a model goes through
 * ReleaseSlice first, so that references stay balanced. Models handed in directly are marked
 * external, which keeps Reload from touching them.
 */
#include "libvorrel/gui/drawables/CGUIModel.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/gui/drawables/GUIResources.h"
#include "libvorrel/render/images/TextureManager.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/Model.h"
#include "libvorrel/render/model/ModelManager.h"
#include "olk/LogFacility.h"

#include <cmath>

namespace {

// The three MODEL values must stay consecutive and in this order, because ReadDefinition gets the
// slice index by subtracting KW_MODEL0: KW_MODEL2 gives 4 - 2 = 2.
enum Keyword
{
    KW_END_OF_MODEL = 1, KW_MODEL0, KW_MODEL1, KW_MODEL2, KW_UP_DOWN_ORIENTATION, KW_LEFT_RIGHT_ORIENTATION,
    KW_INITIAL_SIZE,
};

KeywordTable& ReadTable()
{
    static KeywordTable table = {{KW_END_OF_MODEL, "END_OF_MODEL"}, {KW_MODEL0, "MODEL0"}, {KW_MODEL1, "MODEL1"},
                                 {KW_MODEL2, "MODEL2"}, {KW_UP_DOWN_ORIENTATION, "UP_DOWN_ORIENTATION"},
                                 {KW_LEFT_RIGHT_ORIENTATION, "LEFT_RIGHT_ORIENTATION"},
                                 {KW_INITIAL_SIZE, "INITIAL_SIZE"}};
    return table;
}

// Has no END_OF_MODEL, since WriteDefinition does not write that keyword.
KeywordTable& WriteTable()
{
    static KeywordTable table = {{KW_MODEL0, "MODEL0"}, {KW_MODEL1, "MODEL1"}, {KW_MODEL2, "MODEL2"},
                                 {KW_UP_DOWN_ORIENTATION, "UP_DOWN_ORIENTATION"},
                                 {KW_LEFT_RIGHT_ORIENTATION, "LEFT_RIGHT_ORIENTATION"},
                                 {KW_INITIAL_SIZE, "INITIAL_SIZE"}};
    return table;
}

// Skin textures are drawn pixel for pixel: while a slice loads, the texture manager makes no mipmaps
// and filters nearest; its settings are put back afterwards.
class NearestTextures
{
public:
    // Works as a scope guard: the settings change here and come back in the destructor, however
    // the scope is left. A null manager makes both do nothing.
    explicit NearestTextures(TextureManager* textures) : m_textures(textures)
    {
        if (!m_textures)
            return;
        // Saved before the two setters below, and by value, so that the later filter change does
        // not reach the saved sampler.
        m_mipmaps = m_textures->GetDefaultMipmaps();
        m_sampler = m_textures->GetDefaultSampler();
        m_textures->SetDefaultMipmaps(false);
        m_textures->SetDefaultFilters(0, 0);
    }
    ~NearestTextures()
    {
        if (!m_textures)
            return;
        m_textures->SetDefaultMipmaps(m_mipmaps);
        m_textures->GetDefaultSampler() = m_sampler;
    }
    // A copy would put the settings back a second time, possibly over newer ones.
    NearestTextures(const NearestTextures&) = delete;
    NearestTextures& operator=(const NearestTextures&) = delete;

private:
    TextureManager* m_textures;
    bool m_mipmaps = true;
    TextureSampler m_sampler;
};

}

CGUIModel::CGUIModel(CGUIHierarchyObject* owner) : m_owner(owner) {}

// External models are shared with the source, while named slices are loaded afresh through the new
// owner's managers. Names and flags have to be copied before Reload, which decides by them what to
// load.
CGUIModel::CGUIModel(const CGUIModel& source, CGUIHierarchyObject* newOwner)
    : m_collapsible(source.m_collapsible),
      m_componentCount(source.m_componentCount),
      m_orientation(source.m_orientation),
      m_owner(newOwner)
{
    for (int i = 0; i < 4; ++i)
        m_colour[i] = source.m_colour[i];
    for (int i = 0; i < SLICES; ++i) {
        m_slices[i].name = source.m_slices[i].name;
        m_slices[i].external = source.m_slices[i].external;
        if (m_slices[i].external && source.m_slices[i].model) {
            BasicModelBase* model = source.m_slices[i].model;
            // Both skins will release this model when they die, so the copy needs a reference of
            // its own.
            if (ModelManager* manager = model->GetManager())
                manager->AddRef(model);
            m_slices[i].model = model;
        }
    }
    Reload();
}

CGUIModel::~CGUIModel()
{
    for (Slice& slice : m_slices)
        ReleaseSlice(slice);
}

// Does nothing on an empty slice, so it can be called without checking, as the destructor and
// Reload do.
void CGUIModel::ReleaseSlice(Slice& slice)
{
    if (!slice.model)
        return;
    // Skin models stay cached in the manager for the next window that uses them.
    ModelManager* manager = slice.model->GetManager();
    if (!manager || !manager->ReleaseModel(slice.model, false))
        slice.model = nullptr;
}

BasicModelBase* CGUIModel::LoadSlice(const char* name)
{
    ModelManager* manager = GetGUIModelManager(m_owner);
    if (!manager || !name || !*name)
        return nullptr;
    // Has to be a named object: it lives until the return, so the load below runs with the changed
    // settings.
    NearestTextures nearest(GetGUITextureManager(m_owner));
    return manager->LoadModelPrepared(name, true);
}

// An index out of range changes nothing and returns null. The name is kept even if the load fails,
// so a later Reload tries the file again.
BasicModelBase* CGUIModel::SetSliceModel(int slice, const char* name)
{
    if (slice < 0 || slice >= SLICES)
        return nullptr;
    Slice& s = m_slices[slice];
    ReleaseSlice(s);
    s.model = LoadSlice(name);
    s.name = name;
    s.external = false;
    return s.model;
}

// Adds no reference, though ReleaseSlice will give one back later, so the caller's reference
// passes to the skin. The slice's name stays; after a null model the slice is no longer external
// and Reload can load that name again.
void CGUIModel::SetStartModel(BasicModelBase* model)
{
    Slice& s = m_slices[0];
    ReleaseSlice(s);
    s.model = model;
    s.external = model != nullptr;
}

// Releases the models of all slices that are not external before loading the first one again.
// Slices without a name stay empty.
void CGUIModel::Reload()
{
    bool named = false;
    for (Slice& slice : m_slices) {
        if (!slice.external)
            ReleaseSlice(slice);
        named = named || !slice.name.IsEmpty();
    }
    if (!named)
        return;
    for (Slice& slice : m_slices)
        if (!slice.external && !slice.name.IsEmpty())
            slice.model = LoadSlice(slice.name.c_str());
}

// An index out of range gives null here, whereas GetSliceName and IsSliceExternal move it to the
// nearest valid slice.
BasicModelBase* CGUIModel::GetSliceModel(int slice) const
{
    return slice >= 0 && slice < SLICES ? m_slices[slice].model : nullptr;
}

int CGUIModel::GetMiddleExtent(bool height) const
{
    const BasicModelBase* model = m_slices[1].model;
    if (!model)
        return 0;
    int largest = 0;
    for (int i = 0; i < model->GetMeshCount(); ++i) {
        const MeshBase* mesh = model->GetMesh(i);
        if (!mesh)
            continue;
        const int axis = height ? 1 : 0;
        // Rounds to the nearest whole number, so a box from 0.2 to 15.8 counts as 16; a plain cast
        // would give 15.
        const int extent = static_cast<int>(std::lround(mesh->GetBoxMax()[axis] - mesh->GetBoxMin()[axis]));
        if (extent > largest)
            largest = extent;
    }
    return largest;
}

int CGUIModel::GetMiddleWidth() const
{
    return GetMiddleExtent(false);
}

int CGUIModel::GetMiddleHeight() const
{
    return GetMiddleExtent(true);
}

int CGUIModel::ReadDefinition(Loader& loader)
{
    loader.SetKeywordTable(ReadTable());
    for (;;) {
        // Emptied on each pass, so that at the end of the file the message below does not show the
        // previous word.
        char word[64] = "";
        const int keyword = loader.ReadKeyword(word, sizeof word);
        switch (keyword) {
        case KW_MODEL0:
        case KW_MODEL1:
        case KW_MODEL2: {
            // Only the name: the window reader loads the slices once the whole definition is read.
            const char* name = loader.ReadToken();
            m_slices[keyword - KW_MODEL0].name = name ? name : "";
            break;
        }
        case KW_UP_DOWN_ORIENTATION:
            m_orientation = 0;
            break;
        case KW_LEFT_RIGHT_ORIENTATION:
            m_orientation = 1;
            break;
        case KW_INITIAL_SIZE: {
            const int count = loader.ReadInt();
            // A negative count would make the sizes computed from it shrink, so it becomes 0.
            m_componentCount = count < 0 ? 0 : count;
            break;
        }
        case KW_END_OF_MODEL:
            return 0;
        default:
            // End of file arrives here too, so a block without END_OF_MODEL fails. Values read up
            // to this point stay set.
            OLK_REPORT("%s: \"%s\" does not belong in a MODEL block\n", loader.FileName() ? loader.FileName() : "",
                       word[0] ? word : "(end of file)");
            return -1;
        }
    }
}

// A slice is written only if its model is loaded; the name of a file that failed to load is left
// out.
void CGUIModel::WriteDefinition(MDSOutStream& out) const
{
    out.SetKeywordTable(WriteTable());
    out.WriteKeywordInt(KW_INITIAL_SIZE, m_componentCount);
    static const int sliceKeywords[SLICES] = {KW_MODEL0, KW_MODEL1, KW_MODEL2};
    for (int i = 0; i < SLICES; ++i)
        if (m_slices[i].model)
            out.WriteKeywordString(sliceKeywords[i], m_slices[i].name);
    out.WriteKeywordLine(m_orientation == 1 ? KW_LEFT_RIGHT_ORIENTATION : KW_UP_DOWN_ORIENTATION);
}

// Counts the object and its name characters, not the models, which are shared through the manager.
void CGUIModel::ReportMemory(MemoryUsageReport& report) const
{
    size_t bytes = sizeof(CGUIModel);
    for (const Slice& slice : m_slices)
        bytes += static_cast<size_t>(slice.name.GetLength());
    report.Add(static_cast<uint32_t>(bytes), "GUIModel");
}
