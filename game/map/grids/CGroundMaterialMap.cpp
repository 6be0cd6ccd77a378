/*
 * Turns the blend weights of the scene's ground meshes into a flat grid of one-byte material ids,
 * one for each square field of the map. A build sizes the grid from the scene's box, picks the
 * meshes whose material has the ground effect, marks the fields under their vertices and triangle
 * centres, and then fills unmarked fields from their neighbours. That order matters, because each
 * step reads what the one before left in the shared grid, origin and size. A null grid means there
 * is no map, and reads, writes and drawing all check for it. SetOwner must come before Build,
 * which takes its scene from there.
 */
#include "game/map/grids/CGroundMaterialMap.h"

#include "game/tact/core/CTactGame.h"
#include "game/tact/scene/CTactScene.h"
#include "libvorrel/bsp/BSPRecords.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/ProgramManager.h"
#include "libvorrel/render/materials/ProgramParameter.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"

#include <GL/gl.h>

#include <cmath>
#include <cstring>

namespace {

// The ground words in the order they are tested; the first one found decides.
struct SGroundWord
{
    // Lower case, because MaterialIdFromName folds the name before it searches.
    const char* word;
    int id;
};
// Order matters when a name holds two words: "RockGrass" gives 2, as "grass" is tested before
// "rock".
constexpr SGroundWord GROUND_WORDS[] = {{"asfalt", 1}, {"grass", 2},    {"hlina", 3},   {"pisek", 3},
                                        {"sterk", 6},  {"concrete", 1}, {"rock", 1},    {"forest", 3},
                                        {"biomass", 7}, {"metal", 4}};

// World units to fields, in single precision as the grid is laid out.
constexpr float PER_FIELD = 0.02f;

// The layer a weight pair picks: 0 above one half of the first, else 1 above one half of the
// second, else 2.
int LayerOf(float w0, float w1)
{
    // Both tests are strict, so weights (0.5, 0.5) pick layer 2, while (0.6, 0.9) pick layer 0
    // without looking at the second.
    if (w0 > 0.5f)
        return 0;
    return w1 > 0.5f ? 1 : 2;
}

// The origin of an axis: one whole field away from zero below the minimum.
float OriginOf(float minimum)
{
    // trunc cuts toward zero, hence the extra step before it: with fields of 50 units a minimum of
    // -120 gives -2.4 - 1 = -3.4, cut to -3, an origin of -150.
    const float steps = minimum * PER_FIELD;
    return CGroundMaterialMap::FIELD_SIZE * std::trunc(minimum >= 0.0f ? steps + 1.0f : steps - 1.0f);
}

// The field count of an axis as a float; the caller rejects what is not 0 .. 1000.
float CountOf(float maximum, float origin)
{
    // The added 1 counts the last, partly covered field: from origin -150 to maximum 130 it is 280
    // x 0.02 + 1 = 6.6, so 6 fields, reaching to 150.
    return std::trunc((maximum - origin) * PER_FIELD + 1.0f);
}

// The colour of an id in the debug view.
void DebugColour(int id)
{
    // The ids in GROUND_WORDS each have a case here, so a new id there needs one too, or its
    // fields show in the default red.
    switch (id) {
    case 1: glColor4f(0.3f, 0.3f, 0.3f, 1.0f); break;
    case 2: glColor4f(0.0f, 1.0f, 0.0f, 1.0f); break;
    case 3: glColor4f(0.5f, 0.3f, 0.0f, 1.0f); break;
    case 4: glColor4f(0.75f, 0.75f, 0.75f, 1.0f); break;
    case 6: glColor4f(1.0f, 1.0f, 0.0f, 1.0f); break;
    case 7: glColor4f(1.0f, 0.5f, 0.25f, 1.0f); break;
    default: glColor4f(1.0f, 0.0f, 0.0f, 1.0f); break;
    }
}

// The material's name split at every '_'.
std::vector<std::string> SplitName(const std::string& name)
{
    // The result has at least one part, and empty parts are kept: "a__b" gives "a", "" and "b".
    // FillFromMeshes relies on this, as a layer is known by its position.
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find('_', start);
        parts.push_back(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

}   // namespace

CGroundMaterialMap::CGroundMaterialMap() = default;

CGroundMaterialMap::~CGroundMaterialMap() = default;

void CGroundMaterialMap::SetOwner(CTactGame* owner)
{
    m_owner = owner;
    // The scene is looked up once, here. After a change of the active scene SetOwner has to be
    // called again before Build.
    m_scene = owner ? owner->FindActiveScene() : nullptr;
}

void CGroundMaterialMap::Build()
{
    // Returning here leaves an earlier map as it was, whereas BuildFromScene clears it first.
    if (!m_owner || !m_scene || !m_owner->GetManager(TMS_NODES_INFO) || !m_scene->GetScene())
        return;
    const SceneResources resources = SceneResources::Get();
    BuildFromScene(*m_scene->GetScene(), resources.materials, resources.programs);
}

bool CGroundMaterialMap::BuildFromScene(UScene& scene, MaterialManager* materials, ProgramManager* programs)
{
    Clear();
    // The scene keeps its last box when no node needs it computed again: that box still holds.
    scene.UpdateBoundingBox();
    const AABBox& box = scene.GetBoundingBox();
    if (!SceneNode::IsBoxValid(box))
        return false;
    if (!SetExtent(box.min.x, box.min.y, box.max.x, box.max.y))
        return false;
    int koefId = -1;
    std::vector<SGroundMesh> meshes;
    // Without both managers the mesh list stays empty, FillFromMeshes answers false and the map
    // ends up cleared.
    if (materials && programs)
        meshes = CollectGroundMeshes(scene.GetOptimizedMeshes(), *materials, *programs, koefId);
    if (!FillFromMeshes(meshes, koefId)) {
        Clear();
        return false;
    }
    FillGaps();
    return !IsEmpty();
}

void CGroundMaterialMap::Clear()
{
    m_data.reset();
    m_originX = m_originY = 0.0f;
    m_width = m_height = m_count = 0;
}

bool CGroundMaterialMap::SetExtent(float minX, float minY, float maxX, float maxY)
{
    // Clearing first means a rejected extent leaves an empty map, not the old one.
    Clear();
    const float originX = OriginOf(minX);
    const float originY = OriginOf(minY);
    const float width = CountOf(maxX, originX);
    const float height = CountOf(maxY, originY);
    // Compared as floats first: a negative count or one that is not a number is too large.
    if (!(width >= 0.0f && width <= float(MAX_FIELDS)) || !(height >= 0.0f && height <= float(MAX_FIELDS)))
        return false;
    m_originX = originX;
    m_originY = originY;
    // Converted after the range test, since turning a negative or too large float into an unsigned
    // is undefined.
    m_width = unsigned(width);
    m_height = unsigned(height);
    m_count = m_width * m_height;
    if (m_count > 0) {
        m_data = std::make_unique<uint8_t[]>(m_count);
        // NO_MATERIAL marks a field as not yet written, which is what FillGaps looks for.
        std::memset(m_data.get(), NO_MATERIAL, m_count);
    }
    return true;
}

std::vector<CGroundMaterialMap::SGroundMesh>
CGroundMaterialMap::CollectGroundMeshes(const std::vector<OptimizedMeshEntry>& meshes, MaterialManager& materials,
                                        ProgramManager& programs, int& koefId)
{
    std::vector<SGroundMesh> out;
    const int effect = programs.GetEffectId(GROUND_EFFECT);
    koefId = programs.FindParameter(WEIGHT_PARAMETER, PS_VERT_ATTRIB_GENERIC, PT_FLOAT, 1);
    // Both ids are needed; when one is missing koefId is set back to -1, so the caller is not left
    // with half a result.
    if (effect < 0 || koefId < 0) {
        koefId = -1;
        return out;
    }
    for (const OptimizedMeshEntry& entry : meshes) {
        if (!entry.mesh)
            continue;
        const MaterialEntry* material = materials.FindEntry(entry.materialId);
        if (!material || !materials.HasEffect(entry.materialId, effect, false))
            continue;
        out.push_back({entry.mesh, material->name});
    }
    return out;
}

// Marks the fields under vertices and triangle centres, where a later write replaces an earlier
// one. Positions are used without a transform, so the meshes must hold map coordinates. True means
// there were ground meshes, even if none of them marked a field.
bool CGroundMaterialMap::FillFromMeshes(const std::vector<SGroundMesh>& meshes, int koefId)
{
    std::vector<MeshTriangle> triangles;
    for (const SGroundMesh& ground : meshes) {
        const std::vector<std::string> parts = SplitName(ground.materialName);
        // A name of fewer than three layers says nothing about the ground; the mesh still counts.
        if (parts.size() < 3 || !ground.mesh)
            continue;
        // Parts after the third are ignored. "grass_rock_hlina" gives layers 2, 1 and 3, so a
        // vertex with weights (0.2, 0.7) picks the middle layer and writes 1.
        const int layers[3] = {MaterialIdFromName(parts[0].c_str()), MaterialIdFromName(parts[1].c_str()),
                               MaterialIdFromName(parts[2].c_str())};
        const MeshBase& mesh = *ground.mesh;
        const MeshGenericAttrib* weights = koefId >= 0 ? mesh.FindGenericAttrib(koefId) : nullptr;
        if (weights && weights->stateOnly)
            weights = nullptr;
        const std::vector<float>& perVertex = mesh.GetPerVertexData();
        const int vertexCount = mesh.GetVertexCount();
        auto weightsOf = [&](uint32_t v) -> const float* {
            if (!weights || weights->storageIndex < 0)
                return nullptr;
            // Storage comes in groups of four floats: with 2 groups per vertex and storage index
            // 1, vertex 3 starts at (3 x 2 + 1) x 4 = 28. The whole group must fit, or the vertex
            // counts as having no weights.
            const size_t at = (size_t(v) * size_t(mesh.GetPerVertexCount()) + size_t(weights->storageIndex)) * 4;
            return at + 4 <= perVertex.size() ? perVertex.data() + at : nullptr;
        };
        triangles.clear();
        mesh.BuildTriangleList(triangles);
        for (const MeshTriangle& triangle : triangles) {
            float sumX = 0.0f, sumY = 0.0f, sumW0 = 0.0f, sumW1 = 0.0f;
            bool weighted = false;
            for (uint32_t v : triangle.v) {
                if (v >= uint32_t(vertexCount))
                    continue;
                const float* w = weightsOf(v);
                if (!w)
                    continue;
                const float* position = mesh.GetVertex(int(v));
                WriteAt(position[0], position[1], layers[LayerOf(w[0], w[1])]);
                sumX += position[0];
                sumY += position[1];
                sumW0 += w[0];
                sumW1 += w[1];
                weighted = true;
            }
            // A triangle without weights has no centre of its own to mark.
            if (!weighted)
                continue;
            const float third = 1.0f / 3.0f;
            // The centre takes the averaged weights: first weights of 1, 1 and 0 average 0.67, so
            // it gets the first layer.
            WriteAt(sumX * third, sumY * third, layers[LayerOf(sumW0 * third, sumW1 * third)]);
        }
    }
    return !meshes.empty();
}

// One pass in place, so a field filled here can fill the ones visited after it. Values run far
// toward higher rows and columns but just one column back: a lone value in column 5 reaches column
// 4, while column 3 was visited earlier and stays empty.
void CGroundMaterialMap::FillGaps()
{
    if (!m_data)
        return;
    const int width = int(m_width), height = int(m_height);
    // Left, right, previous row, next row, previous row left, next row left, next row right,
    // previous row right.
    static constexpr int STEPS[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    for (int column = 0; column < width; ++column)
        for (int row = 0; row < height; ++row) {
            uint8_t& field = m_data[size_t(column + row * width)];
            if (field != NO_MATERIAL)
                continue;
            // The first neighbour with a material wins, so the order of STEPS settles ties, with
            // sides before corners.
            for (const auto& step : STEPS) {
                const int c = column + step[0], r = row + step[1];
                if (c < 0 || c >= width || r < 0 || r >= height)
                    continue;
                const uint8_t value = m_data[size_t(c + r * width)];
                if (value != NO_MATERIAL) {
                    field = value;
                    break;
                }
            }
        }
}

void CGroundMaterialMap::WriteAt(float x, float y, int id)
{
    const int64_t index = m_data ? IndexAt(x, y) : -1;
    // A position that yields a negative index is dropped.
    if (index >= 0)
        m_data[size_t(index)] = uint8_t(id);
}

int CGroundMaterialMap::MaterialIdFromName(const olk::CAString& name)
{
    return MaterialIdFromName(name.c_str());
}

int CGroundMaterialMap::MaterialIdFromName(const char* name)
{
    // A null name is searched as an empty one, which holds none of the words and ends as
    // NO_MATERIAL.
    std::string lower = name ? name : "";
    // Only A to Z are folded, whatever the locale says.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    for (const SGroundWord& entry : GROUND_WORDS)
        if (lower.find(entry.word) != std::string::npos)
            return entry.id;
    return NO_MATERIAL;
}

int CGroundMaterialMap::GetField(unsigned column, unsigned row) const
{
    // The arguments are unsigned, so a negative number passed in wraps to a huge one and is
    // rejected by the same test.
    if (!m_data || column >= m_width || row >= m_height)
        return NO_MATERIAL;
    return m_data[column + row * m_width];
}

void CGroundMaterialMap::SetField(unsigned column, unsigned row, int id)
{
    if (m_data && column < m_width && row < m_height)
        m_data[column + row * m_width] = uint8_t(id);
}

void CGroundMaterialMap::DrawDebug() const
{
    // The overlay switch belongs to the owner; a map without one is drawn whenever it has data.
    if (!m_data || (m_owner && !m_owner->IsDebugOverlayOn(TDO_GROUND_MATERIALS)))
        return;
    // The saved groups cover the enables, line width and colour changed below, so glPopAttrib
    // hands the caller's state back.
    glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
    glDisable(GL_CULL_FACE);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glLineWidth(5.0f);
    glBegin(GL_QUADS);
    for (unsigned row = 0; row < m_height; ++row)
        for (unsigned column = 0; column < m_width; ++column) {
            DebugColour(m_data[column + row * m_width]);
            // Each square is inset by 5 units on every side, which leaves gaps between fields:
            // with origin -150, column 2 spans -45 to -5.
            const float x = m_originX + FIELD_SIZE * float(column) + 5.0f;
            const float y = m_originY + FIELD_SIZE * float(row) + 5.0f;
            glVertex3f(x, y, debugHeight);
            glVertex3f(x + 40.0f, y, debugHeight);
            glVertex3f(x + 40.0f, y + 40.0f, debugHeight);
            glVertex3f(x, y + 40.0f, debugHeight);
        }
    glEnd();
    glPopAttrib();
}
