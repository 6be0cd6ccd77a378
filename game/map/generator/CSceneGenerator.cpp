/*
 * Chooses one layout from a scene's trees of component nodes and turns it into areas and particle
 * nodes. The choice travels as a short text: one function draws it at random while walking the
 * selected tree, another walks in the same order and sets the choices from the text, so the two
 * walks must stay in step. Areas and particles follow the chosen children, so the choices have to
 * be settled first. The random state is shared by the process, and Clear discards it along with
 * the trees, components and areas.
 */
#include "game/map/generator/CSceneGenerator.h"

#include "game/map/areas/CAreasMng.h"
#include "game/map/paths/CNodeInfo.h"
#include "game/strat/core/StratServices.h"
#include "libvorrel/core/math/CRandomGenerator.h"
#include "libvorrel/core/math/Matrix4.h"
#include "libvorrel/scene/graph/SceneNode.h"
#include "libvorrel/scene/uscene/UScene.h"
#include "olk/LogFacility.h"

namespace {

// One state for every generator of the process: replays depend on the order of its draws.
std::unique_ptr<int32_t> s_randomState;

} // namespace

CSceneGenerator::CSceneGenerator()
    : areaSet(std::make_unique<CAreasMng>())
{
}

CSceneGenerator::~CSceneGenerator()
{
    CSceneGenerator::Clear();
}

// Seeded on first use and kept until FreeRandomState. A reference held across Clear dangles, so
// fetch it anew.
int32_t& CSceneGenerator::RandomState()
{
    if (!s_randomState)
        s_randomState = std::make_unique<int32_t>(IStratServices::Get().NewRandomSeed());
    return *s_randomState;
}

bool CSceneGenerator::HasRandomState()
{
    return s_randomState != nullptr;
}

void CSceneGenerator::FreeRandomState()
{
    s_randomState.reset();
}

void CSceneGenerator::Clear()
{
    lightsOffset[0] = lightsOffset[1] = lightsOffset[2] = 0.0f;
    mainLightsDay.Clear();
    mainLightsNight.Clear();
    mainLightsTwilight.Clear();
    // Trees go before components because their nodes point at components.
    for (STreeEntry& tree : trees)
        if (tree.root)
            tree.root->Destroy();
    trees.clear();
    primaryTrees.clear();
    for (std::unique_ptr<CComponent>& component : components)
        component->Destroy();
    components.clear();
    areaSet->DeleteAll();
    includedFiles.clear();
    FreeRandomState();
}

int32_t& CSceneGenerator::Reset()
{
    Clear();
    return RandomState();
}

// --- trees and choices -------------------------------------------------------------------------

int CSceneGenerator::GetSelectedTree() const
{
    if (trees.empty())
        OLK_REPORT("There are not trees in scene config file");
    if (!primaryTrees.empty())
        return primaryTrees.front();
    // The last tree is the default; an empty list gives 0 - 1 = -1, which GetSelectedRoot turns
    // into null.
    return static_cast<int>(trees.size()) - 1;
}

CComponentNode* CSceneGenerator::GetSelectedRoot() const
{
    const int index = GetSelectedTree();
    if (index < 0 || index >= static_cast<int>(trees.size()))
        return nullptr;
    return trees[size_t(index)].root.get();
}

int CSceneGenerator::FindTree(const char* name, int first) const
{
    for (int i = first < 0 ? 0 : first; i < static_cast<int>(trees.size()); ++i)
        if (trees[size_t(i)].name == name)
            return i;
    return -1;
}

// A character is written just where there is a choice: a draw of 2 among three variants, then 0 in
// a slot of two candidates, begins the text with "20", while a single variant or candidate adds
// nothing. The slot choice is stored at once because the walk goes on into that child; the variant
// goes into the text alone, and ParseNodeVariantString sets it.
olk::CAString MakeNodeVariantString(CComponentNode* node)
{
    olk::CAString out;
    if (!node)
        return out;
    int32_t& state = CSceneGenerator::RandomState();
    if (node->component && node->component->variants.size() > 1) {
        const int r = CRandomGenerator::GetRandom(state, static_cast<int>(node->component->variants.size()));
        out.Append(static_cast<char>('0' + r));
    }
    for (int i = 0; i < node->SlotCount(); ++i) {
        const int candidates = static_cast<int>(node->slotChildren[size_t(i)].size());
        int choice = 0;
        if (candidates >= 2) {
            choice = CRandomGenerator::GetRandom(state, candidates);
            out.Append(static_cast<char>('0' + choice));
        }
        if (i < static_cast<int>(node->slotChoice.size()))
            node->slotChoice[size_t(i)] = choice;
        // A slot without candidates adds nothing.
        if (CComponentNode* chosen = node->ChosenChild(i))
            out.Append(MakeNodeVariantString(chosen));
    }
    return out;
}

// The position is passed by reference, so a child reads on where its parent stopped. Text used up
// at the start of a node is accepted and leaves the choices from there down as they are; a missing
// or wrong character for a slot fails, with earlier choices already set.
bool ParseNodeVariantString(CComponentNode* node, int& position, int length, const char* text)
{
    if (!text || text[0] == '*' || !node)
        return true;
    if (position >= length || text[position] == 0)
        return true;
    const int variants = node->component ? static_cast<int>(node->component->variants.size()) : 0;
    if (variants < 2) {
        node->variantIndex = 0;
    } else {
        // Unsigned, so a character below '0' wraps to a huge number and one comparison rejects
        // both ends. Values past 9 work too: ':' gives 10, as the writer appends it.
        const unsigned index = static_cast<unsigned>(static_cast<unsigned char>(text[position])) - unsigned('0');
        if (index >= static_cast<unsigned>(variants))
            return false;
        node->variantIndex = static_cast<int>(index);
        ++position;
    }
    for (int i = 0; i < node->SlotCount(); ++i) {
        if (position > length)
            return false;
        const int candidates = static_cast<int>(node->slotChildren[size_t(i)].size());
        int choice = 0;
        if (candidates >= 2) {
            const unsigned index = position < length
                                       ? static_cast<unsigned>(static_cast<unsigned char>(text[position])) - unsigned('0')
                                       : ~0u;
            if (index >= static_cast<unsigned>(candidates))
                return false;
            choice = static_cast<int>(index);
            ++position;
        }
        if (i < static_cast<int>(node->slotChoice.size()))
            node->slotChoice[size_t(i)] = choice;
        if (CComponentNode* chosen = node->ChosenChild(i))
            if (!ParseNodeVariantString(chosen, position, length, text))
                return false;
    }
    return true;
}

olk::CAString CSceneGenerator::MakeVariantString()
{
    if (savedMode) {
        // The state is created although nothing is drawn here, so HasRandomState answers true
        // afterwards.
        RandomState();
        return olk::CAString();
    }
    return MakeNodeVariantString(GetSelectedRoot());
}

int CSceneGenerator::ApplyVariantString(const olk::CAString& text)
{
    if (savedMode)
        return 1;
    int position = 0;
    ParseNodeVariantString(GetSelectedRoot(), position, text.GetLength(), text.c_str());
    return 0;
}

// --- areas and particles -----------------------------------------------------------------------

std::unique_ptr<CAreasMng> CSceneGenerator::TakeAreaSet()
{
    auto set = std::make_unique<CAreasMng>();
    // The areas move to the new set, while areaSet itself stays because Clear uses it.
    CAreasMng::AreaList taken = areaSet->TakeAll();
    set->Append(taken);
    return set;
}

void CSceneGenerator::CreateAreas(CComponentNode* node, CAreasMng& set, UScene* scene)
{
    if (!node)
        return;
    node->areaIds.clear();
    if (node->component) {
        Matrix4 placement = MATRIX4_IDENTITY;
        if (node->minimapNode && node->minimapNode->GetWorldMatrix())
            placement = *node->minimapNode->GetWorldMatrix();
        int cursor = 0;
        // One component can give several areas: the cursor lives across the calls, and the first
        // negative index ends the loop.
        for (;;) {
            const int index = set.CreateFromComponent(cursor, node->component->name, &node->component->properties,
                                                      placement);
            if (index < 0)
                break;
            node->areaIds.push_back(index);
        }
    }
    for (int i = 0; i < node->SlotCount(); ++i)
        CreateAreas(node->ChosenChild(i), set, scene);
}

namespace {

// A node without a scene node ends its branch and nothing below it gets particles, so the scene
// nodes must exist before this runs.
void CreateParticleNodesBelow(CComponentNode* node, UScene* scene)
{
    if (!node || !node->sceneNode)
        return;
    const SModelVariant* variant = node->ChosenVariant();
    if (variant && variant->particle) {
        if (SceneNode* particle = scene->CreateModelNode(node->sceneNode, variant->model, nullptr, -1, false))
            particle->SetBSPObject(true, true);
    }
    for (int i = 0; i < node->SlotCount(); ++i)
        CreateParticleNodesBelow(node->ChosenChild(i), scene);
}

} // namespace

void CSceneGenerator::CreateParticleNodes(UScene* scene)
{
    if (scene)
        CreateParticleNodesBelow(GetSelectedRoot(), scene);
}
