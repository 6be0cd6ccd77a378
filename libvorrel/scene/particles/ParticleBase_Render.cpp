/*
 * Turns the state of a particle system into OpenGL draw calls. CreateBuffers has to run before
 * quads can appear: it sizes the arrays and the buffers for m_particleCount particles, and Render
 * later fills the part that m_activeCount covers. For quads, Render takes the rotation out of the
 * model-view matrix, lets BuildQuads apply it to the particle centres instead, uploads the corners
 * and draws them through index lists. CollectMaterials is a separate walk over the same particles
 * that reports what they use. The buffer ids are shared by these steps, and -1 stands for a buffer
 * that does not exist.
 */
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/render/texanim/TexAnimBasic.h"
#include "libvorrel/render/texanim/TexAnimRef.h"
#include "libvorrel/render/texanim/TexAnimScript.h"
#include "libvorrel/scene/particles/ParticleBase.h"

#include <GL/gl.h>
#include <ode/ode.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

// Drawing of the particles: camera-facing quads built on the processor each frame and drawn from
// dynamic buffers of the vertex-array manager, batched per texture (and per frame of an animated
// texture), or scaled copies of the system's models.

namespace {

constexpr int BUFFER_USAGE = 3;
constexpr int TEXCOORD_FLOATS = 8;   // 4 corners x 2
constexpr int VERTEX_FLOATS = 12;    // 4 corners x 3

// The texture animation of the first stage of a material, or null.
TexAnimBasic* FirstStageOf(MaterialSource* materials, int id)
{
    // The cast gives null both for a null source and for a source of another class, so callers get
    // null instead of an animation in either case. A missing entry or one without textures ends
    // the same way, which is why callers treat null as an ordinary answer.
    auto* manager = dynamic_cast<MaterialManager*>(materials);
    const MaterialEntry* entry = manager ? manager->FindEntry(id) : nullptr;
    if (!entry || entry->textures.empty())
        return nullptr;
    return TexAnimFromRef(entry->textures[0]);
}

// The id is reset even when there is no array manager to free it with, so a second call does
// nothing and the id can't be used after its buffer is gone.
void FreeBlock(VertexArrayManager* arrays, int& id)
{
    if (arrays && id != -1)
        arrays->FreeBuffer(id);
    id = -1;
}

// Share of its life a particle has used, capped at 1: age 30 of life 60 gives 0.5, age 90 of life
// 60 gives 1. A life of zero or less counts as fully used, which also avoids the division by zero.
float LifeFraction(const Particle& p)
{
    if (p.life <= 0)
        return 1.0f;
    return std::min(static_cast<float>(p.age) / static_cast<float>(p.life), 1.0f);
}

void DrawBoxEdges(const AABBox& box)
{
    const float x[2] = {box.min.x, box.max.x};
    const float y[2] = {box.min.y, box.max.y};
    const float z[2] = {box.min.z, box.max.z};
    glBegin(GL_LINES);
    // Each pass fixes two coordinates by a and b and runs one edge along x, one along y and one
    // along z. Four passes give the 12 edges of the box.
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 2; ++b) {
            glVertex3f(x[0], y[a], z[b]);
            glVertex3f(x[1], y[a], z[b]);
            glVertex3f(x[a], y[0], z[b]);
            glVertex3f(x[a], y[1], z[b]);
            glVertex3f(x[a], y[b], z[0]);
            glVertex3f(x[a], y[b], z[1]);
        }
    glEnd();
}

}

// Afterwards the four ids are -1, so Render makes no buffered draw until CreateBuffers has run
// again. The arrays in main memory stay as they are.
void ParticleBase::ReleaseDrawingBuffers()
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    FreeBlock(arrays, m_vertexBuffer);
    FreeBlock(arrays, m_texCoordBuffer);
    FreeBlock(arrays, m_colorBuffer);
    FreeBlock(arrays, m_indexBuffer);
}

void ParticleBase::CreateTexCoords()
{
    const int count = std::max(m_particleCount, 0);
    m_texCoords.resize(static_cast<size_t>(count) * TEXCOORD_FLOATS);
    // The order must match the corners BuildQuads writes: the first pair belongs to the corner at
    // +a, -b, which is the lower right one at angle 0. The coordinates don't depend on the
    // particle, so they are uploaded once here and not again per frame.
    static const float corners[TEXCOORD_FLOATS] = {0, 0, 0, 1, 1, 1, 1, 0};
    for (int i = 0; i < count; ++i)
        std::copy(corners, corners + TEXCOORD_FLOATS, &m_texCoords[static_cast<size_t>(i) * TEXCOORD_FLOATS]);
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    // The old buffer is freed here as well, so that calling this on its own doesn't lose its id.
    FreeBlock(arrays, m_texCoordBuffer);
    if (arrays && count > 0)
        m_texCoordBuffer = arrays->CreateBuffer(static_cast<int>(m_texCoords.size() * sizeof(float)),
                                                m_texCoords.data(), BUFFER_USAGE);
}

void ParticleBase::CreateBuffers()
{
    // Systems drawn as models need no quad data, so what an earlier textured setup left is
    // dropped.
    if (!m_textured) {
        m_texCoords.clear();
        m_vertices.clear();
        m_indices.clear();
        ReleaseDrawingBuffers();
        return;
    }
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    // Has to come before the new buffers are created, because their ids overwrite the old ones.
    ReleaseDrawingBuffers();
    const int count = std::max(m_particleCount, 0);
    if (!m_materialIds.empty())
        CreateTexCoords();
    m_vertices.assign(static_cast<size_t>(count) * VERTEX_FLOATS, 0.0f);
    // Four indices per particle, each equal to its position: particle 2 owns corners 8 to 11.
    // Render draws with GL_QUADS, which takes the corners four at a time.
    m_indices.resize(static_cast<size_t>(count) * 4);
    for (size_t k = 0; k < m_indices.size(); ++k)
        m_indices[k] = static_cast<unsigned>(k);
    // Without a manager or particles the ids stay -1, while the arrays above are already sized.
    if (!arrays || count == 0)
        return;
    m_vertexBuffer = arrays->CreateBuffer(static_cast<int>(m_vertices.size() * sizeof(float)), nullptr, BUFFER_USAGE);
    m_colorBuffer = arrays->CreateBuffer(count * COLOR_FLOATS * static_cast<int>(sizeof(float)), nullptr,
                                         BUFFER_USAGE);
    // The new colour buffer was created without data, so the next Render must upload the colours
    // even if they haven't changed since.
    m_colorsChanged = true;
    MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr;
    // The plain index order can be uploaded for good only if Render draws the quads in one go:
    // with no material, or with a single one that isn't animated. Otherwise the buffer is only
    // allocated, and Render writes a list into it before each draw. This test must agree with the
    // one in Render.
    bool identity = m_materialIds.empty();
    if (m_materialIds.size() == 1) {
        TexAnimBasic* first = FirstStageOf(materials, m_materialIds[0]);
        identity = !first || first->GetKind() == TexAnimBasic::KIND_IMAGE;
    }
    const int bytes = static_cast<int>(m_indices.size() * sizeof(unsigned));
    m_indexBuffer = arrays->CreateIndexBuffer(bytes, identity ? m_indices.data() : nullptr, BUFFER_USAGE);
}

// Adds what the active particles use to the list: texture indices for quads, mesh materials for
// models. Ids already in the list are neither repeated nor counted, so the result is the number of
// new entries, not the length of the list.
int ParticleBase::CollectMaterials(std::vector<int>& list)
{
    int added = 0;
    auto add = [&](int id) {
        if (std::find(list.begin(), list.end(), id) == list.end()) {
            list.push_back(id);
            ++added;
        }
    };
    MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr;
    for (int i = 0; i < m_activeCount && i < static_cast<int>(m_particles.size()); ++i) {
        const Particle& p = m_particles[i];
        const int number = p.modelNumber;
        if (m_textured) {
            if (number < 0 || number >= static_cast<int>(m_materialIds.size()))
                continue;
            TexAnimBasic* animation = FirstStageOf(materials, m_materialIds[number]);
            if (!animation)
                continue;
            // A script's texture depends on its time, so the time is set from this particle's age
            // before the index is asked for. Particles of different ages can thus add several
            // textures of one script.
            if (animation->GetKind() == TexAnimBasic::KIND_SCRIPT)
                animation->SetTime(LifeFraction(p));
            add(animation->GetTextureIndex());
        } else {
            if (number < 0 || number >= static_cast<int>(m_models.size()) || !m_models[number])
                continue;
            BasicModelBase* model = m_models[number];
            // The model is set to the particle's time before its mesh materials are read, as
            // Render does before drawing it.
            model->Animate(LifeFraction(p));
            for (int m = 0; m < model->GetMeshCount(); ++m)
                add(model->GetMeshMaterial(m));
        }
    }
    return added;
}

// Writes four corners per active particle, in the space left when the rotation part of m is
// replaced by identity. m_vertices holds m_particleCount quads, so m_activeCount must not exceed
// that.
void ParticleBase::BuildQuads(const float m[16])
{
    for (int i = 0; i < m_activeCount; ++i) {
        const Particle& p = m_particles[i];
        const float x = p.transform.m[12], y = p.transform.m[13], z = p.transform.m[14];
        // Only the upper 3x3 part of m is applied. The translation is left out because it is still
        // in the matrix Render has loaded, and would otherwise count twice.
        const float qx = m[0] * x + m[4] * y + m[8] * z;
        const float qy = m[1] * x + m[5] * y + m[9] * z;
        // The eye looks along -z, so the added 0.1 brings the quad slightly nearer to the viewer.
        const float qz = m[2] * x + m[6] * y + m[10] * z + 0.1f;
        const float c = std::cos(p.angle);
        const float s = std::sin(p.angle);
        // a and b are the corner offsets of a square turned by the angle, with size as half its
        // side. At angle 0 both equal size, so size 2 gives a 4 by 4 quad. At 90 degrees a is size
        // and b is -size, which moves the first corner from lower right to upper right.
        const float a = (c + s) * p.size;
        const float b = (c - s) * p.size;
        float* v = &m_vertices[static_cast<size_t>(i) * VERTEX_FLOATS];
        const float corners[VERTEX_FLOATS] = {qx + a, qy - b, qz, qx + b, qy + a, qz,
                                              qx - a, qy + b, qz, qx - b, qy - a, qz};
        std::copy(corners, corners + VERTEX_FLOATS, v);
    }
}

// Draws models or quads, then outlines and boxes if the flags ask for them. The result is 0 in
// each case.
int ParticleBase::Render(int flags, bool skipBlended)
{
    (void)skipBlended;
    if (IsFinished())
        return 0;
    // Depth writes are off while drawing, so particles don't hide one another through the depth
    // buffer. The old mask is put back at the end, and the early return above comes before it is
    // changed.
    GLboolean depthWrite = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    glDepthMask(GL_FALSE);
    const GLboolean lighting = glIsEnabled(GL_LIGHTING);
    glDisable(GL_LIGHTING);
    MaterialSource* materials = m_manager ? m_manager->GetMaterialManager() : nullptr;

    if (!m_textured && !m_models.empty()) {
        if (m_worldMatrix) {
            glPushMatrix();
            glMultMatrixf(m_worldMatrix->m);
        }
        for (int i = 0; i < m_activeCount; ++i) {
            const Particle& p = m_particles[i];
            if (p.life < p.age)
                continue;
            const int number = p.modelNumber;
            if (number < 0 || number >= static_cast<int>(m_models.size()) || !m_models[number])
                continue;
            glPushMatrix();
            glMultMatrixf(p.transform.m);
            // The scale comes last, so it acts on the model's own vertices first and leaves the
            // particle's position alone.
            glScalef(p.size, p.size, p.size);
            BasicModelBase* model = m_models[number];
            // Particles with the same number share one model object, so time and colour have to be
            // set again right before each draw.
            model->Animate(LifeFraction(p));
            const float* c = &m_colors[static_cast<size_t>(i) * COLOR_FLOATS];
            // A body put to rest by the physics world shows red.
            if (p.body && !dBodyIsEnabled(p.body))
                model->SetColour(c[0], 0.0f, 0.0f, c[3]);
            else
                model->SetColour(c[0], c[1], c[2], c[3]);
            model->Render(flags, false);
            glPopMatrix();
        }
        if (m_worldMatrix)
            glPopMatrix();
    } else if (m_textured && m_activeCount > 0 && m_particleCount > 0 && !m_vertices.empty()) {
        VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
        glPushMatrix();
        if (m_worldMatrix)
            glMultMatrixf(m_worldMatrix->m);
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        // Keeps the translation but drops rotation and scale, so quads lie parallel to the screen.
        // A scale in the world matrix therefore moves the particle centres but doesn't enlarge the
        // quads.
        float facing[16];
        std::copy(m, m + 16, facing);
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                facing[col * 4 + row] = col == row ? 1.0f : 0.0f;
        glLoadMatrixf(facing);

        const GLboolean alphaTest = glIsEnabled(GL_ALPHA_TEST);
        const bool textured = !m_materialIds.empty();
        if (!textured) {
            glDisable(GL_TEXTURE_2D);
            glDisable(GL_ALPHA_TEST);
            glEnable(GL_BLEND);
            // With source and destination both 0.5, type 1 gives 0.5 * 0.5 + 0.5 = 0.75 and
            // brightens, type 2 gives 0.25 and darkens. Other types mix by the source alpha.
            if (m_blendType == 1)
                glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
            else if (m_blendType == 2)
                glBlendFunc(GL_DST_COLOR, GL_ZERO);
            else
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            // The materials bind their textures but leave texturing as they find it: the first draw
            // must not depend on the state an earlier draw of a system left behind.
            glEnable(GL_TEXTURE_2D);
        }
        // Gets the original matrix m and not the loaded one, because the centres still need the
        // rotation that was just removed.
        BuildQuads(m);
        const int vertexBytes = m_activeCount * VERTEX_FLOATS * static_cast<int>(sizeof(float));
        const int colorBytes = m_activeCount * COLOR_FLOATS * static_cast<int>(sizeof(float));
        if (arrays && m_vertexBuffer != -1) {
            arrays->UpdateBufferRange(m_vertexBuffer, 0, vertexBytes, m_vertices.data());
            // Corners are uploaded each time, since they depend on the view, but colours only on
            // request. Code that alters m_colors must set m_colorsChanged for quads to show it.
            if (m_colorsChanged && m_colorBuffer != -1) {
                arrays->UpdateBufferRange(m_colorBuffer, 0, colorBytes, m_colors.data());
                m_colorsChanged = false;
            }
        }
        const int indexCount = 4 * m_activeCount;
        if (arrays && m_vertexBuffer != -1 && m_indexBuffer != -1) {
            if (!textured) {
                arrays->BindVertexBuffer(m_vertexBuffer);
                arrays->SetArrayPointer(GL_VERTEX_ARRAY, 3, GL_FLOAT, 0, m_vertexBuffer, 0, 0);
                arrays->BindVertexBuffer(m_colorBuffer);
                arrays->SetArrayPointer(GL_COLOR_ARRAY, 4, GL_FLOAT, 0, m_colorBuffer, 0, 0);
                arrays->DrawElements(GL_QUADS, indexCount, GL_UNSIGNED_INT, m_indexBuffer, 0);
                arrays->DisableArray(GL_COLOR_ARRAY, 0);
            } else if (!(flags & 2) && materials) {
                // Reached only without flag 2, which suppresses textured quads but has no effect
                // on untextured ones.
                arrays->BindVertexBuffer(m_texCoordBuffer);
                arrays->SetArrayPointer(GL_TEXTURE_COORD_ARRAY, 2, GL_FLOAT, 0, m_texCoordBuffer, 0, 0);
                arrays->BindVertexBuffer(m_vertexBuffer);
                arrays->SetArrayPointer(GL_VERTEX_ARRAY, 3, GL_FLOAT, 0, m_vertexBuffer, 0, 0);
                arrays->BindVertexBuffer(m_colorBuffer);
                arrays->SetArrayPointer(GL_COLOR_ARRAY, 4, GL_FLOAT, 0, m_colorBuffer, 0, 0);
                std::vector<VertexAttribRequest> requests;
                int unitMap[16] = {};
                int vertexFlags = 0;
                // Each batch overwrites the start of the same index buffer, so a list must be
                // uploaded and drawn before the next one is built.
                auto drawList = [&](int id, const std::vector<unsigned>& list) {
                    materials->BeginMaterial(id, flags, vertexFlags, unitMap, requests);
                    arrays->UpdateBufferRange(m_indexBuffer, 0, static_cast<int>(list.size() * sizeof(unsigned)),
                                              list.data());
                    arrays->DrawElements(GL_QUADS, static_cast<int>(list.size()), GL_UNSIGNED_INT, m_indexBuffer, 0);
                    materials->EndMaterial(id, flags);
                };
                TexAnimBasic* only =
                    m_materialIds.size() == 1 ? FirstStageOf(materials, m_materialIds[0]) : nullptr;
                // One material that isn't animated: the index buffer still holds the plain order
                // from CreateBuffers, so no list is needed.
                if (m_materialIds.size() == 1 && (!only || only->GetKind() == TexAnimBasic::KIND_IMAGE)) {
                    materials->BeginMaterial(m_materialIds[0], flags, vertexFlags, unitMap, requests);
                    arrays->DrawElements(GL_QUADS, indexCount, GL_UNSIGNED_INT, m_indexBuffer, 0);
                    materials->EndMaterial(m_materialIds[0], flags);
                } else {
                    std::vector<unsigned> list;
                    list.reserve(static_cast<size_t>(indexCount));
                    for (int j = 0; j < static_cast<int>(m_materialIds.size()); ++j) {
                        TexAnimBasic* animation = FirstStageOf(materials, m_materialIds[j]);
                        const int kind = animation ? animation->GetKind() : TexAnimBasic::KIND_IMAGE;
                        auto addParticle = [&](int i) {
                            for (unsigned k = 0; k < 4; ++k)
                                list.push_back(static_cast<unsigned>(4 * i) + k);
                        };
                        // A script shows one frame at a time, so its particles are sorted by frame
                        // and each frame in use gets its own draw.
                        if (kind == TexAnimBasic::KIND_SCRIPT) {
                            auto* script = static_cast<TexAnimScript*>(animation);
                            const int frames = script->GetFrameCount();
                            for (int f = 0; f < frames; ++f) {
                                list.clear();
                                for (int i = 0; i < m_activeCount; ++i) {
                                    const Particle& p = m_particles[i];
                                    // Leaving out a life of zero or less keeps the division below
                                    // valid. Since expired particles are left out too, t can't
                                    // exceed 1.
                                    if (p.life < p.age || p.modelNumber != j || p.life <= 0)
                                        continue;
                                    const float t = static_cast<float>(p.age) / static_cast<float>(p.life);
                                    // With 5 frames, age 30 of life 60 gives t = 0.5 and frame 2.
                                    // The last frame, 4, is reached only when age equals life.
                                    if (static_cast<int>(t * static_cast<float>(frames - 1)) == f)
                                        addParticle(i);
                                }
                                if (list.empty())
                                    continue;
                                // The half step aims at the middle of the frame and not its edge:
                                // frame 2 of 5 gives 2.5 / 4 = 0.625. A single frame is skipped
                                // because the divisor would be 0.
                                if (frames > 1)
                                    script->SetTime((static_cast<float>(f) + 0.5f) / static_cast<float>(frames - 1));
                                drawList(m_materialIds[j], list);
                            }
                        } else {
                            // Other kinds need one draw per material. A particle whose number
                            // matches no material ends up in no list.
                            list.clear();
                            for (int i = 0; i < m_activeCount; ++i) {
                                const Particle& p = m_particles[i];
                                if (p.life >= p.age && p.modelNumber == j)
                                    addParticle(i);
                            }
                            if (!list.empty())
                                drawList(m_materialIds[j], list);
                        }
                    }
                }
                arrays->DisableArray(GL_COLOR_ARRAY, 0);
                arrays->DisableArray(GL_TEXTURE_COORD_ARRAY, 0);
            }
        }
        // Texturing and blending are set to fixed values here, whatever they were before. Only the
        // alpha test goes back on according to its earlier state.
        glEnable(GL_TEXTURE_2D);
        glDisable(GL_BLEND);
        if (m_blendType != 0)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        if (alphaTest)
            glEnable(GL_ALPHA_TEST);

        if (flags & 1) {
            if (textured && arrays && m_indexBuffer != -1)
                arrays->UpdateBufferRange(m_indexBuffer, 0, indexCount * static_cast<int>(sizeof(unsigned)),
                                          m_indices.data());
            // Outlines come straight from m_vertices, so they work without buffers. They must be
            // drawn before the matrix is popped, as the corners only fit the facing matrix.
            // Expired particles are grey, the others white.
            glDisable(GL_TEXTURE_2D);
            for (int i = 0; i < m_activeCount; ++i) {
                const Particle& p = m_particles[i];
                if (p.life < p.age)
                    glColor4f(0.5f, 0.5f, 0.5f, 1.0f);
                else
                    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
                const float* v = &m_vertices[static_cast<size_t>(i) * VERTEX_FLOATS];
                glBegin(GL_LINE_LOOP);
                for (int k = 0; k < 4; ++k)
                    glVertex3fv(v + 3 * k);
                glEnd();
            }
            glEnable(GL_TEXTURE_2D);
        }
        glPopMatrix();
    }
    if (lighting)
        glEnable(GL_LIGHTING);

    // The boxes need the ordinary rotated view, so the world matrix is applied afresh after the
    // facing matrix is gone. Lighting may just have been turned on again, hence the second
    // switch-off.
    if (flags & 256) {
        glPushMatrix();
        if (m_worldMatrix)
            glMultMatrixf(m_worldMatrix->m);
        glDisable(GL_LIGHTING);
        glDisable(GL_TEXTURE_2D);
        glColor4f(1.0f, 0.5f, 0.0f, 1.0f);
        DrawBoxEdges(m_box);
        // Grown on a copy, so drawing leaves m_box unchanged and both boxes can be compared:
        // orange for the stored one, pink for the one enlarged by the particles.
        AABBox grown = m_box;
        GrowBoxByParticles(grown);
        glColor4f(1.0f, 0.5f, 0.5f, 1.0f);
        DrawBoxEdges(grown);
        glEnable(GL_TEXTURE_2D);
        if (lighting)
            glEnable(GL_LIGHTING);
        glPopMatrix();
    }
    glDepthMask(depthWrite);
    return 0;
}
