/*
 * Links GUI objects into a tree of raw pointers and keeps both directions in step: a parent lists
 * its children, and a child added here gets its slot number, its parent and the parent's desktop.
 * Those links are set before the virtual hooks run, so an override sees the object already in
 * place. Name lookups walk down the lists, while GetTopWindow walks up until an object is its own
 * parent. The property accessors do nothing, which makes them a harmless end for levels that pass
 * unknown names to their base.
 */
#include "libvorrel/gui/objects/CGUIHierarchyObject.h"

#include <cstring>

CGUIHierarchyObject::CGUIHierarchyObject(GUIScreen* desktop) : m_desktop(desktop), m_parent(this) {}

// The child list and the remembered kinds stay at their defaults. Copied pointers would give the
// same children two owners, and a copy may be of a less derived class than its source.
CGUIHierarchyObject::CGUIHierarchyObject(const CGUIHierarchyObject& source)
    : m_name(source.m_name),
      m_desktop(source.m_desktop),
      // A copy of a root is a root of its own; a copy of a child keeps the link until its new parent
      // enters it into a list.
      m_parent(source.m_parent == &source ? this : source.m_parent),
      m_index(source.m_index),
      m_marker(source.m_marker)
{
}

CGUIHierarchyObject::~CGUIHierarchyObject()
{
    m_knownKinds = 0;   // no longer a command target
    m_marker = MARKER_DEAD;
}

const char* CGUIHierarchyObject::GetClassName() const
{
    return "CGUIHierarchyObject";
}

bool CGUIHierarchyObject::IsClass(const char* name) const
{
    return name && std::strcmp(name, "CGUIHierarchyObject") == 0;
}

bool CGUIHierarchyObject::IsDerivedFrom(const char* name) const
{
    (void)name;
    // Nothing lies above this level, so even its own name gets a no; IsClass answers for that one.
    return false;
}

// A name that reaches this level is dropped without any report to the caller.
void CGUIHierarchyObject::SetBoolProperty(const char*, bool) {}
void CGUIHierarchyObject::SetStringProperty(const char*, const char*) {}
void CGUIHierarchyObject::SetColorProperty(const char*, int, int, int) {}
void CGUIHierarchyObject::SetIntProperty(const char*, int) {}

bool CGUIHierarchyObject::GetBoolProperty(const char*, bool& value)
{
    // Whatever the caller put into the argument beforehand thus serves as the default for an
    // unknown name.
    return value;
}

olk::CAString& CGUIHierarchyObject::GetStringProperty(const char*, olk::CAString& text)
{
    return text;
}

void CGUIHierarchyObject::GetColorProperty(const char*, int&, int&, int&) {}

int CGUIHierarchyObject::GetIntProperty(const char*, int& value)
{
    return value;
}

void CGUIHierarchyObject::SetEnumProperty(const char*, const char*) {}

olk::CAString& CGUIHierarchyObject::GetEnumProperty(const char*, olk::CAString& valueName)
{
    return valueName;
}

std::vector<olk::CAString>& CGUIHierarchyObject::ListPropertyNames(std::vector<olk::CAString>& names)
{
    return names;
}

void CGUIHierarchyObject::BuildPropertyTable() {}
void CGUIHierarchyObject::ClearPropertyTable() {}

CGUIHierarchyObject* CGUIHierarchyObject::FindDirectChild(const char* name) const
{
    if (!name)
        return nullptr;
    for (CGUIHierarchyObject* child : m_children)
        if (child && child->m_name == name)
            return child;
    return nullptr;
}

CGUIHierarchyObject* CGUIHierarchyObject::FindChild(const char* name) const
{
    // All direct children are tested before any grandchild: callers rely on a direct child winning
    // over a deeper object of the same name.
    if (CGUIHierarchyObject* direct = FindDirectChild(name))
        return direct;
    // Each child's subtree is finished before the next child's begins. With children A and B, a
    // match three levels below A is found before one directly under B.
    for (CGUIHierarchyObject* child : m_children)
        if (child)
            if (CGUIHierarchyObject* found = child->FindChild(name))
                return found;
    return nullptr;
}

CGUIHierarchyObject* CGUIHierarchyObject::GetTopWindow() const
{
    const CGUIHierarchyObject* object = this;
    // The links must not form a ring of several objects, since only a self-link or a null ends the
    // walk.
    while (object && object->m_parent != object)
        object = object->m_parent;
    return const_cast<CGUIHierarchyObject*>(object);
}

void CGUIHierarchyObject::SetParent(CGUIHierarchyObject* parent)
{
    // Only this object's side changes: the parent's list and m_index stay as they are, and a null
    // parent leaves the old desktop in place.
    m_parent = parent;
    if (parent)
        m_desktop = parent->m_desktop;
    OnParentChanged();
}

CGUIHierarchyObject* CGUIHierarchyObject::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

void CGUIHierarchyObject::AddChild(CGUIHierarchyObject* child, bool refresh)
{
    if (!child)
        return;
    m_children.push_back(child);
    // Counted after the push, so the third child gets index 2.
    child->m_index = GetChildCount() - 1;
    child->m_parent = this;
    child->m_desktop = m_desktop;
    child->OnParentChanged();
    if (refresh)
        child->RefreshLook();
    child->MarkGeometryDirty(false, false);
}

bool CGUIHierarchyObject::InsertChild(int index, CGUIHierarchyObject* child, bool refresh)
{
    if (!child || index < 0 || index > GetChildCount())
        return false;
    m_children.insert(m_children.begin() + index, child);
    child->m_index = index;
    child->m_parent = this;
    child->m_desktop = m_desktop;
    child->OnParentChanged();
    if (refresh)
        child->RefreshLook();
    child->MarkGeometryDirty(false, false);
    // Until this call the later siblings still hold their old numbers, so the hooks above cannot
    // rely on them. Inserting at 1 into A, B, C moves B from 1 to 2 and C from 2 to 3.
    RenumberChildren();
    return true;
}

CGUIHierarchyObject* CGUIHierarchyObject::RemoveChild(CGUIHierarchyObject* child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it)
        if (*it == child) {
            m_children.erase(it);
            break;
        }
    // The child is already off the list here, but its m_parent still points to this object.
    if (child)
        child->RemoveGeometry(false, false, false);
    RenumberChildren();
    return child;
}

void CGUIHierarchyObject::RemoveAllChildren()
{
    // Must come before the swap, so that an override walking the subtree still finds the children
    // in the list.
    RemoveGeometry(false, true, false);
    // Taken out first: a child's destructor that looks at its former siblings sees no dangling slot.
    std::vector<CGUIHierarchyObject*> children;
    children.swap(m_children);
    for (CGUIHierarchyObject* child : children)
        delete child;
}

void CGUIHierarchyObject::RenumberChildren()
{
    // An empty slot keeps its place and is counted, so an index always equals the position in the
    // list.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i])
            m_children[i]->m_index = static_cast<int>(i);
}
