// Reading LIST_OF_2D_OBJECTS files into Shape2D.
#include "libvorrel/render/shapes/Shape2D.h"

#include "libvorrel/core/Loader.h"

#include <algorithm>
#include <memory>

namespace {
// Reads the keyword format by descent, one method per block, all drawing on the same loader. Load
// takes the header and hands each OBJECT to ReadObject, which passes nested blocks to
// ReadSubObjects and ReadHoles; each returns with the loader just past its own end keyword, so the
// caller simply reads on. Number arrays go through ReadRecords, and FinishPolygon checks an
// outline before it is stored. A -1 from any level ends the whole load. Only the list's end
// keyword starts the passes that orient outlines and join holes.
enum ShapeKeyword
{
    KW_TIMESTAMP = 1,
    KW_LIST_OF_2D_OBJECTS = 2,
    KW_BOUNDING_BOX = 3,
    KW_TEXT_ID = 4,
    KW_OBJECT = 5,
    KW_SUBOBJECT = 6,
    KW_END_OF_SUBOBJECT = 7,
    KW_SUBOBJECTS = 8,
    KW_END_OF_SUBOBJECTS = 9,
    KW_TYPE = 10,
    KW_FILLED = 11,
    KW_EMPTY = 12,
    KW_OPEN = 13,
    KW_CLOSED = 14,
    KW_ABSOLUTE = 15,
    KW_RELATIVE = 16,
    KW_BORDER_COLOR = 17,
    KW_BACKGROUND_COLOR = 18,
    KW_BACKGROUND_COLOR_CMYK = 19,
    KW_NORMALS_SMOOTH = 20,
    KW_NORMALS_SHARP = 21,
    KW_TEXTURE = 22,
    KW_SHAPES_IN_TEXTURE = 23,
    KW_CURRENT_TEXTURE_SHAPE = 24,
    KW_BORDER_WIDTH = 25,
    KW_HOLES = 26,
    KW_END_OF_HOLES = 27,
    KW_VERTICES = 28,
    KW_END_OF_VERTICES = 29,
    KW_COLORS = 30,
    KW_END_OF_COLORS = 31,
    KW_END_OF_OBJECT = 32,
    KW_END_OF_LIST_OF_2D_OBJECTS = 33,
};

KeywordTable& ShapeKeywords()
{
    // Built on the first call and kept until the program ends, so the reference given to a loader
    // stays valid for that loader's whole life.
    static KeywordTable table = {
        {KW_TIMESTAMP, "TIMESTAMP"},
        {KW_LIST_OF_2D_OBJECTS, "LIST_OF_2D_OBJECTS"},
        {KW_BOUNDING_BOX, "BOUNDING_BOX"},
        {KW_TEXT_ID, "TEXT_ID"},
        {KW_OBJECT, "OBJECT"},
        {KW_SUBOBJECT, "SUBOBJECT"},
        {KW_END_OF_SUBOBJECT, "END_OF_SUBOBJECT"},
        {KW_SUBOBJECTS, "SUBOBJECTS"},
        {KW_END_OF_SUBOBJECTS, "END_OF_SUBOBJECTS"},
        {KW_TYPE, "TYPE"},
        {KW_FILLED, "FILLED"},
        {KW_EMPTY, "EMPTY"},
        {KW_OPEN, "OPEN"},
        {KW_CLOSED, "CLOSED"},
        {KW_ABSOLUTE, "ABSOLUTE"},
        {KW_RELATIVE, "RELATIVE"},
        {KW_BORDER_COLOR, "BORDER_COLOR"},
        {KW_BACKGROUND_COLOR, "BACKGROUND_COLOR"},
        {KW_BACKGROUND_COLOR_CMYK, "BACKGROUND_COLOR_CMYK"},
        {KW_NORMALS_SMOOTH, "NORMALS_SMOOTH"},
        {KW_NORMALS_SHARP, "NORMALS_SHARP"},
        {KW_TEXTURE, "TEXTURE"},
        {KW_SHAPES_IN_TEXTURE, "SHAPES_IN_TEXTURE"},
        {KW_CURRENT_TEXTURE_SHAPE, "CURRENT_TEXTURE_SHAPE"},
        {KW_BORDER_WIDTH, "BORDER_WIDTH"},
        {KW_HOLES, "HOLES"},
        {KW_END_OF_HOLES, "END_OF_HOLES"},
        {KW_VERTICES, "VERTICES"},
        {KW_END_OF_VERTICES, "END_OF_VERTICES"},
        {KW_COLORS, "COLORS"},
        {KW_END_OF_COLORS, "END_OF_COLORS"},
        {KW_END_OF_OBJECT, "END_OF_OBJECT"},
        {KW_END_OF_LIST_OF_2D_OBJECTS, "END_OF_LIST_OF_2D_OBJECTS"},
    };
    return table;
}

// n records of width floats each, then the closing keyword (not checked). False when the count is
// negative or more than the bytes left could hold.
bool ReadRecords(Loader& loader, int width, std::vector<float>& out, int& count)
{
    const int n = loader.ReadInt();
    // Multiplied in 64 bits, since a corrupt count times the width could overflow an int and slip
    // past the size check.
    const int64_t values = static_cast<int64_t>(n) * width;
    const bool binary = dynamic_cast<BinLoader*>(&loader) != nullptr;
    const int64_t left = loader.Remaining();
    // Checked before the resize so that a corrupt count cannot ask for a huge allocation. A binary
    // value takes 4 bytes; a text value takes at least one character plus a separator between
    // values. Three vertices of width 2 are 6 values: at least 24 bytes in binary, or 11
    // characters in text.
    if (n < 0 || (values > 0 && (binary ? values * 4 > left : 2 * values - 1 > left)))
        return false;
    // Replaces the previous contents, so a repeated VERTICES or COLORS block in one outline
    // overrides the earlier one.
    out.resize(static_cast<size_t>(values));
    if (values > 0)
        loader.ReadFloats(out.data(), static_cast<int>(values));
    count = n;
    loader.ReadKeyword();
    return true;
}

// Colours must match the vertices they belong to, or be absent.
bool ColoursFit(const std::vector<float>& colours, int vertexCount)
{
    // Four vertices need exactly 16 floats, or none at all.
    return colours.empty() || colours.size() == static_cast<size_t>(vertexCount) * 4;
}

bool FinishPolygon(Shape2DPolygon& polygon)
{
    // Checked once the block has ended rather than while reading, because an outline's COLORS may
    // come before its VERTICES.
    if (!ColoursFit(polygon.colours, polygon.count))
        return false;
    for (const Shape2DHole& hole : polygon.holes)
        if (!ColoursFit(hole.colours, hole.count))
            return false;
    // Gives every polygon a usable merged outline even if no hole is ever joined; the mesh builder
    // reads merged, not vertices.
    polygon.merged = polygon.vertices;
    polygon.mergedCount = polygon.count;
    return true;
}
}

// Fills the holes of either a sub-object or an object's own outline. Each VERTICES starts a new
// hole and a COLORS block belongs to the hole before it, so order matters here, unlike in the
// enclosing blocks.
int Shape2D::ReadHoles(Loader& loader, Shape2DPolygon& polygon)
{
    loader.ReadInt();   // the count is not relied on
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_VERTICES: {
            Shape2DHole hole;
            if (!ReadRecords(loader, 2, hole.vertices, hole.count))
                return -1;
            polygon.holes.push_back(std::move(hole));
            break;
        }
        case KW_COLORS: {
            std::vector<float> colours;
            int count = 0;
            if (!ReadRecords(loader, 4, colours, count))
                return -1;
            // Colours before any hole's vertices belong to no hole and are dropped.
            if (!polygon.holes.empty())
                polygon.holes.back().colours = std::move(colours);
            break;
        }
        case KW_END_OF_HOLES:
            return 0;
        default:
            return -1;
        }
    }
}

// Appends one polygon per SUBOBJECT. It is lenient between sub-objects but strict inside one,
// where an unexpected word fails the load.
int Shape2D::ReadSubObjects(Loader& loader, Shape2DObject& object)
{
    loader.ReadInt();
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == KW_END_OF_SUBOBJECTS)
            return 0;
        // Both conditions are needed: -1 before the end is just another skipped word, while at the
        // end of input skipping would loop forever.
        if (keyword == -1 && loader.Eof())
            return -1;   // the block never ended
        if (keyword != KW_SUBOBJECT)
            continue;    // other words between sub-objects are skipped
        // The token after SUBOBJECT is consumed and dropped so that the next read lands on a
        // keyword.
        loader.ReadToken();
        Shape2DPolygon polygon;
        for (bool inBlock = true; inBlock;) {
            switch (loader.ReadKeyword()) {
            case KW_HOLES:
                if (ReadHoles(loader, polygon) != 0)
                    return -1;
                break;
            case KW_VERTICES:
                if (!ReadRecords(loader, 2, polygon.vertices, polygon.count))
                    return -1;
                break;
            case KW_COLORS: {
                int count = 0;
                if (!ReadRecords(loader, 4, polygon.colours, count))
                    return -1;
                break;
            }
            case KW_END_OF_SUBOBJECT:
                inBlock = false;
                break;
            default:
                return -1;
            }
        }
        if (!FinishPolygon(polygon))
            return -1;
        object.polygons.push_back(std::move(polygon));
    }
}

int Shape2D::ReadObject(Loader& loader, Shape2DObject& object)
{
    // Held back until END_OF_OBJECT so that it lands after all sub-objects wherever its VERTICES
    // stand. With sub-objects present, polygons[0], which BuildSweptMesh sweeps, is therefore the
    // first sub-object.
    Shape2DPolygon own;
    bool hasOwnOutline = false;
    bool hasBackground = false;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_BOUNDING_BOX:
            // The object's own box is read only to get past its four numbers; the list's box is
            // the one kept.
            for (int i = 0; i < 4; ++i)
                loader.ReadFloat();
            break;
        case KW_TEXT_ID: {
            const char* text = loader.ReadToken();
            // A std::string must not be built from a null pointer, so a missing token becomes an
            // empty string.
            object.textId = text ? text : "";
            break;
        }
        case KW_TEXTURE: {
            const char* text = loader.ReadToken();
            object.texture = text ? text : "";
            break;
        }
        case KW_TYPE: {
            const int type = loader.ReadKeyword();
            if (type != KW_FILLED && type != KW_EMPTY)
                return -1;
            object.filled = type == KW_FILLED;
            break;
        }
        case KW_OPEN:
            object.open = true;
            break;
        case KW_CLOSED:
            object.open = false;
            break;
        // Accepted so that the file loads, but neither word changes how the coordinates are read.
        case KW_ABSOLUTE:
        case KW_RELATIVE:
            break;
        case KW_BORDER_COLOR:
            for (float& c : object.borderColour)
                c = loader.ReadFloat();
            break;
        case KW_BACKGROUND_COLOR:
            for (float& c : object.backgroundColour)
                c = loader.ReadFloat();
            hasBackground = true;
            break;
        // Does not count as a background colour: an object with only the CMYK form still takes its
        // RGB background from the border.
        case KW_BACKGROUND_COLOR_CMYK:
            for (float& c : object.backgroundCmyk)
                c = loader.ReadFloat();
            break;
        case KW_NORMALS_SMOOTH:
            object.normalsMode = 1;
            break;
        case KW_NORMALS_SHARP:
            object.normalsMode = 2;
            break;
        case KW_SHAPES_IN_TEXTURE:
            object.shapesInTexture = loader.ReadInt();
            break;
        case KW_CURRENT_TEXTURE_SHAPE:
            object.currentTextureShape = loader.ReadInt();
            break;
        case KW_BORDER_WIDTH:
            object.borderWidth[0] = loader.ReadFloat();
            object.borderWidth[1] = loader.ReadFloat();
            break;
        case KW_VERTICES:
            if (!ReadRecords(loader, 2, own.vertices, own.count))
                return -1;
            hasOwnOutline = true;
            break;
        case KW_COLORS: {
            int count = 0;
            if (!ReadRecords(loader, 4, own.colours, count))
                return -1;
            break;
        }
        case KW_HOLES:
            if (ReadHoles(loader, own) != 0)
                return -1;
            break;
        case KW_SUBOBJECTS:
            if (ReadSubObjects(loader, object) != 0)
                return -1;
            break;
        case KW_END_OF_OBJECT:
            // Decided at the end because BORDER_COLOR may follow anywhere in the object. Border 1,
            // 0, 0 without BACKGROUND_COLOR gives background 1, 0, 0, which CreateShapeMaterial
            // then uses.
            if (!hasBackground)
                std::copy(object.borderColour, object.borderColour + 3, object.backgroundColour);
            // Without VERTICES of its own the object adds no outline, and any holes or colours
            // read for it are dropped too.
            if (hasOwnOutline) {
                if (!FinishPolygon(own))
                    return -1;
                object.polygons.push_back(std::move(own));
            }
            return 0;
        default:
            return -1;
        }
    }
}

// Appends to the objects already held. On failure the two closing passes have not run, so the
// objects kept from this load have their outlines and holes as read.
int Shape2D::Load(Loader& loader)
{
    // Must precede the first ReadKeyword, which needs the table to turn words into ids.
    loader.SetKeywordTable(ShapeKeywords());
    int keyword = loader.ReadKeyword();
    if (keyword == KW_TIMESTAMP) {
        const char* text = loader.ReadToken();
        m_timestamp = text ? text : "";
        keyword = loader.ReadKeyword();
    }
    if (keyword != KW_LIST_OF_2D_OBJECTS)
        return -1;
    loader.ReadInt();
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_BOUNDING_BOX: {
            // The file gives two corners, while m_box groups by axis: 0 10 20 30 is stored as 0,
            // 20, 10, 30. Separate statements also fix the reading order.
            const float x1 = loader.ReadFloat();
            const float y1 = loader.ReadFloat();
            const float x2 = loader.ReadFloat();
            const float y2 = loader.ReadFloat();
            m_box[0] = x1;
            m_box[1] = x2;
            m_box[2] = y1;
            m_box[3] = y2;
            break;
        }
        case KW_OBJECT: {
            loader.ReadToken();
            Shape2DObject object;
            if (ReadObject(loader, object) != 0)
                return -1;
            // Reached only for a complete object, so one that fails halfway leaves nothing behind.
            m_objects.push_back(std::move(object));
            break;
        }
        case KW_END_OF_LIST_OF_2D_OBJECTS:
            // Orientation comes first so that JoinHoles meets closed outlines counter-clockwise
            // and their holes clockwise.
            OrientOutlines();
            JoinHoles();
            return 0;
        default:
            return -1;
        }
    }
}

int Shape2D::LoadFromFile(const char* fileName)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader)
        return -1;
    // Load is virtual, so a derived class's reader runs here. A malformed file gives the same -1
    // as a missing one.
    return Load(*loader);
}
