/*
 * Checks that a tree of GUI objects keeps parent pointers, child order and indexes in step while
 * children are added, inserted, looked up and removed. Most of the tree tests build a Tree, whose
 * nodes come from new and pass to their parent through AddChild; a test deletes a node itself once
 * RemoveChild has handed it back. The last two tests cover the class names used for type checks
 * and the property accessors of the bare base class.
 */
#include "libvorrel/gui/objects/CGUIHierarchyObject.h"

#include "tests/libvorrel/gui/GUITestTarget.h"

#include <gtest/gtest.h>

using guitest::CGUIButton;
using guitest::CGUIControl;
using guitest::CGUIDrawable;
using guitest::CGUIWnd;

namespace {

// Root R with children a, b; b holds a child named "a" and a child "c".
struct Tree
{
    GUITestTarget root{"R"};
    GUITestTarget* a = new GUITestTarget("a");
    GUITestTarget* b = new GUITestTarget("b");
    GUITestTarget* ba = new GUITestTarget("a");
    GUITestTarget* bc = new GUITestTarget("c");

    Tree()
    {
        // The order of these calls sets the indexes the tests count on: a is 0 and b is 1 under
        // root, ba is 0 and bc is 1 under b.
        root.AddChild(a, false);
        root.AddChild(b, false);
        b->AddChild(ba, false);
        b->AddChild(bc, false);
    }
};

std::vector<CGUIHierarchyObject*> Order(const CGUIHierarchyObject& parent)
{
    return parent.GetChildren();
}

}

TEST(CGUIHierarchyObject, NewObjectIsItsOwnRootAndCopyClonesNoChildren)
{
    GUITestTarget object("x");
    // A root is an object that is its own parent, and index -1 says that it stands in no child
    // list.
    EXPECT_TRUE(object.IsRoot());
    EXPECT_EQ(object.GetParent(), &object);
    EXPECT_EQ(object.GetTopWindow(), &object);
    EXPECT_EQ(object.GetIndex(), -1);
    EXPECT_EQ(object.GetMarker(), CGUIHierarchyObject::MARKER_ALIVE);
    EXPECT_EQ(object.GetChildCount(), 0);

    Tree tree;
    // The copy takes over b's parent pointer and index 1 but neither of its two children. Declared
    // after tree, it is destroyed first, while the root it points to still exists.
    GUITestTarget copy(*tree.b);
    EXPECT_EQ(copy.GetName(), "b");
    EXPECT_EQ(copy.GetParent(), &tree.root);   // until a new parent enters it into its list
    EXPECT_EQ(copy.GetIndex(), 1);
    EXPECT_EQ(copy.GetChildCount(), 0);
}

TEST(CGUIHierarchyObject, FindChildTestsEveryDirectChildBeforeAnyGrandchild)
{
    Tree tree;
    EXPECT_EQ(tree.root.FindChild("a"), tree.a);
    EXPECT_EQ(tree.root.FindDirectChild("a"), tree.a);
    EXPECT_EQ(tree.root.FindChild("c"), tree.bc);
    EXPECT_EQ(tree.root.FindDirectChild("c"), nullptr);
    EXPECT_EQ(tree.root.FindChild("R"), nullptr);   // never the object itself
    EXPECT_EQ(tree.root.FindChild("A"), nullptr);   // case-sensitive
    EXPECT_EQ(tree.root.FindChild(""), nullptr);
    EXPECT_EQ(tree.root.FindChild(nullptr), nullptr);

    // Two children of one name: the earlier one.
    auto* second = new GUITestTarget("a");
    tree.root.AddChild(second, false);
    EXPECT_EQ(tree.root.FindDirectChild("a"), tree.a);
}

TEST(CGUIHierarchyObject, AddAndInsertKeepParentAndIndexes)
{
    GUITestTarget root("R");
    auto* a = new GUITestTarget("a");
    auto* b = new GUITestTarget("b");
    auto* c = new GUITestTarget("c");
    root.AddChild(a, false);
    root.AddChild(b, false);
    // Inserting at 0 moves a from 0 to 1 and b from 1 to 2, so the stored indexes of later
    // siblings have to be rewritten as well.
    ASSERT_TRUE(root.InsertChild(0, c, false));
    EXPECT_EQ(Order(root), (std::vector<CGUIHierarchyObject*>{c, a, b}));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(root.GetChild(i)->GetIndex(), i);
        EXPECT_EQ(root.GetChild(i)->GetParent(), &root);
        EXPECT_EQ(root.GetChild(i)->GetTopWindow(), &root);
    }
    EXPECT_FALSE(root.IsLive());
    auto* d = new GUITestTarget("d");
    ASSERT_TRUE(root.InsertChild(3, d, true));   // at the count: appended, refreshed
    EXPECT_EQ(d->GetIndex(), 3);
    EXPECT_TRUE(d->IsLive());
    GUITestTarget stray("s");
    // With four children, 4 would be the append position and 5 is out of range. A refused insert
    // leaves the object with the caller, here on the stack.
    EXPECT_FALSE(root.InsertChild(5, &stray, false));
    EXPECT_FALSE(root.InsertChild(-1, &stray, false));
    EXPECT_EQ(root.GetChildCount(), 4);
}

TEST(CGUIHierarchyObject, GetChildOutsideTheRangeIsNull)
{
    Tree tree;
    for (int index : {-1, 2, 1000})
        EXPECT_EQ(tree.root.GetChild(index), nullptr) << index;
    EXPECT_EQ(tree.root.GetChild(1), tree.b);
}

TEST(CGUIHierarchyObject, RemoveChildHandsTheChildOverAndRenumbers)
{
    Tree tree;
    auto* c = new GUITestTarget("c");
    tree.root.AddChild(c, false);
    // Taking out a moves b from 1 to 0 and c from 2 to 1. The parent pointer of a is not reset, so
    // GetParent cannot tell whether an object is still attached.
    GUITestTarget* removed = static_cast<GUITestTarget*>(tree.root.RemoveChild(tree.a));
    ASSERT_EQ(removed, tree.a);
    EXPECT_EQ(removed->GetParent(), &tree.root);   // left as it was
    EXPECT_EQ(tree.b->GetIndex(), 0);
    EXPECT_EQ(c->GetIndex(), 1);

    GUITestTarget stranger("x");
    // The argument comes back even when it is not a child, so the return value does not show
    // whether something was removed; the count does.
    EXPECT_EQ(tree.root.RemoveChild(&stranger), &stranger);
    EXPECT_EQ(tree.root.GetChildCount(), 2);
    delete removed;
}

TEST(CGUIHierarchyObject, SetParentTakesTheParentsDesktopAndGetTopWindowEndsOnNull)
{
    Tree tree;
    GUITestTarget loose("t");
    loose.SetParent(tree.b);
    // The walk goes from loose to b to root and stops there because root is its own parent.
    EXPECT_EQ(loose.GetTopWindow(), &tree.root);
    loose.SetParent(nullptr);
    EXPECT_EQ(loose.GetParent(), nullptr);
    EXPECT_EQ(loose.GetTopWindow(), nullptr);
    EXPECT_FALSE(loose.IsRoot());
}

TEST(CGUIHierarchyObject, RemoveAllChildrenDeletesThem)
{
    Tree tree;
    tree.root.RemoveAllChildren();
    EXPECT_EQ(tree.root.GetChildCount(), 0);
    EXPECT_EQ(tree.root.FindChild("a"), nullptr);
}

TEST(CGUIHierarchyObject, ClassIdentityByName)
{
    GUITestTarget target("t");
    CGUIControl control("c");
    CGUIButton button("b");

    EXPECT_STREQ(control.GetClassName(), "CGUIControl");
    EXPECT_TRUE(control.IsClass("CGUIControl"));
    EXPECT_FALSE(control.IsDerivedFrom("CGUIControl"));
    EXPECT_TRUE(button.IsDerivedFrom("CGUIControl"));
    EXPECT_FALSE(button.IsClass("CGUIControl"));

    // The flags are the expected IsDerivedFrom answers. A class does not count as derived from
    // itself, so CGUIControl is true for the button alone and CGUIButton for none of the three.
    struct Case { const char* name; bool target, control, button; };
    const Case cases[] = {
        {"CGUIHierarchyObject", true, true, true},
        {"CGUICmdTarget", false, true, true},
        {"CGUIDrawable", false, true, true},
        {"CGUIWnd", false, true, true},
        {"CGUIControl", false, false, true},
        {"CGUIButton", false, false, false},
        {"cguiwnd", false, false, false},
        {"", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(target.IsDerivedFrom(c.name), c.target);
        EXPECT_EQ(control.IsDerivedFrom(c.name), c.control);
        EXPECT_EQ(button.IsDerivedFrom(c.name), c.button);
    }
    CGUIHierarchyObject plain(nullptr);
    EXPECT_TRUE(plain.IsClass("CGUIHierarchyObject"));
    EXPECT_FALSE(plain.IsDerivedFrom("CGUIHierarchyObject"));
    EXPECT_EQ(CGUICmdTarget::FromObject(&plain), nullptr);
    EXPECT_EQ(CGUICmdTarget::FromObject(&button), &button);
}

TEST(CGUIHierarchyObject, PropertyAccessorsAtTheBottomLeaveTheCallersValues)
{
    CGUIHierarchyObject plain(nullptr);
    // No property exists at this level, so the 5 is dropped and the getter below returns the 9
    // that the caller passed in.
    plain.SetIntProperty("Width", 5);
    int value = 9;
    EXPECT_EQ(plain.GetIntProperty("Width", value), 9);
    bool flag = true;
    EXPECT_TRUE(plain.GetBoolProperty("Hidden", flag));
    olk::CAString text("keep");
    EXPECT_EQ(plain.GetStringProperty("Name", text), "keep");
    std::vector<olk::CAString> names;
    EXPECT_TRUE(plain.ListPropertyNames(names).empty());
}
