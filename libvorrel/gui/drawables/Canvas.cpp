/*
 * Collects flat-coloured triangles and colour-gradient quads in memory and draws them with OpenGL
 * from vertex and index buffers. Flat shapes are grouped into one batch per colour: SetColour
 * selects the batch and the Add methods append to it. Adding to existing data frees its buffers,
 * so Upload has to run again before Draw shows that data. A buffer id of -1 means there is no
 * buffer; Upload fills such gaps and Draw skips them.
 */
#include "libvorrel/gui/drawables/Canvas.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/mesh/VertexArrayManager.h"

#include <GL/gl.h>

#include <cmath>

namespace {

// Takes the id by reference to reset it, so a second call does nothing. Without a current manager
// the id is just forgotten.
void FreeBuffer(int& id)
{
    if (id != -1)
        if (VertexArrayManager* arrays = VertexArrayManager::GetCurrent())
            arrays->FreeBuffer(id);
    id = -1;
}

// Capacity for count entries when the array holds capacity now and must take more.
int Ensure(int capacity, int used, int more)
{
    return used + more > capacity ? Canvas::Grown(capacity, more) : capacity;
}

}

// The copy gets the shapes but no buffers of the source. Without a current manager Upload does
// nothing, and a later call can make them.
Canvas::Canvas(const Canvas& source)
    : m_currentBatch(source.m_currentBatch),
      m_batches(source.m_batches),
      m_gradientPositions(source.m_gradientPositions),
      m_gradientColours(source.m_gradientColours),
      m_gradientIndices(source.m_gradientIndices),
      m_gradientIndexCount(source.m_gradientIndexCount),
      m_gradientVertexCount(source.m_gradientVertexCount),
      m_gradientIndexCapacity(source.m_gradientIndexCapacity),
      m_gradientVertexCapacity(source.m_gradientVertexCapacity)
{
    for (int i = 0; i < 3; ++i)
        m_colour[i] = source.m_colour[i];
    // The batches were copied with their buffer ids. Left in place, both canvases would free the
    // same buffers.
    for (Batch& batch : m_batches)
        batch.vertexBuffer = batch.indexBuffer = -1;
    Upload();
}

Canvas::~Canvas()
{
    Clear();
}

// Finds the batch with exactly this colour, or sets the index one past the end, which tells
// BatchForAdding to open a new batch on the first shape. A colour that is never used thus costs no
// batch. Draw follows the order of batches, so a shape added to an earlier colour is drawn before
// later batches even if it was added last.
void Canvas::SetColour(float r, float g, float b)
{
    m_colour[0] = r, m_colour[1] = g, m_colour[2] = b;
    m_currentBatch = static_cast<int>(m_batches.size());
    for (size_t i = 0; i < m_batches.size(); ++i) {
        const float* c = m_batches[i].colour;
        if (c[0] == r && c[1] == g && c[2] == b) {
            m_currentBatch = static_cast<int>(i);
            break;
        }
    }
}

// The result refers into m_batches and is valid only until another batch is added.
Canvas::Batch& Canvas::BatchForAdding(int vertices, int indices)
{
    // Also true for an empty canvas, where the index is 0 and the list has no entries.
    if (m_currentBatch >= static_cast<int>(m_batches.size())) {
        Batch batch;
        for (int i = 0; i < 3; ++i)
            batch.colour[i] = m_colour[i];
        batch.vertexCapacity = Grown(0, vertices);
        batch.indexCapacity = Grown(0, indices);
        m_batches.push_back(std::move(batch));
        m_currentBatch = static_cast<int>(m_batches.size()) - 1;
        return m_batches.back();
    }
    Batch& batch = m_batches[static_cast<size_t>(m_currentBatch)];
    // The buffers no longer match once shapes are added. Upload creates a buffer only where the id
    // is -1, so freeing them is what gets the new data sent.
    FreeBuffer(batch.vertexBuffer);
    FreeBuffer(batch.indexBuffer);
    batch.vertexCapacity = Ensure(batch.vertexCapacity, batch.vertexCount, vertices);
    batch.indexCapacity = Ensure(batch.indexCapacity, batch.indexCount, indices);
    return batch;
}

void Canvas::AddToBatch(const Point* points, int pointCount, const uint32_t* indices, int indexCount)
{
    Batch& batch = BatchForAdding(pointCount, indexCount);
    // Callers number their points from 0, so the indices are shifted past the vertices already
    // present. With 4 vertices in the batch, a quad's 0,1,2,0,2,3 becomes 4,5,6,4,6,7. The count
    // must therefore be raised only afterwards.
    const uint32_t base = static_cast<uint32_t>(batch.vertexCount);
    for (int i = 0; i < indexCount; ++i)
        batch.indices.push_back(base + indices[i]);
    for (int i = 0; i < pointCount; ++i) {
        batch.positions.push_back(points[i].x);
        batch.positions.push_back(points[i].y);
        batch.positions.push_back(points[i].z);
    }
    batch.indexCount += indexCount;
    batch.vertexCount += pointCount;
}

void Canvas::AddTriangle(const Point& p0, const Point& p1, const Point& p2)
{
    const Point points[] = {p0, p1, p2};
    const uint32_t indices[] = {0, 1, 2};
    AddToBatch(points, 3, indices, 3);
}

// Split along the diagonal from p0 to p2, so the points have to go round the outline in order.
void Canvas::AddQuad(const Point& p0, const Point& p1, const Point& p2, const Point& p3)
{
    const Point points[] = {p0, p1, p2, p3};
    const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
    AddToBatch(points, 4, indices, 6);
}

// Draws the line as a quad one unit thick that includes both end points: (2,5) to (6,5) covers x 2
// to 7 and y 5 to 6. Mostly horizontal lines get their thickness in y, the others in x. Equal
// distances take the second branch, so a line from a point to itself becomes a one-unit square.
void Canvas::AddLine(const Point& a, const Point& b)
{
    if (std::fabs(b.y - a.y) < std::fabs(b.x - a.x)) {
        // The ends are sorted so that the extra unit falls beyond the far end, and the corners run
        // the same way round for either direction.
        const Point& l = b.x < a.x ? b : a;
        const Point& r = b.x < a.x ? a : b;
        AddQuad(l, {l.x, l.y + 1, l.z}, {r.x + 1, r.y + 1, r.z}, {r.x + 1, r.y, r.z});
    } else {
        const Point& t = b.y < a.y ? b : a;
        const Point& btm = b.y < a.y ? a : b;
        AddQuad(t, {btm.x, btm.y + 1, btm.z}, {btm.x + 1, btm.y + 1, btm.z}, {t.x + 1, t.y, t.z});
    }
}

// Left and top sides take colour a, right and bottom take b. The right and bottom coordinates are
// included, so 0 to 9 covers 10 units. Colour b stays selected, so callers that go on drawing have
// to set their own.
void Canvas::AddFrame(float left, float right, float top, float bottom, float z, const Colour& a, const Colour& b)
{
    SetColour(a.r, a.g, a.b);
    AddLine({left, bottom, z}, {left, top, z});
    AddLine({left, top, z}, {right, top, z});
    SetColour(b.r, b.g, b.b);
    AddLine({right, top, z}, {right, bottom, z});
    AddLine({right, bottom, z}, {left, bottom, z});
}

// Each corner has its own colour, so these quads bypass the batches and the current colour and go
// into shared gradient arrays.
void Canvas::AddGradientQuad(const Point& p0, const Colour& c0, const Point& p1, const Colour& c1, const Point& p2,
                             const Colour& c2, const Point& p3, const Colour& c3)
{
    FreeGradientBuffers();
    m_gradientVertexCapacity = Ensure(m_gradientVertexCapacity, m_gradientVertexCount, 4);
    m_gradientIndexCapacity = Ensure(m_gradientIndexCapacity, m_gradientIndexCount, 6);
    const uint32_t v = static_cast<uint32_t>(m_gradientVertexCount);
    for (uint32_t i : {v, v + 1, v + 2, v, v + 2, v + 3})
        m_gradientIndices.push_back(i);
    const Point* points[] = {&p0, &p1, &p2, &p3};
    const Colour* colours[] = {&c0, &c1, &c2, &c3};
    for (int i = 0; i < 4; ++i) {
        m_gradientPositions.insert(m_gradientPositions.end(), {points[i]->x, points[i]->y, points[i]->z});
        m_gradientColours.insert(m_gradientColours.end(), {colours[i]->r, colours[i]->g, colours[i]->b});
    }
    m_gradientVertexCount += 4;
    m_gradientIndexCount += 6;
}

// Creates only the buffers that are missing, so repeated calls are cheap. A vertex or a colour is
// three floats, 12 bytes, and an index is 4 bytes.
void Canvas::Upload()
{
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays)
        return;
    constexpr int usage = VertexArrayManager::USAGE_STATIC_DRAW;
    for (Batch& batch : m_batches) {
        if (batch.vertexBuffer == -1 && batch.vertexCount > 0)
            batch.vertexBuffer = arrays->CreateBuffer(batch.vertexCount * 12, batch.positions.data(), usage);
        if (batch.indexBuffer == -1 && batch.indexCount > 0)
            batch.indexBuffer = arrays->CreateIndexBuffer(batch.indexCount * 4, batch.indices.data(), usage);
    }
    if (m_gradientIndexCount > 0) {
        if (m_gradientPositionBuffer == -1)
            m_gradientPositionBuffer =
                arrays->CreateBuffer(m_gradientVertexCount * 12, m_gradientPositions.data(), usage);
        if (m_gradientColourBuffer == -1)
            m_gradientColourBuffer = arrays->CreateBuffer(m_gradientVertexCount * 12, m_gradientColours.data(), usage);
        if (m_gradientIndexBuffer == -1)
            m_gradientIndexBuffer =
                arrays->CreateIndexBuffer(m_gradientIndexCount * 4, m_gradientIndices.data(), usage);
    }
}

void Canvas::Draw() const
{
    if (m_batches.empty() && m_gradientIndexCount == 0)
        return;
    VertexArrayManager* arrays = VertexArrayManager::GetCurrent();
    if (!arrays)
        return;
    // With texturing on, a bound texture would mix into the plain colours. It is turned on again
    // at the end only if it was on before.
    const bool texturing = glIsEnabled(GL_TEXTURE_2D);
    if (texturing)
        glDisable(GL_TEXTURE_2D);
    for (const Batch& batch : m_batches) {
        if (batch.vertexBuffer == -1 || batch.indexBuffer == -1)
            continue;   // not uploaded yet
        glColor4f(batch.colour[0], batch.colour[1], batch.colour[2], 1.0f);
        arrays->BindVertexBuffer(batch.vertexBuffer);
        arrays->SetArrayPointer(GL_VERTEX_ARRAY, 3, GL_FLOAT, 12, batch.vertexBuffer, 0, 0);
        arrays->DrawElements(GL_TRIANGLES, batch.indexCount, GL_UNSIGNED_INT, batch.indexBuffer, 0);
    }
    // The colour set by glColor4f stays in the OpenGL state, so the last batch's colour would
    // otherwise carry over.
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    // Upload makes the index buffer last of the three, so this one id is enough to tell whether
    // the gradients were uploaded.
    if (m_gradientIndexCount > 0 && m_gradientIndexBuffer != -1) {
        arrays->BindVertexBuffer(m_gradientColourBuffer);
        arrays->SetArrayPointer(GL_COLOR_ARRAY, 3, GL_FLOAT, 12, m_gradientColourBuffer, 0, 0);
        arrays->BindVertexBuffer(m_gradientPositionBuffer);
        arrays->SetArrayPointer(GL_VERTEX_ARRAY, 3, GL_FLOAT, 12, m_gradientPositionBuffer, 0, 0);
        arrays->DrawElements(GL_TRIANGLES, m_gradientIndexCount, GL_UNSIGNED_INT, m_gradientIndexBuffer, 0);
        // Left enabled, the colour array would override glColor4f in later draws.
        arrays->DisableArray(GL_COLOR_ARRAY, 0);
    }
    if (texturing)
        glEnable(GL_TEXTURE_2D);
}

void Canvas::FreeGradientBuffers()
{
    FreeBuffer(m_gradientPositionBuffer);
    FreeBuffer(m_gradientColourBuffer);
    FreeBuffer(m_gradientIndexBuffer);
}

void Canvas::Clear()
{
    for (Batch& batch : m_batches) {
        FreeBuffer(batch.vertexBuffer);
        FreeBuffer(batch.indexBuffer);
    }
    m_batches.clear();
    // With no batches left, index 0 makes the next shape open a new one in the colour last set,
    // which Clear does not reset.
    m_currentBatch = 0;
    if (m_gradientIndexCount > 0) {
        FreeGradientBuffers();
        m_gradientPositions.clear();
        m_gradientColours.clear();
        m_gradientIndices.clear();
        m_gradientIndexCount = m_gradientVertexCount = 0;
        m_gradientIndexCapacity = m_gradientVertexCapacity = 0;
    }
}

void Canvas::ReportMemory(MemoryUsageReport& report) const
{
    size_t bytes = sizeof(Canvas) + m_batches.size() * sizeof(Batch);
    for (const Batch& batch : m_batches)
        bytes += static_cast<size_t>(batch.vertexCapacity) * 12 + static_cast<size_t>(batch.indexCapacity) * 4;
    // A gradient vertex takes 24 bytes, 12 for its position and 12 for its colour. Capacities are
    // counted here, not the numbers in use.
    bytes += static_cast<size_t>(m_gradientVertexCapacity) * 24 + static_cast<size_t>(m_gradientIndexCapacity) * 4;
    report.Add(static_cast<uint32_t>(bytes), "Canvas");
}
