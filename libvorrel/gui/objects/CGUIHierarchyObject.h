#pragma once

#include "olk/CAString.h"

#include <cstdint>
#include <vector>

class GUIScreen;

// The root of the GUI class tree: a name, a parent, an ordered list of owned children and the desktop
// window through which the window manager and the application's services are reached. Classes tell
// their identity by name strings (GetClassName, IsClass, IsDerivedFrom), never by run-time type
// information. A root object is its own parent; a detached object has a null parent. Deleting the
// children is the window's work (its destructor, or RemoveAllChildren). Main thread only.
class CGUIHierarchyObject
{
public:
    static constexpr int MARKER_ALIVE = 111;
    static constexpr int MARKER_DEAD = 666;

    explicit CGUIHierarchyObject(GUIScreen* desktop);
    // Copies desktop, parent, index, name and marker; the children are cloned by the window.
    CGUIHierarchyObject(const CGUIHierarchyObject& source);
    CGUIHierarchyObject& operator=(const CGUIHierarchyObject&) = delete;

    virtual const char* GetClassName() const;
    virtual bool IsClass(const char* name) const;
    virtual bool IsDerivedFrom(const char* name) const;   // proper ancestors only

    // The library's own class kinds, for the casts that tree walks make all the time (AsDrawable,
    // AsWnd, AsControl, CGUICmdTarget::FromObject).
    enum Kind : uint8_t { KIND_CMD_TARGET = 1, KIND_DRAWABLE = 2, KIND_WND = 4, KIND_CONTROL = 8 };
    // IsClass(className) || IsDerivedFrom(className), className being the kind's class. A yes is
    // remembered: an object that is of a class once built stays of it while it lives, so the walks
    // up and down the tree pay the name comparisons once per object. The destructors of the kinds'
    // bases' classes (CGUIWnd down to this one) forget every yes, since from then on the object is
    // less derived.
    bool IsOfKind(Kind kind, const char* className) const
    {
        if (m_knownKinds & kind)
            return true;
        if (!(IsClass(className) || IsDerivedFrom(className)))
            return false;
        m_knownKinds = uint8_t(m_knownKinds | kind);
        return true;
    }

    // Typed property accessors by property name: at this level setters do nothing and getters return
    // the caller's value unchanged.
    virtual void SetBoolProperty(const char* name, bool value);
    virtual void SetStringProperty(const char* name, const char* text);
    virtual void SetColorProperty(const char* name, int red, int green, int blue);
    virtual void SetIntProperty(const char* name, int value);
    virtual bool GetBoolProperty(const char* name, bool& value);
    virtual olk::CAString& GetStringProperty(const char* name, olk::CAString& text);
    virtual void GetColorProperty(const char* name, int& red, int& green, int& blue);
    virtual int GetIntProperty(const char* name, int& value);
    virtual void SetEnumProperty(const char* name, const char* valueName);
    virtual olk::CAString& GetEnumProperty(const char* name, olk::CAString& valueName);
    virtual std::vector<olk::CAString>& ListPropertyNames(std::vector<olk::CAString>& names);
    virtual void BuildPropertyTable();
    virtual void ClearPropertyTable();

    virtual ~CGUIHierarchyObject();

    virtual CGUIHierarchyObject* FindDirectChild(const char* name) const;   // null when none
    virtual bool IsRoot() const { return m_parent == this; }
    virtual CGUIHierarchyObject* GetParent() const { return m_parent; }
    virtual CGUIHierarchyObject* GetTopWindow() const;   // null when the chain ends in a null parent
    virtual void AddChild(CGUIHierarchyObject* child, bool refresh);
    // index == count appends; an index outside [0, count] is refused (false, nothing changes).
    virtual bool InsertChild(int index, CGUIHierarchyObject* child, bool refresh);
    virtual void RemoveAllChildren();
    // The caller owns the returned child; its parent and index fields keep their values.
    virtual CGUIHierarchyObject* RemoveChild(CGUIHierarchyObject* child);
    virtual void OnParentChanged() {}

    // Hooks of the layers above, called by the tree operations: empty at this level.
    virtual void RefreshLook() {}
    virtual void MarkGeometryDirty(bool indicesOnly, bool subtree) { (void)indicesOnly, (void)subtree; }
    virtual void RemoveGeometry(bool self, bool subtree, bool keep) { (void)self, (void)subtree, (void)keep; }

    // Searches the subtree below this object: every direct child first, then each child's subtree in
    // order. Never returns this object.
    CGUIHierarchyObject* FindChild(const char* name) const;
    // FindChild's answer when it is of the named class or derives from it, else null.
    template <class T>
    T* FindChildOfClass(const char* name, const char* className) const
    {
        CGUIHierarchyObject* object = FindChild(name);
        if (!object || !(object->IsClass(className) || object->IsDerivedFrom(className)))
            return nullptr;
        return static_cast<T*>(object);
    }

    void SetName(const char* name) { m_name = name; }
    const olk::CAString& GetName() const { return m_name; }
    const char* GetNameText() const { return m_name.c_str(); }
    void SetParent(CGUIHierarchyObject* parent);
    GUIScreen* GetDesktop() const { return m_desktop; }
    void SetDesktop(GUIScreen* desktop) { m_desktop = desktop; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CGUIHierarchyObject* GetChild(int index) const;   // null outside [0, count)
    const std::vector<CGUIHierarchyObject*>& GetChildren() const { return m_children; }
    int GetIndex() const { return m_index; }
    int GetMarker() const { return m_marker; }

protected:
    void RenumberChildren();
    // Removes the pointer from the children without any other step: for owners that delete children
    // in their own order (the window destructor).
    std::vector<CGUIHierarchyObject*>& Children() { return m_children; }

    olk::CAString m_name;
    GUIScreen* m_desktop = nullptr;      // not owned
    CGUIHierarchyObject* m_parent;        // not owned; this object for a root
    std::vector<CGUIHierarchyObject*> m_children;   // owned (deleted by the window layer)
    int m_index = -1;
    int m_marker = MARKER_ALIVE;
    mutable uint8_t m_knownKinds = 0;   // the kinds IsOfKind found (never copied)
};
