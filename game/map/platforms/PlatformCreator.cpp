// The platform list: its records, its keyword block and its memory report.
#include "game/map/platforms/PlatformCreator.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

#include <cfloat>
#include <cstdio>
#include <memory>

namespace {

// Reads a text list of platforms from a Loader into SPlatformDef records, checks it, and offers
// passes over the loaded list for levels, scene nodes and memory figures. ReadFile opens a loader
// and hands it to Read, which runs ReadList; that parses block by block and ends with CheckLinks,
// once all platforms have their sizes. These reading calls return 0 on success and -1 on failure.
// SetLevel, SetNode and ResolveNodes write into the records present at that moment, so they belong
// after a read, which replaces the records.
enum PlatformKeyword
{
    KW_LIST_OF_PLATFORMS = 1,
    KW_PLATFORM,
    KW_WIDTH,
    KW_HEIGHT,
    KW_PASSABLE,
    KW_LADDER,
    KW_STAIRS,
    KW_PROJECT_INTO_AXIS,
    KW_PLANE_MINUS,
    KW_START,
    KW_HEIGHTMAP,
    KW_CEILING,
    KW_CEILMAP,
    KW_EDGES,
    KW_NODE_ID,
    KW_END_OF_PLATFORM,
    KW_END_OF_LIST_OF_PLATFORMS
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. A new word needs an enum value, an entry here and a case in ReadList; a table word
// without a case there fails the read through the default branch.
KeywordTable& PlatformKeywords()
{
    static KeywordTable table{{KW_LIST_OF_PLATFORMS, "LIST_OF_PLATFORMS"},
                              {KW_PLATFORM, "PLATFORM"},
                              {KW_WIDTH, "WIDTH"},
                              {KW_HEIGHT, "HEIGHT"},
                              {KW_PASSABLE, "PASSABLE"},
                              {KW_LADDER, "LADDER"},
                              {KW_STAIRS, "STAIRS"},
                              {KW_PROJECT_INTO_AXIS, "PROJECT_INTO_AXIS"},
                              {KW_PLANE_MINUS, "PLANE_MINUS"},
                              {KW_START, "START"},
                              {KW_HEIGHTMAP, "HEIGHTMAP"},
                              {KW_CEILING, "CEILING"},
                              {KW_CEILMAP, "CEILMAP"},
                              {KW_EDGES, "EDGES"},
                              {KW_NODE_ID, "NODE_ID"},
                              {KW_END_OF_PLATFORM, "END_OF_PLATFORM"},
                              {KW_END_OF_LIST_OF_PLATFORMS, "END_OF_LIST_OF_PLATFORMS"}};
    return table;
}

// A new size of one dimension: at least 1, and the platform within MAX_FIELDS.
bool SizeFits(int value, int other)
{
    if (value < 1) {
        OLK_REPORT("platform list: WIDTH or HEIGHT %d is below 1\n", value);
        return false;
    }
    // The product is taken in 64 bits because two valid ints can overflow 32: 70000 * 70000 is
    // 4,900,000,000.
    if (other > 0 && int64_t(value) * int64_t(other) > PlatformCreator::MAX_FIELDS) {
        OLK_REPORT("platform list: platform of %d x %d fields is larger than %lld fields\n", value, other,
                   static_cast<long long>(PlatformCreator::MAX_FIELDS));
        return false;
    }
    return true;
}

}   // namespace

// --- SPlatformDef --------------------------------------------------------------------------------

void SPlatformDef::Reset()
{
    Free();
    width = height = 0;
    ceiling = 0;
    passable = 0;
    axis = 0;
    planeMinus = 0;
    level = 0;
    node = nullptr;
    nodeId = 0;
    ladder = 0;
    stairs = 0;
    // An inverted box stands for "empty": the first point merged in by min and max replaces both
    // corners.
    bounds.max.Set(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    bounds.min.Set(FLT_MAX, FLT_MAX, FLT_MAX);
}

// Swapping with empty temporaries gives the heap blocks back, where clear() would keep the
// capacity that ReportMemory counts. Sizes, flags and the node stay as they are.
void SPlatformDef::Free()
{
    for (int s = 0; s < 4; ++s) {
        LinkArray().swap(sideLinks[s]);
        LinkArray().swap(diagLinksA[s]);
        LinkArray().swap(diagLinksB[s]);
    }
    std::vector<uint32_t>().swap(fieldWords);
    std::vector<float>().swap(heights);
    std::vector<int32_t>().swap(ceilings);
    std::vector<uint8_t>().swap(passMap);
}

// Unit vector along the projection axis, negative when planeMinus is set: axis 1 with planeMinus
// gives (0, -1, 0). An axis outside 0..2 gives the zero vector.
Vector3 SPlatformDef::Normal() const
{
    Vector3 n(0.0f, 0.0f, 0.0f);
    if (axis >= 0 && axis <= 2)
        Component(n, axis) = planeMinus ? -1.0f : 1.0f;
    return n;
}

// Sides run 0 for y = 0, 1 for the last x, 2 for the last y, 3 for x = 0. A corner is on two of
// them: in a 4 x 3 platform, field (3, 0) is on sides 0 and 1. Only the coordinate that decides is
// tested, so x and y must already be inside the grid.
bool SPlatformDef::IsOnSide(int side, int x, int y) const
{
    switch (side) {
    case 0: return y == 0;
    case 1: return x == width - 1;
    case 2: return y == height - 1;
    case 3: return x == 0;
    default: return false;
    }
}

// --- the list ------------------------------------------------------------------------------------

void PlatformCreator::Clear()
{
    std::vector<SPlatformDef>().swap(platforms);
    std::vector<Vector3>().swap(debugLines);
}

int PlatformCreator::Read(Loader& loader)
{
    // Named so that it lives until ReadList has returned; an unnamed temporary would be gone
    // before the parse starts.
    olk::CAssertReturnScope returning;
    return ReadList(loader);
}

// Any -1 after the records are allocated leaves the partly filled list in place, so a caller must
// go by the result and not by the number of platforms.
int PlatformCreator::ReadList(Loader& loader)
{
    // The table has to be set before the first ReadKeyword, whose results are compared with its
    // enum values.
    loader.SetKeywordTable(PlatformKeywords());
    if (loader.ReadKeyword() != KW_LIST_OF_PLATFORMS) {
        OLK_REPORT("platform list: LIST_OF_PLATFORMS expected\n");
        return -1;
    }
    const int count = loader.ReadInt();
    // The count is bounded before it sizes the vector, as a negative one would turn into a huge
    // size_t.
    if (count < 0 || count > MAX_PLATFORMS) {
        OLK_REPORT("platform list: %d platforms is no valid count\n", count);
        return -1;
    }
    platforms.assign(static_cast<size_t>(count), SPlatformDef());
    int next = 0;
    int keyword = loader.ReadKeyword();
    for (; keyword == KW_PLATFORM; keyword = loader.ReadKeyword()) {
        // Tested before indexing, since the vector holds exactly count records.
        if (next >= count) {
            OLK_REPORT("platform list: more PLATFORM blocks than the %d declared\n", count);
            return -1;
        }
        SPlatformDef& p = platforms[static_cast<size_t>(next++)];
        for (;;) {
            const int inner = loader.ReadKeyword();
            if (inner == KW_END_OF_PLATFORM)
                break;
            switch (inner) {
            case KW_WIDTH: {
                const int value = loader.ReadInt();
                if (!SizeFits(value, p.height))
                    return -1;
                p.width = value;
                break;
            }
            case KW_HEIGHT: {
                const int value = loader.ReadInt();
                if (!SizeFits(value, p.width))
                    return -1;
                p.height = value;
                break;
            }
            case KW_PASSABLE: p.passable = loader.ReadBool() ? 1 : 0; break;
            case KW_LADDER: p.ladder = loader.ReadBool() ? 1 : 0; break;
            case KW_STAIRS: p.stairs = loader.ReadBool() ? 1 : 0; break;
            case KW_PROJECT_INTO_AXIS: {
                const int value = loader.ReadInt();
                if (value < 0 || value > 2) {
                    OLK_REPORT("platform list: PROJECT_INTO_AXIS %d is no axis\n", value);
                    return -1;
                }
                p.axis = value;
                break;
            }
            case KW_PLANE_MINUS: p.planeMinus = loader.ReadBool() ? 1 : 0; break;
            case KW_START:
                p.start.x = loader.ReadFloat();
                p.start.y = loader.ReadFloat();
                p.start.z = loader.ReadFloat();
                break;
            case KW_HEIGHTMAP:
                // The grid takes its length from the sizes read so far, so WIDTH and HEIGHT must
                // come before it in the block.
                p.heights.assign(static_cast<size_t>(p.FieldCount()), 0.0f);
                if (!p.heights.empty())
                    loader.ReadFloats(p.heights.data(), p.FieldCount());
                break;
            case KW_CEILING: p.ceiling = loader.ReadInt(); break;
            case KW_CEILMAP:
                p.ceilings.assign(static_cast<size_t>(p.FieldCount()), 0);
                if (!p.ceilings.empty())
                    loader.ReadInts(p.ceilings.data(), p.FieldCount());
                break;
            case KW_EDGES: {
                const int side = loader.ReadInt();
                if (side < 0 || side > 3)
                    break;   // nothing more belongs to an EDGES of another side number
                // The clamp keeps a negative size from becoming a huge unsigned length. A second
                // EDGES for the same side replaces the first.
                LinkArray links(static_cast<size_t>(std::max(p.SideSize(side), 0)));
                for (SFieldLink& link : links) {
                    link.platform = loader.ReadInt();
                    link.field = loader.ReadInt();
                    link.passable = loader.ReadBool() ? 1 : 0;
                }
                p.sideLinks[side] = std::move(links);
                break;
            }
            case KW_NODE_ID: p.nodeId = loader.ReadInt(); break;
            default:
                OLK_REPORT("platform list: unexpected word in PLATFORM block %d\n", next - 1);
                return -1;
            }
        }
        // Grids and side arrays were sized by the sizes known when they were read; a later WIDTH or
        // HEIGHT would leave them the wrong length.
        const size_t fields = static_cast<size_t>(p.FieldCount());
        // An empty grid or side array is accepted as "not given". With WIDTH 4 and HEIGHT 3, a
        // HEIGHTMAP holds 12 values; a later WIDTH 5 makes 15 fields, and the block is refused.
        bool sized = p.width >= 1 && p.height >= 1 && (p.heights.empty() || p.heights.size() == fields) &&
                     (p.ceilings.empty() || p.ceilings.size() == fields);
        for (int s = 0; s < 4; ++s)
            sized = sized && (p.sideLinks[s].empty() || p.sideLinks[s].size() == size_t(p.SideSize(s)));
        if (!sized) {
            OLK_REPORT("platform list: PLATFORM block %d has no size or grids of another size\n", next - 1);
            return -1;
        }
    }
    if (keyword != KW_END_OF_LIST_OF_PLATFORMS) {
        OLK_REPORT("platform list: END_OF_LIST_OF_PLATFORMS expected\n");
        return -1;
    }
    // Too few blocks would leave default records without a size at the end of the list.
    if (next != count) {
        OLK_REPORT("platform list: %d PLATFORM blocks where %d were declared\n", next, count);
        return -1;
    }
    // Links are checked last because one may point forward to a platform whose size was not yet
    // read.
    return CheckLinks() ? 0 : -1;
}

bool PlatformCreator::CheckLinks() const
{
    for (size_t i = 0; i < platforms.size(); ++i)
        for (int s = 0; s < 4; ++s)
            for (const SFieldLink& link : platforms[i].sideLinks[s]) {
                // Platform -1 means no neighbour at this field, so its field number is not looked
                // at.
                if (link.platform == -1)
                    continue;
                // The platform number is tested first; only then may it index the list in the last
                // condition.
                if (link.platform < 0 || link.platform >= Count() || link.field < 0 ||
                    link.field >= platforms[size_t(link.platform)].FieldCount()) {
                    OLK_REPORT("platform list: platform %d side %d links to field %d of platform %d, which "
                               "does not exist\n",
                               int(i), s, link.field, link.platform);
                    return false;
                }
            }
    return true;
}

// A file that can't be opened gives the same -1 as a bad list. The loader is owned here and
// released on return.
int PlatformCreator::ReadFile(const char* name)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, name));
    if (!loader)
        return -1;
    return Read(*loader);
}

void PlatformCreator::SetLevel(int level)
{
    for (SPlatformDef& p : platforms)
        p.level = level;
}

void PlatformCreator::SetNode(SceneNode* node)
{
    for (SPlatformDef& p : platforms)
        p.node = node;
}

// Looks up each record's nodeId in the scene and overwrites what SetNode stored.
void PlatformCreator::ResolveNodes(const UScene& scene)
{
    // Counting down with the test before the decrement suits an unsigned index: three platforms
    // give 2, 1, 0, and an empty list gives no pass.
    for (size_t i = platforms.size(); i-- > 0;)
        platforms[i].node = scene.FindNodeEntry(platforms[i].nodeId);
}

// An estimate from the platform sizes, not from allocated capacity. Links enter as a flat 16 bytes
// per unit of width + height: a 4 x 3 platform with only heights adds its record, 16 * 7 = 112 and
// 12 * 4 = 48 bytes.
int PlatformCreator::GetMemorySize() const
{
    int64_t size = sizeof(PlatformCreator);
    for (const SPlatformDef& p : platforms) {
        size += sizeof(SPlatformDef) + 16 * int64_t(p.width + p.height);
        const int64_t fields = p.FieldCount();
        if (!p.heights.empty())
            size += fields * 4;
        if (!p.ceilings.empty())
            size += fields * 4;
        if (!p.fieldWords.empty())
            size += fields * 4;
        if (!p.passMap.empty())
            size += fields;
    }
    return static_cast<int>(size);
}

std::string PlatformCreator::GetMemoryText(int indent) const
{
    char line[64];
    // The width argument pads an empty string to make the indent. It is clamped because printf
    // takes a negative width as left-justify and would still pad.
    std::snprintf(line, sizeof line, "%*sPlatCrea: %d\n", std::max(indent, 0), "", GetMemorySize());
    return line;
}

// Counts vector capacity, the memory really held, so its figure can differ from GetMemorySize. The
// report is returned to allow chained calls.
MemoryUsageReport& PlatformCreator::ReportMemory(MemoryUsageReport& report) const
{
    size_t size = sizeof(PlatformCreator) + platforms.capacity() * sizeof(SPlatformDef);
    for (const SPlatformDef& p : platforms) {
        for (int s = 0; s < 4; ++s)
            size += (p.sideLinks[s].capacity() + p.diagLinksA[s].capacity() + p.diagLinksB[s].capacity()) *
                    sizeof(SFieldLink);
        size += p.fieldWords.capacity() * 4 + p.heights.capacity() * 4 + p.ceilings.capacity() * 4 +
                p.passMap.capacity();
    }
    report.Add(static_cast<uint32_t>(size), "PlatformCreator");
    return report;
}

// --- shared helpers ------------------------------------------------------------------------------

void AddUniqueIndex(std::vector<int>& list, int index)
{
    for (int value : list)
        if (value == index)
            return;
    list.push_back(index);
}

// Upper bounds are inclusive: 25 is class 1, 25.5 is class 2, 300 is class 4 and beyond that is 5.
// Class 0 is kept for negative distances; a NaN fails each comparison and ends in 5.
int DistanceToRangeClass(float distance)
{
    if (distance < 0.0f)
        return 0;
    if (distance <= 25.0f)
        return 1;
    if (distance <= 50.0f)
        return 2;
    if (distance <= 200.0f)
        return 3;
    if (distance <= 300.0f)
        return 4;
    return 5;
}
