/*
 * Turns a bar control into its text block and back. Reading leaves the parsing to the control's
 * own ReadDefinition, while writing puts out the framing keywords here and takes only the property
 * list from the control. The keyword tables are function-local statics, built on first use and
 * shared by later calls.
 */
#include "libvorrel/gui/controls/GUIBarBlocks.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/gui/controls/CGUIControl.h"

namespace {

// The ids of the component framing keywords, as every component block writes them.
enum { KW_PROPERTIES = 1, KW_CONTROLS = 2, KW_END_OF_GUI_COMPONENT = 3 };

KeywordTable& ComponentTable()
{
    static KeywordTable table = {
        {KW_PROPERTIES, "PROPERTIES"}, {KW_CONTROLS, "CONTROLS"}, {KW_END_OF_GUI_COMPONENT, "END_OF_GUI_COMPONENT"}};
    return table;
}

KeywordTable& PropertiesEndTable()
{
    static KeywordTable table = {{1, "END_OF_PROPERTIES"}};
    return table;
}

}

namespace GUIBarBlocks {

CGUIControl* ReadBar(CGUIWnd& owner, Loader& loader)
{
    auto* bar = new CGUIControl(&owner);
    if (bar->ReadDefinition(loader) == -1) {
        delete bar;
        return nullptr;
    }
    return bar;
}

void WriteBarBody(MDSOutStream& stream, CGUIControl& bar)
{
    stream.WriteString(bar.GetName());
    stream.IncIndent();
    stream.NewLine();
    stream.SetKeywordTable(ComponentTable());
    stream.WriteKeyword(KW_PROPERTIES);
    stream.IncIndent();
    stream.NewLine();
    bar.WriteProperties(stream);
    stream.DecIndent();
    stream.NewLine();
    // Id 1 is PROPERTIES in one table and END_OF_PROPERTIES in the other, so the table must be
    // switched before the keyword is written.
    stream.SetKeywordTable(PropertiesEndTable());
    stream.WriteKeyword(1);
    stream.DecIndent();
    stream.NewLine();
    stream.SetKeywordTable(ComponentTable());
    stream.WriteKeyword(KW_END_OF_GUI_COMPONENT);
    stream.WriteString(bar.GetName());
}

}
