#pragma once

#include "libvorrel/gui/controls/CGUIControl.h"

// A strip along one side of its parent window, or a handle in one of its corners, that resizes the
// parent when dragged, within the parent's size limits; the side opposite the dragged one stays in
// place. It keeps its place on the parent when the parent's size changes. Read from DRAGGING_EDGE
// blocks; owned by its parent. Main thread only.
class CGUIDraggingEdge : public CGUIControl
{
public:
    enum EdgeType
    {
        EDGE_TOP = 0, EDGE_BOTTOM, EDGE_LEFT, EDGE_RIGHT, EDGE_TOP_LEFT, EDGE_TOP_RIGHT, EDGE_BOTTOM_LEFT,
        EDGE_BOTTOM_RIGHT
    };

    explicit CGUIDraggingEdge(CGUIWnd* parent);
    CGUIDraggingEdge(const CGUIDraggingEdge& source);
    ~CGUIDraggingEdge() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    void OnLeftDownHook(int x, int y) override;
    void OnLeftDrag(int x, int y, bool inside) override;
    // TOP, BOTTOM, LEFT, RIGHT, TOP_LEFT, TOP_RIGHT, BOTTOM_LEFT, BOTTOM_RIGHT, BOX_EDGE
    int ReadProperty(Loader& loader) override;
    void WriteHeader(MDSOutStream& stream) override;
    void WriteProperties(MDSOutStream& stream) override;
    void OnParentResized(int dx, int dy, int& dw, int& dh, bool restart) override;
    CGUIControl* Clone() override;

    int GetEdgeType() const { return m_edgeType; }
    void SetEdgeType(int type) { m_edgeType = type; }
    bool IsBoxEdge() const { return m_boxEdge; }
    void SetBoxEdge(bool on) { m_boxEdge = on; }

private:
    CGUIWnd* ParentWindow() const;

    int m_edgeType = EDGE_BOTTOM_RIGHT;
    bool m_boxEdge = false;
};
