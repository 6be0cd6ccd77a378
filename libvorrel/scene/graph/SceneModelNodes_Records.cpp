// The records of the model-node kinds in scene files: DUMMY_MODEL_LEAF (material position, mesh index
// in the model or the mesh itself), MODEL_LEAF around it, the dummy-model node's body (preceded by
// DUMMY_MODEL_NODE, so that the node reads back wherever it stands) and MODEL_NODE with its helpers.
// Material positions index the tables of the scene's material file and are checked against them.

#include "libvorrel/scene/graph/SceneModelNodes.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/SceneResources.h"
#include "libvorrel/render/materials/MaterialManager.h"
#include "libvorrel/render/materials/MaterialSource.h"
#include "libvorrel/render/mesh/MeshBase.h"
#include "libvorrel/render/mesh/MeshManager.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "libvorrel/render/model/Helper.h"
#include "libvorrel/render/model/ModelManager.h"
#include "libvorrel/scene/graph/SceneNodeRecords.h"
#include "olk/LogFacility.h"

#include <memory>
#include <vector>

namespace {

// Each record kind has its own numbering from 1, so a number means something only under the table
// it was made for: 1 is DUMMY_MODEL_LEAF here but MODEL_LEAF in ModelLeafWord, and NODE is 7 here
// but 3 in BodyWord. Install the matching table before reading or writing a word.
enum LeafWord
{
    D_DUMMY_MODEL_LEAF = 1, D_MAT_ID_REF, D_DUMMY_MAT_ID_REF, D_MODEL_INDEX, D_END_OF_DUMMY_MODEL_LEAF, D_MESH,
    D_NODE, D_VALID_MESH,
};

// The table is built on the first call and kept for the rest of the run, so the reference stays
// valid after the call returns. The other three table functions work the same way.
KeywordTable& LeafKeywords()
{
    static KeywordTable table{{D_DUMMY_MODEL_LEAF, "DUMMY_MODEL_LEAF"}, {D_MAT_ID_REF, "MAT_ID_REF"},
                              {D_DUMMY_MAT_ID_REF, "DUMMY_MAT_ID_REF"}, {D_MODEL_INDEX, "MODEL_INDEX"},
                              {D_END_OF_DUMMY_MODEL_LEAF, "END_OF_DUMMY_MODEL_LEAF"}, {D_MESH, "MESH"},
                              {D_NODE, "NODE"}, {D_VALID_MESH, "VALID_MESH"}};
    return table;
}

enum ModelLeafWord { L_MODEL_LEAF = 1, L_END_OF_MODEL_LEAF, L_DUMMY_MODEL_LEAF };

KeywordTable& ModelLeafKeywords()
{
    static KeywordTable table{{L_MODEL_LEAF, "MODEL_LEAF"}, {L_END_OF_MODEL_LEAF, "END_OF_MODEL_LEAF"},
                              {L_DUMMY_MODEL_LEAF, "DUMMY_MODEL_LEAF"}};
    return table;
}

enum BodyWord { B_FILENAME = 1, B_END_OF_DUMMY_MODEL_NODE, B_NODE, B_DUMMY_MODEL_NODE };

KeywordTable& BodyKeywords()
{
    static KeywordTable table{{B_FILENAME, "FILENAME"}, {B_END_OF_DUMMY_MODEL_NODE, "END_OF_DUMMY_MODEL_NODE"},
                              {B_NODE, "NODE"}, {B_DUMMY_MODEL_NODE, "DUMMY_MODEL_NODE"}};
    return table;
}

enum ModelWord
{
    M_MODEL_NODE = 1, M_HELPERS, M_END_OF_HELPERS, M_HELPER, M_BASIC_HELPER, M_DUMMY_MODEL_NODE, M_END_OF_MODEL_NODE,
};

KeywordTable& ModelKeywords()
{
    static KeywordTable table{{M_MODEL_NODE, "MODEL_NODE"}, {M_HELPERS, "HELPERS"},
                              {M_END_OF_HELPERS, "END_OF_HELPERS"}, {M_HELPER, "HELPER"},
                              {M_BASIC_HELPER, "BASIC_HELPER"}, {M_DUMMY_MODEL_NODE, "DUMMY_MODEL_NODE"},
                              {M_END_OF_MODEL_NODE, "END_OF_MODEL_NODE"}};
    return table;
}

// Stands in for a null last word, because the result goes straight into a %s of the error reports.
const char* LastWordOf(const Loader& loader)
{
    return loader.LastWord() ? loader.LastWord() : "<end of input>";
}

// The position that the next leaf takes in a material table; -1 when the table has run out.
int TakePosition(const std::vector<int>* table, int& counter)
{
    // The counter advances even when there is no table or it has run out, so each call uses up one
    // position. With a table {4, 7} and the counter at 1 the call gives 7; the next call gives -1
    // and leaves the counter at 3.
    const int index = counter++;
    return table && index >= 0 && index < int(table->size()) ? (*table)[size_t(index)] : -1;
}

// The runtime id of a material-file position: 0 for -1, -2 (reported) outside the table.
int MaterialAt(const std::vector<int>* ids, int position)
{
    // The writer puts -1 here when TakePosition found no entry. The answer 0 differs from the -1
    // with which LoadLeafRecord marks "no material reference read", so such a leaf still goes on
    // to set material 0 and look for its mesh.
    if (position == -1)
        return 0;
    // A missing table counts as one with 0 entries, so any position other than -1 is reported.
    if (!ids || position < 0 || position >= int(ids->size())) {
        OLK_REPORT("material position %d outside the material file's %d entries", position,
                   ids ? int(ids->size()) : 0);
        return -2;
    }
    return (*ids)[size_t(position)];
}

}  // namespace

// --- DUMMY_MODEL_LEAF and MODEL_LEAF ----------------------------------------------------------------

int SceneDummyModelLeaf::Save(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    // A transient leaf counts as saved without writing anything. Returning before SaveLeafRecord
    // also leaves the material counters alone, so it uses up no position.
    if (m_flags & FLAG_TRANSIENT)
        return 0;
    return SaveLeafRecord(out, args);
}

// Shared by both leaf kinds: SceneModelLeaf puts its own record around this one. The transient
// flag is not tested here; the callers do that before they write their first word.
int SceneDummyModelLeaf::SaveLeafRecord(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    out.SetKeywordTable(LeafKeywords());
    out.WriteKeywordLine(D_DUMMY_MODEL_LEAF);
    // A leaf without a mesh writes neither a material position nor a model index, and takes
    // nothing from the counters.
    if (m_mesh) {
        // A leaf without material (-1) takes no position: the tables hold only real materials.
        if (m_materialId >= 0)
            out.WriteKeywordInt(D_MAT_ID_REF, TakePosition(args.materialIndex, args.materialCounter));
        else if (m_materialId < -1)
            out.WriteKeywordInt(D_DUMMY_MAT_ID_REF, TakePosition(args.dummyIndex, args.dummyCounter));
        if (m_parent && (m_parent->GetType() & 0x4)) {
            // The index counts only the siblings before this leaf whose type has bit 0x2. For
            // children leaf, other node, leaf, the second leaf gets index 1, not 2. The reader
            // passes this number to FindMesh, so the order of the leaves under their parent
            // matters.
            int index = 0;
            for (const SceneNode* sibling : m_parent->GetChildren()) {
                if (sibling == this)
                    break;
                if (sibling->GetType() & 0x2)
                    ++index;
            }
            out.WriteKeywordInt(D_MODEL_INDEX, index);
        }
    }
    if (SaveNodeRecord(out, args) != 0)
        return -1;
    // The node record is written by other code that may install its own keyword table, so the
    // leaf's table is put back before its next word.
    out.SetKeywordTable(LeafKeywords());
    // The mesh itself is written only when it no longer is the model's own, for example after
    // ApplyLightmapMeshes. Otherwise the model name and index are enough to find it again.
    if (m_meshReplaced && m_mesh) {
        out.WriteKeywordLine(D_MESH);
        m_mesh->Save(out);
        out.SetKeywordTable(LeafKeywords());
    }
    out.WriteKeywordLine(D_END_OF_DUMMY_MODEL_LEAF);
    return 0;
}

int SceneDummyModelLeaf::Load(Loader& loader, SceneNodeLoadArgs& args)
{
    return LoadLeafRecord(loader, args);
}

// The material and the model index are only collected while the words are read, and are applied at
// END_OF_DUMMY_MODEL_LEAF, when the node record with the names has been read too. A MESH is
// attached at once, which makes the search by name at the end unnecessary.
int SceneDummyModelLeaf::LoadLeafRecord(Loader& loader, SceneNodeLoadArgs& args)
{
    const SceneResources resources = SceneResources::Get();
    loader.SetKeywordTable(LeafKeywords());
    if (loader.ReadKeyword() != D_DUMMY_MODEL_LEAF)
        return OLK_REPORT("DUMMY_MODEL_LEAF expected, \"%s\" found", LastWordOf(loader));
    // Stays 0 when the record has no MODEL_INDEX, as for a leaf saved under a parent without type
    // bit 0x4.
    int modelIndex = 0;
    int materialId = -1;
    MaterialSource* source = m_materialSource;
    for (;;) {
        loader.SetKeywordTable(LeafKeywords());
        const int word = loader.ReadKeyword();
        switch (word) {
        case D_MAT_ID_REF:
        case D_DUMMY_MAT_ID_REF: {
            // The word selects both the id table and the material source, and the two must go
            // together: the same position, say 3, names different materials in the two tables.
            const bool dummy = word == D_DUMMY_MAT_ID_REF;
            materialId = MaterialAt(dummy ? args.dummyIds : args.materialIds, loader.ReadInt());
            if (materialId == -2)
                return -1;
            source = dummy ? resources.simpleMaterials : static_cast<MaterialSource*>(resources.materials);
            if (!source)
                return OLK_REPORT("no material list to take material %d from", materialId);
            break;
        }
        case D_MODEL_INDEX: modelIndex = loader.ReadInt(); break;
        case D_NODE:
            // LoadNodeRecord expects to read the NODE word itself, so it is handed back first.
            loader.PushBack();
            if (LoadNodeRecord(loader, args) != 0)
                return -1;
            break;
        case D_MESH: {
            if (!resources.meshes)
                return OLK_REPORT("no mesh manager for the MESH of leaf \"%s\"", m_name.c_str());
            MeshBase* mesh = resources.meshes->CreateMesh(0, 0);
            if (!mesh)
                return OLK_REPORT("no mesh could be made for leaf \"%s\"", m_name.c_str());
            // The leaf takes over the new mesh's reference before the mesh is read. If reading
            // fails, the mesh already has an owner that releases it, and nothing has to be undone
            // here.
            SetMesh(mesh, resources.meshes);
            if (mesh->Load(loader) != 0)
                return OLK_REPORT("the MESH of leaf \"%s\" could not be read", m_name.c_str());
            // Marks the mesh as the leaf's own, so that a later save writes it out again.
            m_meshReplaced = true;
            break;
        }
        case D_END_OF_DUMMY_MODEL_LEAF: {
            // No material reference was read, which is how a leaf without a mesh is saved. The
            // record ends successfully with no material set and no mesh looked up.
            if (materialId == -1)
                return 0;
            // The source goes in before SetMaterial, because the leaf's material reference is held
            // in m_materialSource.
            m_materialSource = source;
            SetMaterial(materialId);
            if (!m_mesh && resources.meshes) {
                MeshBase* mesh = resources.meshes->FindMesh(m_interName.c_str(), modelIndex);
                // The mesh manager is asked first, so the model is loaded only when its mesh is
                // not there yet. An empty model name skips the load and ends in the report below.
                if (!mesh && resources.models && m_interName.c_str()[0]) {
                    BasicModelBase* model = resources.models->Load(m_interName.c_str(), true);
                    if (!model)
                        return OLK_REPORT("model %s of leaf \"%s\" could not be loaded", m_interName.c_str(),
                                          m_name.c_str());
                    // The second search has to come before the model is released, while the model
                    // still holds its meshes.
                    mesh = resources.meshes->FindMesh(m_interName.c_str(), modelIndex);
                    resources.models->ReleaseModel(model, false);
                }
                if (mesh)
                    SetMesh(mesh, resources.meshes);
            }
            // Once a material was named, a mesh is required: a leaf that got one neither from MESH
            // nor by name fails the load.
            if (!m_mesh)
                return OLK_REPORT("no mesh %d of model \"%s\" for leaf \"%s\"", modelIndex, m_interName.c_str(),
                                  m_name.c_str());
            return 0;
        }
        default: return OLK_REPORT("unexpected keyword \"%s\" in DUMMY_MODEL_LEAF", LastWordOf(loader));
        }
    }
}

int SceneModelLeaf::Save(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    // Tested here as well because SaveLeafRecord does not look at the flag, and the test must come
    // before MODEL_LEAF is written.
    if (m_flags & FLAG_TRANSIENT)
        return 0;
    out.SetKeywordTable(ModelLeafKeywords());
    out.WriteKeywordLine(L_MODEL_LEAF);
    if (SaveLeafRecord(out, args) != 0)
        return -1;
    // SaveLeafRecord leaves its own table installed, in which 2 is MAT_ID_REF. Without this line
    // END_OF_MODEL_LEAF, also 2, would be written as the wrong word.
    out.SetKeywordTable(ModelLeafKeywords());
    out.WriteKeywordLine(L_END_OF_MODEL_LEAF);
    return 0;
}

int SceneModelLeaf::Load(Loader& loader, SceneNodeLoadArgs& args)
{
    loader.SetKeywordTable(ModelLeafKeywords());
    if (loader.ReadKeyword() != L_MODEL_LEAF)
        return OLK_REPORT("MODEL_LEAF expected, \"%s\" found", LastWordOf(loader));
    for (;;) {
        loader.SetKeywordTable(ModelLeafKeywords());
        switch (loader.ReadKeyword()) {
        case L_DUMMY_MODEL_LEAF:
            // LoadLeafRecord checks for DUMMY_MODEL_LEAF itself, so the word must be given back.
            loader.PushBack();
            if (LoadLeafRecord(loader, args) != 0)
                return -1;
            break;
        case L_END_OF_MODEL_LEAF: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in MODEL_LEAF", LastWordOf(loader));
        }
    }
}

// --- the dummy-model node's body and MODEL_NODE ---------------------------------------------------------

int SceneDummyModelNode::Save(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    if (m_flags & FLAG_TRANSIENT)
        return 0;
    return SaveBody(out, args);
}

// Writes the opening word as well as the body, so SceneModelNode can call it inside its own
// record. As with the leaves, the callers test the transient flag.
int SceneDummyModelNode::SaveBody(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    out.SetKeywordTable(BodyKeywords());
    out.WriteKeywordLine(B_DUMMY_MODEL_NODE);
    out.IncIndent();
    out.WriteKeywordString(B_FILENAME, m_fileName.c_str());
    if (SaveNodeRecord(out, args) != 0)
        return -1;
    out.SetKeywordTable(BodyKeywords());
    out.DecIndent();
    out.WriteKeywordLine(B_END_OF_DUMMY_MODEL_NODE);
    return 0;
}

int SceneDummyModelNode::Load(Loader& loader, SceneNodeLoadArgs& args)
{
    loader.SetKeywordTable(BodyKeywords());
    if (loader.ReadKeyword() != B_DUMMY_MODEL_NODE)
        return OLK_REPORT("DUMMY_MODEL_NODE expected, \"%s\" found", LastWordOf(loader));
    return LoadBody(loader, args);
}

// Starts after DUMMY_MODEL_NODE, which the caller must have consumed, and reads through the
// closing word. The name is cleared first, so a body without FILENAME or a name in its node record
// does not keep an earlier one.
int SceneDummyModelNode::LoadBody(Loader& loader, SceneNodeLoadArgs& args)
{
    m_interName = "";
    for (;;) {
        loader.SetKeywordTable(BodyKeywords());
        switch (loader.ReadKeyword()) {
        case B_NODE:
            loader.PushBack();
            if (LoadNodeRecord(loader, args) != 0)
                return -1;
            break;
        case B_FILENAME: m_interName = loader.ReadToken() ? loader.TokenBuffer() : ""; break;
        case B_END_OF_DUMMY_MODEL_NODE: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in a dummy-model node", LastWordOf(loader));
        }
    }
}

int SceneModelNode::Save(MDSOutStream& out, SceneNodeSaveArgs& args)
{
    if (m_flags & FLAG_TRANSIENT)
        return 0;
    out.SetKeywordTable(ModelKeywords());
    out.WriteKeywordLine(M_MODEL_NODE);
    // A node without helpers writes no HELPERS block at all, and the reader accepts that.
    if (!m_helpers.empty()) {
        out.WriteKeywordInt(M_HELPERS, int(m_helpers.size()));
        out.IncIndent();
        for (const std::unique_ptr<Helper>& helper : m_helpers) {
            // The word written decides the class made on loading: BASIC_HELPER gives a Helper,
            // HELPER a LinkedHelper. Kinds 1 and 2 share a word.
            const int kind = helper->GetKind();
            if (kind == 0)
                out.WriteKeyword(M_BASIC_HELPER);
            else if (kind == 1 || kind == 2)
                out.WriteKeyword(M_HELPER);
            helper->Save(out);
            out.SetKeywordTable(ModelKeywords());
        }
        out.DecIndent();
        out.WriteKeywordLine(M_END_OF_HELPERS);
    }
    if (SaveBody(out, args) != 0)
        return -1;
    // SaveBody has left the body table installed, and that table has no entry 7 for
    // END_OF_MODEL_NODE.
    out.SetKeywordTable(ModelKeywords());
    out.WriteKeywordLine(M_END_OF_MODEL_NODE);
    return 0;
}

int SceneModelNode::Load(Loader& loader, SceneNodeLoadArgs& args)
{
    loader.SetKeywordTable(ModelKeywords());
    if (loader.ReadKeyword() != M_MODEL_NODE)
        return OLK_REPORT("MODEL_NODE expected, \"%s\" found", LastWordOf(loader));
    m_interName = "";
    for (;;) {
        loader.SetKeywordTable(ModelKeywords());
        switch (loader.ReadKeyword()) {
        case M_HELPERS:
            // The count is read only to get past it. The list ends at END_OF_HELPERS, so a count
            // that differs from the number of helpers does no harm.
            loader.ReadInt();
            for (bool done = false; !done;) {
                loader.SetKeywordTable(ModelKeywords());
                const int word = loader.ReadKeyword();
                if (word == M_END_OF_HELPERS) {
                    done = true;
                    continue;
                }
                if (word != M_HELPER && word != M_BASIC_HELPER)
                    return OLK_REPORT("unexpected keyword \"%s\" in HELPERS", LastWordOf(loader));
                // The unique_ptr frees a helper whose reading fails; only fully read helpers join
                // the list, in file order, which sets their indexes.
                std::unique_ptr<Helper> helper(word == M_HELPER ? new LinkedHelper : new Helper);
                if (helper->Load(loader) != 0)
                    return OLK_REPORT("a helper of model node \"%s\" could not be read", m_name.c_str());
                m_helpers.push_back(std::move(helper));
            }
            break;
        case M_DUMMY_MODEL_NODE:
            // Unlike the leaf case there is no PushBack, because LoadBody begins after the word
            // just read.
            if (LoadBody(loader, args) != 0)
                return -1;
            break;
        case M_END_OF_MODEL_NODE: return 0;
        default: return OLK_REPORT("unexpected keyword \"%s\" in MODEL_NODE", LastWordOf(loader));
        }
    }
}
