// The batched geometry of graphics roots: building the combined arrays from the skins and captions of
// a subtree, removing and re-adding one object's share, selecting the index lists of the current
// text-colour states and transforming the vertices into the graphics root's space.
#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include "libvorrel/gui/drawables/CGUIModel.h"
#include "libvorrel/gui/text/CGUITextModel.h"
#include "libvorrel/gui/drawables/GUIResources.h"
#include "libvorrel/render/materials/Material.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/SimpleMaterialList.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/text/Font.h"
#include "libvorrel/render/text/FontManager.h"
#include "libvorrel/render/text/TextPrinter.h"
#include "libvorrel/gui/windows/GUIScreen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int FPV = GUICombinedArray::FLOATS_PER_VERTEX;

// Puts the same vertex into source and drawn, so both have equal length. TransformRanges reads
// source and writes drawn at the same place, and repeated transforms therefore do not pile up.
void AppendVertex(GUICombinedArray& array, float x, float y, float z, float u, float v)
{
    const float vertex[FPV] = {x, y, z, u, v};
    array.source.insert(array.source.end(), vertex, vertex + FPV);
    array.drawn.insert(array.drawn.end(), vertex, vertex + FPV);
}

void Identity(float* m)
{
    // Multiples of five, 0, 5, 10 and 15, are the diagonal of a 4 by 4 matrix.
    for (int i = 0; i < 16; ++i)
        m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// out = a · b, column-major (b applies first to a column vector).
void Multiply(const float* a, const float* b, float* out)
{
    // The temporary lets out be the same matrix as a or b, as in MultiplyBy and several calls in
    // TransformTree.
    float result[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += a[k * 4 + row] * b[column * 4 + k];
            result[column * 4 + row] = sum;
        }
    std::copy(result, result + 16, out);
}

void Translation(float* m, float x, float y, float z)
{
    Identity(m);
    m[12] = x, m[13] = y, m[14] = z;
}

void Scaling(float* m, float x, float y, float z)
{
    Identity(m);
    m[0] = x, m[5] = y, m[10] = z;
}

// Turns (1, 0) into (0, 1) at 90 degrees. With y pointing down the screen, positive angles look
// clockwise.
void RotationZ(float* m, float degrees)
{
    Identity(m);
    const double radians = degrees * 3.14159265358979323846 / 180.0;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    m[0] = c, m[1] = s, m[4] = -s, m[5] = c;
}

// The new factor goes on the right, so it acts on a vertex before what m already holds. Chains of
// these calls read backwards: the last one is applied first.
void MultiplyBy(float* m, const float* right)
{
    Multiply(m, right, m);
}

// Rectangles count only when clipping is on. Two unclipped descriptors are equal whatever numbers
// they carry.
bool SameClip(const GUIArrayDescriptor& a, const GUIArrayDescriptor& b)
{
    if (a.clip != b.clip)
        return false;
    return !a.clip ||
           (a.clipX == b.clipX && a.clipY == b.clipY && a.clipWidth == b.clipWidth && a.clipHeight == b.clipHeight);
}

// The triangle-list indices of a mesh.
void ListIndices(const MeshBase& mesh, std::vector<uint32_t>& out)
{
    out.clear();
    for (int g = 0; g < mesh.GetGroupCount(); ++g) {
        const PrimitiveGroup& group = mesh.GetGroup(g);
        if (group.type != PT_LIST)
            continue;
        // Indices that do not complete a triangle are dropped: a group of 7 yields 6.
        for (int i = 0; i + 2 < group.count; i += 3)
            for (int k = 0; k < 3; ++k)
                out.push_back(group.GetIndex(i + k));
    }
}

// Merges runs of one array that touch each other.
void MergeRuns(std::vector<GUIVertexRange>& runs)
{
    std::sort(runs.begin(), runs.end(), [](const GUIVertexRange& a, const GUIVertexRange& b) {
        return a.array != b.array ? a.array < b.array : a.firstVertex < b.firstVertex;
    });
    std::vector<GUIVertexRange> merged;
    for (const GUIVertexRange& run : runs) {
        if (run.vertexCount <= 0)
            continue;
        // Runs join only if one ends where the next begins: 0 to 3 and 4 to 11 become one run of
        // 12, while a gap keeps them apart. Index runs pass through here too, with firstVertex and
        // vertexCount holding index positions and counts.
        if (!merged.empty() && merged.back().array == run.array &&
            merged.back().firstVertex + merged.back().vertexCount == run.firstVertex)
            merged.back().vertexCount += run.vertexCount;
        else
            merged.push_back(run);
    }
    // Descending, so that cutting one run leaves the places of the runs still to cut unchanged.
    std::sort(merged.begin(), merged.end(), [](const GUIVertexRange& a, const GUIVertexRange& b) {
        return a.array != b.array ? a.array > b.array : a.firstVertex > b.firstVertex;
    });
    runs.swap(merged);
}

}

// ---- marking ----------------------------------------------------------------------------------

void CGUIDrawable::SetRebuildAll()
{
    // Has effect on an object that owns arrays, because the others consult the flag of their
    // graphics root.
    m_rebuildAll = true;
}

// Records what has to be built again; the work waits for UpdateGeometry. A caption mark and an
// own-only mark concern this object alone, otherwise the descendants are marked too. A graphics
// root among them finds itself as root and so marks its own arrays. The old share has to be taken
// out with RemoveGeometry first, because rebuilding only appends.
void CGUIDrawable::MarkGeometryDirty(bool captionOnly, bool ownOnly)
{
    CGUIDrawable* root = GetGraphicsRoot();
    // A pending full build covers any smaller change.
    if (root->m_rebuildAll)
        return;
    m_canvasDirty = true;
    root->m_geometryChanged = true;
    if (captionOnly) {
        m_rebuildCaptionOnly = true;
        return;
    }
    m_rebuildOwn = true;
    if (ownOnly) {
        m_rebuildOwnAlone = true;
        return;
    }
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i))
            child->MarkGeometryDirty(false, false);
    // The wider request replaces an earlier own-only mark. The reverse case loses nothing either:
    // the children keep their own marks and RebuildDirty goes down to them.
    m_rebuildOwnAlone = false;
}

// Stops at graphics roots below, whose marks are still needed by their own UpdateGeometry.
void CGUIDrawable::ClearRebuildFlags()
{
    m_rebuildOwn = m_rebuildCaptionOnly = m_rebuildOwnAlone = false;
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i); child && !child->m_graphicsRoot)
            child->ClearRebuildFlags();
}

void CGUIDrawable::MarkMatrixDirty()
{
    GetGraphicsRoot()->m_transformPending = true;
    struct Walk
    {
        static void Mark(CGUIDrawable& object)
        {
            // m_drawMatrix contains the matrices of the ancestors, so a moved object makes those
            // of its descendants out of date as well.
            object.m_matrixDirty = true;
            for (int i = 0; i < object.GetChildCount(); ++i)
                if (CGUIDrawable* child = object.GetDrawableChild(i))
                    Mark(*child);
        }
    };
    Walk::Mark(*this);
}

// Flags the arrays this object has items in. UpdateGeometry then empties and refills those index
// lists and leaves the rest as they are. Since it goes by m_items, it has to run while the items
// are still listed, and after a rebuild once the new ones are.
void CGUIDrawable::MarkIndicesDirty(bool withSubtree)
{
    CGUIDrawable* root = GetGraphicsRoot();
    root->m_indicesDirty = true;
    for (const GUIGeometryItem& item : m_items)
        if (item.array >= 0 && item.array < static_cast<int>(root->m_arrayStates.size()))
            root->m_arrayStates[static_cast<size_t>(item.array)].flags |= GUIArrayState::REBUILD_INDICES;
    if (withSubtree)
        for (int i = 0; i < GetChildCount(); ++i)
            if (CGUIDrawable* child = GetDrawableChild(i))
                child->MarkIndicesDirty(true);
}

void CGUIDrawable::SetGraphicsRoot(bool on)
{
    if (on == m_graphicsRoot)
        return;
    // Runs before the flag changes, so that the geometry is cut from the arrays that hold it now.
    RemoveGeometry(false, false, false);
    m_graphicsRoot = on;
    // Arrays it kept from an earlier time as a root are of no use: a graphics root builds anew.
    ReleaseCombinedGeometry();
    m_arrays.clear();
    m_rebuildAll = true;
    // Switched on, the object is its own graphics root and this returns at once, as the full build
    // is already due. Switched off, it marks the object and its subtree for the arrays of the
    // graphics root above.
    MarkGeometryDirty(false, false);
}

// Frees the index buffers here and the vertex buffers through ReleaseBuffers. The descriptors in
// m_arrays are left to the caller; SetGraphicsRoot and FullBuild clear them right afterwards.
void CGUIDrawable::ReleaseCombinedGeometry()
{
    VertexArrayManager* manager = VertexArrayManager::GetCurrent();
    for (GUIArrayState& state : m_arrayStates)
        if (manager && state.indexBufferId != -1)
            manager->FreeBuffer(state.indexBufferId);
    m_arrayStates.clear();
    m_drawOrder.clear();
    m_arraysToCompact.clear();
    if (m_combined)
        m_combined->ReleaseBuffers();
    m_combined.reset();
}

// ---- contribution keys ----------------------------------------------------------------------

MaterialSource* CGUIDrawable::GetMaterialSourceOf(int material) const
{
    const GUIScreen* desktop = GetDesktop();
    if (!desktop || material == -1)
        return nullptr;
    // The sign of the id tells the sources apart: zero and up belong to the material manager, -1
    // means no material, and lower ids go to the simple material list.
    if (material >= 0) {
        MaterialManager* materials = desktop->GetMaterialManager();
        return materials && materials->IsValid(material) ? materials : nullptr;
    }
    return desktop->GetSimpleMaterialList();
}

// An id without a source counts as opaque.
bool CGUIDrawable::IsMaterialBlended(int material) const
{
    MaterialSource* source = GetMaterialSourceOf(material);
    return source && source->GetRenderClass(material) == 2;
}

// Opaque contributions share one key because depth testing orders them. Blended ones are ordered
// by depth, with room between levels for the parts of one object: at depth 3 the skin gets 6, the
// caption shadow 7 and the caption 8.
int CGUIDrawable::ContributionKey(int material, int offset) const
{
    if (!IsMaterialBlended(material))
        return GUICombinedGeometry::OPAQUE_KEY;
    return 2 * GetGraphicsDepth() + offset;
}

void CGUIDrawable::GetClipBox(int& x, int& y, int& w, int& h) const
{
    x = GetAbsPosX() + m_clipX;
    // OpenGL counts y from the bottom of the window. In a window 600 high, with the object at 100,
    // a clip offset of 10 and a clip height of 200, the lower edge is 310 from the top, so y is
    // 600 - 200 - 10 - 100 = 290.
    y = GetWindowHeight() - m_clipHeight - m_clipY - GetAbsPosY();
    w = m_clipWidth;
    h = m_clipHeight;
}

// Finds the clip rectangle for this object's own triangles. The search begins at the parent, so an
// object's own clipping affects only what lies below it. The nearest clipping ancestor decides
// alone, and a never-clipped object on the way ends the search without a clip. The depth key is
// not touched.
void CGUIDrawable::ContributionClip(GUIArrayDescriptor& descriptor) const
{
    descriptor.clip = false;
    descriptor.clipX = descriptor.clipY = descriptor.clipWidth = descriptor.clipHeight = 0;
    if (IsDraggedOrMoved())
        return;
    for (const CGUIDrawable* object = this; object && !object->m_neverClip;) {
        const CGUIDrawable* parent = object->GetDrawableParent();
        if (!parent)
            return;
        if (parent->m_clippingEnabled) {
            descriptor.clip = true;
            parent->GetClipBox(descriptor.clipX, descriptor.clipY, descriptor.clipWidth, descriptor.clipHeight);
            return;
        }
        object = parent;
    }
}

// ---- building ---------------------------------------------------------------------------------

int CGUIDrawable::FindArray(const GUICombinedGeometry& model, int material, int key,
                            const GUIArrayDescriptor& clip, int moreVertices) const
{
    // Objects can share an array if material, depth key and clip rectangle agree, since these hold
    // for a whole draw call. The result -1 makes GetOrCreateArray open a new array.
    const CGUIDrawable* root = const_cast<CGUIDrawable*>(this)->GetGraphicsRoot();
    for (int i = 0; i < model.Count() && i < static_cast<int>(root->m_arrays.size()); ++i) {
        const GUIArrayDescriptor& descriptor = root->m_arrays[static_cast<size_t>(i)];
        const GUICombinedArray& array = model.arrays[static_cast<size_t>(i)];
        if (array.material == material && descriptor.depthKey == key && SameClip(descriptor, clip))
            return array.VertexCount() + moreVertices > GUICombinedGeometry::MAX_VERTICES ? -1 : i;
    }
    return -1;
}

// Reserves room and records the vertex range before the vertices exist. The caller must then
// append exactly the announced number of vertices, or the range would cover those of another
// object. With registerRanges false, the graphics root's descriptors and draw order stay as they
// are.
int CGUIDrawable::GetOrCreateArray(GUICombinedGeometry& model, int existing, bool registerRanges, int vertices,
                                   int triangles, int material, const GUIArrayDescriptor& descriptor,
                                   std::vector<GUIVertexRange>* ranges)
{
    if (existing >= 0) {
        GUICombinedArray& array = model.arrays[static_cast<size_t>(existing)];
        if (registerRanges && ranges)
            ranges->push_back({existing, array.VertexCount(), vertices});
        array.source.reserve(array.source.size() + static_cast<size_t>(vertices) * FPV);
        array.drawn.reserve(array.drawn.size() + static_cast<size_t>(vertices) * FPV);
        array.indices.reserve(array.indices.size() + static_cast<size_t>(triangles) * 3);
        // The grown vertices need a new block: UpdateGeometry makes it.
        if (VertexArrayManager* manager = VertexArrayManager::GetCurrent(); manager && array.vertexBufferId != -1)
            manager->FreeBuffer(array.vertexBufferId);
        // An id of -1 is what makes UpdateGeometry upload the vertices again.
        array.vertexBufferId = -1;
        return existing;
    }
    const int index = model.Count();
    if (registerRanges && ranges)
        ranges->push_back({index, 0, vertices});
    GUICombinedArray array;
    array.material = material;
    array.source.reserve(static_cast<size_t>(vertices) * FPV);
    array.drawn.reserve(static_cast<size_t>(vertices) * FPV);
    array.indices.reserve(static_cast<size_t>(triangles) * 3);
    model.arrays.push_back(std::move(array));
    if (registerRanges) {
        CGUIDrawable* root = GetGraphicsRoot();
        // The descriptor is appended together with the array, so both have the same index.
        root->m_arrays.push_back(descriptor);
        // Before the first array of an equal key, else where the keys stay ascending.
        auto place = std::lower_bound(root->m_drawOrder.begin(), root->m_drawOrder.end(), descriptor.depthKey,
                                      [root](int entry, int key) {
                                          return root->m_arrays[static_cast<size_t>(entry)].depthKey < key;
                                      });
        // With keys 4, 6, 6 in the list, a new array of key 6 goes to position 1. The list stays
        // sorted without a call to SortDrawOrder.
        root->m_drawOrder.insert(place, index);
    }
    return index;
}

// Adds the meshes of a skin slice or of laid-out hypertext. Meshes are first grouped by material,
// so that each group needs one array. For each group, vertices and triangles are counted, an array
// is chosen that has room for them, and then the data is appended.
void CGUIDrawable::AddSkinSlice(GUICombinedGeometry& model, BasicModelBase* slice, const float* colour,
                                std::vector<GUIVertexRange>& ranges, bool hypertext, bool registerRanges)
{
    if (!slice)
        return;
    MaterialManager* materials = GetDesktop() ? GetDesktop()->GetMaterialManager() : nullptr;
    // Only materials from the desktop's own manager can be copied and coloured. Others are used as
    // they are.
    const bool fromManager = materials && slice->GetMaterialSource() == materials;
    // Meshes grouped by their material, in the order the materials first appear.
    std::vector<int> groupMaterials;
    std::vector<std::vector<int>> groups;
    for (int i = 0; i < slice->GetMeshCount(); ++i) {
        if (!slice->GetMesh(i))
            continue;
        const int material = slice->GetMeshMaterial(i);
        auto found = std::find(groupMaterials.begin(), groupMaterials.end(), material);
        if (found == groupMaterials.end()) {
            groupMaterials.push_back(material);
            groups.push_back({i});
        } else {
            groups[static_cast<size_t>(found - groupMaterials.begin())].push_back(i);
        }
    }
    GUIArrayDescriptor descriptor;
    ContributionClip(descriptor);
    std::vector<uint32_t> indices;
    for (size_t g = 0; g < groups.size(); ++g) {
        int material = groupMaterials[g];
        if (fromManager) {
            Material copy(materials->GetTextureManager());
            // The colour becomes part of the material. A skin has its material colour replaced,
            // while hypertext multiplies it: white with alpha 0.5 keeps the text's colours and
            // halves their alpha.
            if (materials->GetMaterial(copy, material)) {
                if (hypertext)
                    copy.colour = Vector4{copy.colour.x * colour[0], copy.colour.y * colour[1],
                                          copy.colour.z * colour[2], copy.colour.w * colour[3]};
                else
                    copy.colour = Vector4{colour[0], colour[1], colour[2], colour[3]};
                material = materials->CreateMaterial(copy, false);
            }
        }
        int vertices = 0;
        int triangles = 0;
        // The total has to be known before FindArray is asked, because an array that is too full
        // must be refused before anything is added.
        for (int meshIndex : groups[g]) {
            const MeshBase& mesh = *slice->GetMesh(meshIndex);
            ListIndices(mesh, indices);
            vertices += mesh.GetVertexCount();
            triangles += static_cast<int>(indices.size()) / 3;
        }
        descriptor.depthKey = ContributionKey(material, hypertext ? 2 : 0);
        const int existing = FindArray(model, material, descriptor.depthKey, descriptor, vertices);
        const int arrayIndex =
            GetOrCreateArray(model, existing, registerRanges, vertices, triangles, material, descriptor, &ranges);
        // The reference is taken after GetOrCreateArray, whose push_back may move the arrays in
        // memory.
        GUICombinedArray& array = model.arrays[static_cast<size_t>(arrayIndex)];
        for (int meshIndex : groups[g]) {
            const MeshBase& mesh = *slice->GetMesh(meshIndex);
            ListIndices(mesh, indices);
            // Mesh indices count from the mesh's own first vertex. With 8 vertices already
            // present, index 2 becomes 10.
            const int base = array.VertexCount();
            if (registerRanges) {
                GUIGeometryItem item;
                // Skin parts keep their mesh name, by which BuildIndices picks those of the
                // current state. Hypertext is shown in any state and has no name, and CollectRuns
                // recognises captions by just this pair.
                item.always = hypertext;
                if (!hypertext)
                    item.partName = mesh.GetName().c_str();
                item.indexCount = static_cast<int>(indices.size());
                item.firstIndex = static_cast<int>(array.indices.size());
                item.array = arrayIndex;
                m_items.push_back(item);
            }
            for (uint32_t index : indices)
                array.indices.push_back(static_cast<uint16_t>(base + static_cast<int>(index)));
            // Each skin mesh starts at the origin: its box's smallest corner is moved there.
            const float shiftX = hypertext || mesh.GetVertexCount() == 0 ? 0.0f : mesh.GetBoxMin()[0];
            // Hypertext is not shifted, as its coordinates already hold the layout.
            const float shiftY = hypertext || mesh.GetVertexCount() == 0 ? 0.0f : mesh.GetBoxMin()[1];
            const bool hasTexture = mesh.GetVertexTypeCount(VC_TEX0) >= 2;
            const int texOffset = hasTexture ? mesh.GetComponentOffset(VC_TEX0) : 0;
            for (int v = 0; v < mesh.GetVertexCount(); ++v) {
                const float* in = mesh.GetVertex(v);
                AppendVertex(array, in[0] - shiftX, in[1] - shiftY, in[2], hasTexture ? in[texOffset] : 0.0f,
                             hasTexture ? in[texOffset + 1] : 0.0f);
            }
        }
    }
}

void CGUIDrawable::AddCaption(GUICombinedGeometry& model, bool registerRanges)
{
    CGUITextModel& text = *m_text;
    // Cleared before the early return, so that a caption that has become empty leaves no old
    // ranges behind.
    if (registerRanges)
        m_captionRanges.clear();
    if (text.GetText().GetText().IsEmpty()) {
        if (text.IsHypertext())
            text.LayOutIfChanged();
        return;
    }
    // A centred or right-aligned caption takes its place from the measured text before its quads
    // are placed: without this it would stay at the left edge it had before its text was known.
    text.LayOutIfChanged();
    if (text.IsHypertext()) {
        // White leaves the colours of the text's materials alone, so only alpha has an effect.
        const float colour[4] = {1.0f, 1.0f, 1.0f, text.GetAlpha()};
        AddSkinSlice(model, text.GetLaidOutModel(), colour, m_captionRanges, true, registerRanges);
        return;
    }
    // The shadow may be added second, because its lower depth key and lower z put it behind the
    // caption, not the order of these calls.
    AddCaptionQuads(model, registerRanges, false);
    if (text.IsShaded(m_textColorState))
        AddCaptionQuads(model, registerRanges, true);
}

// Writes one quad for each character that is not a line break, either as the caption or as its
// shadow. The positions are relative to the caption's own origin; TransformTree places them later.
void CGUIDrawable::AddCaptionQuads(GUICombinedGeometry& model, bool registerRanges, bool shadow)
{
    TextPrinter* printer = GetGUITextPrinter(this);
    if (!printer)
        return;
    FontManager& fonts = printer->GetFontManager();
    const int fontIndex = fonts.IsValidFont(m_text->GetFont()) ? m_text->GetFont() : 0;
    const Font* font = fonts.GetFont(fontIndex);
    if (!font)
        return;
    float rgba[4] = {0, 0, 0, 1.0f};
    if (shadow) {
        const int* shade = m_text->GetShadeColour();
        for (int i = 0; i < 3; ++i)
            rgba[i] = shade[i] / 255.0f;
    } else {
        const CGUITextModel::StateColour& colour = m_text->GetStateColour(m_textColorState);
        rgba[0] = colour.r / 255.0f, rgba[1] = colour.g / 255.0f, rgba[2] = colour.b / 255.0f;
    }
    // The colour is in the material, so captions of equal font and colour can share an array if
    // key and clip agree too.
    const int material = fonts.GetFontMaterial(fontIndex, rgba);
    GUIArrayDescriptor descriptor;
    ContributionClip(descriptor);
    descriptor.depthKey = ContributionKey(material, shadow ? 1 : 2);

    const olk::CWString& caption = m_text->GetText().GetText();
    const char16_t* chars = caption.c_str();
    const int length = static_cast<int>(caption.GetLength());
    // "ab", a line feed and "cd" give 4 glyphs, thus 16 vertices and 24 indices. This test must
    // match the one in the loop that appends the vertices, or indices and vertices would no longer
    // agree.
    int glyphs = 0;
    for (int i = 0; i < length; ++i)
        if (chars[i] != 10 && chars[i] != 13)
            ++glyphs;
    if (glyphs == 0)
        return;
    const int existing = FindArray(model, material, descriptor.depthKey, descriptor, 4 * glyphs);
    // The item is registered before the array is created or extended. The present index count is
    // therefore where the new indices will start, and model.Count() is the number a new array will
    // get.
    if (registerRanges) {
        GUIGeometryItem item;
        item.always = true;
        item.indexCount = 6 * glyphs;
        item.firstIndex = existing >= 0 ? 3 * model.arrays[static_cast<size_t>(existing)].TriangleCount() : 0;
        item.array = existing >= 0 ? existing : model.Count();
        m_items.push_back(item);
    }
    const int arrayIndex = GetOrCreateArray(model, existing, registerRanges, 4 * glyphs, 2 * glyphs, material,
                                            descriptor, &m_captionRanges);
    GUICombinedArray& array = model.arrays[static_cast<size_t>(arrayIndex)];
    const int base = array.VertexCount();
    for (int j = 0; j < glyphs; ++j) {
        const int v = base + 4 * j;
        // Two triangles share the diagonal from corner 0 to corner 2.
        for (int k : {v, v + 1, v + 2, v, v + 2, v + 3})
            array.indices.push_back(static_cast<uint16_t>(k));
    }
    const std::vector<float>& quads = font->GetPositions();
    float penX = 0.0f;
    // The pen moves along the baseline, so starting at the ascender puts the top of the first line
    // near y 0.
    float penY = static_cast<float>(font->GetAscender());
    const float lineHeight = static_cast<float>(fonts.GetFontHeight(fontIndex));
    // The shadow lies one unit to the right and down, and half a unit lower in z.
    const float offset = shadow ? 1.0f : 0.0f;
    const float z = shadow ? -0.5f : 0.0f;
    for (int i = 0; i < length; ++i) {
        const char16_t c = chars[i];
        if (c == 10) {
            penX = 0.0f;
            penY += lineHeight;
            continue;
        }
        // A carriage return adds nothing, so a CR LF pair breaks the line once.
        if (c == 13)
            continue;
        const size_t glyph = static_cast<size_t>(font->GetGlyphIndex(c));
        float texCoords[8];
        font->GetCharTexCoords(c, texCoords);
        const float left = static_cast<float>(font->GetCharLeft(c));
        const float top = static_cast<float>(font->GetCharTop(c));
        for (int k = 0; k < 4; ++k) {
            // Each glyph takes 8 floats, x and y for four corners: corner 2 of glyph 3 is at 28
            // and 29. A glyph beyond the table still gets four vertices, all at one point, so that
            // the count announced above holds.
            const size_t at = glyph * 8 + static_cast<size_t>(2 * k);
            const float cornerX = at + 1 < quads.size() ? quads[at] : 0.0f;
            const float cornerY = at + 1 < quads.size() ? quads[at + 1] : 0.0f;
            AppendVertex(array, penX + left + cornerX + offset, penY + cornerY - top + offset, z, texCoords[2 * k],
                         texCoords[2 * k + 1]);
        }
        penX += static_cast<float>(font->GetCharAdvance(c));
        if (i + 1 < length)
            penX += static_cast<float>(font->GetKerning(c, chars[i + 1], false));
    }
}

// Appends skin or own geometry, then the caption, then the descendants. Clearing m_items forgets
// where the old share was but does not take it out of the model, so RemoveGeometry must have run
// before, unless the model is new.
void CGUIDrawable::BuildGeometry(GUICombinedGeometry& model, bool registerRanges, bool ownOnly)
{
    if (registerRanges) {
        m_items.clear();
        for (std::vector<GUIVertexRange>& ranges : m_sliceRanges)
            ranges.clear();
    }
    if (m_skin) {
        for (int slice = 0; slice < CGUIModel::SLICES; ++slice)
            if (BasicModelBase* sliceModel = m_skin->GetSliceModel(slice))
                AddSkinSlice(model, sliceModel, m_skin->GetColour(), m_sliceRanges[slice], false, registerRanges);
    } else {
        BuildOwnGeometry(model, registerRanges);
    }
    if (!m_immediateCaption)
        AddCaption(model, registerRanges);
    if (ownOnly)
        return;
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i)) {
            // A graphics root below is not part of this model. UpdateGeometryTree reaches it after
            // its ancestors, so the flag takes effect in the same walk.
            if (child->m_graphicsRoot)
                child->SetRebuildAll();
            else
                child->BuildGeometry(model, registerRanges, false);
        }
}

// Exchange sort by ascending depth key, starting from the order of creation. Arrays with equal
// keys may change places: keys 2, 2, 1 end up as third, second, first.
void CGUIDrawable::SortDrawOrder()
{
    const int count = m_combined ? m_combined->Count() : 0;
    m_drawOrder.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        m_drawOrder[static_cast<size_t>(i)] = i;
    auto key = [this](int entry) { return m_arrays[static_cast<size_t>(entry)].depthKey; };
    for (int i = 1; i < count; ++i)
        for (int j = i; j < count; ++j)
            if (key(m_drawOrder[static_cast<size_t>(j)]) < key(m_drawOrder[static_cast<size_t>(i - 1)]))
                std::swap(m_drawOrder[static_cast<size_t>(j)], m_drawOrder[static_cast<size_t>(i - 1)]);
}

// Adds states for new arrays at the end and leaves the existing ones alone. Both flags are set,
// since a new array has neither a chosen index list nor transformed vertices in a buffer.
void CGUIDrawable::GrowArrayStates()
{
    const int count = m_combined ? m_combined->Count() : 0;
    while (static_cast<int>(m_arrayStates.size()) < count) {
        GUIArrayState state;
        state.indexBuffer.resize(static_cast<size_t>(m_combined->arrays[m_arrayStates.size()].TriangleCount()) * 3);
        state.flags = GUIArrayState::REBUILD_INDICES | GUIArrayState::UPLOAD_VERTICES;
        m_arrayStates.push_back(std::move(state));
    }
}

// Throws the arrays of this graphics root away and collects its subtree again. The marks set first
// make UpdateGeometry go on to choose indices and transform vertices. The vertices uploaded here
// are still untransformed, and the transform step uploads them once more.
void CGUIDrawable::FullBuild()
{
    m_geometryChanged = false;
    MarkIndicesDirty(true);
    MarkMatrixDirty();
    ReleaseCombinedGeometry();
    m_arrays.clear();
    m_combined = std::make_unique<GUICombinedGeometry>();
    BuildGeometry(*m_combined, true, false);
    if (m_combined->Count() > 0) {
        m_arrayStates.clear();
        for (const GUICombinedArray& array : m_combined->arrays) {
            GUIArrayState state;
            state.indexBuffer.resize(static_cast<size_t>(array.TriangleCount()) * 3);
            state.flags = GUIArrayState::REBUILD_INDICES;
            m_arrayStates.push_back(std::move(state));
        }
        SortDrawOrder();
        for (int i = 0; i < m_combined->Count(); ++i)
            m_combined->UploadVertices(i);
    } else {
        m_drawOrder.clear();
    }
    m_rebuildAll = false;
}

// Appends a fresh share for this object to its graphics root's arrays, which may be arrays it was
// in before or new ones.
void CGUIDrawable::RebuildOwn(bool captionOnly)
{
    if (captionOnly && m_immediateCaption)
        return;
    CGUIDrawable* root = GetGraphicsRoot();
    if (!root->m_combined)
        root->m_combined = std::make_unique<GUICombinedGeometry>();
    // AddCaption adds its items to those of the skin, which stay valid. The items of the old
    // caption went out with RemoveGeometry.
    if (captionOnly)
        AddCaption(*root->m_combined, true);
    else
        BuildGeometry(*root->m_combined, true, m_rebuildOwnAlone);
    root->GrowArrayStates();
    if (captionOnly) {
        // Only this object's matrix is worked out again, to place the new caption. The descendants
        // do not depend on it. The index flags follow the build because they are set from the new
        // items.
        root->m_transformPending = true;
        m_matrixDirty = true;
        MarkIndicesDirty(false);
    } else {
        MarkMatrixDirty();
        MarkIndicesDirty(true);
    }
}

void CGUIDrawable::RebuildDirty()
{
    // An own mark includes the caption, so the caption-only way is taken when no own mark is set.
    if (m_rebuildOwn || m_rebuildCaptionOnly)
        RebuildOwn(m_rebuildCaptionOnly && !m_rebuildOwn);
    if (m_rebuildOwn && !m_rebuildOwnAlone)
        return;   // the descendants were rebuilt with it
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i); child && !child->m_graphicsRoot)
            child->RebuildDirty();
}

// ---- removing ---------------------------------------------------------------------------------

void CGUIDrawable::CollectRuns(bool captionOnly, std::vector<GUIVertexRange>& indexRuns,
                               std::vector<GUIVertexRange>& vertexRuns)
{
    // Has to come first: the arrays to flag are found through m_items, from which the removed
    // items disappear below.
    MarkIndicesDirty(false);
    std::vector<GUIGeometryItem> kept;
    for (const GUIGeometryItem& item : m_items) {
        const bool caption = item.always && item.partName.IsEmpty();
        if (captionOnly && !caption) {
            kept.push_back(item);
            continue;
        }
        // A vertex range is used here to carry an index range: firstVertex is the first index and
        // vertexCount the number of indices.
        indexRuns.push_back({item.array, item.firstIndex, item.indexCount});
    }
    if (!captionOnly)
        for (std::vector<GUIVertexRange>& ranges : m_sliceRanges) {
            vertexRuns.insert(vertexRuns.end(), ranges.begin(), ranges.end());
            ranges.clear();
        }
    // The caption goes in both modes, whether alone or together with the skin slices.
    vertexRuns.insert(vertexRuns.end(), m_captionRanges.begin(), m_captionRanges.end());
    m_captionRanges.clear();
    m_items.swap(kept);
}

namespace {

// Lists the object first, then its descendants down to the next graphics roots. RemoveGeometry
// relies on the object being at the front. The start object is listed even if it is a graphics
// root.
void CollectSubtree(CGUIDrawable& object, std::vector<CGUIDrawable*>& out)
{
    out.push_back(&object);
    for (int i = 0; i < object.GetChildCount(); ++i)
        if (CGUIDrawable* child = CGUIDrawable::AsDrawable(object.GetChild(i)); child && !child->IsGraphicsRoot())
            CollectSubtree(*child, out);
}

// The topmost graphics roots below the object.
void CollectGraphicsRootsBelow(CGUIDrawable& object, std::vector<CGUIDrawable*>& out)
{
    for (int i = 0; i < object.GetChildCount(); ++i)
        if (CGUIDrawable* child = CGUIDrawable::AsDrawable(object.GetChild(i))) {
            if (child->IsGraphicsRoot())
                out.push_back(child);
            else
                CollectGraphicsRootsBelow(*child, out);
        }
}

// The objects below the clipping object whose contributions take its clip rectangle.
void CollectClippedBy(CGUIDrawable& clipper, std::vector<CGUIDrawable*>& out)
{
    for (int i = 0; i < clipper.GetChildCount(); ++i) {
        CGUIDrawable* child = CGUIDrawable::AsDrawable(clipper.GetChild(i));
        // A never-clipped child also ends the search for everything below it, just as
        // ContributionClip stops there.
        if (!child || child->IsGraphicsRoot() || child->IsNeverClip())
            continue;
        // A dragged or moving child is itself unclipped, but the objects below it still take the
        // rectangle, as ContributionClip tests for dragging only on the contributing object.
        if (!child->IsDragging() && !child->IsMoving())
            out.push_back(child);
        // Below a clipping child the nearer rectangle applies, while the child itself still
        // belongs to this clipper.
        if (!child->IsClippingEnabled())
            CollectClippedBy(*child, out);
    }
}

}

// Moves the places of what is stored behind a cut run, for the objects sharing the arrays of this
// graphics root. The runs have to come in descending order: after cutting 6 at 20 and 12 at 0, an
// item at 26 goes to 20 and then to 8. In ascending order it would go to 14, no longer lie behind
// 20, and stop there.
void CGUIDrawable::ShiftAfterRun(const GUIVertexRange& run, bool indexRun, CGUIDrawable* skipped, bool skipSubtree)
{
    (void)skipped, (void)skipSubtree;
    std::vector<CGUIDrawable*> objects;
    CollectSubtree(*this, objects);
    for (CGUIDrawable* object : objects) {
        if (indexRun) {
            for (GUIGeometryItem& item : object->m_items)
                if (item.array == run.array && item.firstIndex > run.firstVertex)
                    item.firstIndex -= run.vertexCount;
        } else {
            auto shift = [&run](std::vector<GUIVertexRange>& ranges) {
                for (GUIVertexRange& range : ranges)
                    if (range.array == run.array && range.firstVertex > run.firstVertex)
                        range.firstVertex -= run.vertexCount;
            };
            for (std::vector<GUIVertexRange>& ranges : object->m_sliceRanges)
                shift(ranges);
            shift(object->m_captionRanges);
        }
    }
}

// Cuts the share of one object, its caption or its subtree out of the combined arrays and closes
// the gaps. It collects the index and vertex runs, erases them, then corrects the positions kept
// by the other objects of the graphics root. Nothing is built again here, so a caller that wants
// the share back calls MarkGeometryDirty afterwards.
void CGUIDrawable::RemoveGeometry(bool captionOnly, bool childrenOnly, bool keepChildren)
{
    CGUIDrawable* root = GetGraphicsRoot();
    if (root->m_rebuildAll)
        return;
    m_canvasDirty = true;
    // A change is already waiting, so earlier rebuild marks are dropped here. This is why a new
    // mark has to be set after this call and not before.
    if (root->m_geometryChanged) {
        if (captionOnly) {
            m_rebuildCaptionOnly = false;
        } else if (childrenOnly) {
            for (int i = 0; i < GetChildCount(); ++i)
                if (CGUIDrawable* child = GetDrawableChild(i))
                    child->ClearRebuildFlags();
        } else if (keepChildren) {
            ClearRebuildFlags();
        } else {
            m_rebuildOwn = m_rebuildCaptionOnly = m_rebuildOwnAlone = false;
        }
    }
    root->m_geometryChanged = true;
    // An immediate caption has no quads in the arrays.
    if (captionOnly && m_immediateCaption)
        return;

    // A caption belongs to its object alone: the captions below it stay, as nothing marks them for
    // rebuilding.
    std::vector<CGUIDrawable*> sources;
    if (captionOnly) {
        if (!childrenOnly)
            sources.push_back(this);
    } else if (!childrenOnly) {
        if (keepChildren)
            sources.push_back(this);
        else
            CollectSubtree(*this, sources);
    } else if (!keepChildren) {
        for (int i = 0; i < GetChildCount(); ++i)
            if (CGUIDrawable* child = GetDrawableChild(i); child && !child->m_graphicsRoot)
                CollectSubtree(*child, sources);
    }
    // An object that is a graphics root itself keeps its geometry in its own arrays.
    if (!sources.empty() && sources.front() == this && m_graphicsRoot && root != this)
        sources.erase(sources.begin());

    std::vector<GUIVertexRange> indexRuns;
    std::vector<GUIVertexRange> vertexRuns;
    for (CGUIDrawable* object : sources)
        object->CollectRuns(captionOnly, indexRuns, vertexRuns);
    // Sorting in descending order keeps the positions of the runs still to be cut correct during
    // the erasing below.
    MergeRuns(indexRuns);
    MergeRuns(vertexRuns);

    if (root->m_combined) {
        GUICombinedGeometry& model = *root->m_combined;
        for (const GUIVertexRange& run : indexRuns) {
            if (run.array < 0 || run.array >= model.Count())
                continue;
            std::vector<uint16_t>& indices = model.arrays[static_cast<size_t>(run.array)].indices;
            // Both ends are limited to the size of the list, so a run reaching past the end cuts
            // only what exists.
            const size_t first = std::min(static_cast<size_t>(run.firstVertex), indices.size());
            const size_t last = std::min(first + static_cast<size_t>(run.vertexCount), indices.size());
            indices.erase(indices.begin() + static_cast<ptrdiff_t>(first), indices.begin() + static_cast<ptrdiff_t>(last));
        }
        VertexArrayManager* manager = VertexArrayManager::GetCurrent();
        for (const GUIVertexRange& run : vertexRuns) {
            if (run.array < 0 || run.array >= model.Count())
                continue;
            GUICombinedArray& array = model.arrays[static_cast<size_t>(run.array)];
            const size_t first = std::min(static_cast<size_t>(run.firstVertex) * FPV, array.source.size());
            const size_t last = std::min(first + static_cast<size_t>(run.vertexCount) * FPV, array.source.size());
            array.source.erase(array.source.begin() + static_cast<ptrdiff_t>(first),
                               array.source.begin() + static_cast<ptrdiff_t>(last));
            array.drawn.erase(array.drawn.begin() + static_cast<ptrdiff_t>(first),
                              array.drawn.begin() + static_cast<ptrdiff_t>(last));
            // The index runs went first, so the indices left over refer to vertices before or
            // behind the cut. Those behind move down: with vertices 8 to 11 removed, index 12
            // becomes 8.
            for (uint16_t& index : array.indices)
                if (index > run.firstVertex)
                    index = static_cast<uint16_t>(index - run.vertexCount);
            if (manager && array.vertexBufferId != -1)
                manager->FreeBuffer(array.vertexBufferId);
            array.vertexBufferId = -1;
            // An emptied array is only noted here. Erasing it would change the numbers that items
            // and ranges refer to, and the rebuild that often follows may fill it again.
            if (array.source.empty() &&
                std::find(root->m_arraysToCompact.begin(), root->m_arraysToCompact.end(), run.array) ==
                    root->m_arraysToCompact.end())
                root->m_arraysToCompact.push_back(run.array);
        }
        // Called on the graphics root, because objects outside the removed subtree may lie behind
        // the cut in the same arrays.
        for (const GUIVertexRange& run : indexRuns)
            root->ShiftAfterRun(run, true, this, !keepChildren);
        for (const GUIVertexRange& run : vertexRuns)
            root->ShiftAfterRun(run, false, this, !keepChildren);
    }

    // Graphics roots below keep their triangles in arrays of their own, so the removal is repeated
    // on them.
    if (!captionOnly && !keepChildren) {
        std::vector<CGUIDrawable*> roots;
        CollectGraphicsRootsBelow(*this, roots);
        for (CGUIDrawable* below : roots)
            below->RemoveGeometry(false, false, false);
    }
}

// Lowers each array number by the count of removed arrays below it: with 1 and 3 removed, 2
// becomes 1 and 4 becomes 2. Removed entries leave the draw order, and the rest keep their
// sequence, so it stays sorted.
void CGUIDrawable::RenumberArrays(const std::vector<int>& removed)
{
    auto renumber = [&removed](int array) {
        int below = 0;
        for (int r : removed)
            if (r < array)
                ++below;
        return array - below;
    };
    std::vector<CGUIDrawable*> objects;
    CollectSubtree(*this, objects);
    for (CGUIDrawable* object : objects) {
        for (GUIGeometryItem& item : object->m_items)
            item.array = renumber(item.array);
        for (std::vector<GUIVertexRange>& ranges : object->m_sliceRanges)
            for (GUIVertexRange& range : ranges)
                range.array = renumber(range.array);
        for (GUIVertexRange& range : object->m_captionRanges)
            range.array = renumber(range.array);
    }
    std::vector<int> order;
    for (int entry : m_drawOrder)
        if (std::find(removed.begin(), removed.end(), entry) == removed.end())
            order.push_back(renumber(entry));
    m_drawOrder.swap(order);
}

void CGUIDrawable::CompactArrays()
{
    if (!m_combined)
        return;
    std::vector<int> removed;
    // Checked again because the rebuild may have refilled an array since RemoveGeometry noted it.
    for (int array : m_arraysToCompact)
        if (array >= 0 && array < m_combined->Count() && m_combined->arrays[static_cast<size_t>(array)].source.empty())
            removed.push_back(array);
    m_arraysToCompact.clear();
    if (removed.empty())
        return;
    // From the highest number down, so that erasing one array does not move those still to be
    // erased. Geometry, state and descriptor are erased at the same place, which keeps the three
    // lists in step.
    std::sort(removed.begin(), removed.end(), std::greater<int>());
    RenumberArrays(removed);
    VertexArrayManager* manager = VertexArrayManager::GetCurrent();
    for (int array : removed) {
        const size_t at = static_cast<size_t>(array);
        if (manager && m_combined->arrays[at].vertexBufferId != -1)
            manager->FreeBuffer(m_combined->arrays[at].vertexBufferId);
        m_combined->arrays.erase(m_combined->arrays.begin() + array);
        if (at < m_arrayStates.size()) {
            if (manager && m_arrayStates[at].indexBufferId != -1)
                manager->FreeBuffer(m_arrayStates[at].indexBufferId);
            m_arrayStates.erase(m_arrayStates.begin() + array);
        }
        if (at < m_arrays.size())
            m_arrays.erase(m_arrays.begin() + array);
    }
}

// ---- per frame --------------------------------------------------------------------------------

void CGUIDrawable::UpdateGeometryTree()
{
    // Goes from the top down, so a graphics root that BuildGeometry flags for a full build is
    // dealt with later in this same walk.
    if (IsRootOrGraphicsRoot())
        UpdateGeometry();
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i))
            child->UpdateGeometryTree();
}

// Brings the arrays of one graphics root up to date in three steps: geometry, index lists, vertex
// positions. The order matters, since rebuilding raises the flags for the two later steps, and
// both of them use the item and vertex ranges that it records.
void CGUIDrawable::UpdateGeometry()
{
    if (m_rebuildAll) {
        FullBuild();
        ClearRebuildFlags();
    } else if (m_geometryChanged) {
        RebuildDirty();
        ClearRebuildFlags();
        // Compacting waits until the rebuild is done, so that arrays emptied by a removal can be
        // used again instead of being deleted and created anew.
        CompactArrays();
        if (m_combined) {
            GrowArrayStates();
            for (int i = 0; i < m_combined->Count(); ++i) {
                const GUICombinedArray& array = m_combined->arrays[static_cast<size_t>(i)];
                m_arrayStates[static_cast<size_t>(i)].indexBuffer.resize(static_cast<size_t>(array.TriangleCount()) * 3);
                if (array.vertexBufferId == -1)
                    m_combined->UploadVertices(i);
            }
            // GetOrCreateArray normally keeps the order complete. Sorting is needed only if the
            // number of entries does not match.
            if (static_cast<int>(m_drawOrder.size()) != m_combined->Count())
                SortDrawOrder();
        }
        m_geometryChanged = false;
    }
    if (m_indicesDirty) {
        // Flagged lists start from zero and are filled by BuildIndices from the whole subtree, so
        // an array shared by many objects is complete again even if one of them changed.
        for (GUIArrayState& state : m_arrayStates)
            if (state.flags & GUIArrayState::REBUILD_INDICES)
                state.indexCount = 0;
        BuildIndices(*this);
        VertexArrayManager* manager = VertexArrayManager::GetCurrent();
        for (GUIArrayState& state : m_arrayStates)
            if (state.flags & GUIArrayState::REBUILD_INDICES) {
                if (manager) {
                    // 36 indices of 2 bytes need 72 bytes. With nothing visible the buffer is
                    // freed, and DrawArrays skips the array because of its zero count.
                    const int bytes = state.indexSize * state.indexCount;
                    if (bytes == 0 && state.indexBufferId != -1) {
                        manager->FreeBuffer(state.indexBufferId);
                        state.indexBufferId = -1;
                    } else if (bytes > 0) {
                        state.indexBufferId = manager->ReallocIndexBuffer(state.indexBufferId, bytes,
                                                                          state.indexBuffer.data(),
                                                                          VertexArrayManager::USAGE_STATIC_DRAW);
                    }
                }
                state.flags &= ~GUIArrayState::REBUILD_INDICES;
            }
        m_indicesDirty = false;
    }
    if (m_transformPending) {
        // No parent matrix: the position of a graphics root is applied with glTranslatef while
        // drawing.
        TransformTree(nullptr);
        m_transformPending = false;
        // TransformRanges sets the flag on the arrays it writes to, so the others are not uploaded
        // again.
        for (size_t i = 0; i < m_arrayStates.size(); ++i)
            if (m_arrayStates[i].flags & GUIArrayState::UPLOAD_VERTICES) {
                if (m_combined)
                    m_combined->UploadVertices(static_cast<int>(i));
                m_arrayStates[i].flags &= ~GUIArrayState::UPLOAD_VERTICES;
            }
    }
}

// Tells whether a skin part belongs to a text-colour state. The place of a capital letter in
// LETTERS is the state it stands for, and a name can list several: "DF_back" matches states 0 and
// 1. Reading ends at an underscore or after 12 characters, and other characters are passed over.
// An empty name matches no state.
bool CGUIDrawable::PartNamesState(const char* name, int state)
{
    static constexpr char LETTERS[] = "DFAVXPUCRQST";
    if (!name)
        return false;
    for (int i = 0; i < 12 && name[i] != 0; ++i) {
        const char c = name[i];
        if (c == '_')
            return false;
        if (c >= 'A' && c <= 'Z')
            for (int s = 0; s < TEXT_STATES; ++s)
                if (LETTERS[s] == c && s == state)
                    return true;
    }
    return false;
}

// Appends the index ranges now visible to the lists the graphics root draws from. Vertices of
// hidden, clipped-away or unselected parts stay in the arrays without being referenced, so a
// change of state or visibility needs new indices but no new geometry.
void CGUIDrawable::BuildIndices(CGUIDrawable& root)
{
    if (IsHidden() || IsClippedAway())
        return;
    if (root.m_combined)
        for (const GUIGeometryItem& item : m_items) {
            if (item.array < 0 || item.array >= static_cast<int>(root.m_arrayStates.size()) ||
                item.array >= root.m_combined->Count())
                continue;
            GUIArrayState& state = root.m_arrayStates[static_cast<size_t>(item.array)];
            // An unflagged list was not emptied and is still complete. Adding to it would draw the
            // triangles twice.
            if (!(state.flags & GUIArrayState::REBUILD_INDICES))
                continue;
            if (!item.always && !PartNamesState(item.partName.c_str(), m_textColorState))
                continue;
            const std::vector<uint16_t>& source = root.m_combined->arrays[static_cast<size_t>(item.array)].indices;
            const size_t first = static_cast<size_t>(item.firstIndex);
            const size_t count = static_cast<size_t>(item.indexCount);
            if (first + count > source.size())
                continue;
            if (state.indexBuffer.size() < static_cast<size_t>(state.indexCount) + count)
                state.indexBuffer.resize(static_cast<size_t>(state.indexCount) + count);
            std::copy(source.begin() + static_cast<ptrdiff_t>(first),
                      source.begin() + static_cast<ptrdiff_t>(first + count),
                      state.indexBuffer.begin() + state.indexCount);
            state.indexCount += item.indexCount;
        }
    if (IsDisabled() && !m_childrenShownWhenDisabled)
        return;
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i); child && !child->m_graphicsRoot)
            child->BuildIndices(root);
}

// Writes the transformed positions of the ranges into drawn, always starting from source, and
// copies the texture coordinates unchanged. The range is cut to the vertices that exist.
void CGUIDrawable::TransformRanges(const std::vector<GUIVertexRange>& ranges, const float* m)
{
    CGUIDrawable* root = GetGraphicsRoot();
    if (!root->m_combined)
        return;
    for (const GUIVertexRange& range : ranges) {
        if (range.array < 0 || range.array >= root->m_combined->Count())
            continue;
        GUICombinedArray& array = root->m_combined->arrays[static_cast<size_t>(range.array)];
        const int end = std::min(range.firstVertex + range.vertexCount, array.VertexCount());
        for (int v = std::max(range.firstVertex, 0); v < end; ++v) {
            const float* in = &array.source[static_cast<size_t>(v) * FPV];
            float* out = &array.drawn[static_cast<size_t>(v) * FPV];
            const float x = in[0], y = in[1], z = in[2];
            out[0] = m[0] * x + m[4] * y + m[8] * z + m[12];
            out[1] = m[1] * x + m[5] * y + m[9] * z + m[13];
            out[2] = m[2] * x + m[6] * y + m[10] * z + m[14];
            out[3] = in[3];
            out[4] = in[4];
        }
        if (range.array < static_cast<int>(root->m_arrayStates.size()))
            root->m_arrayStates[static_cast<size_t>(range.array)].flags |= GUIArrayState::UPLOAD_VERTICES;
    }
}

// Works out the matrices of objects marked dirty and transforms their vertices. An unmarked object
// keeps its m_drawMatrix and passes it on, so a dirty child below it still gets the right parent
// matrix.
void CGUIDrawable::TransformTree(const float* parentMatrix)
{
    if (m_matrixDirty) {
        float m[16];
        float step[16];
        const bool own = IsRootOrGraphicsRoot();
        const float depth = static_cast<float>(m_layer + m_zOffset);
        // A root or graphics root starts from the identity, because Render or DrawOpaque adds its
        // position on the matrix stack. Including it here would move the object twice.
        if (m_rotation == 0.0f) {
            if (own)
                Identity(m);
            else
                Translation(m, static_cast<float>(m_posX), static_cast<float>(m_posY), depth);
        } else {
            const float halfW = static_cast<float>(m_width / 2);
            const float halfH = static_cast<float>(m_height / 2);
            if (own)
                Identity(m);
            else
                Translation(m, static_cast<float>(m_posX), static_cast<float>(m_posY), depth);
            // Rotation about the middle. Read from the last factor: the centre moves to the
            // origin, the object turns, and the centre moves back. The halves are whole numbers,
            // so a width of 101 turns about 50.
            Translation(step, halfW, halfH, 0);
            MultiplyBy(m, step);
            RotationZ(step, m_rotation);
            MultiplyBy(m, step);
            Translation(step, -halfW, -halfH, 0);
            MultiplyBy(m, step);
        }
        if (parentMatrix)
            Multiply(parentMatrix, m, m);
        // The scale is applied in the object's own coordinates, with the first mesh of slice 0
        // giving the size. It goes into m_drawMatrix and so carries over to the children.
        if (m_scale != 1.0f && m_skin && m_skin->GetSliceModel(0)) {
            const MeshBase* first = m_skin->GetSliceModel(0)->GetMesh(0);
            const float w0 = first && first->GetVertexCount() ? first->GetBoxMax()[0] - first->GetBoxMin()[0] : 0.0f;
            const float h0 = first && first->GetVertexCount() ? first->GetBoxMax()[1] - first->GetBoxMin()[1] : 0.0f;
            const float s = m_scale;
            float scale[16];
            if (m_scaleType == SCALE_CENTER) {
                // Half of the lost size is added on each side: at scale 0.5, a width of 100 covers
                // 25 to 75.
                Translation(scale, (1 - s) * w0 / 2, (1 - s) * h0 / 2, 0);
                Scaling(step, s, s, s);
                MultiplyBy(scale, step);
            } else if (m_scaleType == SCALE_BOTTOM) {
                Scaling(scale, 1, s, 1);
                if (s != 0.0f) {
                    // Applied after the scaling to keep the lower edge in place: at scale 0.5, a
                    // height of 40 covers 20 to 40 instead of 0 to 20.
                    Translation(step, 0, (1 - s) * h0, 0);
                    Multiply(step, scale, scale);
                }
            } else {
                Scaling(scale, s, s, 1);
            }
            MultiplyBy(m, scale);
        }
        std::copy(m, m + 16, m_drawMatrix);
        TransformRanges(m_sliceRanges[0], m);

        // A resized owner moves an aligned plain caption (its quads need no rebuild for that).
        if (!m_text->IsHypertext())
            m_text->LayOutIfChanged();
        // The caption is raised one unit in z above the skin. Its shadow, built half a unit lower,
        // ends up between the two.
        Translation(step, static_cast<float>(m_text->GetX()), static_cast<float>(m_text->GetY()), 1.0f);
        float caption[16];
        Multiply(m, step, caption);
        TransformRanges(m_captionRanges, caption);

        // A skin in three slices: the first at the origin, the second stretched by the component
        // count, the third behind it. With extents 10 and 4 and a count of 5, the middle covers 10
        // to 30 and the last slice starts at 30.
        if (!m_sliceRanges[1].empty() && m_skin) {
            const bool leftRight = m_skin->GetOrientation() == 1;
            int w0 = 0, h0 = 0, w1 = 0, h1 = 0;
            GetSliceExtent(0, w0, h0);
            GetSliceExtent(1, w1, h1);
            const float count = static_cast<float>(m_skin->GetComponentCount());
            const float extent0 = static_cast<float>(leftRight ? w0 : h0);
            const float extent1 = static_cast<float>(leftRight ? w1 : h1);
            float slice[16];
            float stretch[16];
            if (leftRight) {
                Translation(slice, extent0, 0, 0);
                // Stretching works as a plain scale because AddSkinSlice moved each mesh to the
                // origin. With an offset left in, the stretch would shift the slice too.
                Scaling(stretch, count, 1, 1);
            } else {
                Translation(slice, 0, extent0, 0);
                Scaling(stretch, 1, count, 1);
            }
            MultiplyBy(slice, stretch);
            float middle[16];
            Multiply(m, slice, middle);
            TransformRanges(m_sliceRanges[1], middle);
            const float end = count * extent1 + extent0;
            if (leftRight)
                Translation(slice, end, 0, 0);
            else
                Translation(slice, 0, end, 0);
            float last[16];
            Multiply(m, slice, last);
            TransformRanges(m_sliceRanges[2], last);
        }
        m_matrixDirty = false;
    }
    // Graphics roots below are left out, as they transform their own arrays from their own
    // UpdateGeometry.
    for (int i = 0; i < GetChildCount(); ++i)
        if (CGUIDrawable* child = GetDrawableChild(i); child && !child->m_graphicsRoot)
            child->TransformTree(m_drawMatrix);
}

// Applies a changed clip rectangle to the objects below. If the arrays concerned hold nothing but
// their triangles, the rectangle in the descriptors is replaced. If other objects share one of
// these arrays, the subtree is taken out and marked for rebuilding.
void CGUIDrawable::UpdateClipRects()
{
    CGUIDrawable* root = GetGraphicsRoot();
    // A full build reads the rectangle itself, so nothing has to be corrected here.
    if (root->m_rebuildAll || !root->m_combined)
        return;
    // Only the objects whose clip comes from this one: its own share is clipped by its parent, and
    // below a clipping or never-clipped descendant the clip is another one.
    std::vector<CGUIDrawable*> objects;
    CollectClippedBy(*this, objects);
    std::vector<int> counts(static_cast<size_t>(root->m_combined->Count()), 0);
    for (const CGUIDrawable* object : objects)
        for (const GUIGeometryItem& item : object->m_items)
            if (item.array >= 0 && item.array < root->m_combined->Count())
                counts[static_cast<size_t>(item.array)] += item.indexCount;
    bool alone = true;
    // An array with 120 indices, all from the clipped objects, can be changed in place. If only 90
    // are theirs, the other 30 would get the wrong rectangle.
    for (int i = 0; i < root->m_combined->Count(); ++i)
        if (counts[static_cast<size_t>(i)] > 0 &&
            counts[static_cast<size_t>(i)] != root->m_combined->arrays[static_cast<size_t>(i)].TriangleCount() * 3)
            alone = false;
    if (!alone) {
        RemoveGeometry(false, true, false);
        for (int i = 0; i < GetChildCount(); ++i)
            if (CGUIDrawable* child = GetDrawableChild(i))
                child->MarkGeometryDirty(false, false);
        return;
    }
    int x = 0, y = 0, w = 0, h = 0;
    GetClipBox(x, y, w, h);
    for (int i = 0; i < root->m_combined->Count() && i < static_cast<int>(root->m_arrays.size()); ++i)
        if (counts[static_cast<size_t>(i)] > 0) {
            GUIArrayDescriptor& descriptor = root->m_arrays[static_cast<size_t>(i)];
            descriptor.clipX = x, descriptor.clipY = y, descriptor.clipWidth = w, descriptor.clipHeight = h;
        }
    // BuildIndices leaves out clipped-away objects, and the new rectangle can change which ones
    // these are.
    MarkIndicesDirty(true);
}
