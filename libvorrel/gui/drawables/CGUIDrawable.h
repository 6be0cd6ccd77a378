#pragma once

#include "libvorrel/gui/objects/CGUICmdTarget.h"
#include "libvorrel/gui/drawables/GUIGraphicsRoot.h"
#include "olk/CLocString.h"

#include <memory>
#include <vector>

class BasicModelBase;
class CGUIModel;
class CGUITextModel;
class Canvas;
class GUIPropertyEntry;
class MaterialSource;

// A GUI object with a place and a look on the screen: a rectangle relative to its parent's top-left
// corner (pixels, y down), a stacking depth (layer plus z offset), a clip rectangle for its children,
// seven interface colours inherited down the tree and a clear colour, a caption in a text block, an
// optional three-slice skin, a canvas for the procedural "dummy" look of objects without a skin, and
// for roots and graphics roots the batched geometry of their subtree. Changes only set dirty flags;
// UpdateGeometry brings the combined arrays up to date once per frame and Render draws them.
// The object owns its text block, skin, canvas, combined geometry and property entries; children are
// owned by the tree. Main thread only; drawing needs the desktop window's context current.
class CGUIDrawable : public CGUICmdTarget
{
public:
    static constexpr int COLOR_COUNT = 7;
    static constexpr int TEXT_STATES = 12;

    // Indices of the interface colours.
    enum ColorIndex
    {
        CI_WINDOW = 0, CI_HIGHLIGHT = 1, CI_BTNFACE = 2, CI_BTNSHADOW = 3, CI_BTNHIGHLIGHT = 4, CI_3DLIGHT = 5,
        CI_3DDKSHADOW = 6,
    };
    // Text-colour states.
    enum TextColorState
    {
        TS_DEFAULT = 0, TS_FOCUSED = 1, TS_ACTIVE = 2, TS_FOCUSED_ACTIVE = 3, TS_DISABLED = 4, TS_PRESSED = 5,
        TS_CHECKED_DISABLED = 6, TS_CHECKED = 7, TS_CHECKED_PRESSED = 8, TS_CHECKED_FOCUSED = 9,
        TS_CHECKED_ACTIVE = 10, TS_CHECKED_FOCUSED_ACTIVE = 11,
    };
    // Dummy styles: bits 1 border, 2 caption bar, 4 fill; NO_DUMMY draws nothing.
    enum DummyStyle
    {
        DS_EMPTY = 0, DS_BORDER = 1, DS_CAPTION = 2, DS_FULL = 4, DS_FULL_BORDER_CAPTION = 7, DS_NO_DUMMY = 8,
    };
    enum ScaleType { SCALE_NORMAL = 0, SCALE_CENTER = 1, SCALE_BOTTOM = 2 };

    struct InterfaceColor
    {
        uint8_t r = 0, g = 0, b = 0;
        bool set = false;   // given explicitly (a definition writes only these)
    };

    explicit CGUIDrawable(GUIScreen* desktop);
    CGUIDrawable(const CGUIDrawable& source);
    ~CGUIDrawable() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;
    // The object as a drawable when its class is one, else null.
    static CGUIDrawable* AsDrawable(CGUIHierarchyObject* object);

    // A child added to an object that draws itself becomes a graphics root first.
    void AddChild(CGUIHierarchyObject* child, bool refresh) override;
    bool InsertChild(int index, CGUIHierarchyObject* child, bool refresh) override;
    void RefreshLook() override;

    // Visibility and enabling. While disabled, the children are neither drawn nor given geometry
    // unless the last Disable was asked to show them.
    void Hide() override;
    bool Show() override;
    void Disable(bool showChildren = false) override;
    void Enable() override;
    void SetHidden(bool hide);
    void SetDisabled(bool disable, bool showChildren = false);
    bool AreChildrenShownWhenDisabled() const { return m_childrenShownWhenDisabled; }

    void SetRefreshFlag(bool on) override;
    void SetSpareFlag(bool on) override;
    void RefreshState() override;
    void UpdateCanvas() override;
    void UpdateGeometryTree() override;

    // Geometry, relative to the parent, in pixels.
    int GetPosX() const override { return m_posX; }
    int GetPosY() const override { return m_posY; }
    void SetPosX(int x) override;
    void SetPosY(int y) override;
    int GetAbsoluteX() const override { return GetAbsPosX(); }
    int GetAbsoluteY() const override { return GetAbsPosY(); }

    // Operations added by the drawable, in slot order.
    virtual void OnCustomDraw() {}
    virtual void OnAfterRender() {}
    virtual void OnBeforeRender() {}
    virtual void ClearDepthRect();
    virtual void RestoreDepthRect();
    virtual void Render();
    virtual void SetDummyStyle(int style);
    virtual void SetRect(int x, int y, int w, int h);
    virtual void CenterAtMouse();
    virtual void SetPos(int x, int y);
    virtual void MoveBy(int dx, int dy, int dz);
    virtual void OnBeginDrag() {}
    virtual void OnBeginMove() {}
    virtual void SetCaption(const olk::CLocString& text, bool translate);
    virtual const olk::CLocString& GetCaption() const;
    virtual void RefreshCaption();
    virtual void SetTextPos(int x, int y);
    virtual void SetFont(const char* name);
    virtual void BuildOwnGeometry(GUICombinedGeometry& model, bool firstBuild) { (void)model, (void)firstBuild; }
    virtual void OnLeftButtonReleased() {}
    virtual void RefreshTextColors();
    virtual void UpdateGeometry();
    virtual void DrawDummy();

    // Geometry and stacking.
    int SetWidth(int w);
    int SetHeight(int h);
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetLayer(int layer);
    int GetLayer() const { return m_layer; }
    void SetZOffset(int z);
    int GetZOffset() const { return m_zOffset; }
    int GetAbsPosX() const;
    int GetAbsPosY() const;
    int GetAbsZ() const;
    int GetGraphicsDepth() const;
    int GetSubtreeDepth() const;
    CGUIDrawable* GetGraphicsRoot();
    float GetRotation() const { return m_rotation; }
    int GetReferenceWidth() const { return m_referenceWidth; }
    int GetReferenceHeight() const { return m_referenceHeight; }

    // Modal descendants: the count of this object and of every ancestor up to the root.
    void ChangeModalCount(bool increment);
    int GetModalCount() const { return m_modalCount; }
    // Wholly outside the parent's clip rectangle (never while dragged or moved, under a parent that
    // does not clip, or for an object that is never clipped).
    bool IsClippedAway() const;

    // Drawing and clipping.
    void SetCustomDraw(int pass);
    bool HasCustomDraw() const { return m_hasCustomDraw; }
    int GetCustomDrawPass() const { return m_customDrawPass; }
    void SetImmediateCaption(bool on);
    bool IsImmediateCaption() const { return m_immediateCaption; }
    void SetClippingEnabled(bool on);
    bool IsClippingEnabled() const { return m_clippingEnabled; }
    void SetNeverClip(bool on);
    bool IsNeverClip() const { return m_neverClip; }
    void SetClipRect(int x, int y, int w, int h) { m_clipX = x, m_clipY = y, m_clipWidth = w, m_clipHeight = h; }
    int GetClipX() const { return m_clipX; }
    int GetClipY() const { return m_clipY; }
    int GetClipWidth() const { return m_clipWidth; }
    int GetClipHeight() const { return m_clipHeight; }
    void ApplyParentClip();

    // Colours, styles and text-colour states.
    void SetColor(int index, uint8_t r, uint8_t g, uint8_t b);
    void GetColor(int index, float& r, float& g, float& b) const;
    const InterfaceColor& GetInterfaceColor(int index) const { return m_colors[ClampColor(index)]; }
    void SetColorGiven(int index, bool given) { m_colors[ClampColor(index)].set = given; }
    void InheritColors();
    void SetClearColor(float r, float g, float b);
    const float* GetClearColor() const { return m_clearColor; }
    bool IsClearColorSet() const { return m_clearColorSet; }
    void SetClearColorGiven(bool given) { m_clearColorSet = given; }
    int GetDummyStyle() const { return m_dummyStyle; }
    void SetTextColorState(int state);
    int GetTextColorState() const { return m_textColorState; }
    void SetTextColor(int state, int r, int g, int b);
    void GetStateTextColor(int state, int& r, int& g, int& b) const;
    void SetTextColorAll(int r, int g, int b);
    bool GetButtonFaceFill() const { return m_buttonFaceFill; }
    bool GetButtonOutline() const { return m_buttonOutline; }
    void SetButtonLook(bool faceFill, bool outline) { m_buttonFaceFill = faceFill, m_buttonOutline = outline; }

    // Batched geometry of graphics roots.
    void MarkGeometryDirty(bool captionOnly, bool ownOnly) override;
    void RemoveGeometry(bool captionOnly, bool childrenOnly, bool keepChildren) override;
    void ClearRebuildFlags();
    void MarkMatrixDirty();
    void MarkIndicesDirty(bool withSubtree);
    void UpdateClipRects();
    void ReleaseCombinedGeometry();
    void SetGraphicsRoot(bool on);
    bool IsGraphicsRoot() const { return m_graphicsRoot; }
    bool IsRootOrGraphicsRoot() const { return IsRoot() || m_graphicsRoot; }
    // Inspection of the batched geometry (null without combined geometry).
    const GUICombinedGeometry* GetCombinedGeometry() const { return m_combined.get(); }
    const std::vector<GUIArrayDescriptor>& GetArrayDescriptors() const { return m_arrays; }
    const std::vector<GUIArrayState>& GetArrayStates() const { return m_arrayStates; }
    const std::vector<int>& GetDrawOrder() const { return m_drawOrder; }
    const std::vector<int>& GetArraysToCompact() const { return m_arraysToCompact; }
    const std::vector<GUIVertexRange>& GetSliceRanges(int slice) const { return m_sliceRanges[slice < 0 ? 0 : slice > 2 ? 2 : slice]; }
    const std::vector<GUIVertexRange>& GetCaptionRanges() const { return m_captionRanges; }
    const std::vector<GUIGeometryItem>& GetItems() const { return m_items; }
    const float* GetDrawMatrix() const { return m_drawMatrix; }
    bool IsRebuildAllPending() const { return m_rebuildAll; }
    bool IsMatrixDirty() const { return m_matrixDirty; }
    bool IsCanvasDirty() const { return m_canvasDirty; }
    Canvas* GetCanvas() const { return m_canvas.get(); }
    // Whether a skin part of that name is drawn in the state: an upper-case letter among its first
    // twelve characters, before any underscore, names the state.
    static bool PartNamesState(const char* name, int state);

    // Skin.
    void SetModel(const char* fileName);
    void SetModel1(const char* fileName);
    void SetModel2(const char* fileName);
    void SetModelObject(BasicModelBase* model);
    void ApplySkin();
    void SizeFromSkin();
    int SetModelSize(int count);
    int GetModelSize() const;
    int SetModelSizeClamped(int length, int axis);
    int SnapModelLength(int length) const;
    const olk::CAString& GetModelName() const;
    const olk::CAString& GetModelName1() const;
    const olk::CAString& GetModelName2() const;
    void SetModelOrientation(int orientation);
    int GetModelOrientation() const;
    void SetModelColor(const float* rgb, bool recursive, bool keepGeometry);
    void SetModelAlpha(float alpha, bool recursive, bool keepGeometry);
    bool IsSkinAnimating() const;
    void SetScaleType(int type);
    int GetScaleType() const { return m_scaleType; }
    void SetScale(float scale, int type);
    void SetScalePercent(int percent);
    int GetScalePercent() const;
    float GetScale() const { return m_scale; }
    void SetRotation(float degrees);
    CGUIModel* GetSkin() const { return m_skin.get(); }
    // Largest width and height over the meshes of a skin slice (0, 0 without it).
    void GetSliceExtent(int slice, int& width, int& height) const;

    // Caption.
    void SetTextX(int x);
    void SetTextY(int y);
    int GetTextX() const;
    int GetTextY() const;
    int GetValidFontIndex() const;
    int GetTextWidth() const;
    int GetTextHeight() const;
    CGUITextModel* GetTextModel() const { return m_text.get(); }

    // ---- Property table and mouse handling --------------------------------------------------------
    // Defined with the property table (CGUIDrawable_Properties.cpp) and the mouse handling
    // (CGUIDrawable_Mouse.cpp). Both constructors call BuildPropertyTable, which builds the table
    // only while the window manager's design flag is set.
    void SetBoolProperty(const char* name, bool value) override;
    void SetStringProperty(const char* name, const char* text) override;
    void SetColorProperty(const char* name, int red, int green, int blue) override;
    void SetIntProperty(const char* name, int value) override;
    bool GetBoolProperty(const char* name, bool& value) override;
    olk::CAString& GetStringProperty(const char* name, olk::CAString& text) override;
    void GetColorProperty(const char* name, int& red, int& green, int& blue) override;
    int GetIntProperty(const char* name, int& value) override;
    void SetEnumProperty(const char* name, const char* valueName) override;
    olk::CAString& GetEnumProperty(const char* name, olk::CAString& valueName) override;
    std::vector<olk::CAString>& ListPropertyNames(std::vector<olk::CAString>& names) override;
    void BuildPropertyTable() override;
    void ClearPropertyTable() override;

    void UpdateMouseOver() override;
    bool IsDragging() const override;
    bool IsMoving() const override;
    void OnLeftButtonDown(int x, int y) override;
    void OnRightButtonDown(int x, int y) override;
    void OnLeftDragMove(int x, int y, bool notify) override;
    CGUICmdTarget* BeginMove(int x, int y, bool notify) override;
    void OnButtonEvent(int type, int x, int y, int flags) override;
    bool AcceptsDrop(CGUICmdTarget* dragged, int x, int y) override;
    void OnDragReleased(int x, int y) override;
    bool IsDoubleClick(int& timerId) override;
    void OnMouseDelta(int dx, int dy) override;
    void OnDragStep(int x, int y, bool inside) override;
    bool IsLeftPressed() const override;
    bool HitTest(int x, int y, bool withModalChildren) override;
    void EndDragOrMove() override;
    void OnButtonReleased(int type, int x, int y, int flags) override;
    virtual void OnMouseOverChanged(int event);
    bool IsMouseOverChain();
    bool IsMouseOverAnyChild();
    void SetMouseOverGained();
    void RefreshMouseOver();
    void ClearMouseOverTree();
    void LiftForDragOrMove();   // into the root, above everything, as its own graphics root
    // ---- end of the property table and mouse handling ---------------------------------------------

protected:
    static int ClampColor(int index) { return index < 0 ? 0 : index >= COLOR_COUNT ? COLOR_COUNT - 1 : index; }
    CGUIDrawable* GetDrawableParent() const;   // null for a root or a detached object
    CGUIDrawable* GetDrawableChild(int index) const;
    int GetWindowHeight() const;               // of the desktop window, 0 without one
    bool IsDraggedOrMoved() const { return m_dragging || m_moving; }
    bool IsUnderClippingAncestor() const;
    // The scissor box of this object's clip rectangle in GL window coordinates.
    void GetClipBox(int& x, int& y, int& w, int& h) const;
    void ApplyScissor() const;

    // Drawing.
    void DrawOpaque(std::vector<CGUIDrawable*>& roots);
    void DrawBlended();
    void DrawArrays(int pass);
    void CustomDrawPass(int pass, CGUIDrawable* root);
    void StartSkinEffects(bool start);

    // Batched geometry.
    void FullBuild();
    void BuildGeometry(GUICombinedGeometry& model, bool registerRanges, bool ownOnly);
    void RebuildDirty();
    void RebuildOwn(bool captionOnly);
    void AddSkinSlice(GUICombinedGeometry& model, BasicModelBase* slice, const float* colour,
                      std::vector<GUIVertexRange>& ranges, bool hypertext, bool registerRanges);
    void AddCaption(GUICombinedGeometry& model, bool registerRanges);
    void AddCaptionQuads(GUICombinedGeometry& model, bool registerRanges, bool shadow);
    int FindArray(const GUICombinedGeometry& model, int material, int key, const GUIArrayDescriptor& clip,
                  int moreVertices) const;
    int GetOrCreateArray(GUICombinedGeometry& model, int existing, bool registerRanges, int vertices,
                         int triangles, int material, const GUIArrayDescriptor& descriptor,
                         std::vector<GUIVertexRange>* ranges);
    void ContributionClip(GUIArrayDescriptor& descriptor) const;
    int ContributionKey(int material, int offset) const;
    bool IsMaterialBlended(int material) const;
    // The list a material id belongs to: the material manager (0 and up), the simple material list
    // (-2 and down); null for -1 or without a desktop window.
    MaterialSource* GetMaterialSourceOf(int material) const;
    void BuildIndices(CGUIDrawable& root);
    void TransformTree(const float* parentMatrix);
    void TransformRanges(const std::vector<GUIVertexRange>& ranges, const float* matrix);
    void GrowArrayStates();
    void SortDrawOrder();
    void CompactArrays();
    void CollectRuns(bool captionOnly, std::vector<GUIVertexRange>& indexRuns,
                     std::vector<GUIVertexRange>& vertexRuns);
    void ShiftAfterRun(const GUIVertexRange& run, bool indexRun, CGUIDrawable* skipped, bool skipSubtree);
    void RenumberArrays(const std::vector<int>& removed);
    void SetRebuildAll();

    // Skin.
    void SetSliceModel(int slice, const char* fileName);
    bool HasAnySlice() const;

    std::vector<GUIPropertyEntry*> m_properties;   // owned; deleted by ClearPropertyTable
    std::unique_ptr<Canvas> m_canvas;
    int m_scaleType = SCALE_NORMAL;
    float m_scale = 1.0f;
    std::unique_ptr<GUICombinedGeometry> m_combined;   // the combined source and drawn arrays
    std::vector<GUIArrayDescriptor> m_arrays;
    std::vector<GUIArrayState> m_arrayStates;
    std::vector<int> m_drawOrder;
    std::vector<GUIVertexRange> m_sliceRanges[3];
    std::vector<GUIVertexRange> m_captionRanges;
    std::vector<GUIGeometryItem> m_items;
    std::vector<int> m_arraysToCompact;
    float m_drawMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};   // column-major
    bool m_indicesDirty = true;
    bool m_matrixDirty = true;
    bool m_transformPending = true;
    bool m_canvasDirty = true;
    bool m_rebuildAll = true;
    bool m_geometryChanged = false;
    bool m_rebuildOwn = false;
    bool m_rebuildCaptionOnly = false;
    bool m_rebuildOwnAlone = false;
    int m_savedZOffset = 0;
    bool m_immediateCaption = false;
    bool m_hasCustomDraw = false;
    int m_customDrawPass = 0;
    bool m_graphicsRoot = false;
    bool m_temporaryGraphicsRoot = false;
    bool m_spareFlag = false;
    int m_textColorState = 0;
    std::unique_ptr<CGUIModel> m_skin;
    int m_posX = 0;
    int m_posY = 0;
    int m_zOffset = 0;
    int m_width = 0;
    int m_height = 0;
    int m_layer = 0;
    int m_minWidth = 0;
    int m_minHeight = 0;
    int m_maxWidth = 0;
    int m_maxHeight = 0;
    int m_referenceWidth = 0;
    int m_referenceHeight = 0;
    float m_rotation = 0.0f;
    int m_clipX = 0;
    int m_clipY = 0;
    int m_clipWidth = 0;
    int m_clipHeight = 0;
    int m_dragThreshold = 5;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    int m_pressX = 0;
    int m_pressY = 0;
    bool m_dragging = false;
    int m_lastMouseX = 0;
    int m_lastMouseY = 0;
    bool m_moving = false;
    int m_pressPosX = 0;
    int m_pressPosY = 0;
    int m_moveStartPosX = 0;
    int m_moveStartPosY = 0;
    int m_mouseX = 0;
    int m_mouseY = 0;
    int m_lastAbsX = 0;
    int m_lastAbsY = 0;
    int m_dummyStyle = DS_FULL_BORDER_CAPTION;
    bool m_buttonFaceFill = true;
    bool m_buttonOutline = true;
    InterfaceColor m_colors[COLOR_COUNT];
    std::unique_ptr<CGUITextModel> m_text;
    float m_clearColor[3] = {1.0f, 1.0f, 1.0f};
    bool m_clearColorSet = false;
    olk::CAString m_emptyName;
    bool m_childrenShownWhenDisabled = false;
    bool m_mouseOver = false;
    bool m_clippingEnabled = false;
    bool m_neverClip = false;
    int m_modalCount = 0;
    bool m_captionReset = false;
    std::vector<CGUIDrawable*> m_renderedRoots;   // not owned
};
