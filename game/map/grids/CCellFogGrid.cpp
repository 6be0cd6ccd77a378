/*
 * Divides the box of a scene into cells, rates each cell 0, 1 or 2 by how well the viewers see its
 * centre, and writes the rating as a value into the mesh vertices assigned to the cell. Build
 * sizes the grid, lists the vertices by cell and computes the first states. Update then spreads
 * later changes from seed cells through a queue, a limited number per call. Written objects are
 * marked dirty and reach the scene's upload in Flush. The scene maker, viewers, requested view
 * mode, pending flag and update counter are shared by all grids.
 */
#include "game/map/grids/CCellFogGrid.h"

#include "olk/LogFacility.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Shared by every grid: a unit's sight changed while a pass was running, and the calls of Update
// since the last flush.
bool g_pending = false;
int g_updateCounter = 0;

CCellFogGrid::SceneMaker g_sceneMaker = nullptr;
ICellFogViewers* g_viewers = nullptr;
int g_requestedViewMode = 0;

// The scope makes the report return to the caller, so a failed grid does not end the game.
template <class... Args>
void Note(const char* format, Args... args)
{
    olk::CAssertReturnScope scope;
    OLK_REPORT(format, args...);
}

float ValueOfState(int state)
{
    return state == 2 ? 1.0f : state == 1 ? 0.5f : 0.0f;
}

} // namespace

void CCellFogGrid::SetSceneMaker(SceneMaker maker)
{
    g_sceneMaker = maker;
}

void CCellFogGrid::SetViewers(ICellFogViewers* viewers)
{
    g_viewers = viewers;
}

// Any mode other than 1 counts as 0. The request is read when a grid is built from a CTactScene;
// grids already built are not touched by this call.
void CCellFogGrid::RequestViewMode(int mode)
{
    g_requestedViewMode = mode == 1 ? 1 : 0;
}

// A maker set earlier is kept; the default is filled in only when there is none.
void CCellFogGrid::Install()
{
    if (!g_sceneMaker)
        g_sceneMaker = MakeCellFogSceneMeshes;
    CTactScene::SetFogGridFactory([]() -> std::unique_ptr<CTactFogGrid> { return std::make_unique<CCellFogGrid>(); });
}

int CCellFogGrid::GetUpdateCounter()
{
    return g_updateCounter;
}

void CCellFogGrid::ResetShared()
{
    g_pending = false;
    g_updateCounter = 0;
}

CCellFogGrid::CCellFogGrid() = default;

CCellFogGrid::~CCellFogGrid()
{
    Release();
}

// Builds from a scene adapter that the grid owns. False when there is no maker, the maker returns
// nothing or the inner Build fails; a grid already built answers true unchanged.
bool CCellFogGrid::Build(CTactScene& scene)
{
    if (m_built)
        return true;
    if (!g_sceneMaker)
        return false;
    std::unique_ptr<ICellFogScene> made = g_sceneMaker(scene);
    if (!made)
        return false;
    m_ownedScene = std::move(made);
    // Must come before the inner Build, which collects the viewers for the current view mode.
    SetViewMode(g_requestedViewMode);
    if (!Build(m_ownedScene.get(), g_viewers)) {
        m_ownedScene.reset();
        return false;
    }
    return true;
}

// The scene and viewers passed here are only borrowed and must outlive their use by the grid.
// Viewers may be null, in which case every cell is rated 0. Until m_built is set at the end,
// Update, Reset and DrawDebug do nothing.
bool CCellFogGrid::Build(ICellFogScene* scene, ICellFogViewers* viewers)
{
    if (m_built)
        return true;
    if (!scene || !scene->ProgramsAvailable())
        return false;
    m_scene = scene;
    m_viewers = viewers;
    m_queue.assign(QUEUE_SIZE, -1);
    m_read = m_write = m_queueCount = 0;
    Vector3 lo, hi;
    if (!scene->GetBox(lo, hi))
        return false;
    // The margin keeps points on the faces of the box strictly inside the grid, as CellOfPoint
    // refuses the upper border. It also gives a flat scene some thickness.
    lo = Vector3(lo.x - 1.0f, lo.y - 1.0f, lo.z - 1.0f);
    hi = Vector3(hi.x + 1.0f, hi.y + 1.0f, hi.z + 1.0f);
    const float ex = hi.x - lo.x, ey = hi.y - lo.y, ez = hi.z - lo.z;
    // Written as a negated test so that a NaN extent fails too. The upper limit is checked before
    // the extents are converted to int.
    if (!(ex >= 0.0f && ey >= 0.0f && ez >= 0.0f) || ex > MAX_EXTENT || ey > MAX_EXTENT || ez > MAX_EXTENT)
        return false;
    m_min = lo;
    m_max = hi;
    // Rounded up so that a partly filled last cell counts: an extent of 2.5 cells gives 3.
    m_nx = std::max(1, int(std::ceil(ex / CELL_XY)));
    m_ny = std::max(1, int(std::ceil(ey / CELL_XY)));
    m_nz = std::max(1, int(std::ceil(ez / CELL_Z)));
    // Multiplied in 64 bits so that the product can be compared with MAX_CELLS without first
    // overflowing an int.
    const int64_t total = int64_t(m_nx) * m_ny * m_nz;
    if (total > MAX_CELLS) {
        Note("The line-of-sight grid would need %lld cells; it is not built", static_cast<long long>(total));
        m_nx = m_ny = m_nz = 0;
        return false;
    }
    m_states.assign(size_t(total), 0);
    m_marks.assign(size_t(total), 0);
    RefreshViewers();

    // The meshes take the effect and the value; each vertex is counted in its cell, then listed.
    const int objects = scene->GetObjectCount();
    for (int o = 0; o < objects; ++o)
        for (int m = scene->GetMeshCount(o) - 1; m >= 0; --m)
            scene->PrepareMesh(o, m);
    m_dirty.assign(size_t(std::max(0, objects)), 0);
    // The vertices are grouped by a counting sort: count per cell, turn the counts into start
    // offsets, then place each vertex.
    std::vector<int> counts(size_t(total) + 1, 0);
    // Remembers each vertex's cell, -1 for none, for the placing loop below. Both loops must walk
    // objects, meshes and vertices in the same order, or k would pick another vertex's cell.
    std::vector<int> cellOfVertex;
    for (int o = 0; o < objects; ++o)
        for (int m = 0; m < scene->GetMeshCount(o); ++m)
            for (int v = 0; v < scene->GetVertexCount(o, m); ++v) {
                Vector3 p, n;
                const int cell = scene->GetVertex(o, m, v, p, n) ? CellOfVertex(p, n) : -1;
                cellOfVertex.push_back(cell);
                if (cell >= 0)
                    ++counts[size_t(cell)];
            }
    // Cell c owns the entries of m_refs from m_cellStart[c] up to, but not including,
    // m_cellStart[c + 1]. Counts 2, 0, 3 give starts 0, 2, 2, 5, so the middle cell is empty and
    // the last start is the total of 5.
    m_cellStart.assign(size_t(total) + 1, 0);
    for (int64_t c = 0; c < total; ++c)
        m_cellStart[size_t(c) + 1] = m_cellStart[size_t(c)] + counts[size_t(c)];
    m_refs.assign(size_t(m_cellStart[size_t(total)]), SVertexRef{-1, -1, -1});
    // A copy of the starts serves as the write position of each cell; advancing m_cellStart itself
    // would destroy the ranges. With starts 0, 2, 2, 5 the third cell's vertices go to entries 2,
    // 3 and 4.
    std::vector<int> fill(m_cellStart.begin(), m_cellStart.end() - 1);
    size_t k = 0;
    for (int o = 0; o < objects; ++o)
        for (int m = 0; m < scene->GetMeshCount(o); ++m)
            for (int v = 0; v < scene->GetVertexCount(o, m); ++v) {
                const int cell = k < cellOfVertex.size() ? cellOfVertex[k] : -1;
                ++k;
                if (cell >= 0)
                    m_refs[size_t(fill[size_t(cell)]++)] = SVertexRef{o, m, v};
            }

    // Cells without vertices are skipped and keep state 0, even where a viewer sees them. They get
    // a real state only when a later pass reaches them.
    for (int64_t c = 0; c < total; ++c) {
        if (m_cellStart[size_t(c) + 1] == m_cellStart[size_t(c)])
            continue;
        m_states[size_t(c)] = uint8_t(ComputeVisibility(int(c)));
        WriteCell(int(c));
    }
    // Needs the states computed above, since a seed is found by comparing a cell with its
    // neighbours.
    CollectSeeds();
    Flush();
    m_built = true;
    return true;
}

void CCellFogGrid::ClearAll()
{
    m_refs.clear();
    m_refs.shrink_to_fit();
    m_cellStart.clear();
    m_cellStart.shrink_to_fit();
    m_dirty.clear();
    m_states.clear();
    m_states.shrink_to_fit();
    m_marks.clear();
    m_marks.shrink_to_fit();
    m_queue.clear();
    m_queue.shrink_to_fit();
    m_read = m_write = m_queueCount = 0;
}

// Does nothing on a grid that is not built, so the destructor may follow an explicit Release.
void CCellFogGrid::Release()
{
    if (!m_built)
        return;
    m_built = false;
    ClearAll();
    m_seeds.clear();
    m_ownedScene.reset();
    m_scene = nullptr;
}

// Sets every listed vertex to 0, uploads the objects at once and turns the effect off. The grid
// stays built and the cell states are not changed.
void CCellFogGrid::Reset()
{
    if (!m_built)
        return;
    for (const SVertexRef& ref : m_refs)
        if (m_scene->WriteValue(ref.object, ref.mesh, ref.vertex, 0.0f) && ref.object < int(m_dirty.size()))
            m_dirty[size_t(ref.object)] = 1;
    Flush();
    m_seeds.clear();
    m_scene->DisableEffect();
}

// Takes the index apart as x + nx * (y + ny * z). With nx 4 and ny 3, index 17 gives x = 1, y = 4
// % 3 = 1 and z = 17 / 12 = 1.
Vector3 CCellFogGrid::CellCentre(int index) const
{
    const int x = index % m_nx;
    const int y = (index / m_nx) % m_ny;
    const int z = index / (m_nx * m_ny);
    return Vector3(m_min.x + (float(x) + 0.5f) * CELL_XY, m_min.y + (float(y) + 0.5f) * CELL_XY,
                   m_min.z + (float(z) + 0.5f) * CELL_Z);
}

// The cell holding the point, or -1 when the grid has no cells or the point is outside. The lower
// border belongs to the grid, the upper one does not, and a NaN coordinate fails the negated test.
int CCellFogGrid::CellOfPoint(const Vector3& p) const
{
    if (m_nx <= 0)
        return -1;
    const float fx = (p.x - m_min.x) / CELL_XY, fy = (p.y - m_min.y) / CELL_XY, fz = (p.z - m_min.z) / CELL_Z;
    if (!(fx >= 0.0f && fy >= 0.0f && fz >= 0.0f) || fx >= float(m_nx) || fy >= float(m_ny) || fz >= float(m_nz))
        return -1;
    return CellIndex(int(fx), int(fy), int(fz));
}

// Assigns a vertex to the cell its surface faces. If the vertex lies on the side of the cell
// centre its normal points to, it moves one cell along the normal's largest axis: right of the
// centre with normal (1, 0, 0), x 3 becomes 4, while left of the centre it stays 3. This way a
// wall takes the visibility of the space before it. On a tie x goes before y and y before z; at
// the grid's border the vertex stays.
int CCellFogGrid::CellOfVertex(const Vector3& p, const Vector3& n) const
{
    const int cell = CellOfPoint(p);
    if (cell < 0)
        return -1;
    int x = cell % m_nx;
    int y = (cell / m_nx) % m_ny;
    int z = cell / (m_nx * m_ny);
    const Vector3 c = CellCentre(cell);
    const float facing = (p.x - c.x) * n.x + (p.y - c.y) * n.y + (p.z - c.z) * n.z;
    if (facing > 0.0f) {
        const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        if (ax >= ay && ax >= az) {
            const int step = n.x > 0.0f ? 1 : -1;
            if (x + step >= 0 && x + step < m_nx)
                x += step;
        } else if (ay > ax && ay >= az) {
            const int step = n.y > 0.0f ? 1 : -1;
            if (y + step >= 0 && y + step < m_ny)
                y += step;
        } else {
            const int step = n.z > 0.0f ? 1 : -1;
            if (z + step >= 0 && z + step < m_nz)
                z += step;
        }
    }
    return CellIndex(x, y, z);
}

// m_cellStart has one entry more than there are cells, hence the + 1 in the test; an unbuilt grid
// answers 0.
int CCellFogGrid::GetCellVertexCount(int cell) const
{
    if (cell < 0 || size_t(cell) + 1 >= m_cellStart.size())
        return 0;
    return m_cellStart[size_t(cell) + 1] - m_cellStart[size_t(cell)];
}

// Fills in the neighbours in the order +x, -x, +y, -y, +z, -z, with -1 beyond the border. Without
// the border tests, the last cell of a row would get the first cell of the next row as its
// neighbour.
void CCellFogGrid::Neighbours(int cell, int out[6]) const
{
    const int x = cell % m_nx;
    const int y = (cell / m_nx) % m_ny;
    const int z = cell / (m_nx * m_ny);
    out[0] = x + 1 < m_nx ? cell + 1 : -1;
    out[1] = x > 0 ? cell - 1 : -1;
    out[2] = y + 1 < m_ny ? cell + m_nx : -1;
    out[3] = y > 0 ? cell - m_nx : -1;
    out[4] = z + 1 < m_nz ? cell + m_nx * m_ny : -1;
    out[5] = z > 0 ? cell - m_nx * m_ny : -1;
}

void CCellFogGrid::RefreshViewers()
{
    m_viewerIds.clear();
    if (m_viewers)
        m_viewers->CollectViewers(m_viewMode, m_viewerIds);
}

// One viewer with full sight decides for 2 and ends the search. Partial sights do not add up: two
// viewers at 0.5 and 0.6 still give 1.
int CCellFogGrid::ComputeVisibility(int cell) const
{
    if (!m_viewers)
        return 0;
    const Vector3 centre = CellCentre(cell);
    bool partly = false;
    for (int id : m_viewerIds) {
        const float f = m_viewers->GetPointVisibility(id, centre);
        if (f >= 1.0f)
            return 2;
        if (f > 0.0f)
            partly = true;
    }
    return partly ? 1 : 0;
}

// Writes the value of the cell's state to its vertices. An object becomes dirty only when
// WriteValue returns true, and its upload waits for the next Flush.
void CCellFogGrid::WriteCell(int cell)
{
    const float value = ValueOfState(m_states[size_t(cell)]);
    for (int i = m_cellStart[size_t(cell)]; i < m_cellStart[size_t(cell) + 1]; ++i) {
        const SVertexRef& ref = m_refs[size_t(i)];
        if (m_scene->WriteValue(ref.object, ref.mesh, ref.vertex, value) && ref.object < int(m_dirty.size()))
            m_dirty[size_t(ref.object)] = 1;
    }
}

void CCellFogGrid::Flush()
{
    ++m_flushes;
    for (size_t o = 0; o < m_dirty.size(); ++o)
        if (m_dirty[o]) {
            m_dirty[o] = 0;
            m_scene->UploadObject(int(o));
        }
}

// Gathers the cells a pass starts from: those with a state above 0 that border a cell of state 0,
// and the cells holding a viewer's eye. The eye cells give a pass somewhere to start when no cell
// is visible yet. A cell may appear twice.
void CCellFogGrid::CollectSeeds()
{
    m_seeds.clear();
    const int total = int(m_states.size());
    for (int c = 0; c < total; ++c) {
        if (m_states[size_t(c)] == 0)
            continue;
        int n[6];
        Neighbours(c, n);
        for (int k = 0; k < 6; ++k) {
            if (n[k] < 0 || m_states[size_t(n[k])] != 0)
                continue;
            // A neighbour behind geometry does not count, since sight is expected to end there.
            // One open side is enough, and the break keeps the cell from being added once per
            // side.
            if (!m_scene->SegmentHits(CellCentre(c), CellCentre(n[k]))) {
                m_seeds.push_back(c);
                break;
            }
        }
    }
    if (!m_viewers)
        return;
    for (int id : m_viewerIds) {
        Vector3 eye;
        if (m_viewers->GetEyePosition(id, eye))
            if (const int cell = CellOfPoint(eye); cell >= 0)
                m_seeds.push_back(cell);
    }
}

// Marks the cell when it is queued, not when it is processed, so that another neighbour cannot
// queue it a second time meanwhile. The read and write positions are equal both when the ring is
// empty and when it is full, so m_queueCount tells the two apart.
bool CCellFogGrid::Enqueue(int cell)
{
    // A full queue drops the cell from this pass: the next pass starts from the seeds again.
    if (m_queueCount >= int(m_queue.size()))
        return false;
    m_marks[size_t(cell)] = 1;
    m_queue[size_t(m_write)] = cell;
    m_write = (m_write + 1) % int(m_queue.size());
    ++m_queueCount;
    return true;
}

// Rates all seeds at once, outside the budget, and queues their neighbours. The viewer ids and
// seeds must be up to date beforehand.
void CCellFogGrid::StartPass()
{
    std::fill(m_marks.begin(), m_marks.end(), uint8_t(0));
    m_read = m_write = m_queueCount = 0;
    for (int seed : m_seeds) {
        m_marks[size_t(seed)] = 1;
        const int visibility = ComputeVisibility(seed);
        int n[6];
        Neighbours(seed, n);
        // An unchanged seed queues only neighbours of state 0, where sight may have grown. A
        // changed seed queues every unmarked neighbour: if it fell from 2 to 0, the visible cells
        // beside it may have lost sight as well.
        if (visibility == m_states[size_t(seed)]) {
            for (int k = 0; k < 6; ++k)
                if (n[k] >= 0 && !m_marks[size_t(n[k])] && m_states[size_t(n[k])] == 0)
                    Enqueue(n[k]);
        } else {
            m_states[size_t(seed)] = uint8_t(visibility);
            WriteCell(seed);
            for (int k = 0; k < 6; ++k)
                if (n[k] >= 0 && !m_marks[size_t(n[k])])
                    Enqueue(n[k]);
        }
    }
}

// Works through the queue until it is empty or the budget is used up; a negative budget means no
// limit. Only cells whose state changes are counted, so more cells than the budget may be taken
// out. The rest stay queued for the next call.
void CCellFogGrid::ProcessQueue(int budget)
{
    int spent = 0;
    while ((budget < 0 || spent < budget) && m_queueCount > 0) {
        const int cell = m_queue[size_t(m_read)];
        m_read = (m_read + 1) % int(m_queue.size());
        --m_queueCount;
        const int visibility = ComputeVisibility(cell);
        if (visibility == m_states[size_t(cell)])
            continue;   // keeps its mark: not queued again in this pass
        m_states[size_t(cell)] = uint8_t(visibility);
        // Clearing the mark lets a later change next door queue this cell again. The spread dies
        // out where cells are found unchanged, because those keep their mark and queue nothing.
        m_marks[size_t(cell)] = 0;
        WriteCell(cell);
        int n[6];
        Neighbours(cell, n);
        for (int k = 0; k < 6; ++k)
            if (n[k] >= 0 && !m_marks[size_t(n[k])])
                Enqueue(n[k]);
        ++spent;
    }
    m_lastSpent = spent;
}

// Starts a pass when a viewer's sight has changed, advances the running pass by one budget and
// flushes when the update counter reaches FLUSH_EVERY.
void CCellFogGrid::Update()
{
    if (!m_built)
        return;
    bool changed = false;
    RefreshViewers();
    if (m_viewers)
        for (int id : m_viewerIds)
            if (m_viewers->IsCacheChanged(id)) {
                m_viewers->ClearCacheChanged(id);
                changed = true;
            }
    // The viewers' change flags were cleared just above, so a change that arrives during a running
    // pass must be remembered here until the queue is empty.
    if (changed)
        g_pending = true;
    // Waits for an empty queue because StartPass resets it and would drop the cells still waiting.
    if ((changed || g_pending) && m_queueCount == 0) {
        CollectSeeds();
        StartPass();
        g_pending = false;
    }
    if (m_queueCount > 0)
        ProcessQueue(BUDGET);
    if (++g_updateCounter >= FLUSH_EVERY) {
        g_updateCounter = 0;
        Flush();
    }
}

// Draws the twelve edges of each seed cell's box as white lines. Needs a current OpenGL context
// and leaves the current colour white.
void CCellFogGrid::DrawDebug() const
{
    if (!m_built)
        return;
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int seed : m_seeds) {
        const Vector3 c = CellCentre(seed);
        const float hx = CELL_XY / 2.0f, hz = CELL_Z / 2.0f;
        const float x0 = c.x - hx, x1 = c.x + hx, y0 = c.y - hx, y1 = c.y + hx, z0 = c.z - hz, z1 = c.z + hz;
        glBegin(GL_LINES);
        const float e[12][6] = {{x0, y0, z0, x1, y0, z0}, {x0, y1, z0, x1, y1, z0}, {x0, y0, z1, x1, y0, z1},
                                {x0, y1, z1, x1, y1, z1}, {x0, y0, z0, x0, y1, z0}, {x1, y0, z0, x1, y1, z0},
                                {x0, y0, z1, x0, y1, z1}, {x1, y0, z1, x1, y1, z1}, {x0, y0, z0, x0, y0, z1},
                                {x1, y0, z0, x1, y0, z1}, {x0, y1, z0, x0, y1, z1}, {x1, y1, z0, x1, y1, z1}};
        for (const auto& line : e) {
            glVertex3f(line[0], line[1], line[2]);
            glVertex3f(line[3], line[4], line[5]);
        }
        glEnd();
    }
}

// Writes the grid's size and the length of the seed list, which includes the viewers' eye cells,
// as text. A null name fails like a file that cannot be opened.
bool CCellFogGrid::WriteInfo(const char* fileName) const
{
    std::FILE* f = fileName ? std::fopen(fileName, "w") : nullptr;
    if (!f) {
        Note("Cannot write \"%s\"", fileName ? fileName : "");
        return false;
    }
    std::fprintf(f, "Total cell count: %d.\n", int(GetCellCount()));
    std::fprintf(f, "Cell count X: %d.\n", m_nx);
    std::fprintf(f, "Cell count Y: %d.\n", m_ny);
    std::fprintf(f, "Cell count Z: %d.\n", m_nz);
    std::fprintf(f, "Border cell count: %d\n", int(m_seeds.size()));
    // Buffered text may be written only on closing, so a failing close counts as a failure too.
    return std::fclose(f) == 0;
}

void CCellFogGrid::DumpCounts(const char* path)
{
    (void)path;
    WriteInfo(INFO_FILE);
}
