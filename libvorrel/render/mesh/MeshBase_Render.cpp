// Uploading and drawing of MeshBase.
#include "libvorrel/render/mesh/MeshBase.h"

#include "libvorrel/core/GLEntryPoints.h"
#include "libvorrel/render/mesh/DrawMeshArrays.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/mesh/VertexAttribRequest.h"

namespace {
// Bits of the pass argument, tested one by one, so several displays can be asked for in one call:
// pass 257 is 1 + 256 and draws the wire frame and the box.
constexpr int PASS_WIRE = 1 << 0;
constexpr int PASS_COLOURED_ONLY = 1 << 1;
constexpr int PASS_VECTORS = 1 << 3;
constexpr int PASS_SKIP_COLOURED = 1 << 5;
constexpr int PASS_COLOUR_FILTER = 1 << 7;
constexpr int PASS_BOX = 1 << 8;

// An unknown type becomes a value that is no GL primitive, so glDrawElements raises
// GL_INVALID_ENUM and draws nothing for that group.
GLenum PrimitiveMode(int type)
{
    switch (type) {
    case PT_LIST: return GL_TRIANGLES;
    case PT_STRIP: return GL_TRIANGLE_STRIP;
    case PT_FAN: return GL_TRIANGLE_FAN;
    case PT_QUADS: return GL_QUADS;
    default: return static_cast<GLenum>(-1);
    }
}

// Turns lighting off for a debug display and back on afterwards when it was on.
class LightingOff
{
public:
    // The old state is read in the initialiser, before the body switches lighting off. The object
    // must live until the last draw call it covers, which is why the callers give it a scope of
    // its own.
    LightingOff() : m_wasOn(glIsEnabled(GL_LIGHTING) == GL_TRUE) { glDisable(GL_LIGHTING); }
    ~LightingOff()
    {
        if (m_wasOn)
            glEnable(GL_LIGHTING);
    }

private:
    bool m_wasOn;
};
}

// --- blocks ------------------------------------------------------------------------------------

void MeshBase::UploadVertexBuffer()
{
    // Block ids belong to the current manager, so without one nothing is uploaded and the id stays
    // as it was.
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays)
        return;
    // Four bytes per float: 100 vertices of 8 floats take 3200 bytes. With no vertices the size is
    // 0, CreateBuffer refuses it and the id ends up as -1.
    const int bytes = m_vertexCount * m_floatsPerVertex * 4;
    if (m_vertexBuffer == -1)
        m_vertexBuffer = arrays->CreateBuffer(bytes, m_vertexData.data(), VertexArrayManager::USAGE_STATIC_DRAW);
    else if (arrays->GetBlockSize(m_vertexBuffer) == bytes)
        arrays->UpdateBuffer(m_vertexBuffer, bytes, m_vertexData.data());
    else {
        // The vertex count changed since the block was made: a block of the new size replaces it.
        arrays->FreeBuffer(m_vertexBuffer);
        m_vertexBuffer = arrays->CreateBuffer(bytes, m_vertexData.data(), VertexArrayManager::USAGE_STATIC_DRAW);
    }
}

// Brings all three blocks in line with the arrays in memory. Blocks of the right size are refilled
// and keep their id, others are freed and made again, so this may be called whenever the data has
// changed.
void MeshBase::UploadBuffers()
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays)
        return;
    UploadVertexBuffer();

    // All groups share one index block, packed in group order. Groups of 300 two-byte and 100
    // four-byte indices give 600 + 400 = 1000 bytes, the second one starting at 600. DrawGroups
    // works out the same offsets again, so both loops must keep the same order and sizes.
    int totalBytes = 0;
    for (int i = 0; i < m_groupCount; ++i)
        totalBytes += m_groups[i].count * m_groups[i].indexSize;
    if (m_indexBuffer != -1 && arrays->GetBlockSize(m_indexBuffer) != totalBytes) {
        arrays->FreeBuffer(m_indexBuffer);
        m_indexBuffer = -1;
    }
    // Created without data, which only reserves the room; the loop below copies the groups in one
    // after the other.
    if (m_indexBuffer == -1 && totalBytes > 0)
        m_indexBuffer = arrays->CreateIndexBuffer(totalBytes, nullptr, VertexArrayManager::USAGE_STATIC_DRAW);
    if (m_indexBuffer != -1) {
        int offset = 0;
        for (int i = 0; i < m_groupCount; ++i) {
            const int bytes = m_groups[i].count * m_groups[i].indexSize;
            // An empty group is skipped here but takes no room either, so the offsets of the later
            // groups still agree with those in DrawGroups.
            if (bytes > 0)
                arrays->UpdateBufferRange(m_indexBuffer, offset, bytes, m_groups[i].data.data());
            offset += bytes;
        }
    }
    UploadGenericBuffer();
}

// Freeing an id of -1 does no harm, as the manager finds no block for it. Resetting the id is what
// makes the next draw upload the vertices again.
void MeshBase::ReleaseVertexBuffer()
{
    if (VertexArrayManager* arrays = VertexArrayManager::GetCurrent())
        arrays->FreeBuffer(m_vertexBuffer);
    m_vertexBuffer = -1;
}

void MeshBase::ReleaseIndexBuffer()
{
    if (VertexArrayManager* arrays = VertexArrayManager::GetCurrent())
        arrays->FreeBuffer(m_indexBuffer);
    m_indexBuffer = -1;
}

void MeshBase::UploadGenericBuffer()
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays || m_perVertexCount == 0 || m_vertexCount == 0)
        return;
    // Each per-vertex attribute is stored as four floats, 16 bytes, whatever its use: 100 vertices
    // with 2 attributes take 3200 bytes.
    const int bytes = m_vertexCount * m_perVertexCount * 16;
    if (m_genericBuffer != -1 && arrays->GetBlockSize(m_genericBuffer) != bytes) {
        arrays->FreeBuffer(m_genericBuffer);
        m_genericBuffer = -1;
    }
    if (m_genericBuffer == -1)
        m_genericBuffer = arrays->CreateBuffer(bytes, m_perVertexData.data(), VertexArrayManager::USAGE_STATIC_DRAW);
    else
        arrays->UpdateBuffer(m_genericBuffer, bytes, m_perVertexData.data());
}

void MeshBase::ReleaseGenericBuffer()
{
    if (VertexArrayManager* arrays = VertexArrayManager::GetCurrent())
        arrays->FreeBuffer(m_genericBuffer);
    m_genericBuffer = -1;
}

// Frees the blocks and uploads them afresh at once, so the mesh has new blocks on return when a
// manager is current. The ids must be -1 before UploadBuffers, or it would ask for the sizes of
// blocks already freed.
void MeshBase::ReleaseBuffers()
{
    if (VertexArrayManager* arrays = VertexArrayManager::GetCurrent()) {
        arrays->FreeBuffer(m_vertexBuffer);
        arrays->FreeBuffer(m_indexBuffer);
        arrays->FreeBuffer(m_genericBuffer);
    }
    m_vertexBuffer = m_indexBuffer = m_genericBuffer = -1;
    UploadBuffers();
}

// Ends a change to the mesh data. With uploadNow the blocks are rebuilt here; otherwise they are
// only dropped, and DrawMainPass or DrawMeshArrays uploads them at the next draw.
void MeshBase::Finish(bool uploadNow)
{
    if (uploadNow) {
        ReleaseBuffers();
        return;
    }
    ReleaseVertexBuffer();
    ReleaseGenericBuffer();
    ReleaseIndexBuffer();
}

// --- drawing -----------------------------------------------------------------------------------

void MeshBase::Draw(MaterialSource* materialSource, int pass, int materialId, int extra)
{
    // The mesh sets up no material of its own; it hands itself to the source, and without a source
    // nothing is drawn.
    if (materialSource)
        materialSource->DrawObject(this, pass, materialId, extra);
}

// Draws one group, or all of them for -1, from the shared index block. Ranges count indices from
// the start of their group, so they are used only when a single group is named and are ignored for
// -1. The vertex arrays must already be set, as DrawArrays does.
void MeshBase::DrawGroups(int groupIndex, const std::vector<MeshIndexRange>* ranges)
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays || m_indexBuffer == -1)
        return;
    int offset = 0;
    for (int i = 0; i < m_groupCount; ++i) {
        const PrimitiveGroup& group = m_groups[i];
        const GLenum indexType = group.indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
        if (groupIndex == -1 || groupIndex == i) {
            if (ranges && groupIndex != -1) {
                // With a group at byte 600 and two-byte indices, a range starting at index 30 is
                // drawn from byte 600 + 30 * 2 = 660.
                for (const MeshIndexRange& range : *ranges) {
                    if (range.first < 0 || range.count <= 0 || range.first + range.count > group.count)
                        continue;   // a range outside the group is never drawn
                    arrays->DrawElements(PrimitiveMode(group.type), range.count, indexType, m_indexBuffer,
                                         offset + range.first * group.indexSize);
                }
            } else {
                arrays->DrawElements(PrimitiveMode(group.type), group.count, indexType, m_indexBuffer, offset);
            }
        }
        // The offset moves on for groups that are not drawn too; otherwise a later group would be
        // read from the wrong place.
        offset += group.count * group.indexSize;
    }
}

// Points the fixed arrays and the requested attributes at the mesh's blocks, draws, then disables
// what it enabled so that the next mesh does not read through these pointers. It uploads nothing
// itself: the callers make sure of the blocks first.
void MeshBase::DrawArrays(int groupIndex, int vertexFlags, const int* unitMap,
                          const std::vector<MeshIndexRange>* ranges,
                          const std::vector<VertexAttribRequest>* requests)
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays || m_vertexBuffer == -1)
        return;
    const int stride = m_floatsPerVertex * 4;
    // With buffer objects the pointers set below are offsets into whichever buffer is bound, so
    // the bind has to come first. The position is the first three floats of each vertex, hence
    // offset 0.
    arrays->BindVertexBuffer(m_vertexBuffer);
    arrays->SetArrayPointer(GL_VERTEX_ARRAY, 3, GL_FLOAT, stride, m_vertexBuffer, 0, 0);

    const bool normals = (vertexFlags & 2) && m_layout[VC_NORMAL] > 0;
    if (normals)
        arrays->SetArrayPointer(GL_NORMAL_ARRAY, 3, GL_FLOAT, stride, m_vertexBuffer,
                                GetComponentOffset(VC_NORMAL) * 4, 0);
    // Colours are sent when either of the two low flag bits is set, normals only for bit 2. So
    // flags of 1 give colours without normals, provided the layout has them.
    const bool colours = (vertexFlags & 3) && m_layout[VC_COLOUR] > 0;
    if (colours)
        arrays->SetArrayPointer(GL_COLOR_ARRAY, 4, GL_FLOAT, stride, m_vertexBuffer,
                                GetComponentOffset(VC_COLOUR) * 4, 0);

    // Texture-coordinate set s goes to the units whose map entry is s, units 1..15 first and unit 0
    // last so that the client unit left active is unit 0.
    static const int SET_SLOTS[4] = {VC_TEX0, VC_TEX1, VC_TEX2, VC_TEX3};
    // A set is sent when its mask shares a bit with vertexFlags: flags of 1 let sets 0 and 2
    // through, flags of 4 sets 1, 2 and 3. The layout must also hold the set and a unit map must
    // be given.
    static const int SET_MASKS[4] = {1, 4, 5, 6};
    bool unitEnabled[UNIT_COUNT] = {};
    for (int set = 0; set < 4; ++set) {
        if (!(vertexFlags & SET_MASKS[set]) || m_layout[SET_SLOTS[set]] == 0 || !unitMap)
            continue;
        const int offset = GetComponentOffset(SET_SLOTS[set]) * 4;
        for (int k = 1; k <= UNIT_COUNT; ++k) {
            const int unit = k % UNIT_COUNT;
            // The map is indexed by unit and holds set numbers, so several units may read one set,
            // and an entry that matches no set leaves its unit off.
            if (unitMap[unit] != set)
                continue;
            arrays->SetArrayPointer(GL_TEXTURE_COORD_ARRAY, 2, GL_FLOAT, stride, m_vertexBuffer, offset, unit);
            unitEnabled[unit] = true;
        }
    }

    std::vector<int> enabledAttribs;
    if (requests && !requests->empty()) {
        // The attributes live in their own block. The pointers set above keep the vertex block,
        // since GL records the bound buffer with each pointer at the time it is set.
        if (m_genericBuffer != -1)
            arrays->BindVertexBuffer(m_genericBuffer);
        for (const VertexAttribRequest& request : *requests) {
            const MeshGenericAttrib* attrib = FindGenericAttrib(request.parameterId);
            if (!attrib || request.location < 0)
                continue;
            if (attrib->stateOnly) {
                // State-only attributes keep their slot in a negative storage index: -2 is slot 0
                // and -5 is slot 3. They hold one value for the whole mesh, set as a constant, so
                // there is no array to disable later.
                const int slot = -attrib->storageIndex - 2;
                if (glext::glVertexAttrib4fvARB && slot >= 0 && slot < m_stateOnlyCount)
                    glext::glVertexAttrib4fvARB(request.location, &m_stateOnlyData[static_cast<size_t>(slot) * 4]);
            } else if (m_genericBuffer != -1) {
                // The attributes of a vertex lie side by side: with 3 of them the stride is 48
                // bytes and the one at storage index 2 starts at byte 32. Only locations whose
                // array was enabled are remembered for the clean-up.
                if (arrays->SetVertexAttribPointer(request.location, 4, GL_FLOAT, m_perVertexCount * 16,
                                                   m_genericBuffer, attrib->storageIndex * 16) == 0)
                    enabledAttribs.push_back(request.location);
            }
        }
    }

    DrawGroups(groupIndex, ranges);

    for (int location : enabledAttribs)
        arrays->DisableVertexAttrib(location);
    if (normals)
        arrays->DisableArray(GL_NORMAL_ARRAY, 0);
    if (colours)
        arrays->DisableArray(GL_COLOR_ARRAY, 0);
    // Same order as above, so when unit 0 was in use it is disabled last and stays the active
    // client unit.
    for (int k = 1; k <= UNIT_COUNT; ++k) {
        const int unit = k % UNIT_COUNT;
        if (unitEnabled[unit])
            arrays->DisableArray(GL_TEXTURE_COORD_ARRAY, unit);
    }
}

// True only when a request names the tangent attribute and the mesh does not have it yet, so that
// tangents are not computed again at every draw.
bool MeshBase::TangentsRequested(const std::vector<VertexAttribRequest>* requests) const
{
    if (!requests || m_tangentId == -1 || FindGenericAttrib(m_tangentId))
        return false;
    for (const VertexAttribRequest& request : *requests)
        if (request.parameterId == m_tangentId)
            return true;
    return false;
}

void MeshBase::Render(int pass, bool full, int vertexFlags, const int* unitMap,
                      const std::vector<VertexAttribRequest>* requests)
{
    if (m_vertexCount == 0)
        return;
    // Tangents come before DrawMainPass, whose buffer check then sees per-vertex data that still
    // lacks a block.
    if (TangentsRequested(requests))
        ComputeTangents(m_tangentId, 1);
    if (DrawMainPass(pass, full, vertexFlags, unitMap, requests))
        DrawDebugPasses(pass);
}

// Uploads missing blocks and draws the mesh itself. False means there is nothing to draw from, and
// Render then leaves out the debug displays; a skipped main pass still returns true, so these can
// be shown on their own.
bool MeshBase::DrawMainPass(int pass, bool full, int vertexFlags, const int* unitMap,
                            const std::vector<VertexAttribRequest>* requests)
{
    if (m_vertexBuffer == -1 || m_indexBuffer == -1 || (m_perVertexCount > 0 && m_genericBuffer == -1))
        UploadBuffers();
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays || m_vertexBuffer == -1)
        return false;

    // The filter works only when both bits are set: pass 130 (2 + 128) skips a mesh without
    // colours, while pass 2 alone skips nothing.
    const bool skipMain = (pass & PASS_COLOURED_ONLY) && (pass & PASS_COLOUR_FILTER) &&
                          (m_layout[VC_COLOUR] == 0 || (pass & PASS_SKIP_COLOURED));
    if (!skipMain) {
        if (full) {
            DrawArrays(-1, vertexFlags, unitMap, nullptr, requests);
        } else {
            // Flags of 0 and no unit map send positions only, so the whole mesh takes this one
            // opaque black.
            glColor4f(0, 0, 0, 1);
            glDisable(GL_TEXTURE_2D);
            {
                LightingOff lighting;
                DrawArrays(-1, 0, nullptr, nullptr, nullptr);
            }
            glEnable(GL_TEXTURE_2D);
        }
    }
    return true;
}

void MeshBase::DrawDebugPasses(int pass)
{
    if (pass & PASS_WIRE) {
        LightingOff lighting;
        glColor4f(1, 1, 1, 1);
        glDisable(GL_TEXTURE_2D);
        // The polygon mode is global GL state: it is put back to filled below, or everything drawn
        // later would be outlines.
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        DrawArrays(-1, 0, nullptr, nullptr, nullptr);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glEnable(GL_TEXTURE_2D);
    }
    if ((pass & PASS_VECTORS) && m_layout[VC_NORMAL] > 0) {
        LightingOff lighting;
        glDisable(GL_TEXTURE_2D);
        // Program 0 brings back the fixed pipeline, so that the glColor4f calls below decide the
        // line colours.
        if (glext::glUseProgramObjectARB)
            glext::glUseProgramObjectARB(0);
        const int normalOffset = GetComponentOffset(VC_NORMAL);
        // Draws one line per vertex, 13 times the vector long: a normal (0, 0, 1) at (1, 2, 3)
        // ends at (1, 2, 16). The vector comes from inside the vertex when perVertex is null, else
        // from that array, with the stride counted in floats.
        auto drawLines = [this](int offsetInVertex, const float* perVertex, int stride) {
            glBegin(GL_LINES);
            for (int v = 0; v < m_vertexCount; ++v) {
                const float* p = GetVertex(v);
                const float* d = perVertex ? perVertex + static_cast<size_t>(v) * stride : p + offsetInVertex;
                glVertex3f(p[0], p[1], p[2]);
                glVertex3f(p[0] + 13 * d[0], p[1] + 13 * d[1], p[2] + 13 * d[2]);
            }
            glEnd();
        };
        glColor4f(1, 0, 0, 1);
        drawLines(normalOffset, nullptr, 0);
        const MeshGenericAttrib* tangent = nullptr;
        const MeshGenericAttrib* binormal = nullptr;
        // State-only attributes have no value per vertex and cannot be drawn as lines. If several
        // attributes share a semantic, the last one is shown.
        for (const MeshGenericAttrib& attrib : m_attribs) {
            if (attrib.stateOnly)
                continue;
            if (attrib.semantic == GAS_TANGENT)
                tangent = &attrib;
            else if (attrib.semantic == GAS_BINORMAL)
                binormal = &attrib;
        }
        // Normals are red, tangents green and binormals blue. Storage indices count groups of four
        // floats: index 1 of 2 attributes starts at float 4 and steps by 8.
        if (tangent) {
            glColor4f(0, 1, 0, 1);
            drawLines(0, m_perVertexData.data() + tangent->storageIndex * 4, m_perVertexCount * 4);
        }
        if (binormal) {
            glColor4f(0, 0, 1, 1);
            drawLines(0, m_perVertexData.data() + binormal->storageIndex * 4, m_perVertexCount * 4);
        }
        glColor4f(1, 1, 1, 1);
        glEnable(GL_TEXTURE_2D);
    }
    if (pass & PASS_BOX) {
        LightingOff lighting;
        glDisable(GL_TEXTURE_2D);
        glColor4f(1, 0.5f, 0, 1);
        const float* mn = m_boxMin;
        const float* mx = m_boxMax;
        // Each loop closes itself into one x face of the box, which gives 8 edges; the four lines
        // along x below complete the 12.
        for (float x : {mn[0], mx[0]}) {
            glBegin(GL_LINE_LOOP);
            glVertex3f(x, mn[1], mn[2]);
            glVertex3f(x, mn[1], mx[2]);
            glVertex3f(x, mx[1], mx[2]);
            glVertex3f(x, mx[1], mn[2]);
            glEnd();
        }
        glBegin(GL_LINES);
        for (float y : {mn[1], mx[1]})
            for (float z : {mn[2], mx[2]}) {
                glVertex3f(mn[0], y, z);
                glVertex3f(mx[0], y, z);
            }
        glEnd();
        glEnable(GL_TEXTURE_2D);
    }
}

// Entry for callers that draw a single group or parts of it and do not go through Render. It makes
// the same preparations, tangents first and then missing blocks, and must do so before DrawArrays,
// which needs both.
void DrawMeshArrays(MeshBase* mesh, int groupIndex, int vertexFlags, const int* unitMap,
                    const std::vector<MeshIndexRange>* ranges,
                    const std::vector<VertexAttribRequest>* requests)
{
    if (!mesh || mesh->GetVertexCount() == 0)
        return;
    if (requests && mesh->GetTangentAttribId() != -1) {
        for (const VertexAttribRequest& request : *requests)
            if (request.parameterId == mesh->GetTangentAttribId() &&
                !mesh->FindGenericAttrib(mesh->GetTangentAttribId())) {
                mesh->ComputeTangents(mesh->GetTangentAttribId(), 1);
                // One computation serves the whole mesh, so further requests need not be looked
                // at.
                break;
            }
    }
    if (mesh->GetVertexBufferId() == -1 || mesh->GetIndexBufferId() == -1 ||
        (mesh->GetPerVertexCount() > 0 && mesh->GetGenericBufferId() == -1))
        mesh->UploadBuffers();
    mesh->DrawArrays(groupIndex, vertexFlags, unitMap, ranges, requests);
}
