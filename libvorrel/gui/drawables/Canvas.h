#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class MemoryUsageReport;

// Flat-coloured and vertex-coloured triangles of the procedural decoration of a GUI object (frames,
// bevels, marks, bars, gradients), in the owner's pixel coordinates with a z value, untextured.
// Primitives of one colour share a batch and one draw call; all gradients share one. Only Upload
// touches the GPU: buffers come from the current vertex-array manager, and a batch that grows frees
// its buffers so that the next Upload makes them again. Main thread, the window's context current.
class Canvas
{
public:
    struct Point
    {
        float x, y, z;
    };
    struct Colour
    {
        float r, g, b;
    };

    // One colour's triangles.
    struct Batch
    {
        std::vector<float> positions;   // 3 per vertex
        std::vector<uint32_t> indices;
        int indexCount = 0;
        int vertexCount = 0;
        int indexCapacity = 0;
        int vertexCapacity = 0;
        int vertexBuffer = -1;
        int indexBuffer = -1;
        float colour[3] = {1.0f, 1.0f, 1.0f};
    };

    Canvas() = default;
    Canvas(const Canvas& source);   // deep copy without buffers, then Upload
    Canvas& operator=(const Canvas&) = delete;
    virtual ~Canvas();

    virtual void ReportMemory(MemoryUsageReport& report) const;

    void SetColour(float r, float g, float b);
    void AddTriangle(const Point& p0, const Point& p1, const Point& p2);
    void AddQuad(const Point& p0, const Point& p1, const Point& p2, const Point& p3);
    void AddLine(const Point& a, const Point& b);   // one pixel thick, covering both end pixels
    // Left and top edges in a, right and bottom edges in b.
    void AddFrame(float left, float right, float top, float bottom, float z, const Colour& a, const Colour& b);
    void AddGradientQuad(const Point& p0, const Colour& c0, const Point& p1, const Colour& c1, const Point& p2,
                         const Colour& c2, const Point& p3, const Colour& c3);
    void Upload();
    void Draw() const;
    void Clear();

    int GetBatchCount() const { return static_cast<int>(m_batches.size()); }
    const Batch& GetBatch(int i) const { return m_batches[static_cast<size_t>(i)]; }
    int GetCurrentBatch() const { return m_currentBatch; }
    int GetGradientVertexCount() const { return m_gradientVertexCount; }
    int GetGradientIndexCount() const { return m_gradientIndexCount; }
    const std::vector<float>& GetGradientPositions() const { return m_gradientPositions; }
    const std::vector<float>& GetGradientColours() const { return m_gradientColours; }

    // The capacity an array of capacity c grows to when it must take n more entries than it has room
    // for; a new array for n entries is Grown(0, n).
    static int Grown(int capacity, int more) { return 100 * ((capacity + more) / 100) + 100; }

private:
    Batch& BatchForAdding(int vertices, int indices);
    void AddToBatch(const Point* points, int pointCount, const uint32_t* indices, int indexCount);
    void FreeGradientBuffers();

    float m_colour[3] = {1.0f, 1.0f, 1.0f};
    int m_currentBatch = 0;
    std::vector<Batch> m_batches;
    std::vector<float> m_gradientPositions;
    std::vector<float> m_gradientColours;
    std::vector<uint32_t> m_gradientIndices;
    int m_gradientIndexCount = 0;
    int m_gradientVertexCount = 0;
    int m_gradientIndexCapacity = 0;
    int m_gradientVertexCapacity = 0;
    int m_gradientPositionBuffer = -1;
    int m_gradientColourBuffer = -1;
    int m_gradientIndexBuffer = -1;
};
