/*
 * Reads a keyword file into two arrays indexed by line kind, one of 2D shapes and one of mesh
 * groups, and answers lookups from them. The constructor opens the file and hands the loader to
 * Load, which fills the arrays entry by entry; the getters check the kind before indexing.
 * Managers may be set before or after loading: Load gives the current ones to each new shape, and
 * SetManagers passes later ones on to shapes already held.
 */
#include "game/globe/geosphere/CGeoShapeTable.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/render/shapes/Shape2D.h"

#include <cstdlib>

namespace {
// The two framing keywords lie well above the line kinds, so that an id can serve directly as an
// array index once it is below LINE_NONE.
constexpr int KW_SHAPE_INFO = 100;
constexpr int KW_END_OF_SHAPE_INFO = 101;

// Keyword ids 0..20 are the line kinds themselves.
KeywordTable& ShapeInfoKeywords()
{
    static KeywordTable table = {
        {0, "TRACK_WORKING"},
        {1, "TRACK_UNDER_CONSTRUCTION"},
        {2, "TRACK_DAMAGED"},
        {3, "TRACK_UNDER_ATTACK"},
        {4, "TRACK_NOT_CONNECTED"},
        {5, "TRACK_TRANSPARENT"},
        {6, "SEA_TRACK_WORKING"},
        {7, "SEA_TRACK_UNDER_CONSTRUCTION"},
        {8, "SEA_TRACK_DAMAGED"},
        {9, "SEA_TRACK_UNDER_ATTACK"},
        {10, "SEA_TRACK_NOT_CONNECTED"},
        {11, "SEA_TRACK_TRANSPARENT"},
        {12, "TRACK_NOT_BUILT"},
        {13, "PLAYER_TERRITORY_BORDER"},
        {14, "CULTIST_TERRITORY_BORDER"},
        {15, "STARGHOST_TERRITORY_BORDER"},
        {16, "STARGHOST_REGION_BORDER"},
        {17, "PLAYER_REGION_BORDER"},
        {18, "CULTIST_REGION_BORDER"},
        {19, "AREA_BORDER"},
        {20, "REGION_BORDER"},
        {KW_SHAPE_INFO, "SHAPE_INFO"},
        {KW_END_OF_SHAPE_INFO, "END_OF_SHAPE_INFO"},
    };
    return table;
}

// A group token that is not a number gives 0.
int ParseGroup(const char* token)
{
    if (!token)
        return 0;
    char* end = nullptr;
    const long value = std::strtol(token, &end, 10);
    // The whole token must be a number: "12" gives 12, while "12x" stops at the x and gives 0, as
    // does an empty token.
    if (end == token || *end != '\0' || value < -2147483647L || value > 2147483647L)
        return 0;
    return static_cast<int>(value);
}
}   // namespace

CGeoShapeTable::CGeoShapeTable(const char* fileName)
{
    if (!fileName)
        return;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (loader)
        Load(*loader);
}

CGeoShapeTable::~CGeoShapeTable() = default;

int CGeoShapeTable::Load(Loader& loader)
{
    loader.SetKeywordTable(ShapeInfoKeywords());
    if (loader.ReadKeyword() != KW_SHAPE_INFO)
        return -1;
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == KW_END_OF_SHAPE_INFO)
            return 0;
        // Guards the array writes below; a second SHAPE_INFO (100) inside the block ends the load
        // here too.
        if (keyword < 0 || keyword >= LINE_NONE)
            return -1;
        const char* fileToken = loader.ReadToken();
        if (!fileToken)
            return -1;
        // Copied before the next ReadToken, so that the name does not depend on the loader's
        // buffer.
        const std::string fileName = fileToken;
        const int group = ParseGroup(loader.ReadToken());
        // An entry with an empty name sets only the group and keeps a shape read earlier for the
        // same kind; a named one replaces it.
        if (!fileName.empty()) {
            auto shape = std::make_unique<Shape2D>();
            shape->LoadFromFile(fileName.c_str());
            shape->SetManagers(m_meshes, m_materials);
            m_shapes[keyword] = std::move(shape);
        }
        m_groups[keyword] = group;
        // The shape's own reader may have used the loader's keyword machinery.
        loader.SetKeywordTable(ShapeInfoKeywords());
    }
}

void CGeoShapeTable::SetManagers(MeshManager* meshes, MaterialManager* materials)
{
    m_meshes = meshes;
    m_materials = materials;
    for (auto& shape : m_shapes)
        if (shape)
            shape->SetManagers(meshes, materials);
}

Shape2D* CGeoShapeTable::GetShape(int kind) const
{
    if (kind < 0 || kind >= LINE_KIND_COUNT)
        return nullptr;
    return m_shapes[kind].get();
}

int CGeoShapeTable::GetGroup(int kind) const
{
    if (kind < 0 || kind >= LINE_KIND_COUNT)
        return 0;
    return m_groups[kind];
}

int CGeoShapeTable::ShapeMaterial(int kind)
{
    Shape2D* shape = GetShape(kind);
    // Asks the shape anew on each call; the id is not kept here.
    return shape ? shape->CreateShapeMaterial(0) : 0;
}
