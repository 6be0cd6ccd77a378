// The roll-up log console over a small event log written for the test: new events arrive as lines,
// the list keeps one line more than the visible-line count, a changed or shortened log is shown
// again from its visible part, and the roll-up button hides and shows the parts.

#include "libvorrel/gui/dialogs/CLogConsole.h"

#include "libvorrel/gui/windows/CGUIDraggingEdge.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "olk/CAString.h"
#include "olk/CLocString.h"
#include "tests/libvorrel/gui/ControlTestWindow.h"
#include "tests/libvorrel/gui/GUITestFiles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// An event log as the game keeps one: entries oldest first, each with its type's show option and a
// new flag; the display text is composed from the entry's name.
class TestEventLog : public IGUIEventLog
{
public:
    // The composed text is kept in the entry because ComposeText returns a reference. That
    // reference holds until the entry is composed again, removed, or moved by a growing vector.
    struct Entry
    {
        std::string name;
        bool shown = true;
        bool isNew = true;
        olk::CLocString text;
    };

    // New entries go to the end, which keeps the vector oldest first, and they start as new. The
    // changed flag is left alone, so an update has to notice them by their new flags or by the
    // count.
    void Add(const std::string& name, bool shown = true) { entries.push_back({name, shown, true, {}}); }

    int GetEntryCount() const override { return static_cast<int>(entries.size()); }
    bool IsEntryShown(int index) const override { return entries[static_cast<size_t>(index)].shown; }
    bool IsEntryNew(int index) const override { return entries[static_cast<size_t>(index)].isNew; }
    void ClearEntryNew(int index) override { entries[static_cast<size_t>(index)].isNew = false; }
    int GetMaxEventsToPrint() const override { return maxEventsToPrint; }
    bool IsChanged() const override { return changed; }
    void ClearChanged() override { changed = false; }
    // Drops the oldest entries beyond maxEvents. The size check is needed because end() -
    // maxEvents would otherwise point before the first entry.
    void TrimToMax() override
    {
        if (GetEntryCount() > maxEvents)
            entries.erase(entries.begin(), entries.end() - maxEvents);
    }
    // Looks through the last maxEventsToPrint entries for the first shown one. Hidden entries use
    // up places in that window: with 3 entries and a limit of 2 the search starts at index 1,
    // whatever the options are. The result is -1 if the window holds no shown entry, even when an
    // older one outside it is shown.
    int FirstVisibleIndex() const override
    {
        for (int i = std::max(0, GetEntryCount() - maxEventsToPrint); i < GetEntryCount(); ++i)
            if (IsEntryShown(i))
                return i;
        return -1;
    }
    // Walks back from the end over the unbroken run of new entries and returns where it starts.
    // With no new entry at the end the result is the entry count, one past the last index, so a
    // loop from there does nothing.
    int FirstNewIndex() const override
    {
        int index = GetEntryCount();
        while (index > 0 && IsEntryNew(index - 1))
            --index;
        return index;
    }
    const olk::CLocString& ComposeText(int index) override
    {
        Entry& entry = entries[static_cast<size_t>(index)];
        // Counts the calls, so that a test can tell an idle frame from one that composed its lines
        // again.
        ++composed;
        entry.text = olk::CLocString(("<COLOR 255 0 0>" + entry.name + "</COLOR>").c_str());
        entry.text.SetTextFromKey();
        return entry.text;
    }

    std::vector<Entry> entries;
    int maxEventsToPrint = 5;
    // High enough that trimming removes nothing until a test lowers it.
    int maxEvents = 100;
    bool changed = false;
    int composed = 0;
};

// Returns the list's captions without their colour markup, taking what lies between the first '>'
// and the last '<'. In "<COLOR 255 0 0>e3</COLOR>" these are at 14 and 17, so two characters from
// 15 on give "e3". A caption lacking either sign is returned whole.
std::vector<std::string> Lines(const CGUIListBox& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        olk::CAString text;
        list.GetItem(i)->GetCaption().GetTextAnsi(text);
        std::string line = text.c_str();
        const size_t open = line.find('>'), close = line.rfind('<');
        lines.push_back(open != std::string::npos && close != std::string::npos ? line.substr(open + 1, close - open - 1)
                                                                              : line);
    }
    return lines;
}

class CLogConsoleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        console = new CLogConsole(&window);
        // On failure the first report line is printed with the assertion; the check for an empty
        // log keeps the message itself from reading past the end.
        ASSERT_EQ(console->LoadDefinitionFromString(Fixture("LogConsole.txt").c_str()), 0)
            << (reports.Lines().empty() ? "" : reports.Lines()[0]);
        window.AddChild(console, true);
        // The list, the container and the edge are looked up during the refresh, so the checks for
        // null have to come after it.
        window.RefreshLook();
        ASSERT_NE(console->GetList(), nullptr);
        ASSERT_NE(console->GetContainer(), nullptr);
        ASSERT_NE(console->GetEdge(), nullptr);
        console->SetLogger(&events);
    }
    // One frame with the event log's new entries.
    void Frame(std::initializer_list<const char*> names)
    {
        // All names are added before the single update, so they arrive together in one frame.
        for (const char* name : names)
            events.Add(name);
        console->OnUpdate();
    }

    ReportLog reports;
    ControlTestWindow window;
    CLogConsole* console = nullptr;   // owned by the window
    TestEventLog events;
};

TEST_F(CLogConsoleTest, RefreshFindsThePartsAndFixesTheSizeLimits)
{
    EXPECT_TRUE(console->IsDerivedFrom("CGUIControl"));
    EXPECT_TRUE(console->IsClass("CLogConsole"));
    EXPECT_EQ(console->GetControlType(), CGUIControl::CT_CONTAINER);
    EXPECT_EQ(console->GetList()->GetItemCount(), 0);
    // Minimum and maximum width are both 200, which leaves a range for the height alone, 120 to
    // 240.
    EXPECT_EQ(console->GetMinWidth(), 200);
    EXPECT_EQ(console->GetMinHeight(), 120);
    EXPECT_EQ(console->GetMaxWidth(), 200);
    EXPECT_EQ(console->GetMaxHeight(), 240);
    EXPECT_EQ(console->GetList()->GetMinWidth(), 20);
    EXPECT_EQ(console->GetList()->GetMinHeight(), 20);
}

TEST_F(CLogConsoleTest, NewEventsBecomeLinesAndTheListStaysAtOneMoreThanTheVisibleCount)
{
    std::vector<size_t> counts;
    const char* names[] = {"e1", "e2", "e3", "e4", "e5", "e6", "e7", "e8"};
    for (const char* name : names) {
        Frame({name});
        counts.push_back(static_cast<size_t>(console->GetList()->GetItemCount()));
    }
    // With five events to print the limit is six lines: the seventh event pushes out "e1" and the
    // eighth "e2".
    EXPECT_EQ(counts, (std::vector<size_t>{1, 2, 3, 4, 5, 6, 6, 6}));
    EXPECT_EQ(Lines(*console->GetList()), (std::vector<std::string>{"e3", "e4", "e5", "e6", "e7", "e8"}));
    // The shown count follows the entries of the log, not the lines still in the list, hence 8
    // against 6.
    EXPECT_EQ(console->GetShownCount(), 8);
    for (const TestEventLog::Entry& entry : events.entries)
        EXPECT_FALSE(entry.isNew);
    // Each line is as tall as its text.
    CGUIControl* last = console->GetList()->GetItem(5);
    EXPECT_EQ(last->GetHeight(), last->GetTextHeight());

    // A frame without new events changes nothing.
    const int composed = events.composed;
    console->OnUpdate();
    EXPECT_EQ(events.composed, composed);
    EXPECT_EQ(console->GetList()->GetItemCount(), 6);
}

TEST_F(CLogConsoleTest, HiddenEventsAreSkippedButNoLongerNew)
{
    events.Add("seen");
    events.Add("secret", false);
    events.Add("also seen");
    console->OnUpdate();
    EXPECT_EQ(Lines(*console->GetList()), (std::vector<std::string>{"seen", "also seen"}));
    EXPECT_FALSE(events.entries[1].isNew);
    // The hidden entry counts as handled too, otherwise the console would seem to lag behind the
    // log.
    EXPECT_EQ(console->GetShownCount(), 3);
}

TEST_F(CLogConsoleTest, AChangedOrShortenedLogIsShownAgainFromItsVisiblePart)
{
    // This frame clears the new flags, so the lines expected below can come from a rebuild alone.
    Frame({"a", "b", "c"});
    events.maxEventsToPrint = 2;
    events.changed = true;
    console->OnUpdate();
    // Three entries less a limit of two start the visible part at index 1, which is "b".
    EXPECT_EQ(Lines(*console->GetList()), (std::vector<std::string>{"b", "c"}));
    EXPECT_FALSE(events.changed);
    EXPECT_EQ(console->GetShownCount(), 3);

    // Entries removed by the game: the log is trimmed and rebuilt.
    events.maxEvents = 1;
    // The changed flag is false here; the sign of the removal is that two entries remain while
    // three were shown. Trimming to one then drops "b" as well.
    events.entries.erase(events.entries.begin());
    console->OnUpdate();
    EXPECT_EQ(Lines(*console->GetList()), (std::vector<std::string>{"c"}));
    EXPECT_EQ(console->GetShownCount(), 1);

    // Nothing to show: the list stays empty.
    events.entries[0].shown = false;
    // The one entry left is hidden, so FirstVisibleIndex returns -1 and the rebuild must still
    // clear the old line.
    events.changed = true;
    console->OnUpdate();
    EXPECT_EQ(console->GetList()->GetItemCount(), 0);
}

TEST_F(CLogConsoleTest, TheUnrollButtonHidesAndShowsTheParts)
{
    auto* button = CGUICmdTarget::FromObject(console->FindChild("ButtonUnrollConsole"));
    ASSERT_NE(button, nullptr);
    console->HandleEvent("ButtonUnrollConsole", 5, button);
    EXPECT_TRUE(console->IsRolledUp());
    EXPECT_TRUE(console->GetList()->IsHidden());
    EXPECT_TRUE(console->GetContainer()->IsHidden());
    EXPECT_TRUE(console->GetEdge()->IsHidden());
    // The button stays visible, since hiding it with the other parts would leave nothing to click
    // to bring them back.
    EXPECT_FALSE(button->IsHidden());
    console->HandleEvent("ButtonUnrollConsole", 5, button);
    EXPECT_FALSE(console->IsRolledUp());
    EXPECT_FALSE(console->GetList()->IsHidden());
    EXPECT_FALSE(console->GetContainer()->IsHidden());
    EXPECT_FALSE(console->GetEdge()->IsHidden());
}

TEST_F(CLogConsoleTest, WithoutALoggerOrAListNothingHappens)
{
    console->SetLogger(nullptr);
    events.Add("x");
    console->OnUpdate();
    // The list exists here, yet a line added directly is dropped as well while no logger is set.
    console->AddEntry(olk::CLocString("y"));
    console->RebuildAll();
    EXPECT_EQ(console->GetList()->GetItemCount(), 0);

    // No definition is loaded, so this console has a logger but no list. Its update must leave "x"
    // new, or the event would be used up without having been displayed. The rolled-up state still
    // flips without any parts to hide.
    CLogConsole bare(&window);
    bare.SetLogger(&events);
    bare.OnUpdate();
    bare.ToggleRollUp();
    EXPECT_TRUE(bare.IsRolledUp());
    EXPECT_TRUE(events.entries[0].isNew);
}

TEST_F(CLogConsoleTest, ACloneFollowsTheSameLogWithoutTheUnrollBinding)
{
    Frame({"a"});
    std::unique_ptr<CGUIControl> clone(console->Clone());
    ASSERT_TRUE(clone->IsClass("CLogConsole"));
    auto* copy = static_cast<CLogConsole*>(clone.get());
    // The clone shares the logger pointer but starts with no parts and a shown count of zero; its
    // own RefreshLook has to find the parts among the cloned children.
    EXPECT_EQ(copy->GetLogger(), &events);
    EXPECT_EQ(copy->GetList(), nullptr);
    EXPECT_EQ(copy->GetShownCount(), 0);
    copy->RefreshLook();
    ASSERT_NE(copy->GetList(), nullptr);
    copy->OnUpdate();
    // The new flag is stored in the log and not per console, so the first console's update has
    // already used it up for the clone.
    EXPECT_EQ(copy->GetList()->GetItemCount(), 0);   // "a" is no longer new
    copy->HandleEvent("ButtonUnrollConsole", 5, copy->FindChild("ButtonUnrollConsole"));
    EXPECT_FALSE(copy->IsRolledUp());
}

}   // namespace
