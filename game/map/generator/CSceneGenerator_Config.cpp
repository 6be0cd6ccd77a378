// The components configuration file: one reader and one writer over the same keywords. The writer
// always writes version 15; the reader accepts every version from 0 on, where the version decides
// what the models block, the tree headers and the child entries carry.

#include "game/map/areas/CAreasMng.h"
#include "game/map/generator/CSceneGenerator.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cmath>

namespace {

// Both directions of the configuration work on one generator object through the keyword numbers
// declared here. A top-level read resets the generator, and each INCLUDE starts a nested reader
// that adds to the same object under its own version. Names are resolved as soon as they are read,
// so components must precede the nodes that use them, and a tree must precede the trees that copy
// it. Inside a tree the children come before their parent and wait in a pending list until it
// claims them. The writer produces exactly these orders.
enum ConfigKeyword {
    KW_CONFIG_VERSION = 1, KW_COMPONENTS_CONFIG, KW_END_OF_COMPONENTS_CONFIG, KW_INCLUDE, KW_COMPONENTS,
    KW_END_OF_COMPONENTS, KW_COMPONENT, KW_END_OF_COMPONENT, KW_NAME, KW_XSIZE, KW_YSIZE, KW_ZSIZE, KW_LEVELS,
    KW_PROPERTIES, KW_END_OF_PROPERTIES, KW_PROPERTY, KW_CPT_INT, KW_CPT_FLOAT, KW_CPT_STRING, KW_CPT_FILE,
    KW_SUBCOMPONENTS, KW_END_OF_SUBCOMPONENTS, KW_SUBCOMPONENT, KW_MODELS, KW_END_OF_MODELS, KW_MDL_VARIANT,
    KW_END_OF_MDL_VARIANT, KW_MODEL_ROT, KW_MODEL_MIRROR, KW_MODEL_PARTICLE, KW_MODEL, KW_DUMMY_MDL,
    KW_MINIMAP_MDL, KW_PLTBSP_MDL, KW_LMAP_MDL, KW_LIGHTS, KW_LIGHTS_DAY, KW_LIGHTS_NGHT, KW_LIGHTS_TWL,
    KW_TREES, KW_END_OF_TREES, KW_TREE, KW_END_OF_TREE, KW_NODE, KW_END_OF_NODE, KW_COMP, KW_LOGICAL_TYPE,
    KW_PRIMARY_TREES, KW_END_OF_PRIMARY_TREES, KW_SCENE_SAVES, KW_END_OF_SCENE_SAVES, KW_SCENE_SAVE_BEGIN,
    KW_SCENE_SAVE_END, KW_SAVED_SCENE_PATH, KW_SAVED_SCENE_VARIANT_STRING, KW_SCENE_SAVE_DAYTIME, KW_MAIN_LIGHTS,
    KW_END_OF_MAIN_LIGHTS, KW_LIGHTS_OFFSET
};

// Both reader and writer use these spellings, so changing one changes the file format. A new
// keyword needs an enum value and an entry here, and one in NodeKeywords too if tree nodes write
// it.
const KeywordTable::Entry CONFIG_KEYWORDS[] = {
    {KW_CONFIG_VERSION, "CONFIG_VERSION"}, {KW_COMPONENTS_CONFIG, "COMPONENTS_CONFIG"},
    {KW_END_OF_COMPONENTS_CONFIG, "END_OF_COMPONENTS_CONFIG"}, {KW_INCLUDE, "INCLUDE"},
    {KW_COMPONENTS, "COMPONENTS"}, {KW_END_OF_COMPONENTS, "END_OF_COMPONENTS"}, {KW_COMPONENT, "COMPONENT"},
    {KW_END_OF_COMPONENT, "END_OF_COMPONENT"}, {KW_NAME, "NAME"}, {KW_XSIZE, "XSIZE"}, {KW_YSIZE, "YSIZE"},
    {KW_ZSIZE, "ZSIZE"}, {KW_LEVELS, "LEVELS"}, {KW_PROPERTIES, "PROPERTIES"},
    {KW_END_OF_PROPERTIES, "END_OF_PROPERTIES"}, {KW_PROPERTY, "PROPERTY"}, {KW_CPT_INT, "CPT_INT"},
    {KW_CPT_FLOAT, "CPT_FLOAT"}, {KW_CPT_STRING, "CPT_STRING"}, {KW_CPT_FILE, "CPT_FILE"},
    {KW_SUBCOMPONENTS, "SUBCOMPONENTS"}, {KW_END_OF_SUBCOMPONENTS, "END_OF_SUBCOMPONENTS"},
    {KW_SUBCOMPONENT, "SUBCOMPONENT"}, {KW_MODELS, "MODELS"}, {KW_END_OF_MODELS, "END_OF_MODELS"},
    {KW_MDL_VARIANT, "MDL_VARIANT"}, {KW_END_OF_MDL_VARIANT, "END_OF_MDL_VARIANT"}, {KW_MODEL_ROT, "MODEL_ROT"},
    {KW_MODEL_MIRROR, "MODEL_MIRROR"}, {KW_MODEL_PARTICLE, "MODEL_PARTICLE"}, {KW_MODEL, "MODEL"},
    {KW_DUMMY_MDL, "DUMMY_MDL"}, {KW_MINIMAP_MDL, "MINIMAP_MDL"}, {KW_PLTBSP_MDL, "PLTBSP_MDL"},
    {KW_LMAP_MDL, "LMAP_MDL"}, {KW_LIGHTS, "LIGHTS"}, {KW_LIGHTS_DAY, "LIGHTS_DAY"},
    {KW_LIGHTS_NGHT, "LIGHTS_NGHT"}, {KW_LIGHTS_TWL, "LIGHTS_TWL"}, {KW_TREES, "TREES"},
    {KW_END_OF_TREES, "END_OF_TREES"}, {KW_TREE, "TREE"}, {KW_END_OF_TREE, "END_OF_TREE"}, {KW_NODE, "NODE"},
    {KW_END_OF_NODE, "END_OF_NODE"}, {KW_COMP, "COMP"}, {KW_LOGICAL_TYPE, "LOGICAL_TYPE"},
    {KW_PRIMARY_TREES, "PRIMARY_TREES"}, {KW_END_OF_PRIMARY_TREES, "END_OF_PRIMARY_TREES"},
    {KW_SCENE_SAVES, "SCENE_SAVES"}, {KW_END_OF_SCENE_SAVES, "END_OF_SCENE_SAVES"},
    {KW_SCENE_SAVE_BEGIN, "SCENE_SAVE_BEGIN"}, {KW_SCENE_SAVE_END, "SCENE_SAVE_END"},
    {KW_SAVED_SCENE_PATH, "SAVED_SCENE_PATH"}, {KW_SAVED_SCENE_VARIANT_STRING, "SAVED_SCENE_VARIANT_STRING"},
    {KW_SCENE_SAVE_DAYTIME, "SCENE_SAVE_DAYTIME"}, {KW_MAIN_LIGHTS, "MAIN_LIGHTS"},
    {KW_END_OF_MAIN_LIGHTS, "END_OF_MAIN_LIGHTS"}, {KW_LIGHTS_OFFSET, "LIGHTS_OFFSET"}};

// The table is a function-local static, built on the first call and then shared by all readers and
// writers.
KeywordTable& ConfigKeywords()
{
    static KeywordTable table{std::span<const KeywordTable::Entry>(CONFIG_KEYWORDS)};
    return table;
}

// The tree nodes are written through a table of their own.
KeywordTable& NodeKeywords()
{
    static KeywordTable table{{KW_NODE, "NODE"}, {KW_END_OF_NODE, "END_OF_NODE"}, {KW_NAME, "NAME"},
                              {KW_SUBCOMPONENTS, "SUBCOMPONENTS"}, {KW_LOGICAL_TYPE, "LOGICAL_TYPE"},
                              {KW_END_OF_SUBCOMPONENTS, "END_OF_SUBCOMPONENTS"}, {KW_SUBCOMPONENT, "SUBCOMPONENT"},
                              {KW_COMP, "COMP"}, {KW_TREE, "TREE"}, {KW_SCENE_SAVES, "SCENE_SAVES"},
                              {KW_END_OF_SCENE_SAVES, "END_OF_SCENE_SAVES"}, {KW_SCENE_SAVE_BEGIN, "SCENE_SAVE_BEGIN"},
                              {KW_SCENE_SAVE_END, "SCENE_SAVE_END"}, {KW_SAVED_SCENE_PATH, "SAVED_SCENE_PATH"},
                              {KW_SAVED_SCENE_VARIANT_STRING, "SAVED_SCENE_VARIANT_STRING"},
                              {KW_SCENE_SAVE_DAYTIME, "SCENE_SAVE_DAYTIME"}};
    return table;
}

// Gives paths one spelling, so that the include lists can be compared by plain equality.
olk::CAString Lowered(const char* path)
{
    olk::CAString lowered(path);
    lowered.MakeLower();
    return lowered;
}

bool Contains(const std::vector<olk::CAString>& list, const olk::CAString& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

// --- reading -----------------------------------------------------------------------------------

class ComponentsConfigReader
{
public:
    // Keeps references to the generator and the loader, so both have to outlive the reader.
    ComponentsConfigReader(CSceneGenerator& generator, Loader& loader, bool isInclude, bool skipLoading)
        : m_gen(generator), m_in(loader), m_include(isInclude), m_skip(skipLoading)
    {
    }

    int Run();

private:
    // Logs the position and returns false, so a caller can report and leave in one statement.
    bool Fail(const char* what)
    {
        GEN_LOG("components configuration \"%s\": %s (near \"%s\")\n", m_in.FileName(), what,
                m_in.LastWord() ? m_in.LastWord() : "");
        return false;
    }
    // Also remembers the keyword in m_lastKeyword, for code that needs it again after the switch.
    int Keyword() { return m_lastKeyword = m_in.ReadKeyword(); }
    bool AtEnd() { return m_in.Eof(); }
    bool ReadString(olk::CAString& out)
    {
        // Running out of input is the only failure here, and out is then left unchanged.
        const char* token = m_in.ReadToken();
        if (!token)
            return Fail("the input ends inside a value");
        out = token;
        return true;
    }
    // A count that the rest of the input can hold, at `bytesEach` bytes at least per element.
    bool ReadCount(int& count, int bytesEach, const char* what)
    {
        // Stops a damaged count before it drives a long loop. With 100 bytes left and 4 bytes per
        // element, 26 is the highest count accepted; 27 or a negative count fails.
        count = m_in.ReadInt();
        if (count < 0 || count > m_in.Remaining() / bytesEach + 1)
            return Fail(what);
        return true;
    }

    bool ReadInclude();
    bool ReadComponents();
    bool ReadComponent(CComponent& component);
    bool ReadModelsV0(CComponent& component);
    bool ReadModels(CComponent& component);
    bool ReadVariant(CComponent& component);
    bool ReadProperties(CComponent& component);
    bool ReadSlots(CComponent& component);
    bool ReadTrees();
    bool ReadTree();
    bool ReadNodeBody(CComponentNode& node, std::vector<std::unique_ptr<CComponentNode>>& pending);
    bool ReadNodeSlots(CComponentNode& node, std::vector<std::unique_ptr<CComponentNode>>& pending);
    std::unique_ptr<CComponentNode> ReadChildEntry(int keyword, std::vector<std::unique_ptr<CComponentNode>>& pending);
    bool ReadNodeSaves(CComponentNode& node);
    bool ReadChildSavesV12(CComponentNode& child);
    bool SkipSavesV12();
    bool ReadLogicalType(int& type);
    bool ReadPrimaryTrees();
    bool ReadMainLights();

    CSceneGenerator& m_gen;
    Loader& m_in;
    // True while reading an included file. Its components and trees are marked as included, and
    // its primary trees are not taken over.
    bool m_include;
    // Passed on to the component calls that set the model, dummy and minimap paths, and to the
    // readers of nested includes.
    bool m_skip;
    // Stays 0 when the file has no CONFIG_VERSION line. Each included file has a reader of its
    // own, and so a version of its own.
    int m_version = 0;
    int m_lastKeyword = -1;
    // Set by a negative mirror value. The read goes on to the end, but Run then reports failure.
    bool m_mirrorError = false;
};

// Reads the optional version, then the outer blocks in whatever order they come, and last the
// camera limits. Returns 0 on success and -1 on failure. Whatever was read before a failure stays
// in the generator.
int ComponentsConfigReader::Run()
{
    m_in.SetKeywordTable(ConfigKeywords());
    int keyword = Keyword();
    if (keyword == KW_CONFIG_VERSION) {
        m_version = m_in.ReadInt();
        keyword = Keyword();
    }
    int result = 0;
    // The outer block has to open right here; any other keyword ends the read with -1.
    if (keyword != KW_COMPONENTS_CONFIG) {
        Fail("COMPONENTS_CONFIG expected");
        result = -1;
    } else {
        bool ok = true;
        for (bool done = false; ok && !done;) {
            switch (Keyword()) {
            case KW_INCLUDE: ok = ReadInclude(); break;
            case KW_COMPONENTS: ok = ReadComponents(); break;
            case KW_TREES: ok = ReadTrees(); break;
            case KW_PRIMARY_TREES: ok = ReadPrimaryTrees(); break;
            case KW_MAIN_LIGHTS: ok = ReadMainLights(); break;
            case KW_END_OF_COMPONENTS_CONFIG: done = true; break;
            default: ok = Fail("unknown keyword in the outer block"); break;
            }
        }
        result = ok && !m_mirrorError ? 0 : -1;
    }
    // Only the top-level file decides the camera limits. From version 10 on they follow the
    // closing keyword. For older files they are derived: each tree's root component extends them
    // by its size, so a root of 4000 by 3000 by 500 contributes the point (4000, 3000, 500).
    if (!m_include) {
        if (m_version >= 10) {
            m_gen.cameraLimits.Read(m_in);
        } else {
            for (const STreeEntry& tree : m_gen.trees)
                if (tree.root && tree.root->component) {
                    const CComponent& c = *tree.root->component;
                    m_gen.cameraLimits.Extend(Vector3(float(c.sizeX), float(c.sizeY), float(c.sizeZ)));
                }
        }
    }
    return result;
}

bool ComponentsConfigReader::ReadInclude()
{
    olk::CAString path;
    if (!ReadString(path))
        return false;
    path.MakeLower();
    // A file already read completely is skipped, so two files may include the same third one
    // without adding its components twice.
    if (Contains(m_gen.includedFiles, path))
        return true;
    // The list of files in progress includes the top-level file, so a file that includes itself,
    // directly or through others, is caught here. The INCLUDE is skipped and reading continues.
    if (Contains(m_gen.m_includesInProgress, path)) {
        GEN_LOG("components configuration \"%s\": cyclic INCLUDE of \"%s\" is not read\n", m_in.FileName(), path.c_str());
        return true;
    }
    // A failed include does not fail the file that names it. It is only left out of includedFiles,
    // and so the writer will not list it either. A nested include is entered before the file that
    // contains it, because it finishes first.
    if (m_gen.ReadComponentsConfig(path.c_str(), 1, m_skip) == 0)
        m_gen.includedFiles.push_back(path);
    // The included file installed its own table on its own loader; this one keeps ours.
    return true;
}

bool ComponentsConfigReader::ReadComponents()
{
    for (;;) {
        const int keyword = Keyword();
        if (keyword == KW_END_OF_COMPONENTS)
            return true;
        if (keyword != KW_COMPONENT)
            return Fail("COMPONENT or END_OF_COMPONENTS expected");
        auto component = std::make_unique<CComponent>();
        // The writer leaves marked components out, since the INCLUDE line brings them back.
        component->included = m_include;
        if (!ReadComponent(*component))
            return false;
        // Added only once it has been read completely, so a component that fails midway never
        // reaches the generator.
        m_gen.components.push_back(std::move(component));
    }
}

// Keywords may come in any order, and one that is missing leaves the member at its default.
bool ComponentsConfigReader::ReadComponent(CComponent& component)
{
    for (;;) {
        switch (Keyword()) {
        case KW_XSIZE: component.sizeX = m_in.ReadInt(); break;
        case KW_YSIZE: component.sizeY = m_in.ReadInt(); break;
        case KW_ZSIZE: component.sizeZ = m_in.ReadInt(); break;
        case KW_LEVELS: component.levels = m_in.ReadInt(); break;
        case KW_NAME:
            if (!ReadString(component.name))
                return false;
            break;
        case KW_SUBCOMPONENTS:
            if (!ReadSlots(component))
                return false;
            break;
        case KW_PROPERTIES:
            if (!ReadProperties(component))
                return false;
            break;
        case KW_MODELS:
            // The layout of the models block depends on the version: 0 has a flat list of paths,
            // and from 2 on each variant has its own block.
            if (m_version == 0) {
                if (!ReadModelsV0(component))
                    return false;
            } else if (m_version >= 2) {
                if (!ReadModels(component))
                    return false;
            }
            // Version 1 skips the keyword; its contents then fail as component keywords.
            break;
        case KW_END_OF_COMPONENT: return true;
        default: return Fail("unknown keyword in a component");
        }
    }
}

// Each slot is a description followed by eight integers without keywords. Their order is fixed and
// has to match the values array in WriteComponent.
bool ComponentsConfigReader::ReadSlots(CComponent& component)
{
    for (;;) {
        const int keyword = Keyword();
        if (keyword == KW_END_OF_SUBCOMPONENTS)
            return true;
        if (keyword != KW_SUBCOMPONENT)
            return Fail("SUBCOMPONENT or END_OF_SUBCOMPONENTS expected in a component");
        SSubcomponentSlot slot;
        if (!ReadString(slot.desc))
            return false;
        slot.posx = m_in.ReadInt();
        slot.posy = m_in.ReadInt();
        slot.posz = m_in.ReadInt();
        slot.xsize = m_in.ReadInt();
        slot.ysize = m_in.ReadInt();
        slot.zsize = m_in.ReadInt();
        slot.startlevel = m_in.ReadInt();
        slot.levels = m_in.ReadInt();
        component.slots.push_back(slot);
    }
}

bool ComponentsConfigReader::ReadProperties(CComponent& component)
{
    int keyword = Keyword();
    while (keyword == KW_PROPERTY) {
        SComponentProperty p;
        if (!ReadString(p.name))
            return false;
        switch (Keyword()) {
        case KW_CPT_INT: p.type = CPT_INT; break;
        case KW_CPT_FLOAT: p.type = CPT_FLOAT; break;
        case KW_CPT_STRING: p.type = CPT_STRING; break;
        case KW_CPT_FILE: p.type = CPT_FILE; break;
        default: return Fail("unknown property type");
        }
        // Two bytes is the least a value can take, one character and a separator. The check comes
        // before the loop that trusts the count.
        if (!ReadCount(p.count, 2, "property value count beyond the input"))
            return false;
        for (int i = 0; i < p.count; ++i) {
            // Only the vector that belongs to the type is filled; strings and files share one.
            // After a complete read its size equals p.count.
            if (p.type == CPT_INT) {
                p.ints.push_back(m_in.ReadInt());
            } else if (p.type == CPT_FLOAT) {
                p.floats.push_back(m_in.ReadFloat());
            } else {
                olk::CAString value;
                if (!ReadString(value))
                    return false;
                p.strings.push_back(value);
            }
        }
        component.properties.push_back(std::move(p));
        keyword = Keyword();
    }
    if (keyword != KW_END_OF_PROPERTIES)
        return Fail("PROPERTY or END_OF_PROPERTIES expected");
    return true;
}

// In this layout the rotation stands on the MODEL line itself. There is no mirror or particle
// value, so the variant gets 0 and false.
bool ComponentsConfigReader::ReadModelsV0(CComponent& component)
{
    for (;;) {
        olk::CAString path;
        switch (Keyword()) {
        case KW_MODEL: {
            const float rotation = m_in.ReadFloat();
            // Only the four right-angle rotations make a variant, and the comparison is exact.
            if (rotation != 0.0f && rotation != 90.0f && rotation != 180.0f && rotation != 270.0f)
                break;   // no variant; the path that follows is read as a keyword next
            if (!ReadString(path))
                return false;
            component.AddVariant(path.c_str(), rotation, 0, false, m_skip);
            break;
        }
        case KW_DUMMY_MDL:
        case KW_MINIMAP_MDL:
        case KW_PLTBSP_MDL:
        case KW_LIGHTS: {
            const int keyword = m_lastKeyword;
            if (!ReadString(path))
                return false;
            // The setters work on a variant that MODEL has added, so a path with none before it is
            // an error.
            if (component.variants.empty())
                return Fail("a model path keyword before the first MODEL");
            if (keyword == KW_DUMMY_MDL)
                component.SetVariantDummyModel(path.c_str(), m_skip);
            else if (keyword == KW_MINIMAP_MDL)
                component.SetVariantMinimapModel(path.c_str(), m_skip);
            else if (keyword == KW_PLTBSP_MDL)
                component.SetVariantPlatformModel(path.c_str());
            else
                component.SetVariantLights(path.c_str(), LIGHTS_ANY);
            break;
        }
        case KW_END_OF_MODELS: return true;
        default: return Fail("unknown keyword in a version-0 MODELS block");
        }
    }
}

bool ComponentsConfigReader::ReadModels(CComponent& component)
{
    for (;;) {
        const int keyword = Keyword();
        if (keyword == KW_END_OF_MODELS)
            return true;
        // Everything between the block's delimiters must be a variant; a stray keyword fails the
        // whole read.
        if (keyword != KW_MDL_VARIANT)
            return Fail("MDL_VARIANT or END_OF_MODELS expected");
        if (!ReadVariant(component))
            return false;
    }
}

bool ComponentsConfigReader::ReadVariant(CComponent& component)
{
    // These three hold until MODEL uses them to create the variant. They therefore have to come
    // before MODEL in the block, and a value after it no longer affects that variant.
    float rotation = 0.0f;
    int mirror = 0;
    bool particle = false;
    for (;;) {
        const int keyword = Keyword();
        olk::CAString path;
        switch (keyword) {
        // In these cases continue goes on with the outer loop, past the path reading below. The
        // keywords that carry a path use break to reach it.
        case KW_MODEL_ROT: rotation = m_in.ReadFloat(); continue;
        case KW_MODEL_MIRROR:
            mirror = m_in.ReadInt();
            // The value is kept and reading goes on, so that one run can log all bad mirrors; the
            // flag makes the final result -1.
            if (mirror < 0) {
                GEN_LOG("components configuration \"%s\": negative MODEL_MIRROR %d\n", m_in.FileName(), mirror);
                m_mirrorError = true;
            }
            continue;
        case KW_MODEL_PARTICLE: particle = m_in.ReadBool(); continue;
        case KW_END_OF_MDL_VARIANT: return true;
        case KW_MODEL:
        case KW_DUMMY_MDL:
        case KW_MINIMAP_MDL:
        case KW_PLTBSP_MDL:
        case KW_LMAP_MDL:
        case KW_LIGHTS:
        case KW_LIGHTS_DAY:
        case KW_LIGHTS_NGHT:
        case KW_LIGHTS_TWL: break;
        default: return Fail("unknown keyword in MDL_VARIANT");
        }
        // All the keywords that get this far are followed by one path, so it is read in a single
        // place.
        if (!ReadString(path))
            return false;
        if (keyword == KW_MODEL) {
            component.AddVariant(path.c_str(), rotation, mirror, particle, m_skip);
            continue;
        }
        // As in the version-0 layout, a path needs a variant to belong to.
        if (component.variants.empty())
            return Fail("a model path keyword before the first MODEL");
        switch (keyword) {
        case KW_DUMMY_MDL: component.SetVariantDummyModel(path.c_str(), m_skip); break;
        case KW_MINIMAP_MDL: component.SetVariantMinimapModel(path.c_str(), m_skip); break;
        case KW_PLTBSP_MDL: component.SetVariantPlatformModel(path.c_str()); break;
        case KW_LMAP_MDL: component.SetVariantLightmapModel(path.c_str()); break;
        // Plain LIGHTS is stored for any time of day, while the three keywords below it are each
        // stored under their own kind.
        case KW_LIGHTS: component.SetVariantLights(path.c_str(), LIGHTS_ANY); break;
        case KW_LIGHTS_DAY: component.SetVariantLights(path.c_str(), LIGHTS_DAY_KIND); break;
        case KW_LIGHTS_NGHT: component.SetVariantLights(path.c_str(), LIGHTS_NIGHT_KIND); break;
        case KW_LIGHTS_TWL: component.SetVariantLights(path.c_str(), LIGHTS_TWILIGHT_KIND); break;
        default: break;
        }
    }
}

// The type is stored in the file by name and converted to its number here.
bool ComponentsConfigReader::ReadLogicalType(int& type)
{
    if (Keyword() != KW_LOGICAL_TYPE)
        return true;
    olk::CAString typeName;
    if (!ReadString(typeName))
        return false;
    type = LogicalTypeFromName(typeName);
    return true;
}

// Trees are added to the generator one by one, so a TREE child can only name a tree that stands
// earlier in the file or in an include already read.
bool ComponentsConfigReader::ReadTrees()
{
    int keyword = Keyword();
    while (keyword == KW_TREE) {
        if (!ReadTree())
            return false;
        keyword = Keyword();
    }
    if (keyword != KW_END_OF_TREES)
        return Fail("TREE or END_OF_TREES expected");
    return true;
}

// Reads past the save list that version 12 puts in the tree header, without storing any of it. The
// check for the end of input keeps a list that is never closed from looping for ever.
bool ComponentsConfigReader::SkipSavesV12()
{
    for (;;) {
        const int keyword = Keyword();
        if (keyword == KW_END_OF_SCENE_SAVES)
            return true;
        if (keyword == -1 && AtEnd())
            return Fail("the input ends inside a scene-save list");
    }
}

// Rebuilds the nesting from a flat list in which children precede parents. For leaf A and then B
// with child A, pending holds A, B takes it out, and only B remains and becomes the root.
bool ComponentsConfigReader::ReadTree()
{
    STreeEntry entry;
    if (!ReadString(entry.name))
        return false;
    bool inner = false, building = false, ownCollision = false;
    int logicalType = 0;
    // The header grew with the versions: inner and building came with 7, ownCollision with 9 and
    // the logical type with 11. Older files keep false and 0.
    if (m_version >= 7) {
        inner = m_in.ReadInt() > 0;
        building = m_in.ReadInt() > 0;
    }
    if (m_version >= 9)
        ownCollision = m_in.ReadInt() > 0;
    if (m_version >= 11 && !ReadLogicalType(logicalType))
        return false;
    if (m_version == 12 && !SkipSavesV12())
        return false;
    // Owns the nodes that no parent has claimed yet. On a failed read it frees them.
    std::vector<std::unique_ptr<CComponentNode>> pending;
    for (;;) {
        const int keyword = Keyword();
        if (keyword == KW_END_OF_TREE)
            break;
        if (keyword != KW_NODE)
            return Fail("NODE or END_OF_TREE expected");
        auto node = std::make_unique<CComponentNode>();
        // All nodes start with the header's values, but a node claimed as a COMP child has them
        // overwritten by its child entry. In effect they describe the root.
        node->inner = inner;
        node->building = building;
        node->ownCollision = ownCollision;
        node->logicalType = logicalType;
        if (!ReadNodeBody(*node, pending))
            return false;
        // Moves only the pointer. The node stays at its address, so the parent pointers its
        // children received while it was being read remain valid.
        pending.push_back(std::move(node));
    }
    // A tree without nodes is accepted but not added, so later references to its name will not
    // find it.
    if (pending.empty())
        return true;
    entry.root = std::move(pending.front());
    // A root is its own parent, so code that climbs the parents has to stop when a node equals its
    // parent, not at null.
    entry.root->parent = entry.root.get();
    entry.included = m_include;
    // Added only after all its nodes are read, so a tree cannot find itself as a TREE child.
    m_gen.trees.push_back(std::move(entry));
    return true;
}

bool ComponentsConfigReader::ReadNodeBody(CComponentNode& node, std::vector<std::unique_ptr<CComponentNode>>& pending)
{
    for (;;) {
        switch (Keyword()) {
        case KW_NAME: {
            olk::CAString name;
            if (!ReadString(name))
                return false;
            // Searches the components read so far, including those from includes, which is why
            // COMPONENTS has to come before TREES. The node only points to the component; the
            // generator owns it.
            node.component = FindComponent(m_gen.components, name.c_str());
            if (!node.component)
                return Fail("a node names no component");
            break;
        }
        case KW_SCENE_SAVES:
            if (!ReadNodeSaves(node))
                return false;
            break;
        case KW_SUBCOMPONENTS:
            if (!ReadNodeSlots(node, pending))
                return false;
            break;
        case KW_END_OF_NODE: return true;
        default: return Fail("unknown keyword in a NODE");
        }
    }
}

bool ComponentsConfigReader::ReadNodeSlots(CComponentNode& node, std::vector<std::unique_ptr<CComponentNode>>& pending)
{
    for (;;) {
        const int keyword = Keyword();
        if (keyword == KW_END_OF_SUBCOMPONENTS)
            return true;
        if (keyword != KW_SUBCOMPONENT)
            return Fail("SUBCOMPONENT or END_OF_SUBCOMPONENTS expected in a node");
        int count = 0;
        // Four bytes is the assumed minimum for a child entry. The count is checked before the
        // loop uses it.
        if (!ReadCount(count, 4, "child count beyond the input"))
            return false;
        CComponentNode::Candidates candidates;
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<CComponentNode> child = ReadChildEntry(Keyword(), pending);
            if (!child)
                return false;
            // The child gets its parent here, when it is claimed. While pending, or freshly copied
            // from a tree, it has not yet been tied to this one.
            child->parent = &node;
            candidates.push_back(std::move(child));
        }
        // slotChildren and slotChoice run in parallel, one entry per slot, so both have to grow
        // together. Choice 0 selects the first candidate, and a slot with no candidates gets an
        // entry too.
        node.slotChildren.push_back(std::move(candidates));
        node.slotChoice.push_back(0);
    }
}

// Reads one candidate and hands it to the slot, or returns null once the failure has been logged.
// COMP moves a node out of pending, while TREE copies a whole named tree, so one tree can be used
// in several places.
std::unique_ptr<CComponentNode> ComponentsConfigReader::ReadChildEntry(
    int keyword, std::vector<std::unique_ptr<CComponentNode>>& pending)
{
    if (keyword != KW_COMP && keyword != KW_TREE) {
        Fail("COMP or TREE expected as a child entry");
        return nullptr;
    }
    olk::CAString name;
    if (!ReadString(name))
        return nullptr;
    std::unique_ptr<CComponentNode> child;
    if (keyword == KW_COMP) {
        child = TakeNodeOfComponent(pending, name.c_str());
        if (!child) {
            Fail("a COMP child names no node read before");
            return nullptr;
        }
    } else {
        const int tree = m_gen.FindTree(name.c_str(), 0);
        if (tree < 0 || !m_gen.trees[size_t(tree)].root) {
            Fail("a TREE child names no tree");
            return nullptr;
        }
        child = std::make_unique<CComponentNode>();
        child->Copy(*m_gen.trees[size_t(tree)].root);
        // The index marks the child as a reference: the writer then puts out the tree's name
        // instead of its nodes.
        child->treeIndex = tree;
    }
    // The values follow in a fixed order and each is present only from its version on. A version 5
    // entry, for instance, has rotation, mirror and inner, and the others stay false or 0.
    const float rotation = m_in.ReadFloat();
    int mirror = 0;
    bool inner = false, building = false, ownCollision = false;
    int logicalType = 0;
    if (m_version >= 1)
        mirror = m_in.ReadInt();
    if (m_version >= 4)
        inner = m_in.ReadInt() != 0;
    if (m_version >= 6)
        building = m_in.ReadInt() != 0;
    if (m_version >= 9)
        ownCollision = m_in.ReadInt() != 0;
    if (m_version >= 11 && !ReadLogicalType(logicalType))
        return nullptr;
    // Rotation, mirror and logical type belong to the placement, so they replace whatever a copied
    // tree's root had.
    child->rotation = rotation;
    child->mirrorFlags = mirror;
    child->logicalType = logicalType;
    if (keyword == KW_COMP) {
        // A COMP node carries flags preset from the tree header, which this entry replaces.
        child->inner = inner;
        child->building = building;
        child->ownCollision = ownCollision;
    } else {
        // For a copied tree the flags add up: if its root is marked inner and the entry says 0,
        // the child stays inner. An entry can switch a flag on but not off.
        child->inner = child->inner || inner;
        child->building = child->building || building;
        child->ownCollision = child->ownCollision || ownCollision;
        if (m_version == 12 && !ReadChildSavesV12(*child))
            return nullptr;
    }
    return child;
}

// The list is optional in version 12. Each save is a path and a variant string, with no daytime.
bool ComponentsConfigReader::ReadChildSavesV12(CComponentNode& child)
{
    for (;;) {
        const int keyword = Keyword();
        switch (keyword) {
        // The copy brought along the saves of the tree it came from; a list given here replaces
        // them instead of adding to them.
        case KW_SCENE_SAVES: child.sceneSaves.clear(); break;
        case KW_SAVED_SCENE_PATH: {
            SSceneSave save;
            if (!ReadString(save.path))
                return false;
            // Steps over the keyword between the path and the variant string; which keyword it is
            // does not matter here.
            Keyword();
            if (!ReadString(save.variantString))
                return false;
            child.sceneSaves.push_back(save);
            break;
        }
        case KW_END_OF_SCENE_SAVES: return true;
        // This keyword belongs to the caller, which expects the next child or slot, so it is put
        // back.
        default: m_in.PushBack(); return true;
        }
    }
}

// Collects saves field by field. Other keywords inside the block are passed over, and only the
// closing keyword or the end of the input stops the loop.
bool ComponentsConfigReader::ReadNodeSaves(CComponentNode& node)
{
    SSceneSave save;
    for (;;) {
        const int keyword = Keyword();
        switch (keyword) {
        case KW_SCENE_SAVE_BEGIN: save = SSceneSave(); break;
        case KW_SAVED_SCENE_PATH:
            if (!ReadString(save.path))
                return false;
            break;
        case KW_SAVED_SCENE_VARIANT_STRING:
            if (!ReadString(save.variantString))
                return false;
            // Before version 15 the variant string is the last field and completes the save. From
            // 15 on a daytime may stand anywhere between the begin and end keywords, so the save
            // is stored at SCENE_SAVE_END.
            if (m_version < 15) {
                node.sceneSaves.push_back(save);
                save = SSceneSave();
            }
            break;
        case KW_SCENE_SAVE_DAYTIME: save.daytime = m_in.ReadInt(); break;
        case KW_SCENE_SAVE_END:
            node.sceneSaves.push_back(save);
            save = SSceneSave();
            break;
        case KW_END_OF_SCENE_SAVES: return true;
        default:
            if (keyword == -1 && AtEnd())
                return Fail("the input ends inside SCENE_SAVES");
            break;
        }
    }
}

// Any keyword other than the closing one only separates the names, so its kind is not checked.
// TREES has to come earlier, because the names are turned into indices at once.
bool ComponentsConfigReader::ReadPrimaryTrees()
{
    for (;;) {
        const int separator = Keyword();
        if (separator == KW_END_OF_PRIMARY_TREES)
            return true;
        if (separator == -1 && AtEnd())
            return Fail("the input ends inside PRIMARY_TREES");
        olk::CAString name;
        if (!ReadString(name))
            return false;
        // A name that matches no tree gives a negative index, which is stored as well. Users of
        // primaryTrees have to check the range, as the writer does.
        const int index = m_gen.FindTree(name.c_str(), 0);
        // An included file's names are still read, to stay in step with the input, but its choice
        // of primary trees is ignored.
        if (!m_include)
            m_gen.primaryTrees.push_back(index);
    }
}

// Writes straight into the generator, for included files too, so the value read last wins.
bool ComponentsConfigReader::ReadMainLights()
{
    for (;;) {
        const int keyword = Keyword();
        switch (keyword) {
        case KW_LIGHTS_DAY:
            if (!ReadString(m_gen.mainLightsDay))
                return false;
            break;
        case KW_LIGHTS_NGHT:
            if (!ReadString(m_gen.mainLightsNight))
                return false;
            break;
        case KW_LIGHTS_TWL:
            if (!ReadString(m_gen.mainLightsTwilight))
                return false;
            break;
        case KW_LIGHTS_OFFSET:
            // Reads one number for each element of lightsOffset; fewer in the file would put the
            // reader out of step.
            for (float& v : m_gen.lightsOffset)
                v = m_in.ReadFloat();
            break;
        case KW_END_OF_MAIN_LIGHTS: return true;
        default:
            if (keyword == -1 && AtEnd())
                return Fail("the input ends inside MAIN_LIGHTS");
            break;
        }
    }
}

// Used for the top-level file and, through ReadInclude, for each nested one. Returns 0 on success
// and -1 if the file cannot be opened or read.
int CSceneGenerator::ReadComponentsConfig(const char* path, int isInclude, bool skipLoading)
{
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, path));
    // Returns before the reset, so a path that cannot be opened leaves the present configuration
    // as it was.
    if (!loader)
        return -1;
    // Configurations may come from patch archives: a bad one fails its read, never the game.
    olk::CAssertReturnScope returning;
    if (!isInclude) {
        // Only a top-level read starts afresh. An include has to add to what its parent has
        // already read.
        Reset();
        configPath = path;
        m_includesInProgress.clear();
    }
    const olk::CAString lowered = Lowered(path);
    // The path stays listed while Run works, since that is when nested includes check it. It is
    // removed after success and failure alike, so that each push has its pop.
    m_includesInProgress.push_back(lowered);
    ComponentsConfigReader reader(*this, *loader, isInclude != 0, skipLoading);
    const int result = reader.Run();
    m_includesInProgress.pop_back();
    return result;
}

// --- writing -----------------------------------------------------------------------------------

class ComponentsConfigWriter
{
public:
    ComponentsConfigWriter(CSceneGenerator& generator, MDSOutStream& out, olk::CVirtualFileSystem& fs)
        : m_gen(generator), m_out(out), m_fs(fs)
    {
    }

    void Write();

private:
    void Line(int keyword)
    {
        m_out.WriteKeyword(keyword);
        m_out.NewLine();
    }
    // Indents by two, and Close takes the two back before writing its keyword. Each Open needs its
    // Close, or the rest of the file is shifted.
    void Open(int keyword)
    {
        Line(keyword);
        m_out.AddIndent(2);
    }
    void Close(int keyword)
    {
        m_out.AddIndent(-2);
        Line(keyword);
    }
    // An empty path never exists, so the file system is not asked about it.
    bool Exists(const olk::CAString& path) { return !path.IsEmpty() && m_fs.FileExists(path.c_str()) != 0; }
    // With onlyExisting set, a path whose file is missing is left out, but the keyword line is
    // still written.
    void PathLine(int keyword, const olk::CAString& path, bool onlyExisting)
    {
        m_out.WriteKeyword(keyword);
        m_out.WriteString(onlyExisting && !Exists(path) ? "" : path.c_str());
        m_out.NewLine();
    }
    void WriteComponent(const CComponent& component);
    void WriteTrees();
    void WriteTreeHeader(const STreeEntry& tree);
    void WriteTreeNode(const CComponentNode& node);
    void WriteChildEntry(const CComponentNode& child);

    CSceneGenerator& m_gen;
    MDSOutStream& m_out;
    olk::CVirtualFileSystem& m_fs;
};

// The order of the blocks follows what the reader needs: includes and components before the trees
// that name them, and the trees before the primary list that refers to them.
void ComponentsConfigWriter::Write()
{
    m_out.SetKeywordTable(ConfigKeywords());
    m_out.WriteKeyword(KW_CONFIG_VERSION);
    m_out.WriteInt(15);
    m_out.NewLine();
    Open(KW_COMPONENTS_CONFIG);
    for (const olk::CAString& include : m_gen.includedFiles) {
        m_out.WriteKeyword(KW_INCLUDE);
        m_out.WriteString(include);
        m_out.NewLine();
    }
    Open(KW_COMPONENTS);
    for (size_t i = 0; i < m_gen.components.size(); ++i) {
        const CComponent& component = *m_gen.components[i];
        // Included components return through their INCLUDE line. The "_dummy_" entry is left out
        // only when it is first in the list; a component of that name further on is written.
        if (component.included || (i == 0 && component.name == "_dummy_"))
            continue;
        WriteComponent(component);
    }
    Close(KW_END_OF_COMPONENTS);
    m_out.NewLine();
    WriteTrees();
    m_out.NewLine();
    Open(KW_PRIMARY_TREES);
    for (int index : m_gen.primaryTrees) {
        // Skips the indices of names that the reader could not find, as there is no tree to take a
        // name from.
        if (index < 0 || index >= static_cast<int>(m_gen.trees.size()))
            continue;
        m_out.WriteKeyword(KW_TREE);
        m_out.WriteString(m_gen.trees[size_t(index)].name);
        m_out.NewLine();
    }
    Close(KW_END_OF_PRIMARY_TREES);
    // The whole block, offset included, is written only if at least one of the three light paths
    // is set.
    if (!m_gen.mainLightsDay.IsEmpty() || !m_gen.mainLightsNight.IsEmpty() || !m_gen.mainLightsTwilight.IsEmpty()) {
        Open(KW_MAIN_LIGHTS);
        if (!m_gen.mainLightsDay.IsEmpty())
            PathLine(KW_LIGHTS_DAY, m_gen.mainLightsDay, false);
        if (!m_gen.mainLightsNight.IsEmpty())
            PathLine(KW_LIGHTS_NGHT, m_gen.mainLightsNight, false);
        if (!m_gen.mainLightsTwilight.IsEmpty())
            PathLine(KW_LIGHTS_TWL, m_gen.mainLightsTwilight, false);
        m_out.WriteKeyword(KW_LIGHTS_OFFSET);
        for (float v : m_gen.lightsOffset)
            m_out.WriteInt(static_cast<int>(std::trunc(v)));
        m_out.NewLine();
        Close(KW_END_OF_MAIN_LIGHTS);
    }
    Close(KW_END_OF_COMPONENTS_CONFIG);
    // Written after the closing keyword, because that is where the reader looks for the limits
    // from version 10 on.
    m_gen.cameraLimits.Write(m_out);
}

void ComponentsConfigWriter::WriteComponent(const CComponent& c)
{
    Open(KW_COMPONENT);
    m_out.WriteKeyword(KW_NAME);
    m_out.WriteString(c.name);
    m_out.NewLine();
    m_out.WriteKeywordInt(KW_XSIZE, c.sizeX);
    m_out.WriteKeywordInt(KW_YSIZE, c.sizeY);
    m_out.WriteKeywordInt(KW_ZSIZE, c.sizeZ);
    m_out.WriteKeywordInt(KW_LEVELS, c.levels);
    if (!c.variants.empty()) {
        Open(KW_MODELS);
        for (const SModelVariant& v : c.variants) {
            Open(KW_MDL_VARIANT);
            // Rotation, mirror and particle come before MODEL because the reader uses them when it
            // creates the variant there. The other paths come after it because they need that
            // variant.
            m_out.WriteKeywordFloat(KW_MODEL_ROT, v.rotation);
            m_out.WriteKeywordInt(KW_MODEL_MIRROR, v.mirror);
            m_out.WriteKeywordBool(KW_MODEL_PARTICLE, v.particle);
            PathLine(KW_MODEL, v.modelPath, false);
            PathLine(KW_LMAP_MDL, v.lightmapPath, true);
            PathLine(KW_DUMMY_MDL, v.dummyPath, true);
            PathLine(KW_MINIMAP_MDL, v.minimapPath, true);
            PathLine(KW_PLTBSP_MDL, v.pltbspPath, false);
            PathLine(KW_LIGHTS, v.lightsPath, true);
            // The three lights for a time of day have no line at all when their file is missing,
            // unlike plain LIGHTS above, whose line is always written.
            if (Exists(v.lightsDayPath))
                PathLine(KW_LIGHTS_DAY, v.lightsDayPath, false);
            if (Exists(v.lightsNightPath))
                PathLine(KW_LIGHTS_NGHT, v.lightsNightPath, false);
            if (Exists(v.lightsTwilightPath))
                PathLine(KW_LIGHTS_TWL, v.lightsTwilightPath, false);
            Close(KW_END_OF_MDL_VARIANT);
        }
        Close(KW_END_OF_MODELS);
    }
    if (!c.slots.empty()) {
        // Written without Open because a comment has to share the keyword's line. The indent is
        // therefore added by hand, and Close removes it.
        m_out.WriteKeyword(KW_SUBCOMPONENTS);
        m_out.WriteComment("desc posx posy posz xsize ysize zsize startlevel levels");
        m_out.AddIndent(2);
        for (const SSubcomponentSlot& s : c.slots) {
            m_out.WriteKeyword(KW_SUBCOMPONENT);
            m_out.WriteString(s.desc);
            // The same order in which ReadSlots takes them.
            const int values[8] = {s.posx, s.posy, s.posz, s.xsize, s.ysize, s.zsize, s.startlevel, s.levels};
            for (int value : values)
                m_out.WriteInt(value);
            m_out.NewLine();
        }
        Close(KW_END_OF_SUBCOMPONENTS);
    }
    if (!c.properties.empty()) {
        m_out.WriteKeyword(KW_PROPERTIES);
        m_out.WriteComment("name type count data");
        m_out.AddIndent(2);
        for (const SComponentProperty& p : c.properties) {
            m_out.WriteKeyword(KW_PROPERTY);
            m_out.WriteString(p.name);
            // A type that is none of the first three is written as a string.
            const int typeKeyword = p.type == CPT_INT     ? KW_CPT_INT
                                    : p.type == CPT_FLOAT ? KW_CPT_FLOAT
                                    : p.type == CPT_FILE  ? KW_CPT_FILE
                                                          : KW_CPT_STRING;
            m_out.WriteKeyword(typeKeyword);
            m_out.WriteInt(p.count);
            // Writes exactly p.count values, filling up when the vector is shorter. With a count
            // of 3 and two integers held, the third is written as 0. The reader relies on the
            // count to find the next property.
            for (int i = 0; i < p.count; ++i) {
                if (p.type == CPT_INT) {
                    m_out.WriteInt(i < static_cast<int>(p.ints.size()) ? p.ints[size_t(i)] : 0);
                } else if (p.type == CPT_FLOAT) {
                    m_out.WriteFloat(i < static_cast<int>(p.floats.size()) ? p.floats[size_t(i)] : 0.0f);
                } else {
                    m_out.NewLine();
                    m_out.WriteString(i < static_cast<int>(p.strings.size()) ? p.strings[size_t(i)].c_str() : "");
                }
            }
            m_out.NewLine();
        }
        Close(KW_END_OF_PROPERTIES);
    }
    Close(KW_END_OF_COMPONENT);
}

// Orders the trees so that each one follows the trees it copies, because the reader can only
// resolve names it has already met. Each pass writes the trees with no open references and strikes
// them from the other lists.
void ComponentsConfigWriter::WriteTrees()
{
    const int count = static_cast<int>(m_gen.trees.size());
    std::vector<bool> written(size_t(count), false);
    std::vector<std::vector<int>> references(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        if (m_gen.trees[size_t(i)].included) {
            // An included tree counts as written: the INCLUDE line has loaded it before the reader
            // gets to this block.
            written[size_t(i)] = true;
            continue;
        }
        CollectTreeReferences(m_gen.trees[size_t(i)].root.get(), references[size_t(i)]);
        // Sorting brings equal indices together, as the next call removes only adjacent ones. The
        // single-entry test in ready depends on that: two entries of -1 would otherwise keep a
        // tree waiting.
        std::sort(references[size_t(i)].begin(), references[size_t(i)].end());
        RemoveAdjacentDuplicates(references[size_t(i)]);
    }
    for (int i = 0; i < count; ++i)
        if (written[size_t(i)])
            RemoveTreeReference(references, i);
    auto ready = [&](int i) {
        const std::vector<int>& list = references[size_t(i)];
        // The value -1 is the treeIndex of a child stored as COMP, so it names no tree to wait
        // for.
        return list.empty() || (list.size() == 1 && list[0] == -1);
    };
    Open(KW_TREES);
    for (int remaining = static_cast<int>(std::count(written.begin(), written.end(), false)); remaining > 0;) {
        bool progress = false;
        // A reference struck here counts within the same pass. If tree 0 copies tree 1 and tree 2
        // copies it too, the first pass writes 1 and then 2, and the second writes 0.
        for (int i = 0; i < count; ++i) {
            if (written[size_t(i)] || !ready(i))
                continue;
            WriteTreeHeader(m_gen.trees[size_t(i)]);
            written[size_t(i)] = true;
            RemoveTreeReference(references, i);
            --remaining;
            progress = true;
        }
        // A tree that copies itself, directly or through others, can never be ready.
        if (!progress)
            break;
    }
    Close(KW_END_OF_TREES);
}

// Writes the three flags and the logical type in the order ReadTree expects them. A tree without a
// root gets a header but no nodes, and the reader does not keep such a tree.
void ComponentsConfigWriter::WriteTreeHeader(const STreeEntry& tree)
{
    const CComponentNode* root = tree.root.get();
    m_out.SetKeywordTable(ConfigKeywords());
    m_out.WriteKeyword(KW_TREE);
    m_out.WriteString(tree.name);
    m_out.WriteInt(root && root->inner ? 1 : 0);
    m_out.WriteInt(root && root->building ? 1 : 0);
    m_out.WriteInt(root && root->ownCollision ? 1 : 0);
    m_out.NewLine();
    m_out.AddIndent(2);
    m_out.WriteKeyword(KW_LOGICAL_TYPE);
    m_out.WriteString(LogicalTypeName(root ? root->logicalType : 0));
    m_out.NewLine();
    if (root)
        WriteTreeNode(*root);
    // WriteTreeNode leaves the node table installed, and that table has no END_OF_TREE entry, so
    // the full table has to be set again before closing.
    m_out.SetKeywordTable(ConfigKeywords());
    Close(KW_END_OF_TREE);
}

// Writes the children before the node itself, as the reader can only claim nodes it has already
// read. Children that stand for a tree are not expanded; their entry below names the tree.
void ComponentsConfigWriter::WriteTreeNode(const CComponentNode& node)
{
    for (const auto& list : node.slotChildren)
        for (const auto& child : list)
            if (child->treeIndex == -1)
                WriteTreeNode(*child);
    // Set after the recursion and not before the loop, so the node table is in place even for a
    // node without children.
    m_out.SetKeywordTable(NodeKeywords());
    Open(KW_NODE);
    m_out.WriteKeyword(KW_NAME);
    m_out.WriteString(node.component ? node.component->name.c_str() : "");
    m_out.NewLine();
    if (!node.sceneSaves.empty()) {
        Open(KW_SCENE_SAVES);
        for (const SSceneSave& save : node.sceneSaves) {
            // Every save is framed by begin and end keywords, since version 15 stores a save only
            // when it meets the end.
            Open(KW_SCENE_SAVE_BEGIN);
            m_out.WriteKeywordInt(KW_SCENE_SAVE_DAYTIME, save.daytime);
            PathLine(KW_SAVED_SCENE_PATH, save.path, false);
            PathLine(KW_SAVED_SCENE_VARIANT_STRING, save.variantString, false);
            Close(KW_SCENE_SAVE_END);
        }
        Close(KW_END_OF_SCENE_SAVES);
    }
    Open(KW_SUBCOMPONENTS);
    // The component decides how many slots are written. A slot that the node has no list for gets
    // a count of 0, so later slots keep their positions.
    const int slots = node.component ? static_cast<int>(node.component->slots.size()) : 0;
    for (int i = 0; i < slots; ++i) {
        const int candidates = i < node.SlotCount() ? static_cast<int>(node.slotChildren[size_t(i)].size()) : 0;
        m_out.WriteKeywordInt(KW_SUBCOMPONENT, candidates);
        m_out.AddIndent(2);
        for (int k = 0; k < candidates; ++k)
            WriteChildEntry(*node.slotChildren[size_t(i)][size_t(k)]);
        m_out.AddIndent(-2);
    }
    Close(KW_END_OF_SUBCOMPONENTS);
    Close(KW_END_OF_NODE);
}

// The fields are those ReadChildEntry takes for version 11 and later, in the same order. No save
// list follows, since that belongs to version 12 alone.
void ComponentsConfigWriter::WriteChildEntry(const CComponentNode& child)
{
    if (child.treeIndex == -1) {
        m_out.WriteKeyword(KW_COMP);
        m_out.WriteString(child.component ? child.component->name.c_str() : "");
    } else {
        m_out.WriteKeyword(KW_TREE);
        // The name is looked up only when the index lies within the tree list.
        const bool known = child.treeIndex >= 0 && child.treeIndex < static_cast<int>(m_gen.trees.size());
        m_out.WriteString(known ? m_gen.trees[size_t(child.treeIndex)].name.c_str() : "");
    }
    m_out.WriteFloat(child.rotation);
    m_out.WriteInt(child.mirrorFlags);
    m_out.WriteInt(child.inner ? 1 : 0);
    m_out.WriteInt(child.building ? 1 : 0);
    m_out.WriteInt(child.ownCollision ? 1 : 0);
    m_out.WriteKeyword(KW_LOGICAL_TYPE);
    m_out.WriteString(LogicalTypeName(child.logicalType));
    m_out.NewLine();
}

int CSceneGenerator::WriteComponentsConfig(const char* path)
{
    // Declared before the stream and the writer that use it, so it is destroyed after them.
    olk::CVirtualFileSystem workingDirectory;
    // A file that cannot be created is the machine's failure: logged, and the write answers -1.
    olk::CAssertReturnScope returning;
    std::unique_ptr<MDSOutStream> out(CreateMDSOutStream(&workingDirectory, path, false, false));
    if (!out)
        return -1;
    ComponentsConfigWriter writer(*this, *out, workingDirectory);
    writer.Write();
    return 0;
}
