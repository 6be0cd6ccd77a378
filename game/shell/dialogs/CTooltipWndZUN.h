#pragma once

#include "libvorrel/gui/controls/CGUIToolTip.h"

class CGUIDrawable;

// The game's tooltip: the toolkit's tooltip given a framed look. Its definition holds the text
// control "Text" and the frame pieces around it; the window grows with its text (the pieces follow
// by their resize modes) and stands just above the pointer. The game application makes one as the
// window manager's tooltip window. It draws no background of its own: its look is the frame.
// Main thread only.
class CTooltipWndZUN : public CGUIToolTip
{
public:
    static constexpr const char* DEFINITION_FILE = "Share/Configs/Interface/TooltipWndZUN_opt.txt";
    static constexpr int MIN_WIDTH = 12;
    static constexpr int MIN_HEIGHT = 12;
    static constexpr int MAX_WIDTH = 800;
    static constexpr int MAX_HEIGHT = 600;
    static constexpr int EDGE = 5;   // nearest distance to the desktop's right and top edges

    // Loads the definition on the desktop window and sets up the frame pieces' resize modes.
    CTooltipWndZUN(const char* definitionFile, GUIScreen* desktop);
    ~CTooltipWndZUN() override;

    const char* GetClassName() const override;
    bool IsClass(const char* name) const override;
    bool IsDerivedFrom(const char* name) const override;

    // The hint goes to "Text", whose laid-out text is rebuilt at once so that it can be measured.
    void SetCaption(const olk::CLocString& text, bool translate) override;
    // Sizes the window to the text of "Text" plus its insets and puts its bottom edge at the pointer.
    void PlaceNearMouse() override;
    // No background: the frame pieces are the look.
    void DrawDummy() override {}

    // The rectangle of a tooltip whose text measures textWidth × textHeight inside a "Text" child
    // at (textX, textY) with text margins (marginX, marginY), for the pointer at (mouseX, mouseY) on
    // a desktop desktopWidth wide. The size is not limited here (the window's limits apply later).
    static void ComputeRect(int textWidth, int textHeight, int textX, int textY, int marginX, int marginY,
                            int mouseX, int mouseY, int desktopWidth, int& x, int& y, int& width, int& height);

    CGUIDrawable* GetTextControl() const { return m_textControl; }

private:
    CGUIDrawable* m_textControl = nullptr;   // the child "Text" (not owned)
};
