/*
 * Tests how a tree of animation entries is chosen from, loaded, packed and written back. The
 * ChoiceTest cases build small trees by hand and ask the root which children a parameter value
 * selects and with what blend factor. The AnimTree cases read a whole skeleton type from text
 * through an AnimWorld, prepare it, and then inspect flags, ranges, clips, pack files and log
 * messages. Both groups depend on a global parameter list, whose order gives the indices used
 * here, so that list has to be in place before a node or entry is made.
 */
#include "animation/velk/clips/CAnimType.h"

#include "animation/velk/clips/CAnimCache.h"
#include "animation/velk/clips/CAnimation.h"
#include "animation/velk/clips/CCustomAnimation.h"
#include "animation/velk/clips/CFrameSetAnimation.h"
#include "animation/velk/skeleton/CSkeletonMask.h"
#include "tests/animation/velk/AnimTreeFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include <memory>
#include <string>

using velktest::AnimWorld;
using velktest::CollectedLog;
using velktest::WrittenText;

namespace {

// Indices into the list read from TREE_PARAMS, so they must follow its order. The three differ in
// how a child is matched: P_D takes the nearest value, P_I blends two neighbours, P_M wants an
// exact integer.
enum { P_D = 0, P_I = 1, P_M = 2 };

// A node of a bare skeleton type whose children are made in the test.
class ChoiceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The parameter list is global. Clearing it first keeps the indices at 0, 1 and 2 even if
        // an earlier test left entries behind.
        ClearAnimParams();
        TextLoader loader(velktest::TREE_PARAMS);
        ASSERT_EQ(ReadAnimParamList(&loader), 0);
        type = std::make_unique<CSkeletonType>();
        root = std::make_unique<CAnimType>(type.get(), nullptr);
        // Nothing is loaded from disk here, so the flag is set by hand. GetParamValue and
        // BuildCustomAnimation return false on a node that is not loaded.
        root->loaded = true;
    }
    void TearDown() override
    {
        // The root was built with a raw pointer to the type, so it goes first, and the parameter
        // list goes last.
        root.reset();
        type.reset();
        ClearAnimParams();
    }
    // Appends a leaf with one parameter value. With valid = false the leaf stays in the list and
    // keeps its index, but a choice passes over it.
    CAnimInfo* Entry(CAnimType& node, int param, float value, bool valid = true)
    {
        auto* entry = new CAnimInfo(&node);
        // The value is stored with the setter of the parameter's declared type, because the tests
        // read it back through the matching typed getter.
        if (GetAnimParams()[param].type == CAnimParam::TYPE_INT)
            entry->params.SetInt(param, static_cast<int>(value), CAnimParamValues::FROM_DATA, false);
        else
            entry->params.SetFloat(param, value, CAnimParamValues::FROM_DATA, false);
        entry->loaded = valid;
        node.children.push_back(entry);
        return entry;
    }
    // Appends a child node holding two leaves, so that its range for the parameter runs from low
    // to high.
    CAnimType* Node(CAnimType& parent, int param, float low, float high)
    {
        auto* node = new CAnimType(type.get(), &parent);
        Entry(*node, param, low);
        Entry(*node, param, high);
        // The bounds are derived from the leaves, so this has to follow both Entry calls. Without
        // it the parent would have no range to judge the node by.
        node->ComputeRanges(false);
        node->loaded = true;
        parent.children.push_back(node);
        return node;
    }
    // Asks the root for one value of its diffBy parameter. The result is the number of children
    // chosen: 0, 1 for first alone, or 2 for first and second with the factor t between them.
    int Choose(float value, int& first, int& second, float& t)
    {
        CAnimParamValues request;
        // A negative diffBy means no parameter decides. The request then stays empty and value is
        // ignored.
        if (root->diffBy >= 0 && GetAnimParams()[root->diffBy].type == CAnimParam::TYPE_INT)
            request.SetInt(root->diffBy, static_cast<int>(value), CAnimParamValues::RUN_TIME, false);
        else if (root->diffBy >= 0)
            request.SetFloat(root->diffBy, value, CAnimParamValues::RUN_TIME, false);
        return root->Choose(request, false, first, second, t);
    }

    std::unique_ptr<CSkeletonType> type;
    std::unique_ptr<CAnimType> root;
};

} // namespace

TEST_F(ChoiceTest, WithoutDiffByTheFirstValidChildIsChosen)
{
    // Child 0 is invalid, so the answer is index 1. The requested 123 plays no part, since the
    // root has no diffBy.
    Entry(*root, P_D, 5, false);
    Entry(*root, P_D, 7);
    int first = -1, second = -1;
    float t = 0;
    EXPECT_EQ(Choose(123, first, second, t), 1);
    EXPECT_EQ(first, 1);
}

TEST_F(ChoiceTest, NearestPrefersTheLowerIndexOnEqualDistances)
{
    root->diffBy = P_D;
    for (float v : {0.0f, 90.0f, 180.0f})
        Entry(*root, P_D, v);
    int first = -1, second = -1;
    float t = 0;
    // 45 is equally far from 0 and 90, and the lower index wins. 150 is 60 away from 90 but 30
    // away from 180, so index 2 wins.
    EXPECT_EQ(Choose(45, first, second, t), 1);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(Choose(150, first, second, t), 1);
    EXPECT_EQ(first, 2);
}

TEST_F(ChoiceTest, InterpolationPicksTheNeighboursAndClampsTheFactor)
{
    root->diffBy = P_I;
    for (float v : {0.0f, 90.0f, 180.0f})
        Entry(*root, P_I, v);
    struct Case { float request; int low, high; float t; };
    // The factor is (request - low) / (high - low). 135 gives 45 / 90 = 0.5. Close to a neighbour
    // it snaps: 91 gives about 0.01 and becomes 0, 178 gives about 0.98 and becomes 1. Outside the
    // children it extrapolates, but no further than one interval: 400 would give about 3.4 and is
    // held at 2, -200 would give about -2.2 and is held at -1.
    const Case cases[] = {{135, 1, 2, 0.5f}, {91, 1, 2, 0.0f}, {400, 1, 2, 2.0f}, {-200, 0, 1, -1.0f},
                          {178, 1, 2, 1.0f}, {45, 0, 1, 0.5f}};
    for (const Case& c : cases) {
        int first = -1, second = -1;
        // A value no case expects, so a factor that was never written shows up as a failure.
        float t = 99;
        ASSERT_EQ(Choose(c.request, first, second, t), 2) << c.request;
        EXPECT_EQ(first, c.low) << c.request;
        EXPECT_EQ(second, c.high) << c.request;
        EXPECT_FLOAT_EQ(t, c.t) << c.request;
    }
}

TEST_F(ChoiceTest, InterpolationWithOneValidChildOrEqualValues)
{
    root->diffBy = P_I;
    Entry(*root, P_I, 0, false);
    Entry(*root, P_I, 90);
    Entry(*root, P_I, 180, false);
    int first = -1, second = -1;
    float t = 0;
    // With children 0 and 2 invalid there is no second neighbour, so the one at 90 is returned
    // alone although 135 lies beyond it.
    EXPECT_EQ(Choose(135, first, second, t), 1);
    EXPECT_EQ(first, 1);

    // Two children with one value: no interval to divide by, the low one plays.
    root->children[0]->loaded = true;
    static_cast<CAnimInfo*>(root->children[0])->params.SetFloat(P_I, 90, CAnimParamValues::FROM_DATA, false);
    EXPECT_EQ(Choose(135, first, second, t), 2);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(first, 0);
}

TEST_F(ChoiceTest, NodeChildrenAnswerTheirMidpointOrAnExactBound)
{
    root->diffBy = P_D;
    Node(*root, P_D, 30, 60);
    Entry(*root, P_D, 40);
    // A node has no single value, so for a float it answers the middle of its range: (30 + 60) / 2
    // = 45.
    EXPECT_FLOAT_EQ(root->ChildFloat(P_D, 0, false), 45.0f);
    int first = -1, second = -1;
    float t = 0;
    // 46 is 1 away from the node's midpoint and 6 away from the leaf at 40, so the node at index 0
    // wins.
    EXPECT_EQ(Choose(46, first, second, t), 1);
    EXPECT_EQ(first, 0);

    // The two earlier children stay in the list without a value for P_M, so the new nodes get the
    // indices 2 and 3.
    root->diffBy = P_M;
    CAnimType* ranged = Node(*root, P_M, 30, 60);
    CAnimType* exact = Node(*root, P_M, 2, 2);
    (void)ranged;
    (void)exact;
    // For an integer there is no midpoint. A node answers its bound if both bounds agree, as with
    // 2 and 2, and -1 if they differ, as with 30 and 60.
    EXPECT_EQ(root->ChildInt(P_M, 2, false), -1);
    EXPECT_EQ(root->ChildInt(P_M, 3, false), 2);
    EXPECT_EQ(Choose(2, first, second, t), 1);
    EXPECT_EQ(first, 3);
    // 30 lies on the lower bound of the ranged node, yet nothing is chosen, because that node has
    // no exact value.
    EXPECT_EQ(Choose(30, first, second, t), 0);
}

TEST_F(ChoiceTest, RangesCoverTheChildrenAndParameterValuesBlend)
{
    root->diffBy = P_I;
    // Each leaf carries two parameters: P_I, which places it on the blend axis, and P_D, whose
    // value is to be blended.
    Entry(*root, P_I, 0)->params.SetFloat(P_D, 10, CAnimParamValues::FROM_DATA, false);
    Entry(*root, P_I, 100)->params.SetFloat(P_D, 30, CAnimParamValues::FROM_DATA, false);
    root->ComputeRanges(true);
    EXPECT_FLOAT_EQ(root->lowerBounds.GetFloat(P_I, false), 0.0f);
    EXPECT_FLOAT_EQ(root->upperBounds.GetFloat(P_I, false), 100.0f);
    EXPECT_EQ(root->lowerBounds.GetFlag(P_I), CAnimParamValues::RANGE_BOUND);
    EXPECT_EQ(root->lowerBounds.GetFlag(P_M), 0);   // nobody has M
    CAnimParamValues request;
    request.SetFloat(P_I, 25, CAnimParamValues::RUN_TIME, false);
    float value = 0;
    // The request holds no P_D. It is worked out from the children that P_I selects: 25 between 0
    // and 100 gives a factor of 0.25, and 10 + 0.25 * (30 - 10) = 15.
    ASSERT_TRUE(root->GetParamValue(request, P_D, value, false));
    EXPECT_FLOAT_EQ(value, 15.0f);
    root->loaded = false;
    EXPECT_FALSE(root->GetParamValue(request, P_D, value, false));
}

TEST_F(ChoiceTest, BuildsCustomAnimationsFromTheChosenClips)
{
    CAnimCache* cache = type->GetAnimCache();
    root->diffBy = P_I;
    const char* names[] = {"low", "high"};
    for (int i = 0; i < 2; ++i) {
        auto* clip = new CAnimation(type->GetSkeleton());
        clip->SetName(names[i]);
        clip->length = 1000 * (i + 1);
        // The clip goes into the type's cache under its name before the entry loads, so LoadAll
        // finds it there and no file is needed.
        cache->Add(clip);
        CAnimInfo* entry = Entry(*root, P_I, i * 100.0f);
        entry->name = names[i];
        entry->LoadAll();
        ASSERT_TRUE(entry->loaded);
    }
    // The same pointer is passed on each round of the loop, so the later rounds start from an
    // animation that is already built.
    CCustomAnimation* built = nullptr;
    struct Case { float request; int count; const char* firstName; float weight; };
    // At 0 and 100 the factor is 0 or 1 and a single clip remains. At 50 both take part: the low
    // one keeps the full weight 1 and the high one is laid over it with the factor 0.5.
    const Case cases[] = {{0, 1, "low", 1.0f}, {100, 1, "high", 1.0f}, {50, 2, "low", 1.0f}};
    for (const Case& c : cases) {
        CAnimParamValues request;
        request.SetFloat(P_I, c.request, CAnimParamValues::RUN_TIME, false);
        ASSERT_TRUE(root->BuildCustomAnimation(request, built, false));
        ASSERT_EQ(built->GetSubAnimCount(), c.count) << c.request;
        EXPECT_EQ(static_cast<CFileAnimation*>(built->GetSubAnim(0).animation)->name, c.firstName);
        EXPECT_FLOAT_EQ(built->GetSubAnim(0).weight, c.weight);
        // The clips belong to the cache. The custom animation just holds a reference, so it must
        // not delete them.
        EXPECT_FALSE(built->GetSubAnim(0).owned);
    }
    EXPECT_FLOAT_EQ(built->GetSubAnim(1).weight, 0.5f);
    // Each clip: the cache's, the entry's and the custom animation's reference.
    EXPECT_EQ(static_cast<CFileAnimation*>(built->GetSubAnim(0).animation)->refCount, 3);
    // The caller owns the built animation and has to delete it.
    delete built;
    root->loaded = false;
    CCustomAnimation* none = nullptr;
    // A node that is not loaded builds nothing and leaves the caller's pointer null.
    EXPECT_FALSE(root->BuildCustomAnimation(CAnimParamValues(), none, false));
    EXPECT_EQ(none, nullptr);
}

TEST_F(ChoiceTest, ANodeChildBuildsANestedOwnedAnimation)
{
    CAnimCache* cache = type->GetAnimCache();
    auto* clip = new CAnimation(type->GetSkeleton());
    clip->SetName("c");
    cache->Add(clip);
    root->diffBy = P_I;
    auto* inner = new CAnimType(type.get(), root.get());
    inner->children.push_back(new CAnimInfo(inner));
    static_cast<CAnimInfo*>(inner->children[0])->name = "c";
    static_cast<CAnimInfo*>(inner->children[0])->params.SetFloat(P_I, 0, CAnimParamValues::FROM_DATA, false);
    // LoadAll comes before ComputeRanges, and both before the node joins the root. The single
    // entry at 0 gives the node the range 0 to 0, which is what the root compares with its sibling
    // at 100.
    inner->LoadAll();
    inner->ComputeRanges(false);
    root->children.push_back(inner);
    CAnimInfo* other = Entry(*root, P_I, 100);
    other->name = "c";
    other->LoadAll();
    CAnimParamValues request;
    request.SetFloat(P_I, 50, CAnimParamValues::RUN_TIME, false);
    CCustomAnimation* built = nullptr;
    ASSERT_TRUE(root->BuildCustomAnimation(request, built, false));
    ASSERT_EQ(built->GetSubAnimCount(), 2);
    // The node child is answered by a custom animation made for this request, so the outer one
    // owns it and deletes it. The leaf's clip comes from the cache and stays unowned, though both
    // play the same clip.
    EXPECT_TRUE(built->GetSubAnim(0).owned);
    EXPECT_TRUE(built->GetSubAnim(0).animation->IsA(CAnimBase::TYPE_CUSTOM));
    EXPECT_FALSE(built->GetSubAnim(1).owned);
    delete built;
}

// ---- trees read from files ------------------------------------------------------------------

namespace {

// The first tree nests three levels, to show flags, the mask, the frame set and the P_I range
// travelling between them: leaves at 0 and 90, and a frame entry at 180 in the innermost node. The
// second has four leaves of which one can be loaded: a frame without a frame set, two clips
// without a file, and "stand". The two missing ones are neighbours because pruning has to cope
// with that.
const char* const TREE_TYPE =
    "SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\"\n"
    "MASKS MASK \"UpperBodyMask\" END_OF_MASKS\n"
    "ANIM_TYPES\n"
    "ANIM_TYPE NAME \"a/b\" FLAG \"WALK\" FRAME_SET \"walk\" DIFF_BY \"I\" ANIMS\n"
    "  ANIM_INFO NAME \"walk\" PARAM \"I\" 0 END_OF_ANIM_INFO\n"
    "  ANIM_INFO NAME \"run\" PARAM \"I\" 90 END_OF_ANIM_INFO\n"
    "  ANIM_TYPE NAME \"child\" COPY_FRAME_SET FLAG \"NOT_A_KIND\" FLAG \"ATTACK\" MASK \"UpperBodyMask\" "
    "DIFF_BY NO_PARAM ANIMS\n"
    "    ANIM_TYPE NAME \"grandchild\" COPY_FRAME_SET ANIMS\n"
    "      ANIM_INFO FRAME 1 PARAM \"I\" 180 END_OF_ANIM_INFO\n"
    "    END_OF_ANIMS END_OF_ANIM_TYPE\n"
    "  END_OF_ANIMS END_OF_ANIM_TYPE\n"
    "END_OF_ANIMS END_OF_ANIM_TYPE\n"
    "ANIM_TYPE NAME \"loose\" DIFF_BY NO_PARAM ANIMS\n"
    "  ANIM_INFO FRAME 3 END_OF_ANIM_INFO\n"
    "  ANIM_INFO NAME \"missing1\" END_OF_ANIM_INFO\n"
    "  ANIM_INFO NAME \"missing2\" END_OF_ANIM_INFO\n"
    "  ANIM_INFO NAME \"stand\" END_OF_ANIM_INFO\n"
    "END_OF_ANIMS END_OF_ANIM_TYPE\n"
    "END_OF_ANIM_TYPES\n"
    "END_OF_SKELETON_TYPE\n";

} // namespace

TEST(AnimTree, FlagsMasksFrameSetsAndDisplayNames)
{
    AnimWorld world;
    CSkeletonType* type = world.Load("ZUNWoman/computed.txt", TREE_TYPE);
    ASSERT_NE(type, nullptr);
    // Prepare comes before the checks below, which look at loaded clips, ranges and inherited
    // frame sets.
    type->Prepare();
    CAnimType* root = type->FindAnimType("a/b");
    ASSERT_NE(root, nullptr);
    // Names are matched with their case.
    EXPECT_EQ(type->FindAnimType("A/B"), nullptr);
    auto* child = static_cast<CAnimType*>(root->children[2]);
    auto* grandchild = static_cast<CAnimType*>(child->children[0]);
    // Flags: the parent's plus the node's own; an unknown kind changes nothing.
    EXPECT_EQ(child->flags.kinds[MK_WALK], 1);
    EXPECT_EQ(child->flags.kinds[MK_ATTACK], 1);
    // The sum over the kinds shows that WALK and ATTACK are set and nothing else is, so the
    // unknown name did not land on some other kind.
    int set = 0;
    for (uint8_t kind : child->flags.kinds)
        set += kind;
    EXPECT_EQ(set, 2);
    EXPECT_EQ(child->mask, type->FindMask("UpperBodyMask"));
    ASSERT_NE(child->mask, nullptr);
    // Two COPY_FRAME_SET nodes reach the grandparent's clip.
    ASSERT_NE(root->frameSetClip, nullptr);
    EXPECT_EQ(grandchild->GetFrameSetClip(), root->frameSetClip);
    auto* frameEntry = static_cast<CAnimInfo*>(grandchild->children[0]);
    ASSERT_TRUE(frameEntry->loaded);
    EXPECT_TRUE(frameEntry->animation->IsA(CAnimBase::TYPE_FRAME_SET));
    std::string display;
    frameEntry->GetDisplayName(display);
    EXPECT_EQ(display, "frame: 1");
    // FRAME 3 in a node without a frame set: no animation.
    CAnimType* loose = type->FindAnimType("loose");
    ASSERT_NE(loose, nullptr);
    auto* orphan = static_cast<CAnimInfo*>(loose->children[0]);
    EXPECT_FALSE(orphan->loaded);
    EXPECT_EQ(orphan->animation, nullptr);
    orphan->GetDisplayName(display);
    EXPECT_EQ(display, "frame: 3");
    // Of the four entries just "stand" counts: the frame has no frame set to come from, and the
    // other two have no file.
    EXPECT_EQ(loose->CountLoaded(), 1);
    // Ranges: innermost first, the nested 180 reaches the root.
    EXPECT_FLOAT_EQ(root->upperBounds.GetFloat(1, false), 180.0f);
    // The manager handed the type out, so it is given back there instead of being deleted, while
    // the world still exists.
    world.system->GetSkeletonTypeManager()->Release(type);
}

TEST(AnimTree, PruneDestroysEveryEntryWithNothingToLoad)
{
    AnimWorld world;
    CSkeletonType* type = world.Load("ZUNWoman/computed.txt", TREE_TYPE);
    ASSERT_NE(type, nullptr);
    type->Prepare();
    CAnimType* loose = type->FindAnimType("loose");
    ASSERT_EQ(loose->GetChildCount(), 4);
    // Loading is switched off before pruning, so what can be loaded has to be decided without it.
    g_animLoadOnDemand = false;
    loose->Prune();
    // The frame entry counts as loadable; both missing clips in a row go.
    ASSERT_EQ(loose->GetChildCount(), 2);
    EXPECT_EQ(static_cast<CAnimInfo*>(loose->children[1])->name, "stand");
    world.system->GetSkeletonTypeManager()->Release(type);
}

TEST(AnimTree, TheRootPacksItsClipsAndTheWrittenTypeReadsBack)
{
    AnimWorld world;
    CSkeletonType* type = world.Load("ZUNWoman/computed.txt", TREE_TYPE);
    ASSERT_NE(type, nullptr);
    type->Prepare();
    // The slash in the type's name becomes an underscore, so that the name does not open another
    // folder.
    EXPECT_EQ(type->FindAnimType("a/b")->DataFilePath(), "Tactical/Anims/ZUNWoman/_AnimPacks/a_b.AnimPack");
    // Writing the type also saves the root's pack, which the checks below look for on disk.
    const std::string written = WrittenText([&](MDSOutStream* out) { EXPECT_EQ(type->Write(out), 0); });
    EXPECT_NE(written.find("DATA_FILENAME \"Tactical/Anims/ZUNWoman/_AnimPacks/a_b.AnimPack\""), std::string::npos);
    EXPECT_NE(written.find("VRLFILENAME \"bip01.vrl\""), std::string::npos);
    // The leading space matters, because VRLFILENAME and DATA_FILENAME contain the same word.
    EXPECT_EQ(written.find(" FILENAME"), std::string::npos);
    EXPECT_EQ(written.find("NORMALIZE"), std::string::npos);
    EXPECT_EQ(written.find("\"NOT_A_KIND\""), std::string::npos);
    // The pack goes to the user directory, not into the game's archive; shipped, it is read from there.
    const char* const packPath = "Tactical/Anims/ZUNWoman/_AnimPacks/a_b.AnimPack";
    EXPECT_FALSE(olk::g_vfs->FileExists(packPath));
    std::ifstream packFile(packPath, std::ios::binary);
    ASSERT_TRUE(packFile.good());
    const std::string packed((std::istreambuf_iterator<char>(packFile)), std::istreambuf_iterator<char>());
    ASSERT_GT(packed.size(), 40u);
    // Copies the pack into the scratch data, where the file system finds it in the read-back
    // below.
    world.data.Write(packPath, packed);

    // Read back with loading switched off: the clips come from the packs alone.
    world.data.Write("Tactical/Anims/ZUNWoman/walk", "broken");
    world.data.Write("Tactical/Anims/ZUNWoman/run", "broken");
    g_animLoadOnDemand = false;
    CSkeletonType* again = world.Load("again.txt", written);
    ASSERT_NE(again, nullptr);
    again->Prepare();
    EXPECT_EQ(again->GetName(), "ZUNWoman");
    EXPECT_EQ(again->GetFileName(), "bip01.vrl");
    ASSERT_EQ(again->GetMasks().size(), 1u);
    EXPECT_EQ(again->GetMasks()[0]->name, "UpperBodyMask");
    ASSERT_EQ(again->GetAnimTypes().size(), 2u);
    CAnimType* root = again->FindAnimType("a/b");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->loaded);
    EXPECT_TRUE(root->children[0]->loaded);
    EXPECT_TRUE(root->children[1]->loaded);
    EXPECT_EQ(root->GetChildCount(), 3);
    const std::string rewritten = WrittenText([&](MDSOutStream* out) { EXPECT_EQ(again->Write(out), 0); });
    // Text written from the read-back type must match the first text exactly, so nothing is lost
    // or added on the way round.
    EXPECT_EQ(rewritten, written);

    // A pack read twice into the same node fails at the second FRAMESET_FILE.
    CollectedLog log;
    EXPECT_EQ(root->LoadDataFile(root->dataFileName.c_str()), -1);
    EXPECT_EQ(log.Count("could not be read"), 1);

    // Crafted packs: cut short, an entry's FILE where the node's frame set should be, no file.
    const std::string pack = ReadVfsFile(*world.data.archive, root->dataFileName.c_str());
    ASSERT_GT(pack.size(), 40u);
    const std::string crafted[] = {pack.substr(0, pack.size() / 2), pack.substr(0, 12),
                                   "FILE " + velktest::WalkClip() + "FILE ANIMATION NAME x"};
    for (const std::string& bytes : crafted) {
        world.data.Write("Tactical/Anims/ZUNWoman/_AnimPacks/crafted.AnimPack", bytes);
        // A fresh node expects a frame set and then the clips of two entries. That gives each
        // crafted pack something to fill before it breaks off.
        CAnimType fresh(again, nullptr);
        fresh.frameSetName = "walk";
        fresh.children.push_back(new CAnimInfo(&fresh));
        fresh.children.push_back(new CAnimInfo(&fresh));
        // The message shows the length, since a pack's bytes would be unreadable in the output.
        EXPECT_EQ(fresh.LoadDataFile("Tactical/Anims/ZUNWoman/_AnimPacks/crafted.AnimPack"), -1) << bytes.size();
    }
    EXPECT_EQ(root->LoadDataFile("Tactical/Anims/ZUNWoman/_AnimPacks/none.AnimPack"), -1);
    // Exactly one: the crafted packs were opened and failed while being read, so they do not count
    // here.
    EXPECT_EQ(log.Count("could not be opened"), 1);
    world.system->GetSkeletonTypeManager()->Release(type);
    world.system->GetSkeletonTypeManager()->Release(again);
}

TEST(AnimTree, PacksGoWhereTheyAreSentAndAFailedWriteIsLogged)
{
    AnimWorld world;
    CSkeletonType* type = world.Load("ZUNWoman/computed.txt", TREE_TYPE);
    ASSERT_NE(type, nullptr);
    type->Prepare();
    const char* const packPath = "Tactical/Anims/ZUNWoman/_AnimPacks/a_b.AnimPack";
    // Into an installed file system instead of the user directory.
    CStdAnimType::SetPackFileSystem(world.data.archive.get());
    WrittenText([&](MDSOutStream* out) { EXPECT_EQ(type->Write(out), 0); });
    CStdAnimType::SetPackFileSystem(nullptr);
    EXPECT_TRUE(olk::g_vfs->FileExists(packPath));
    EXPECT_FALSE(std::ifstream(packPath).good());

    // A folder that is a file in the user directory: the pack cannot be made, the write fails.
    CollectedLog log;
    std::filesystem::create_directories("Tactical/Anims/ZUNWoman");
    // A plain file takes the name of the pack folder, so a_b.AnimPack cannot be created below it.
    std::ofstream("Tactical/Anims/ZUNWoman/_AnimPacks") << "x";
    EXPECT_EQ(type->FindAnimType("a/b")->SaveDataFile(packPath, true), -1);
    EXPECT_EQ(log.Count("could not be written"), 1);
    world.system->GetSkeletonTypeManager()->Release(type);
}

TEST(AnimTree, AttackEntriesDeriveTheirHitTimes)
{
    AnimWorld world;
    const char* text =
        "SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\" ANIM_TYPES\n"
        "ANIM_TYPE NAME \"hit\" FLAG \"ATTACK\" ANIMS\n"
        "  ANIM_INFO NAME \"swing\" PARAM \"HIT_DIRECTION\" 0 PARAM \"HIT_HEIGHT\" 60 END_OF_ANIM_INFO\n"
        "  ANIM_INFO NAME \"stand\" PARAM \"HIT_HEIGHT\" 60 END_OF_ANIM_INFO\n"
        "END_OF_ANIMS END_OF_ANIM_TYPE END_OF_ANIM_TYPES END_OF_SKELETON_TYPE\n";
    CSkeletonType* type = world.Load("ZUNWoman/computed.txt", text);
    ASSERT_NE(type, nullptr);
    type->Prepare();
    CAnimType* hit = type->FindAnimType("hit");
    auto* swing = static_cast<CAnimInfo*>(hit->children[0]);
    // Taken after Prepare and before AfterLoad, so the difference to the later text is what
    // AfterLoad derived.
    const std::string before = WrittenText([&](MDSOutStream* out) { swing->Write(out); });
    hit->AfterLoad();
    const int time0 = FindAnimParam("HIT_TIME0");
    EXPECT_FLOAT_EQ(swing->params.GetFloat(time0, false), 0.5f);
    // The flag tells a computed value from one that was read from data.
    EXPECT_EQ(swing->params.GetFlag(time0), CAnimParamValues::DERIVED);
    const std::string after = WrittenText([&](MDSOutStream* out) { swing->Write(out); });
    auto count = [](const std::string& s) {
        int n = 0;
        for (size_t at = s.find("PARAM"); at != std::string::npos; at = s.find("PARAM", at + 1))
            ++n;
        return n;
    };
    // Three derived parameters are written in addition to the ones from the file. HIT_TIME0 is one
    // of them.
    EXPECT_EQ(count(after), count(before) + 3);
    // An entry without a loadable clip does nothing.
    CAnimInfo lost(hit);
    lost.name = "nothing";
    lost.params.SetFloat(FindAnimParam("HIT_DIRECTION"), 0, CAnimParamValues::FROM_DATA, false);
    lost.params.SetFloat(FindAnimParam("HIT_HEIGHT"), 0, CAnimParamValues::FROM_DATA, false);
    lost.ComputeHitTimes();
    EXPECT_EQ(lost.params.GetFlag(time0), 0);
    // Without HIT_DIRECTION in the parameter list nothing is derived, even from a good clip.
    std::string list = velktest::TREE_PARAMS;
    // 13 is the length of HIT_DIRECTION. The parameter is renamed and not removed, so the others
    // keep their indices.
    list.replace(list.find("HIT_DIRECTION"), 13, "NO_DIRECTION");
    ClearAnimParams();
    TextLoader loader(list.c_str());
    ASSERT_EQ(ReadAnimParamList(&loader), 0);
    CAnimInfo blind(hit);
    blind.name = "swing";
    blind.ComputeHitTimes();
    // Checks the whole list, so a value derived under another parameter would be noticed as well.
    for (int i = 0; i < blind.params.GetCount(); ++i)
        EXPECT_EQ(blind.params.GetFlag(i), 0) << i;
    world.system->GetSkeletonTypeManager()->Release(type);
}

TEST(AnimTree, CraftedTreesFailWithALoggedReason)
{
    AnimWorld world;
    CollectedLog log;
    // Forty nested nodes, each closed properly, so the depth is the one thing wrong with this
    // text.
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "ANIM_TYPE ANIMS ";
    for (int i = 0; i < 40; ++i)
        deep += "END_OF_ANIMS END_OF_ANIM_TYPE ";
    const std::string head = "SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\" ANIM_TYPES ";
    const std::string tail = " END_OF_ANIM_TYPES END_OF_SKELETON_TYPE";
    // In order: nesting too deep, an entry that is never closed, an unknown word among the
    // children, masks before the skeleton file is named, an unknown word in the type itself, a
    // class nobody registered, and masks for a skeleton file that does not exist. Masks refer to
    // bones, so they need a skeleton that is already read.
    const std::string cases[] = {
        head + deep + tail,
        head + "ANIM_TYPE ANIMS ANIM_INFO NAME x" + tail,
        head + "ANIM_TYPE ANIMS ANIM_INFO END_OF_ANIM_INFO BOGUS END_OF_ANIM_TYPE" + tail,
        "SKELETON_TYPE MASKS MASK \"UpperBodyMask\" END_OF_MASKS NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\" "
        "END_OF_SKELETON_TYPE",
        "SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"bip01.vrl\" STALLED END_OF_SKELETON_TYPE",
        "NOT_A_CLASS NAME \"ZUNWoman\" END_OF_SKELETON_TYPE",
        "SKELETON_TYPE NAME \"ZUNWoman\" VRLFILENAME \"nothing.vrl\" MASKS END_OF_MASKS END_OF_SKELETON_TYPE",
    };
    int i = 0;
    for (const std::string& text : cases) {
        // Each text gets a file name of its own, from crafted0.txt to crafted6.txt, so a load
        // cannot be answered from an earlier case.
        const std::string file = "crafted" + std::to_string(i++) + ".txt";
        EXPECT_EQ(world.Load(file, text), nullptr) << text;
    }
    // An unknown DIFF_BY reads as "none" (-1): logged, but no failure by itself.
    CSkeletonType* odd = world.Load("odd.txt", head + "ANIM_TYPE DIFF_BY \"NOT_A_PARAM\" NAME x ANIMS "
                                                      "END_OF_ANIMS END_OF_ANIM_TYPE" + tail);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->FindAnimType("x")->diffBy, -1);
    EXPECT_EQ(log.Count("unknown DIFF_BY \"NOT_A_PARAM\""), 1);
    EXPECT_EQ(log.Count("unregistered class \"NOT_A_CLASS\""), 1);
    world.system->GetSkeletonTypeManager()->Release(odd);
    // Lower limits and not exact counts, so a failure may be reported more than once on its way
    // out.
    EXPECT_GE(log.Count("nested too deeply"), 1);
    EXPECT_GE(log.Count("unexpected \"STALLED\""), 1);
    EXPECT_GE(log.Count("must come first"), 2);
}
