/*
 * Turns a ComponentsConfig into the keyword text of a components configuration, held in memory and
 * returned as a string. Writer walks the config from the top: includes, components, trees, primary
 * trees, main lights and, after the closing word, the camera limits. Its small helpers keep words
 * and indentation paired, and the stream spells the word ids through the table from Words. The set
 * of shipped paths decides which model and light files of a variant are named. Nothing in the
 * config is changed.
 */
#include "tools/mapgen/ComponentsText.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/MDSStream.h"
#include "tools/mapgen/LevelModel.h"

namespace mapgen {

namespace {

// Our own ids; the text carries only the words.
enum Word
{
    // The ids start at 1 and are meaningful only together with Words(): a word added here needs
    // its row there before it can be written.
    CONFIG_VERSION = 1, COMPONENTS_CONFIG, END_OF_COMPONENTS_CONFIG, INCLUDE, COMPONENTS, END_OF_COMPONENTS,
    COMPONENT, END_OF_COMPONENT, NAME, XSIZE, YSIZE, ZSIZE, LEVELS, PROPERTIES, END_OF_PROPERTIES, PROPERTY,
    CPT_INT, CPT_FLOAT, CPT_STRING, CPT_FILE, SUBCOMPONENTS, END_OF_SUBCOMPONENTS, SUBCOMPONENT, MODELS,
    END_OF_MODELS, MDL_VARIANT, END_OF_MDL_VARIANT, MODEL_ROT, MODEL_MIRROR, MODEL_PARTICLE, MODEL, DUMMY_MDL,
    MINIMAP_MDL, PLTBSP_MDL, LMAP_MDL, LIGHTS, LIGHTS_DAY, LIGHTS_NGHT, LIGHTS_TWL, TREES, END_OF_TREES, TREE,
    END_OF_TREE, NODE, END_OF_NODE, COMP, LOGICAL_TYPE, PRIMARY_TREES, END_OF_PRIMARY_TREES, MAIN_LIGHTS,
    END_OF_MAIN_LIGHTS, LIGHTS_OFFSET, CAMERA_LIMITS, BBOX_FROM, BBOX_TO, ZOOM_RANGE, ANGLE_RANGE,
    END_OF_CAMERA_LIMITS
};

// The table is built on the first call and then lives until the program ends, so a stream may keep
// referring to it.
KeywordTable& Words()
{
    static KeywordTable table{
        {CONFIG_VERSION, "CONFIG_VERSION"}, {COMPONENTS_CONFIG, "COMPONENTS_CONFIG"},
        {END_OF_COMPONENTS_CONFIG, "END_OF_COMPONENTS_CONFIG"}, {INCLUDE, "INCLUDE"}, {COMPONENTS, "COMPONENTS"},
        {END_OF_COMPONENTS, "END_OF_COMPONENTS"}, {COMPONENT, "COMPONENT"}, {END_OF_COMPONENT, "END_OF_COMPONENT"},
        {NAME, "NAME"}, {XSIZE, "XSIZE"}, {YSIZE, "YSIZE"}, {ZSIZE, "ZSIZE"}, {LEVELS, "LEVELS"},
        {PROPERTIES, "PROPERTIES"}, {END_OF_PROPERTIES, "END_OF_PROPERTIES"}, {PROPERTY, "PROPERTY"},
        {CPT_INT, "CPT_INT"}, {CPT_FLOAT, "CPT_FLOAT"}, {CPT_STRING, "CPT_STRING"}, {CPT_FILE, "CPT_FILE"},
        {SUBCOMPONENTS, "SUBCOMPONENTS"}, {END_OF_SUBCOMPONENTS, "END_OF_SUBCOMPONENTS"},
        {SUBCOMPONENT, "SUBCOMPONENT"}, {MODELS, "MODELS"}, {END_OF_MODELS, "END_OF_MODELS"},
        {MDL_VARIANT, "MDL_VARIANT"}, {END_OF_MDL_VARIANT, "END_OF_MDL_VARIANT"}, {MODEL_ROT, "MODEL_ROT"},
        {MODEL_MIRROR, "MODEL_MIRROR"}, {MODEL_PARTICLE, "MODEL_PARTICLE"}, {MODEL, "MODEL"},
        {DUMMY_MDL, "DUMMY_MDL"}, {MINIMAP_MDL, "MINIMAP_MDL"}, {PLTBSP_MDL, "PLTBSP_MDL"},
        {LMAP_MDL, "LMAP_MDL"}, {LIGHTS, "LIGHTS"}, {LIGHTS_DAY, "LIGHTS_DAY"}, {LIGHTS_NGHT, "LIGHTS_NGHT"},
        {LIGHTS_TWL, "LIGHTS_TWL"}, {TREES, "TREES"}, {END_OF_TREES, "END_OF_TREES"}, {TREE, "TREE"},
        {END_OF_TREE, "END_OF_TREE"}, {NODE, "NODE"}, {END_OF_NODE, "END_OF_NODE"}, {COMP, "COMP"},
        {LOGICAL_TYPE, "LOGICAL_TYPE"}, {PRIMARY_TREES, "PRIMARY_TREES"},
        {END_OF_PRIMARY_TREES, "END_OF_PRIMARY_TREES"}, {MAIN_LIGHTS, "MAIN_LIGHTS"},
        {END_OF_MAIN_LIGHTS, "END_OF_MAIN_LIGHTS"}, {LIGHTS_OFFSET, "LIGHTS_OFFSET"},
        {CAMERA_LIMITS, "CAMERA_LIMITS"}, {BBOX_FROM, "BBOX_FROM"}, {BBOX_TO, "BBOX_TO"},
        {ZOOM_RANGE, "ZOOM_RANGE"}, {ANGLE_RANGE, "ANGLE_RANGE"}, {END_OF_CAMERA_LIMITS, "END_OF_CAMERA_LIMITS"}};
    return table;
}

// Writes one config to one stream. It keeps references to all three constructor arguments, so
// these must outlive it.
class Writer
{
public:
    Writer(MDSTextOutStream& out, const ComponentsConfig& config, const std::set<std::string>& shipped)
        : m_out(out), m_config(config), m_shipped(shipped)
    {
        // Done in the constructor so that the table is in place before the first WriteKeyword.
        m_out.SetKeywordTable(Words());
    }

    void Write();

private:
    void Line(int word)
    {
        m_out.WriteKeyword(word);
        m_out.NewLine();
    }
    // The indent grows after the word is written, so the word itself stays at the outer level.
    // Balance it with a Close that names the matching end word; the pairing is not checked.
    void Open(int word)
    {
        Line(word);
        m_out.AddIndent(2);
    }
    // The indent is taken back first, which puts the end word in the same column as its opening
    // word.
    void Close(int word)
    {
        m_out.AddIndent(-2);
        Line(word);
    }
    // With onlyShipped set, a path that is not in the shipped set is written as an empty string.
    // The line itself stays, so the keyword is present either way.
    void PathLine(int word, const std::string& path, bool onlyShipped)
    {
        m_out.WriteKeyword(word);
        m_out.WriteString(onlyShipped && !m_shipped.count(path) ? "" : path.c_str());
        m_out.NewLine();
    }
    void WriteComponent(const Component& c);
    void WriteTree(const Tree& tree);
    void WriteNode(const Node& node);
    void WriteChild(const Child& child);
    // A linear search that returns the first component of that name, or null if the config has
    // none. The pointer refers into the config.
    const Component* Find(const std::string& name) const
    {
        for (const Component& c : m_config.components)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    MDSTextOutStream& m_out;
    const ComponentsConfig& m_config;
    const std::set<std::string>& m_shipped;
};

void Writer::Write()
{
    m_out.WriteKeyword(CONFIG_VERSION);
    m_out.WriteInt(15);
    m_out.NewLine();
    // From here to END_OF_COMPONENTS_CONFIG everything is nested; only the version stands before
    // it.
    Open(COMPONENTS_CONFIG);
    for (const std::string& include : m_config.includes) {
        m_out.WriteKeyword(INCLUDE);
        m_out.WriteString(include.c_str());
        m_out.NewLine();
    }
    Open(COMPONENTS);
    for (const Component& c : m_config.components)
        WriteComponent(c);
    Close(END_OF_COMPONENTS);
    m_out.NewLine();
    Open(TREES);
    for (const Tree& tree : m_config.trees)
        WriteTree(tree);
    Close(END_OF_TREES);
    m_out.NewLine();
    Open(PRIMARY_TREES);
    for (const std::string& name : m_config.primary) {
        // In this list TREE carries just a name, referring to a tree, whereas WriteTree uses the
        // same word to begin a definition.
        m_out.WriteKeyword(TREE);
        m_out.WriteString(name.c_str());
        m_out.NewLine();
    }
    Close(END_OF_PRIMARY_TREES);
    // The block is left out when all three light paths are empty. One path is enough to write it,
    // together with the offset, and the empty ones then get no line.
    if (!m_config.lightsDay.empty() || !m_config.lightsNight.empty() || !m_config.lightsTwilight.empty()) {
        Open(MAIN_LIGHTS);
        if (!m_config.lightsDay.empty())
            PathLine(LIGHTS_DAY, m_config.lightsDay, false);
        if (!m_config.lightsNight.empty())
            PathLine(LIGHTS_NGHT, m_config.lightsNight, false);
        if (!m_config.lightsTwilight.empty())
            PathLine(LIGHTS_TWL, m_config.lightsTwilight, false);
        m_out.WriteKeyword(LIGHTS_OFFSET);
        for (int v : m_config.lightsOffset)
            m_out.WriteInt(v);
        m_out.NewLine();
        Close(END_OF_MAIN_LIGHTS);
    }
    Close(END_OF_COMPONENTS_CONFIG);
    const CameraBox& cam = m_config.camera;
    m_out.NewLine();
    // The camera limits come after the config's end word. Line is used in place of Open, so the
    // words between stay unindented, and the end word needs Line too: Close would take back an
    // indent that was never added.
    Line(CAMERA_LIMITS);
    m_out.WriteKeyword(BBOX_FROM);
    for (float v : cam.from)
        m_out.WriteFloat(v);
    m_out.NewLine();
    m_out.WriteKeyword(BBOX_TO);
    for (float v : cam.to)
        m_out.WriteFloat(v);
    m_out.NewLine();
    m_out.WriteKeyword(ZOOM_RANGE);
    // Zoom and angle ranges are written as integers, unlike the two box corners, which are floats.
    m_out.WriteInt(cam.zoom[0]);
    m_out.WriteInt(cam.zoom[1]);
    m_out.NewLine();
    m_out.WriteKeyword(ANGLE_RANGE);
    m_out.WriteInt(cam.angle[0]);
    m_out.WriteInt(cam.angle[1]);
    m_out.NewLine();
    Line(END_OF_CAMERA_LIMITS);
}

void Writer::WriteComponent(const Component& c)
{
    Open(COMPONENT);
    m_out.WriteKeyword(NAME);
    m_out.WriteString(c.name.c_str());
    m_out.NewLine();
    m_out.WriteKeywordInt(XSIZE, c.sizeX);
    m_out.WriteKeywordInt(YSIZE, c.sizeY);
    m_out.WriteKeywordInt(ZSIZE, c.sizeZ);
    m_out.WriteKeywordInt(LEVELS, c.levels);
    // Models, slots and properties are optional: an empty list leaves out its whole section,
    // opening and end words included.
    if (!c.variants.empty()) {
        Open(MODELS);
        for (const Variant& v : c.variants) {
            Open(MDL_VARIANT);
            // Rotation and mirroring are written as zero for each variant; placement in a tree
            // carries its own values, see WriteChild.
            m_out.WriteKeywordFloat(MODEL_ROT, 0.0f);
            m_out.WriteKeywordInt(MODEL_MIRROR, 0);
            m_out.WriteKeywordBool(MODEL_PARTICLE, v.particle);
            PathLine(MODEL, v.model, false);
            // A particle variant has no companion models, so the four companion lines below are
            // written with empty paths.
            const bool level = !v.particle;
            PathLine(LMAP_MDL, level ? Companion(v.model, "_lmap") : "", true);
            PathLine(DUMMY_MDL, level ? Companion(v.model, "_dummy") : "", true);
            PathLine(MINIMAP_MDL, level ? Companion(v.model, "_minimap") : "", true);
            // Unlike the other three companions, this path is written without asking the shipped
            // set.
            PathLine(PLTBSP_MDL, level ? Companion(v.model, "_pltbsp") : "", false);
            PathLine(LIGHTS, "", true);
            // A light file that is not shipped loses its whole line here, where a companion model
            // would keep its keyword with an empty path.
            if (m_shipped.count(v.lightsDay))
                PathLine(LIGHTS_DAY, v.lightsDay, false);
            if (m_shipped.count(v.lightsNight))
                PathLine(LIGHTS_NGHT, v.lightsNight, false);
            if (m_shipped.count(v.lightsTwilight))
                PathLine(LIGHTS_TWL, v.lightsTwilight, false);
            Close(END_OF_MDL_VARIANT);
        }
        Close(END_OF_MODELS);
    }
    if (!c.slots.empty()) {
        // Open would end the line before the column comment, so the indent is added by hand; the
        // Close below takes it back.
        m_out.WriteKeyword(SUBCOMPONENTS);
        m_out.WriteComment("desc posx posy posz xsize ysize zsize startlevel levels");
        m_out.AddIndent(2);
        for (const Slot& s : c.slots) {
            m_out.WriteKeyword(SUBCOMPONENT);
            m_out.WriteString(s.desc.c_str());
            // The order must match the columns named in the comment above, since the numbers carry
            // no words of their own.
            for (int value : {s.posx, s.posy, s.posz, s.xsize, s.ysize, s.zsize, s.startlevel, s.levels})
                m_out.WriteInt(value);
            m_out.NewLine();
        }
        Close(END_OF_SUBCOMPONENTS);
    }
    if (!c.properties.empty()) {
        m_out.WriteKeyword(PROPERTIES);
        m_out.WriteComment("name type count data");
        m_out.AddIndent(2);
        for (const Property& p : c.properties) {
            m_out.WriteKeyword(PROPERTY);
            m_out.WriteString(p.name.c_str());
            // Indexed by the property's type, so the order follows the values of that enum and a
            // type outside 0 to 4 would read past the table. Types 0 and 3 are both written as
            // strings.
            static const int TYPE_WORD[5] = {CPT_STRING, CPT_INT, CPT_FLOAT, CPT_STRING, CPT_FILE};
            m_out.WriteKeyword(TYPE_WORD[p.type]);
            // Only the vector that belongs to the type counts; all types but Int and Float take
            // their values from strings.
            const size_t count = p.type == Property::Int     ? p.ints.size()
                                 : p.type == Property::Float ? p.floats.size()
                                                             : p.strings.size();
            m_out.WriteInt(int(count));
            for (size_t i = 0; i < count; ++i) {
                if (p.type == Property::Int) {
                    m_out.WriteInt(p.ints[i]);
                } else if (p.type == Property::Float) {
                    m_out.WriteFloat(p.floats[i]);
                } else {
                    // Each string goes on a line of its own, while numbers follow the count on the
                    // property's line. Two ints give the count 2 and both values on one line; two
                    // strings give three lines.
                    m_out.NewLine();
                    m_out.WriteString(p.strings[i].c_str());
                }
            }
            m_out.NewLine();
        }
        Close(END_OF_PROPERTIES);
    }
    Close(END_OF_COMPONENT);
}

void Writer::WriteTree(const Tree& tree)
{
    m_out.WriteKeyword(TREE);
    m_out.WriteString(tree.name.c_str());
    m_out.WriteInt(tree.inner ? 1 : 0);
    m_out.WriteInt(tree.building ? 1 : 0);
    m_out.WriteInt(tree.ownCollision ? 1 : 0);
    m_out.NewLine();
    // The TREE line carries a name and three flags, so Open cannot write it. The indent added here
    // is taken back by the Close at the end.
    m_out.AddIndent(2);
    m_out.WriteKeyword(LOGICAL_TYPE);
    m_out.WriteString(tree.logicalType.c_str());
    m_out.NewLine();
    WriteNode(tree.root);
    Close(END_OF_TREE);
}

void Writer::WriteNode(const Node& node)
{
    // Child nodes held in place are written first, depth first, so a node follows those it refers
    // to. If A holds B and B holds C, the order is C, B, A, and a tree's root comes last. Children
    // that name a tree are skipped. The nodes must not form a cycle, or the recursion would not
    // end.
    for (const std::vector<Child>& candidates : node.slots)
        for (const Child& child : candidates)
            if (child.tree.empty() && child.node)
                WriteNode(*child.node);
    Open(NODE);
    m_out.WriteKeyword(NAME);
    m_out.WriteString(node.component.c_str());
    m_out.NewLine();
    Open(SUBCOMPONENTS);
    const Component* component = Find(node.component);
    // A known component sets the number of SUBCOMPONENT entries, so they line up with its slots
    // even if the node fills fewer: with three slots and two candidates in the first, the counts
    // are 2, 0, 0. For a component not in this config the node's own slots are used.
    const size_t slots = component ? component->slots.size() : node.slots.size();
    for (size_t i = 0; i < slots; ++i) {
        // The check keeps the index inside node.slots when the component has more slots than the
        // node.
        const size_t candidates = i < node.slots.size() ? node.slots[i].size() : 0;
        m_out.WriteKeywordInt(SUBCOMPONENT, int(candidates));
        m_out.AddIndent(2);
        for (size_t k = 0; k < candidates; ++k)
            WriteChild(node.slots[i][k]);
        m_out.AddIndent(-2);
    }
    Close(END_OF_SUBCOMPONENTS);
    Close(END_OF_NODE);
}

void Writer::WriteChild(const Child& child)
{
    // A tree name takes precedence over a node. Without one, the child is named by its node's
    // component, or by an empty string if the node is null.
    if (child.tree.empty()) {
        m_out.WriteKeyword(COMP);
        m_out.WriteString(child.node ? child.node->component.c_str() : "");
    } else {
        m_out.WriteKeyword(TREE);
        m_out.WriteString(child.tree.c_str());
    }
    m_out.WriteFloat(child.rotation);
    m_out.WriteInt(child.mirror);
    m_out.WriteInt(child.inner ? 1 : 0);
    m_out.WriteInt(child.building ? 1 : 0);
    m_out.WriteInt(child.ownCollision ? 1 : 0);
    // Still on the same line: a candidate is one line from its COMP or TREE word to its logical
    // type.
    m_out.WriteKeyword(LOGICAL_TYPE);
    m_out.WriteString(child.logicalType.c_str());
    m_out.NewLine();
}

}   // namespace

// The stream writes to memory, and the result is its collected text. The Writer is a temporary
// that ends with its statement, so its references to the arguments and the stream stay valid
// throughout.
std::string ComponentsConfigText(const ComponentsConfig& config, const std::set<std::string>& shipped)
{
    MDSTextOutStream out(false);
    Writer(out, config, shipped).Write();
    return out.MemoryText();
}

}   // namespace mapgen
