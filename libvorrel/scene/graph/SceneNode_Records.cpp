// The records of scene nodes in scene files: the NODE record of every node, its CHILDS block and the
// LIGHT_NODE and PARTICLE_NODE records. Nodes are written by handle (STREAM_ID 1, 2, … of one save); a tree file is
// named after the scene and the handle. Loaded data never becomes an address: DATA is kept as a
// plain value and conversion entries name their nodes by handle until the scene resolves them.

#include "libvorrel/scene/graph/SceneNode.h"

#include "libvorrel/bsp/BSPTree.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/render/ParticleManager.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/scene/graph/SceneNodeRecords.h"
#include "libvorrel/scene/particles/ParticleInterface.h"
#include "libvorrel/scene/particles/SceneParticleNode.h"
#include "libvorrel/scene/rendering/Light.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Ids of the words of the NODE record. They pair with the strings in NodeKeywords(), which both
// Save and Load select, so a word added here needs its string there and a case in LoadNodeRecord,
// where a word without a case ends the load with a report.
enum NodeWord
{
    N_NODE = 1, N_NAME, N_INTER_NAME, N_FILE_NAME, N_TYPE, N_FLAGS, N_REND_MODE_TYPE, N_STREAM_ID, N_FILENAME,
    N_SHARED, N_BODY, N_TRANSF_MATRIX, N_HELPER_NUM, N_CHILDS, N_END_OF_CHILDS, N_END_OF_NODE, N_HIDDEN,
    N_DISABLED, N_OPTIMIZED, N_TRANSFORMED_TREE, N_BSPTREE_FILE, N_BSPTREE_RELFILE, N_TREE_CONV,
    N_END_OF_TREE_CONV, N_BOUNDBOX, N_MAX_VISIBLE_DISTANCE, N_DATA, N_MODEL, N_PARTICLE, N_MODEL_CURRENT,
    N_END_OF_BODY, N_ROOT_GRAPHIC_OPT, N_BSPTREE,
};

// One table serves writing and reading, so changing a string here changes what is saved and also
// makes existing scene files unreadable. It is built at the first call and lives until the program
// ends.
KeywordTable& NodeKeywords()
{
    static KeywordTable table{
        {N_NODE, "NODE"}, {N_NAME, "NAME"}, {N_INTER_NAME, "INTER_NAME"}, {N_FILE_NAME, "FILE_NAME"},
        {N_TYPE, "TYPE"}, {N_FLAGS, "FLAGS"}, {N_REND_MODE_TYPE, "REND_MODE_TYPE"}, {N_STREAM_ID, "STREAM_ID"},
        {N_FILENAME, "FILENAME"}, {N_SHARED, "SHARED"}, {N_BODY, "BODY"}, {N_TRANSF_MATRIX, "TRANSF_MATRIX"},
        {N_HELPER_NUM, "HELPER_NUM"}, {N_CHILDS, "CHILDS"}, {N_END_OF_CHILDS, "END_OF_CHILDS"},
        {N_END_OF_NODE, "END_OF_NODE"}, {N_HIDDEN, "HIDDEN"}, {N_DISABLED, "DISABLED"},
        {N_OPTIMIZED, "OPTIMIZED"}, {N_TRANSFORMED_TREE, "TRANSFORMED_TREE"}, {N_BSPTREE_FILE, "BSPTREE_FILE"},
        {N_BSPTREE_RELFILE, "BSPTREE_RELFILE"}, {N_TREE_CONV, "TREE_CONV"},
        {N_END_OF_TREE_CONV, "END_OF_TREE_CONV"}, {N_BOUNDBOX, "BOUNDBOX"},
        {N_MAX_VISIBLE_DISTANCE, "MAX_VISIBLE_DISTANCE"}, {N_DATA, "DATA"}, {N_MODEL, "MODEL"},
        {N_PARTICLE, "PARTICLE"}, {N_MODEL_CURRENT, "MODEL_CURRENT"}, {N_END_OF_BODY, "END_OF_BODY"},
        {N_ROOT_GRAPHIC_OPT, "ROOT_GRAPHIC_OPT"}, {N_BSPTREE, "BSPTREE"},
    };
    return table;
}

// Numbering restarts at 1 in each of the three enums, so an id has meaning only with its own table
// selected: 2 is END_OF_LIGHT_NODE here but NAME in the NODE table. That is why the code below
// selects a table again after every nested record.
enum LightNodeWord { LN_LIGHT_NODE = 1, LN_END_OF_LIGHT_NODE, LN_LIGHT, LN_NODE };

KeywordTable& LightNodeKeywords()
{
    static KeywordTable table{{LN_LIGHT_NODE, "LIGHT_NODE"}, {LN_END_OF_LIGHT_NODE, "END_OF_LIGHT_NODE"},
                              {LN_LIGHT, "LIGHT"}, {LN_NODE, "NODE"}};
    return table;
}

enum ParticleNodeWord { PN_PARTICLE_NODE = 1, PN_FILENAME, PN_END_OF_PARTICLE_NODE, PN_NODE };

KeywordTable& ParticleNodeKeywords()
{
    static KeywordTable table{{PN_PARTICLE_NODE, "PARTICLE_NODE"}, {PN_FILENAME, "FILENAME"},
                              {PN_END_OF_PARTICLE_NODE, "END_OF_PARTICLE_NODE"}, {PN_NODE, "NODE"}};
    return table;
}

// For report texts: the word can be null at the end of the input, and a null pointer must not
// reach a %s.
const char* LastWordOf(const Loader& loader)
{
    return loader.LastWord() ? loader.LastWord() : "<end of input>";
}

// "%s/%s" of directory and name; the name alone when the directory is empty.
std::string JoinPath(const char* directory, const char* name)
{
    if (!directory || !*directory)
        return name;
    return std::string(directory) + "/" + name;
}

// A tree read from the archive (file), or inline from the record; null (reported) when it fails.
BSPTree* LoadTree(Loader& loader, SceneNodeLoadArgs& args, const std::string* file)
{
    // The unique_ptr frees the tree when reading fails; on success release() hands it to the
    // caller, who then has to keep or delete it.
    std::unique_ptr<BSPTree> tree(args.scene ? args.scene->CreateBSPTree() : new BSPTree);
    const int result = file ? tree->LoadFile(file->c_str()) : tree->Load(loader);
    if (result != 0) {
        OLK_REPORT("BSP tree %s could not be read", file ? file->c_str() : "record");
        return nullptr;
    }
    return tree.release();
}

}  // namespace

// Checks the path part by part, splitting at both kinds of slash. "maps/../x" gives parts of
// length 4 and 2 and is refused at the second, while "a..b" is one part of length 4 and passes.
// Null and empty paths are refused, so callers need no check of their own for a missing name.
bool IsSafeRecordPath(const char* path)
{
    if (!path || !*path || path[0] == '/' || path[0] == '\\')
        return false;
    if (std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return false;
    const char* part = path;
    for (;;) {
        const size_t length = std::strcspn(part, "/\\");
        if (length == 2 && part[0] == '.' && part[1] == '.')
            return false;
        if (part[length] == 0)
            return true;
        part += length + 1;
    }
}

// --- writing ----------------------------------------------------------------------------------------

int SceneNode::Save(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    return SaveNodeRecord(out, args);
}

// Writes the part that all node kinds share; the light and particle nodes call it between their
// own opening and closing words. A transient node writes nothing and reports success, and its
// children are left out with it. The handles must be assigned before the save starts, as nothing
// here sets them. A nonzero result leaves the record open in the stream, without END_OF_NODE.
int SceneNode::SaveNodeRecord(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    if (m_flags & FLAG_TRANSIENT)
        return 0;
    out.SetKeywordTable(NodeKeywords());
    out.WriteKeywordLine(N_NODE);
    out.IncIndent();
    out.WriteKeywordInt(N_STREAM_ID, m_streamId);
    if (m_name.c_str()[0])
        out.WriteKeywordString(N_NAME, m_name);
    if (m_interName.c_str()[0])
        out.WriteKeywordString(N_INTER_NAME, m_interName);
    if (m_fileName.c_str()[0])
        out.WriteKeywordString(N_FILE_NAME, m_fileName);
    // Optional parts are left out when they hold nothing, and the reader then keeps what the node
    // already has. HIDDEN, FLAGS, REND_MODE_TYPE and DATA are written for each node.
    if (m_local) {
        out.WriteKeywordLine(N_TRANSF_MATRIX);
        out.WriteMatrixLine(m_local->m);
    }
    // The minimum corner comes first, then the maximum; LoadNodeRecord reads the six numbers in
    // this order.
    if (IsBoxValid(m_box)) {
        out.WriteKeyword(N_BOUNDBOX);
        out.Write3FloatsOpen(&m_box.min.x);
        out.Write3Floats(&m_box.max.x);
    }
    if (m_helperIndex != -1)
        out.WriteKeywordInt(N_HELPER_NUM, m_helperIndex);
    out.WriteKeywordBool(N_HIDDEN, m_hidden);
    if (m_disabled)
        out.WriteKeywordBool(N_DISABLED, true);
    if (m_optimized)
        out.WriteKeywordBool(N_OPTIMIZED, true);
    // The flags go out as a signed number and come back through a cast to unsigned, so a set top
    // bit survives: 0x80000000 is written as -2147483648 and read as 0x80000000 again.
    out.WriteKeywordInt(N_FLAGS, int(m_flags));
    out.WriteKeywordInt(N_REND_MODE_TYPE, m_renderMode);
    // A held block's address means nothing in a file: only a plain value is kept.
    out.WriteKeywordInt(N_DATA, m_dataSize > 0 ? 0 : int(m_data));
    if (!m_children.empty()) {
        if (SaveChildren(out, args) != 0)
            return -1;
        out.SetKeywordTable(NodeKeywords());
    }
    if (m_bspTree) {
        char name[64];
        // Eight hexadecimal digits of the handle keep the names of one scene apart: base name
        // "yard" and handle 26 give "yard_0000001A.bspt". The suffix takes 14 characters, well
        // within the buffer.
        std::snprintf(name, sizeof name, "_%08X.bspt", unsigned(m_streamId));
        const std::string fileName = std::string(args.baseName) + name;
        const std::string path = JoinPath(args.directory, fileName.c_str());
        std::unique_ptr<MDSOutStream> tree(CreateMDSOutStream(args.fs, path.c_str(), args.binaryTrees, false));
        // The flag stays set in the shared arguments, so the caller can tell a failed tree file
        // from other failures after the recursion has unwound.
        if (!tree || !tree->IsOpen()) {
            args.failed = true;
            return OLK_REPORT("tree file %s could not be created", path.c_str());
        }
        tree->WriteHeader("");
        m_bspTree->Save(*tree, 1);
        // Destroys the tree's stream before the scene record goes on to name the file.
        tree.reset();
        out.SetKeywordTable(NodeKeywords());
        // Just the file name is stored, not the directory, so a scene and its tree files can be
        // moved together. The reader puts the scene file's own directory in front.
        out.WriteKeywordString(N_BSPTREE_RELFILE, fileName.c_str());
        out.WriteKeywordBool(N_TRANSFORMED_TREE, m_worldSpaceTree);
        if (m_conversion) {
            // One entry per leaf type. Types count from 1 because 0 means no hit in the queries,
            // so entry i belongs to type i + 1.
            const int n = m_bspTree->leafTypeCount;
            out.WriteKeywordInt(N_TREE_CONV, n);
            out.IncIndent();
            for (int i = 0; i < n; ++i) {
                // The entry may name a node that is written later in the walk, which works because
                // its handle already exists. Handle 0 stands for an entry without a node.
                const SceneNode* object = m_conversion[i].object;
                out.WriteInt(m_conversion[i].kind);
                out.WriteIntLine(object ? object->GetStreamId() : 0);
            }
            out.DecIndent();
            out.WriteKeywordLine(N_END_OF_TREE_CONV);
        }
    }
    out.DecIndent();
    out.WriteKeywordLine(N_END_OF_NODE);
    return 0;
}

// The children go through Save, not SaveNodeRecord, so that light and particle nodes write their
// own wrappers. With five children of which two are transient the count says 5 and three records
// follow; END_OF_CHILDS is what ends the block for the reader.
int SceneNode::SaveChildren(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    out.SetKeywordTable(NodeKeywords());
    out.WriteKeywordInt(N_CHILDS, int(m_children.size()));
    out.IncIndent();
    for (SceneNode* child : m_children) {
        if (child->HasFlag(FLAG_TRANSIENT))
            continue;
        if (child->Save(out, args) != 0)
            return -1;
    }
    // A light or particle child leaves its own table selected, in which END_OF_CHILDS has no
    // entry.
    out.SetKeywordTable(NodeKeywords());
    out.DecIndent();
    out.WriteKeywordLine(N_END_OF_CHILDS);
    return 0;
}

// --- reading ----------------------------------------------------------------------------------------

int SceneNode::Load(Loader& loader, SceneNodeLoadArgs& args)
{
    return LoadNodeRecord(loader, args);
}

// Reads words in whatever order they come until END_OF_NODE, which is the one way to success.
// Tree, conversion table and handles are gathered in locals and given to the node at the end,
// since they can be checked against each other only when all are known. Everything else goes
// straight into the members, so after a failure the node is partly filled and the caller should
// discard it.
int SceneNode::LoadNodeRecord(Loader& loader, SceneNodeLoadArgs& args)
{
    loader.SetKeywordTable(NodeKeywords());
    m_scene = args.scene;
    // A record without STREAM_ID keeps handle 0, the value that conversion entries use for no
    // node.
    m_streamId = 0;
    m_recullMask = ALL_VIEWS;
    // DISABLED is written only when true, so its absence has to mean false.
    m_disabled = false;
    // Both are owned here until END_OF_NODE, so each early return frees them.
    std::unique_ptr<BSPTree> tree;
    std::unique_ptr<BSPConversionEntry[]> table;
    int tableSize = 0;
    std::vector<int> tableIds;
    bool worldSpace = false;
    if (loader.ReadKeyword() != N_NODE)
        return OLK_REPORT("NODE expected, \"%s\" found", LastWordOf(loader));
    for (;;) {
        const int word = loader.ReadKeyword();
        switch (word) {
        case N_NAME: m_name = loader.ReadToken(); break;
        case N_FILE_NAME: m_fileName = loader.ReadToken(); break;
        case N_INTER_NAME: m_interName = loader.ReadToken(); break;
        case N_SHARED: break;
        case N_TRANSF_MATRIX:
            // The matrix is created on first need; a node without TRANSF_MATRIX in its record gets
            // none from here.
            if (!m_local)
                m_local = new Matrix4(MATRIX4_IDENTITY);
            loader.ReadMatrix(m_local->m);
            break;
        case N_HELPER_NUM: m_helperIndex = loader.ReadInt(); break;
        case N_FLAGS: m_flags = unsigned(loader.ReadInt()); break;
        case N_REND_MODE_TYPE: m_renderMode = loader.ReadInt(); break;
        case N_STREAM_ID: m_streamId = loader.ReadInt(); break;
        case N_DATA:
            // A plain value; the data size stays 0, so it is never taken for a block.
            if (m_dataSize > 0)
                delete[] reinterpret_cast<uint8_t*>(m_data);
            m_dataSize = 0;
            // The step through uint32_t stops sign extension where addresses have 64 bits: -1 is
            // kept as 0xFFFFFFFF and is written as -1 again by the next save.
            m_data = uintptr_t(uint32_t(loader.ReadInt()));
            break;
        case N_HIDDEN: m_hidden = loader.ReadBool(); break;
        case N_DISABLED: m_disabled = loader.ReadBool(); break;
        case N_OPTIMIZED: m_optimized = loader.ReadBool(); break;
        // The values of this word and the next are read and dropped; left in the input they would
        // be taken for the next keyword.
        case N_ROOT_GRAPHIC_OPT: loader.ReadBool(); break;
        case N_MAX_VISIBLE_DISTANCE: loader.ReadFloat(); break;
        case N_CHILDS:
            // The children share args, so their unresolved conversion entries collect in the same
            // pending list as this node's.
            if (LoadChildren(loader, args) < 0)
                return -1;
            // Reading the block leaves the one-word table of the child loop selected, in which the
            // rest of this record would be unknown.
            loader.SetKeywordTable(NodeKeywords());
            break;
        case N_TRANSFORMED_TREE: worldSpace = loader.ReadBool(); break;
        case N_BSPTREE_FILE:
        case N_BSPTREE_RELFILE:
        case N_BSPTREE: {
            BSPTree* loaded = nullptr;
            if (word == N_BSPTREE) {
                // The tree's own reader expects to see its opening word, so it is put back first.
                loader.PushBack();
                loaded = LoadTree(loader, args, nullptr);
            } else {
                const std::string name = loader.ReadToken() ? loader.TokenBuffer() : "";
                std::string path = name;
                if (word == N_BSPTREE_RELFILE) {
                    // BSPTREE_RELFILE names a file beside the scene file, so separators are
                    // refused before the directory is added. BSPTREE_FILE may contain folders and
                    // is used as it stands. Both end in the same path check below.
                    if (name.empty() || name.find_first_of("/\\") != std::string::npos || name == "..")
                        return OLK_REPORT("BSPTREE_RELFILE \"%s\" is not a plain file name", name.c_str());
                    char directory[260] = "";
                    olk::SplitPath(loader.FileName() ? loader.FileName() : "", directory, nullptr, nullptr,
                                   int(sizeof directory), 0, 0);
                    path = JoinPath(directory, name.c_str());
                }
                if (!IsSafeRecordPath(path.c_str()))
                    return OLK_REPORT("tree file \"%s\" lies outside the scene's folder", path.c_str());
                loaded = LoadTree(loader, args, &path);
            }
            if (!loaded)
                return -1;
            loader.SetKeywordTable(NodeKeywords());
            // The tree is not yet known to the node or the scene; a second tree word in the same
            // record replaces and frees the first.
            tree.reset(loaded);
            break;
        }
        case N_TREE_CONV: {
            const int n = loader.ReadInt();
            // Each entry takes two numbers from the input, so a count beyond what remains cannot
            // be right. Testing it first keeps a damaged count from causing a huge allocation.
            if (n < 0 || n > loader.Remaining())
                return OLK_REPORT("TREE_CONV count %d out of range", n);
            table.reset(new BSPConversionEntry[size_t(n)]);
            tableIds.assign(size_t(n), 0);
            tableSize = n;
            for (int i = 0; i < n; ++i) {
                table[size_t(i)].kind = loader.ReadInt();
                // The handle is kept beside the table, as the node it names may come later in the
                // file.
                tableIds[size_t(i)] = loader.ReadInt();
            }
            if (loader.ReadKeyword() != N_END_OF_TREE_CONV)
                return OLK_REPORT("END_OF_TREE_CONV expected, \"%s\" found", LastWordOf(loader));
            break;
        }
        case N_BOUNDBOX:
            m_box.min.x = loader.ReadFloat();
            m_box.min.y = loader.ReadFloat();
            m_box.min.z = loader.ReadFloat();
            m_box.max.x = loader.ReadFloat();
            m_box.max.y = loader.ReadFloat();
            m_box.max.z = loader.ReadFloat();
            break;
        case N_END_OF_NODE: {
            // Even a table of 0 entries counts here, because new[] of size zero still gives a
            // non-null pointer.
            if (table && !tree)
                return OLK_REPORT("TREE_CONV without a tree in node \"%s\"", m_name.c_str());
            if (tree) {
                // Every leaf type of the tree must have its entry in the table.
                const int highest = tree->root ? tree->root->MaxLeafType() : 0;
                // Queries look up type t at index t - 1 without a range check. A leaf of type 5
                // with a table of 4 entries would read index 4, past the end, so such a record is
                // refused. Spare entries do no harm, and a tree without a table is accepted, its
                // hits then going to the node itself.
                if (table && (tableSize < highest || tableSize < tree->leafTypeCount))
                    return OLK_REPORT("TREE_CONV of %d entries for leaf types up to %d", tableSize,
                                      std::max(highest, int(tree->leafTypeCount)));
                // The pointers go into the heap array, which stays where it is when release()
                // passes it on below. They hold as long as that array does, so the table must not
                // be replaced or freed before the pending entries are resolved.
                for (int i = 0; table && i < tableSize; ++i)
                    args.pending.push_back({&table[size_t(i)], tableIds[size_t(i)]});
                // The scene is told of the tree while the local pointer still holds it; the
                // release() below then gives up the local claim, so the tree is not deleted on
                // return.
                if (args.scene)
                    args.scene->AdoptLoadedTree(tree.get());
                SetBSPTree(tree.release(), table.release(), worldSpace, tableSize);
            }
            return 0;
        }
        default:
            return OLK_REPORT("unexpected keyword \"%s\" in NODE", LastWordOf(loader));
        }
    }
}

// Called with the CHILDS word already read and its count next. The depth is 0 at the outermost
// block, so 256 blocks can be open at once and the next one is refused. The result is held in a
// variable so that the depth goes down again on failure too.
int SceneNode::LoadChildren(Loader& loader, SceneNodeLoadArgs& args)
{
    static KeywordTable table{{N_END_OF_CHILDS, "END_OF_CHILDS"}};
    if (args.depth >= MAX_NODE_DEPTH)
        return OLK_REPORT("node records nest deeper than %d", MAX_NODE_DEPTH);
    loader.SetKeywordTable(table);
    loader.ReadInt();   // the writer's count includes transient children that were not written
    ++args.depth;
    const int result = LoadChildRecords(loader, args);
    --args.depth;
    return result;
}

// Recognises a single word, END_OF_CHILDS; whatever else comes is put back and left to the scene,
// which picks the node class from it. Each child reads its record through Load and may come back
// here for its own children.
int SceneNode::LoadChildRecords(Loader& loader, SceneNodeLoadArgs& args)
{
    static KeywordTable table{{N_END_OF_CHILDS, "END_OF_CHILDS"}};
    for (;;) {
        // Selected on every round, since the child just read has left another table behind.
        loader.SetKeywordTable(table);
        if (loader.ReadKeyword() == N_END_OF_CHILDS)
            return 0;
        loader.PushBack();
        if (!args.scene)
            return OLK_REPORT("child records need a scene");
        SceneNode* child = args.scene->CreateNodeFromRecord(loader);
        if (!child)
            return OLK_REPORT("unknown node record \"%s\"", LastWordOf(loader));
        // LoadNodeRecord sets the scene as well, but a light or particle record may hold no NODE
        // record, and such a child needs it too.
        child->m_scene = args.scene;
        child->m_parent = this;
        if (child->Load(loader, args) != 0) {
            // The child joins the list only after a complete load, so on failure it is deleted
            // without a link to a parent that never listed it.
            child->m_parent = nullptr;
            delete child;
            return -1;
        }
        m_children.push_back(child);
    }
}

// --- the light node -----------------------------------------------------------------------------------

int SceneLightNode::Save(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    // Tested here as well as in SaveNodeRecord, which would skip just the inner record and leave
    // an empty LIGHT_NODE wrapper in the file.
    if (m_flags & FLAG_TRANSIENT)
        return 0;
    out.SetKeywordTable(LightNodeKeywords());
    out.WriteKeywordLine(LN_LIGHT_NODE);
    out.IncIndent();
    if (m_light)
        m_light->Save(out);
    if (SaveNodeRecord(out, args) != 0)
        return -1;
    // SaveNodeRecord leaves the NODE table selected, where the id of END_OF_LIGHT_NODE, 2, would
    // be written as NAME.
    out.SetKeywordTable(LightNodeKeywords());
    out.DecIndent();
    out.WriteKeywordLine(LN_END_OF_LIGHT_NODE);
    return 0;
}

// Accepts the light and the node record in either order, and also without one of them. Each is
// recognised by its first word, which is then put back because the nested reader checks for it
// itself.
int SceneLightNode::Load(Loader& loader, SceneNodeLoadArgs& args)
{
    loader.SetKeywordTable(LightNodeKeywords());
    if (loader.ReadKeyword() != LN_LIGHT_NODE)
        return OLK_REPORT("LIGHT_NODE expected, \"%s\" found", LastWordOf(loader));
    for (;;) {
        loader.SetKeywordTable(LightNodeKeywords());
        switch (loader.ReadKeyword()) {
        case LN_LIGHT: {
            loader.PushBack();
            // A light that fails to load is freed here and never reaches the node.
            auto light = std::make_unique<Light>();
            if (light->Load(loader) != 0)
                return -1;
            SetLight(light.release());
            break;
        }
        case LN_NODE:
            loader.PushBack();
            if (LoadNodeRecord(loader, args) != 0)
                return -1;
            break;
        case LN_END_OF_LIGHT_NODE: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in LIGHT_NODE", LastWordOf(loader));
        }
    }
}

// --- the particle node --------------------------------------------------------------------------------

int SceneParticleNode::Save(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    // As for the light node, this keeps an empty wrapper out of the file.
    if (m_flags & FLAG_TRANSIENT)
        return 0;
    out.SetKeywordTable(ParticleNodeKeywords());
    out.WriteKeywordLine(PN_PARTICLE_NODE);
    out.IncIndent();
    // The instance carries the name of the file its definition came from.
    if (m_system && m_system->GetName() && m_system->GetName()[0])
        out.WriteKeywordString(PN_FILENAME, m_system->GetName());
    if (SaveNodeRecord(out, args) != 0)
        return -1;
    // Under the NODE table the closing id, 3, would come out as INTER_NAME.
    out.SetKeywordTable(ParticleNodeKeywords());
    out.DecIndent();
    out.WriteKeywordLine(PN_END_OF_PARTICLE_NODE);
    return 0;
}

// Works like the light node's reader, but the effect is named by file and fetched from the
// particle manager instead of being read from the record.
int SceneParticleNode::Load(Loader& loader, SceneNodeLoadArgs& args)
{
    loader.SetKeywordTable(ParticleNodeKeywords());
    if (loader.ReadKeyword() != PN_PARTICLE_NODE)
        return OLK_REPORT("PARTICLE_NODE expected, \"%s\" found", LastWordOf(loader));
    for (;;) {
        loader.SetKeywordTable(ParticleNodeKeywords());
        switch (loader.ReadKeyword()) {
        case PN_FILENAME: {
            // A missing token becomes an empty name, which the path check refuses.
            const std::string name = loader.ReadToken() ? loader.TokenBuffer() : "";
            if (!IsSafeRecordPath(name.c_str()))
                return OLK_REPORT("particle file \"%s\" lies outside the archive's folders", name.c_str());
            // A manager the node already has is kept; the shared one is just the fallback.
            if (!m_particles)
                m_particles = SceneResources::Get().particles;
            if (!m_particles)
                return OLK_REPORT("no particle manager to load %s", name.c_str());
            // Lets go of the system held so far before the pointer is overwritten, which also
            // covers a second FILENAME in one record.
            ReleaseSystem();
            // The node's own instance; box, inter name and flags come from the NODE record. A file
            // that gives no system leaves the node without one, as a missing effect should not stop
            // the scene.
            m_system = static_cast<ParticleInterface*>(m_particles->LoadParticle(name.c_str(), true, false));
            break;
        }
        case PN_NODE:
            loader.PushBack();
            if (LoadNodeRecord(loader, args) != 0)
                return -1;
            break;
        case PN_END_OF_PARTICLE_NODE: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in PARTICLE_NODE", LastWordOf(loader));
        }
    }
}
