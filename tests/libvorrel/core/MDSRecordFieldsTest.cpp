/*
 * Checks how records are written to and read from MDS text, from single fields through arrays and
 * pointers up to whole files. Sample, Element and Holder each have one LoadSave for both
 * directions, so the order of its calls is the order of the text. WriteText collects what a save
 * produces, and Reading offers text to a load in a lenient or a strict stream. The first nonzero
 * code ends a LoadSave and is returned to the caller. In the flags, bit 1 loads and bit 2 saves,
 * while 4 and 8 cover the opening and closing of a record, so 13 loads and 14 saves a whole one.
 */
#include "libvorrel/core/MDSRecordFields.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSStream.h"
#include "olk/CAString.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"
#include "tests/support/MDSTextStreams.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using olk::CAString;
using olk::CWString;

namespace {

using mdstest::Reading;
using mdstest::WriteText;

// Every field form in one record.
struct Sample
{
    int number = 0;
    CAString text;
    bool flag = false;
    float real = 0.0f;
    CWString wide;
    float colour[3] = {};
    int kind = 0;
    CAString tip;

    // Runs through the fields in file order and stops at the first code that is not 0, so a failed
    // load keeps the fields read before the failure. The last parameter, the mask, has no effect
    // on this record.
    int LoadSave(int flags, CMDSStream* stream, const char* field, int)
    {
        int r;
        // The header and the closing line depend on their own flags, so that an owner can place
        // the bare fields inside its own record, as Holder does with its Element.
        if (flags & lsOpen)
            if ((r = BeginRecord(flags, stream, "Sample", field)) != 0)
                return r;
        if ((r = SerializeIntField(flags, stream, "int", &number)) != 0)
            return r;
        if ((r = SerializeStringField(flags, stream, "str", &text)) != 0)
            return r;
        if ((r = SerializeBoolField(flags, stream, "bool", &flag)) != 0)
            return r;
        if ((r = LoadSaveFloatField(flags, stream, "flt", &real)) != 0)
            return r;
        // Loading and saving are separate functions here, so the direction is picked by hand. Load
        // wins if both bits are set, and with neither the result is MDS_NO_DIRECTION, as in the
        // combined functions.
        r = (flags & lsLoad) ? LoadWideStringField(flags, stream, "wstr", &wide)
            : (flags & lsSave) ? SaveWideStringField(flags, stream, "wstr", &wide)
                               : MDS_NO_DIRECTION;
        if (r != 0)
            return r;
        r = (flags & lsLoad) ? LoadVector3Field(flags, stream, "col", colour)
            : (flags & lsSave) ? SaveVector3Field(flags, stream, "col", colour)
                               : MDS_NO_DIRECTION;
        if (r != 0)
            return r;
        if ((r = LoadSaveSimpleTypeField(flags, stream, "kind", &kind)) != 0)
            return r;
        r = (flags & lsLoad) ? LoadSimpleTypeStringField(flags, stream, "tip", &tip)
            : (flags & lsSave) ? SaveSimpleTypeStringField(flags, stream, "tip", &tip)
                               : MDS_NO_DIRECTION;
        if (r != 0)
            return r;
        return (flags & lsClose) ? EndRecord(flags, stream, "Sample") : 0;
    }
};

// The exact bytes a save must give, including CRLF and two spaces of indent inside the record.
// Quotes and backslashes are escaped in STR, the wide string is base64 of its UTF-16 bytes, and
// col has no type word. ERROR_SIMPLE_TYPE is the literal type word of the simple-type fields, so
// changing it would change the format.
const char SAMPLE_TEXT[] =
    "Sample RECORD\r\n"
    "  int INT -5\r\n"
    "  str STR \"a \\\"q\\\" \\\\ b\"\r\n"
    "  bool BOOL TRUE\r\n"
    "  flt FLT 3.141593\r\n"
    "  wstr WSTR \"qQN4AA==\"\r\n"
    "  col 1 0.5 0.25\r\n"
    "  kind ERROR_SIMPLE_TYPE 7\r\n"
    "  tip ERROR_SIMPLE_TYPE \"ID_TIP\"\r\n"
    "END_OF_Sample\r\n";

Sample MakeSample()
{
    Sample s;
    s.number = -5;
    s.text = "a \"q\" \\ b";
    s.flag = true;
    // More digits than the text keeps: it is saved as 3.141593. The reloaded value is therefore
    // compared as a float against the shorter number, while the second save still gives the same
    // text.
    s.real = 3.14159274f;
    s.wide = CWString(u"\u03A9x");
    s.colour[0] = 1.0f;
    s.colour[1] = 0.5f;
    s.colour[2] = 0.25f;
    s.kind = 7;
    s.tip = "ID_TIP";
    return s;
}

TEST(MDSRecordFields, EveryFieldFormSavesReloadsAndSavesAgainByteEqual)
{
    Sample sample = MakeSample();
    std::string text = WriteText([&](CMDSStream* s) { sample.LoadSave(14, s, "", 2); });
    EXPECT_EQ(text, SAMPLE_TEXT);

    // Text that the writer produced has to pass the strict reading as well as the lenient one.
    for (bool strict : {false, true}) {
        SCOPED_TRACE(strict);
        Reading in(text, strict);
        Sample back;
        ASSERT_EQ(back.LoadSave(13, &in.stream, "", 2), 0);
        EXPECT_EQ(back.number, -5);
        EXPECT_STREQ(back.text.c_str(), "a \"q\" \\ b");
        EXPECT_TRUE(back.flag);
        EXPECT_FLOAT_EQ(back.real, 3.141593f);
        EXPECT_TRUE(back.wide == CWString(u"\u03A9x"));
        EXPECT_EQ(back.colour[1], 0.5f);
        EXPECT_EQ(back.colour[2], 0.25f);
        EXPECT_EQ(back.kind, 7);
        EXPECT_STREQ(back.tip.c_str(), "ID_TIP");
        // Saving the reloaded record again catches losses that the single comparisons miss, such
        // as colour[0].
        EXPECT_EQ(WriteText([&](CMDSStream* s) { back.LoadSave(14, s, "", 2); }), text);
    }
}

TEST(MDSRecordFields, EmptyWideStringIsAnEmptyQuotedString)
{
    CWString empty;
    std::string text =
        WriteText([&](CMDSStream* s) { SaveWideStringField(2, s, "w", &empty); });
    EXPECT_EQ(text, "w WSTR \"\"\r\n");
    Reading in(text, true);
    // Starts with text in it, so that the load has to empty the string and not merely leave it
    // alone.
    CWString back(u"old");
    ASSERT_EQ(LoadWideStringField(1, &in.stream, "w", &back), 0);
    EXPECT_EQ(back.GetLength(), 0);
}

TEST(MDSRecordFields, NoDirectionGivesMinusOne)
{
    Sample sample;
    Reading in(SAMPLE_TEXT);
    // The value 4 has neither the load bit nor the save bit, so no field can be processed.
    EXPECT_EQ(sample.LoadSave(4, &in.stream, "", 2), MDS_NO_DIRECTION);
    float f = 0;
    EXPECT_EQ(LoadSaveFloatField(0, &in.stream, "x", &f), MDS_NO_DIRECTION);
    int i = 0;
    EXPECT_EQ(LoadSaveSimpleTypeField(0, &in.stream, "x", &i), MDS_NO_DIRECTION);
}

// Plain field failures in both readings.
TEST(MDSRecordFields, FieldMismatchCodes)
{
    struct Case { const char* text; bool strict; int expected; };
    // Strict reading wants the whole word to be a number, so 1.5x and 1e fail, the latter for its
    // exponent without digits. Lenient reading stops at the x and accepts 1.5.
    const Case cases[] = {
        {"flx FLT 1\r\n", false, MDS_NAME_MISMATCH},
        {"flt FLTX 1\r\n", false, MDS_TYPE_MISMATCH},
        {"flt FLT 1.5x\r\n", true, MDS_TYPE_MISMATCH},
        {"flt FLT 1.5x\r\n", false, 0},          // configuration files read as atof does
        {"flt FLT 1e\r\n", true, MDS_TYPE_MISMATCH},
        {"flt FLT -2.5e-3\r\n", true, 0},
        {"flt FLT\r\n", true, MDS_TYPE_MISMATCH},  // truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Reading in(c.text, c.strict);
        float value = 0;
        EXPECT_EQ(LoadFloatField(1, &in.stream, "flt", &value), c.expected);
    }
    struct IntCase { const char* text; bool strict; int expected; int value; };
    // A failed read leaves value at its initial 0. The number 99999999999 does not fit a 32-bit
    // int and is refused instead of being cut down, and 12abc gives 12 only in the lenient
    // reading.
    const IntCase intCases[] = {
        {"n INT 12\r\n", true, 0, 12},
        {"n INT 12abc\r\n", true, MDS_TYPE_MISMATCH, 0},
        {"n INT 12abc\r\n", false, 0, 12},
        {"n INT 99999999999\r\n", true, MDS_TYPE_MISMATCH, 0},
        {"n INTX 1\r\n", true, MDS_TYPE_MISMATCH, 0},
        {"n BOOL yes\r\n", true, MDS_TYPE_MISMATCH, 0},
    };
    for (const IntCase& c : intCases) {
        SCOPED_TRACE(c.text);
        Reading in(c.text, c.strict);
        int value = 0;
        EXPECT_EQ(ReadIntField(1, &in.stream, "n", &value), c.expected);
        EXPECT_EQ(value, c.value);
    }
    Reading in("b BOOL yes\r\n", true);
    bool flag = false;
    EXPECT_EQ(ReadBoolField(1, &in.stream, "b", &flag), MDS_TYPE_MISMATCH);
}

TEST(MDSRecordFields, BadBase64FailsAStrictLoad)
{
    // Four different faults: a length that is no multiple of four, a character outside the
    // alphabet, padding in the middle, and well-formed base64 of five bytes, which cannot be whole
    // two-byte units.
    const char* bad[] = {"w WSTR \"qQN4AA=\"\r\n", "w WSTR \"qQ*4AA==\"\r\n",
                         "w WSTR \"qQ==qQ==\"\r\n", "w WSTR \"qQN4AAA=\"\r\n"};
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        Reading in(text, true);
        CWString value(u"kept");
        EXPECT_EQ(LoadWideStringField(1, &in.stream, "w", &value), MDS_TYPE_MISMATCH);
        // The target is replaced only after the text has been decoded successfully, so the old
        // value survives a strict failure.
        EXPECT_TRUE(value == CWString(u"kept"));
        // The same texts load without an error when read leniently; what they decode to is not
        // checked.
        Reading lenient(text, false);
        EXPECT_EQ(LoadWideStringField(1, &lenient.stream, "w", &value), 0);
    }
}

// ---- value arrays ---------------------------------------------------------------------------

TEST(MDSRecordFields, ValueArraysCloseWithAQuotedTokenAndRoundTrip)
{
    std::vector<float> bookmarks = {1.5f, -2.0f};
    std::vector<CAString> log = {CAString("x y"), CAString("")};
    std::string text = WriteText([&](CMDSStream* s) {
        SaveFloatArrayField(2, s, "timeBookmarks", bookmarks);
        SaveStringArrayField(2, s, "relationLog", log);
    });
    // Value arrays close with a quoted token, while record and pointer arrays write theirs without
    // quotes.
    EXPECT_EQ(text,
              "timeBookmarks ARRAY 2\r\nFLT 1.5\r\nFLT -2\r\n\"END_OF_timeBookmarks\"\r\n"
              "relationLog ARRAY 2\r\nSTR \"x y\"\r\nSTR \"\"\r\n\"END_OF_relationLog\"\r\n");
    Reading in(text, true);
    // Longer than the stored array: with clear off, the load overwrites the first two values and
    // keeps the third.
    std::vector<float> floats = {9.0f, 9.0f, 9.0f};
    std::vector<CAString> strings;
    ASSERT_EQ(LoadFloatArrayField(1, &in.stream, "timeBookmarks", floats, false), 0);
    ASSERT_EQ(LoadStringArrayField(1, &in.stream, "relationLog", strings, true), 0);
    EXPECT_EQ(floats, (std::vector<float>{1.5f, -2.0f, 9.0f}));   // the third one is kept
    ASSERT_EQ(strings.size(), 2u);
    EXPECT_STREQ(strings[0].c_str(), "x y");
}

TEST(MDSRecordFields, EmptyArrayClearsOnlyWithClear)
{
    // With a count of 0 there is nothing to overwrite, so the clear argument alone decides whether
    // the old value stays.
    std::string text = "v ARRAY 0\r\n\"END_OF_v\"\r\n";
    std::vector<float> values = {1.0f};
    Reading keep(text);
    ASSERT_EQ(LoadFloatArrayField(1, &keep.stream, "v", values, false), 0);
    EXPECT_EQ(values.size(), 1u);
    Reading clear(text);
    ASSERT_EQ(LoadFloatArrayField(1, &clear.stream, "v", values, true), 0);
    EXPECT_TRUE(values.empty());
}

TEST(MDSRecordFields, ClosingTokenIsCheckedOnlyByStrictReading)
{
    std::string text = "v ARRAY 1\r\nINT 3\r\nEND_OF_other\r\n";
    std::vector<int> ints;
    Reading lenient(text);
    EXPECT_EQ(ReadIntArrayField(1, &lenient.stream, "v", ints, true), 0);
    Reading strict(text, true);
    EXPECT_EQ(ReadIntArrayField(1, &strict.stream, "v", ints, true), MDS_NAME_MISMATCH);
    std::vector<float> floats;
    // The closing token has one character more than END_OF_v, so comparing only the beginning
    // would wrongly accept it.
    Reading strictFloats("v ARRAY 1\r\nFLT 3\r\nEND_OF_v_\r\n", true);
    EXPECT_EQ(LoadFloatArrayField(1, &strictFloats.stream, "v", floats, true), MDS_NAME_MISMATCH);
}

TEST(MDSRecordFields, LyingCountsFailBeforeAllocating)
{
    // A negative count, a count far beyond the text that follows, and a count of three with two
    // elements present. All give the same code as an element that cannot be read.
    const char* texts[] = {"v ARRAY -1\r\n\"END_OF_v\"\r\n", "v ARRAY 2000000000\r\nFLT 1\r\n",
                           "v ARRAY 3\r\nFLT 1\r\nFLT 2\r\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        std::vector<float> values = {7.0f};
        Reading in(text);
        EXPECT_EQ(LoadFloatArrayField(1, &in.stream, "v", values, true), MDS_ELEMENT_FAILED);
    }
}

// ---- records, pointers and slots -------------------------------------------------------------

// A record element that counts its loads; "store" is its only key.
struct Element
{
    int store = 0;
    int loads = 0;
    // Shared by all tests in the process, so tests compare differences and do not expect a fixed
    // number.
    static inline int alive = 0;
    static inline int moves = 0;   // copies and moves of whole elements
    Element() { ++alive; }
    Element(const Element& other) : store(other.store), loads(other.loads) { ++alive; ++moves; }
    // Being noexcept lets a growing vector move its elements instead of copying them; both ways
    // raise moves.
    Element(Element&& other) noexcept : store(other.store), loads(other.loads)
    {
        ++alive;
        ++moves;
    }
    // Assignment creates no object, so it changes neither alive nor moves; moves counts
    // constructions from another element only.
    Element& operator=(const Element&) = default;
    virtual ~Element() { --alive; }

    int LoadSave(int flags, CMDSStream* stream, const char* field, int mask)
    {
        // A masked-out element succeeds without touching the stream: it writes no text and expects
        // none when loading.
        if (!(mask & lsmState))
            return 0;
        int r;
        if (flags & lsOpen)
            if ((r = BeginRecord(flags, stream, "Element", field)) != 0)
                return r;
        if ((r = SerializeIntField(flags, stream, "store", &store)) != 0)
            return r;
        // Counted once store has been read and before the closing line is checked, so it shows
        // which elements a load went through.
        if (flags & lsLoad)
            ++loads;
        return (flags & lsClose) ? EndRecord(flags, stream, "Element") : 0;
    }
};

// Array elements carry no field name ahead of their type; a record behind a pointer slot does, as
// in "ammo Element RECORD".
std::string ElementText(int store)
{
    return "Element RECORD\r\nstore INT " + std::to_string(store) + "\r\nEND_OF_Element\r\n";
}

TEST(MDSRecordContainers, RecordArrayWithoutClearReloadsInPlaceKeepsAndAppends)
{
    std::vector<Element> values(3);
    for (int i = 0; i < 3; ++i)
        values[size_t(i)].store = 10 + i;
    // One stored element against three in memory: only the first is read, and 11 and 12 stay with
    // loads at 0.
    Reading one("list ARRAY 1\r\n" + ElementText(5) + "END_OF_list\r\n");
    ASSERT_EQ(LoadRecordArrayField(13, &one.stream, "list", values, 2, false), 0);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].store, 5);
    EXPECT_EQ(values[0].loads, 1);
    EXPECT_EQ(values[1].store, 11);
    EXPECT_EQ(values[1].loads, 0);
    EXPECT_EQ(values[2].store, 12);

    std::string four = "list ARRAY 4\r\n";
    for (int i = 0; i < 4; ++i)
        four += ElementText(20 + i);
    Reading in(four + "END_OF_list\r\n");
    // Four stored elements against three in memory: the three are read in place and the fourth is
    // appended. The second element was skipped by the first load, so its loads is now 1.
    ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "list", values, 2, false), 0);
    ASSERT_EQ(values.size(), 4u);
    EXPECT_EQ(values[3].store, 23);
    EXPECT_EQ(values[1].loads, 1);
}

TEST(MDSRecordContainers, RecordArrayReadsEveryElementInPlace)
{
    // The room for all elements is made before the first is read: none is moved while the array
    // grows, and each element is read where it stays.
    std::string text = "list ARRAY 50\r\n";
    for (int i = 0; i < 50; ++i)
        text += ElementText(i);
    Reading in(text + "END_OF_list\r\n");
    std::vector<Element> values;
    // Earlier tests have changed this shared counter, so it is reset right before the load.
    Element::moves = 0;
    ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "list", values, 2, true), 0);
    EXPECT_EQ(Element::moves, 0);
    ASSERT_EQ(values.size(), 50u);
    EXPECT_EQ(values[0].store, 0);
    EXPECT_EQ(values[49].store, 49);
}

TEST(MDSRecordContainers, MaskedOutElementsStillCount)
{
    // Mask 1 lacks the lsmState bit that Element asks for. The count of 2 is still written with
    // nothing between header and closing line, and loading creates two default elements from it.
    std::vector<Element> values(2);
    std::string text =
        WriteText([&](CMDSStream* s) { SaveRecordArrayField(14, s, "list", values, 1); });
    EXPECT_EQ(text, "list ARRAY 2\r\nEND_OF_list\r\n");
    Reading in(text);
    std::vector<Element> back;
    ASSERT_EQ(LoadRecordArrayField(13, &in.stream, "list", back, 1, true), 0);
    EXPECT_EQ(back.size(), 2u);
}

TEST(MDSRecordContainers, PointerArrayWithNullEntriesRoundTrips)
{
    std::vector<std::unique_ptr<Element>> values;
    values.push_back(std::make_unique<Element>());
    values.push_back(nullptr);
    values[0]->store = 4;
    std::string text =
        WriteText([&](CMDSStream* s) { SavePointerArrayField(14, s, "items", values, 2); });
    // Each entry has its own PTR line: 1 is followed by the record, 0 stands alone for a null
    // pointer.
    EXPECT_EQ(text,
              "items PARRAY 2\r\n  PTR 1\r\n  Element RECORD\r\n    store INT 4\r\n"
              "  END_OF_Element\r\n  PTR 0\r\nEND_OF_items\r\n");
    std::vector<std::unique_ptr<Element>> back;
    back.push_back(std::make_unique<Element>());
    back.push_back(std::make_unique<Element>());
    back.push_back(std::make_unique<Element>());
    // Taken while back holds three elements. The load with clear deletes these three and creates
    // one for the PTR 1 entry, hence two fewer afterwards.
    int before = Element::alive;
    Reading in(text, true);
    ASSERT_EQ(LoadPointerArrayField(13, &in.stream, "items", back, 2, true), 0);
    ASSERT_EQ(back.size(), 2u);
    ASSERT_TRUE(back[0]);
    EXPECT_EQ(back[0]->store, 4);
    EXPECT_FALSE(back[1]);
    EXPECT_EQ(Element::alive, before - 2);
}

TEST(MDSRecordContainers, PointerSlotCreatesOnOneAndDeletesOnZero)
{
    std::unique_ptr<Element> slot;
    // The PTR line itself has no name; the field name comes with the record that follows.
    Reading one("PTR 1\r\nammo Element RECORD\r\nstore INT 3\r\nEND_OF_Element\r\n");
    ASSERT_EQ(LoadPointerField(13, &one.stream, "ammo", slot, 2), 0);
    ASSERT_TRUE(slot);
    EXPECT_EQ(slot->store, 3);
    Reading zero("PTR 0\r\n");
    // The element created by the first load is deleted here, and the slot becomes null.
    ASSERT_EQ(LoadPointerField(13, &zero.stream, "ammo", slot, 2), 0);
    EXPECT_FALSE(slot);
}

TEST(MDSRecordContainers, FixedSlotNeverChangesTheSlot)
{
    // The element belongs to the caller and not to a slot, so PTR 0 must neither delete nor reset
    // it, and PTR 1 reads into it.
    Element held;
    held.store = 8;
    Reading zero("PTR 0\r\n");
    ASSERT_EQ(LoadFixedPointerField(13, &zero.stream, "x", &held, 2), 0);
    EXPECT_EQ(held.store, 8);
    Reading one("PTR 1\r\nx Element RECORD\r\nstore INT 2\r\nEND_OF_Element\r\n");
    ASSERT_EQ(LoadFixedPointerField(13, &one.stream, "x", &held, 2), 0);
    EXPECT_EQ(held.store, 2);
    Reading scratch("PTR 1\r\nx Element RECORD\r\nstore INT 2\r\nEND_OF_Element\r\n");
    // With no target the record in the text is still accepted and the result is 0. The template
    // argument is spelled out because nullptr gives nothing to deduce it from.
    EXPECT_EQ(LoadFixedPointerField<Element>(13, &scratch.stream, "x", nullptr, 2), 0);
}

// A record with one key "store" and containers behind it, to show each failure code.
struct Holder
{
    Element element;
    std::vector<Element> list;
    std::vector<std::unique_ptr<Element>> pointers;
    std::unique_ptr<Element> slot;
    int flags = 0;

    int LoadSave(int f, CMDSStream* stream, const char* field, int mask)
    {
        int r;
        if (f & lsOpen)
            if ((r = BeginRecord(f, stream, "Holder", field)) != 0)
                return r;
        // Without the open and close bits the element adds no header or closing line, so its store
        // key stands directly in the Holder record.
        if ((r = element.LoadSave(f & ~(lsOpen | lsClose), stream, "", mask)) != 0)
            return r;
        // The mask is handed on so that the elements apply it themselves, and clear is on, so a
        // second load into the same Holder replaces the old contents.
        if ((r = LoadSaveRecordArrayField(f, stream, "list", list, mask, true)) != 0)
            return r;
        if ((r = LoadSavePointerArrayField(f, stream, "pointers", pointers, mask, true)) != 0)
            return r;
        if ((r = LoadSavePointerField(f, stream, "slot", slot, mask)) != 0)
            return r;
        return (f & lsClose) ? EndRecord(f, stream, "Holder") : 0;
    }
};

TEST(MDSRecordContainers, ErrorTable)
{
    // The smallest valid Holder that still passes through each container: an empty list, one
    // pointed-to element with store 2, and an empty slot as the last PTR 0.
    const std::string good =
        "Holder RECORD\r\nstore INT 1\r\nlist ARRAY 0\r\nEND_OF_list\r\n"
        "pointers PARRAY 1\r\nPTR 1\r\n" + ElementText(2) + "END_OF_pointers\r\nPTR 0\r\n"
        "END_OF_Holder\r\n";
    // Replaces the first match only, so "store INT" changes the Holder's own key and "store INT 2"
    // the one behind the pointer. The searched text must occur in good, otherwise replace throws.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case { std::string text; int flags; int expected; };
    // The code depends on where the fault lies. A wrong key in the Holder gives MDS_NAME_MISMATCH,
    // but the same fault inside a pointed-to element arrives as MDS_ELEMENT_FAILED, as does a bad
    // PTR word. A wrong array word gives MDS_NO_ARRAY.
    const Case cases[] = {
        {good, 13, 0},
        {with("store INT", "stor INT"), 13, MDS_NAME_MISMATCH},
        {with("store INT", "store INTX"), 13, MDS_TYPE_MISMATCH},
        {with("list ARRAY", "list ARRAX"), 13, MDS_NO_ARRAY},
        {with("pointers PARRAY", "pointers ARRAY"), 13, MDS_NO_ARRAY},
        {with("PTR 0", "PTX 0"), 13, MDS_ELEMENT_FAILED},
        {with("store INT 2", "store INT x2"), 13, 0},   // a lenient number
        {with("Element RECORD\r\nstore INT 2", "Element RECORD\r\nstorx INT 2"), 13,
         MDS_ELEMENT_FAILED},
        {with("Holder RECORD", "Holder RECORX"), 13, MDS_TYPE_MISMATCH},
        {with("END_OF_Holder", "END_OF_Holdex"), 13, MDS_NAME_MISMATCH},
        {good, 12, MDS_NO_DIRECTION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Holder holder;
        Reading in(c.text);
        EXPECT_EQ(holder.LoadSave(c.flags, &in.stream, "", 2), c.expected);
    }
}

TEST(MDSRecordContainers, StrictReadingChecksRecordAndPointerArrayClosers)
{
    Holder holder;
    // With one element in the list, its closing line is checked after a real record and not only
    // after an empty array.
    holder.list.resize(1);
    std::string text = WriteText([&](CMDSStream* s) { holder.LoadSave(14, s, "", 2); });
    for (const char* closer : {"END_OF_list", "END_OF_pointers"}) {
        std::string broken = text;
        broken.replace(broken.find(closer), std::strlen(closer), "END_OF_x");
        Holder back;
        Reading strict(broken, true);
        // The lenient load below uses the same Holder after this failure, which works because its
        // arrays are loaded with clear on.
        EXPECT_EQ(back.LoadSave(13, &strict.stream, "", 2), MDS_NAME_MISMATCH);
        Reading lenient(broken, false);
        EXPECT_EQ(back.LoadSave(13, &lenient.stream, "", 2), 0);
    }
}

TEST(MDSRecordContainers, HugeCountsFailWithoutAllocating)
{
    for (const char* text : {"list ARRAY 1000000000\r\n", "list ARRAY -3\r\n"}) {
        SCOPED_TRACE(text);
        std::vector<Element> list(1);
        Reading in(text);
        EXPECT_EQ(LoadRecordArrayField(13, &in.stream, "list", list, 2, true),
                  MDS_ELEMENT_FAILED);
        // The old element is still there although clear was asked for, so a count is refused
        // before the list is emptied.
        EXPECT_EQ(list.size(), 1u);
    }
    std::vector<std::unique_ptr<Element>> pointers;
    Reading in("pointers PARRAY 999999999\r\nPTR 0\r\n");
    EXPECT_EQ(LoadPointerArrayField(13, &in.stream, "pointers", pointers, 2, true),
              MDS_ELEMENT_FAILED);
}

// ---- whole files ------------------------------------------------------------------------------

class RecordFile : public testing::Test
{
protected:
    ScratchFolder folder;   // the working directory of the test
    // Declared after folder and so destroyed before it, which ends the file system while the
    // folder object still exists.
    std::unique_ptr<olk::CVirtualFileSystem> fs = std::make_unique<olk::CVirtualFileSystem>();
};

TEST_F(RecordFile, SavesAndLoadsARootRecord)
{
    Sample sample = MakeSample();
    ASSERT_EQ(SaveRecordFile(fs.get(), CAString("sample.txt"), sample, 2), 0);
    Sample back;
    ASSERT_EQ(LoadRecordFile(fs.get(), CAString("sample.txt"), back, 2), 0);
    EXPECT_EQ(back.number, -5);
    EXPECT_TRUE(back.wide == sample.wide);
}

TEST_F(RecordFile, FileThatCannotBeCreatedFailsTheSave)
{
    Sample sample = MakeSample();
    // A file that cannot be opened shares its code with a missing direction; the same holds for
    // loading a file that does not exist.
    EXPECT_EQ(SaveRecordFile(fs.get(), CAString("no/such/folder/sample.txt"), sample, 2),
              MDS_NO_DIRECTION);
}

TEST_F(RecordFile, MissingFileGivesMinusOne)
{
    Sample back;
    EXPECT_EQ(LoadRecordFile(fs.get(), CAString("none.txt"), back, 1), MDS_NO_DIRECTION);
}

TEST_F(RecordFile, StateLoadReadsStrictlyTemplateLoadLeniently)
{
    std::string text = SAMPLE_TEXT;
    // The added q is enough to separate the two readings: strict refuses -5q as a number, lenient
    // takes -5 from it.
    text.replace(text.find("INT -5"), 6, "INT -5q");
    // Binary mode keeps the CRLF line ends as they are on every platform.
    FILE* file = std::fopen("bad.txt", "wb");
    ASSERT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    Sample back;
    // LoadRecordFile takes the strictness from the mask: lsmState reads strictly and lsmTemplate
    // leniently.
    EXPECT_EQ(LoadRecordFile(fs.get(), CAString("bad.txt"), back, lsmState), MDS_TYPE_MISMATCH);
    EXPECT_EQ(LoadRecordFile(fs.get(), CAString("bad.txt"), back, lsmTemplate), 0);
    EXPECT_EQ(back.number, -5);
}

TEST_F(RecordFile, FailedSaveGameLoadIsLoggedAndReturnsItsCode)
{
    std::string text = SAMPLE_TEXT;
    // Only the closing line is damaged, so all fields load and the failure comes at the very last
    // token.
    text.replace(text.find("END_OF_Sample"), 13, "END_OF_Sampel");
    FILE* file = std::fopen("damaged.sav", "wb");
    ASSERT_TRUE(file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    // Static because the callback captures nothing and can still reach it. It is cleared in case
    // the test runs more than once in one process.
    static std::vector<std::string> records;
    records.clear();
    olk::LogFacility facility(nullptr, [](uint32_t, const char* line, void*) {
        records.push_back(line);
        return 0;
    }, "test");
    olk::CAssertReturnScope returning;
    Sample back;
    EXPECT_EQ(LoadRecordFile(fs.get(), CAString("damaged.sav"), back, lsmState), MDS_NAME_MISMATCH);
    // One failed load gives exactly one log line, which names the file, the returned code as a
    // number and the token that did not match.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_NE(records[0].find("damaged.sav"), std::string::npos) << records[0];
    EXPECT_NE(records[0].find("-2"), std::string::npos) << records[0];
    EXPECT_NE(records[0].find("END_OF_Sampel"), std::string::npos) << records[0];
}

}   // namespace
