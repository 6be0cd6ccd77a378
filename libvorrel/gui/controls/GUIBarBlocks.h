#pragma once

class CGUIControl;
class CGUIWnd;
class Loader;
class MDSOutStream;

// The bar blocks of the progress and stacked bars: after the bar keyword, a plain control block
// (name, PROPERTIES ... END_OF_PROPERTIES, END_OF_GUI_COMPONENT and the name again), without a
// CONTROLS section on writing.
namespace GUIBarBlocks {

// A new control made with owner as its parent (not yet added), or null when its block fails (the
// reader has reported why).
CGUIControl* ReadBar(CGUIWnd& owner, Loader& loader);
// Everything after the keyword.
void WriteBarBody(MDSOutStream& stream, CGUIControl& bar);

}
