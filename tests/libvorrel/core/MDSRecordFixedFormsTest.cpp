// The fixed-count arrays (integers and records) and the four-float field: their text, their
// reading back, and the codes of what does not match.

#include "libvorrel/core/MDSRecordContainers.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using mdstest::Reading;
using mdstest::WriteText;

// A small record with one state key, as the elements of the fixed record arrays are.
struct Chance
{
    int value = 0;

    int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask)
    {
        if (!(mask & lsmState))
            return 0;
        if (flags & lsOpen)
            if (int r = BeginRecord(flags, stream, "SUnitChanceInfo", fieldName); r != 0)
                return r;
        if (int r = SerializeIntField(flags, stream, "chance", &value); r != 0)
            return r;
        return (flags & lsClose) ? EndRecord(flags, stream, "SUnitChanceInfo") : 0;
    }
};

// One case of the table: what a form writes from its values, or what it reads from a text and
// leaves in its array; the token after the form shows what it consumed.
struct FormCase
{
    const char* name;
    std::string text;               // written (when save) or read
    bool save;
    int expected;                   // the result
    std::vector<int> values;        // given to a save; expected in the array after a load
    std::string next;               // the token that follows a load ("" when none is read)
};

// The forms on int vectors: "squad" as fixed integers, "chance" as fixed records of Chance,
// "color" as four floats (values in hundredths).
int RunForm(const std::string& form, int flags, CMDSStream* stream, std::vector<int>& values)
{
    const int n = int(values.size());
    if (form == "ints")
        return LoadSaveFixedIntArrayField(flags, stream, "squad", values.data(), lsmState, n);
    if (form == "records") {
        std::vector<Chance> records(values.size());
        for (size_t i = 0; i < values.size(); ++i)
            records[i].value = values[i];
        const int result =
            LoadSaveFixedRecordArrayField(flags, stream, "chance", records.data(), lsmState, n);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = records[i].value;
        return result;
    }
    float colour[4];
    for (int i = 0; i < 4; ++i)
        colour[i] = float(values[size_t(i)]) / 100.0f;
    const int result = LoadSaveVector4Field(flags, stream, "color", colour);
    for (int i = 0; i < 4; ++i)
        values[size_t(i)] = int(colour[i] * 100.0f);
    return result;
}

TEST(MDSRecordFixedForms, FormsTable)
{
    struct Row
    {
        const char* form;
        FormCase c;
        std::vector<int> before;   // a load's array before it reads
    };
    const std::vector<int> seven = {-1, 0, 5, -1, 12, 3, -1};
    const std::vector<int> zeros(7, 0);
    const Row rows[] = {
        {"ints", {"seven integers on the key's line, no closer", "squad 7 ARRAY -1 0 5 -1 12 3 -1\r\n",
                  true, 0, seven, ""}, {}},
        {"ints", {"read back, the next key not consumed", "squad 7 ARRAY -1 0 5 -1 12 3 -1\r\nnext INT 1\r\n",
                  false, 0, seven, "next"}, zeros},
        {"ints", {"6 where 7 is expected", "squad 6 ARRAY 1 2 3 4 5 6\r\n", false, MDS_COUNT_MISMATCH,
                  zeros, "ARRAY"}, zeros},
        {"ints", {"another key", "slots 7 ARRAY 1 2 3 4 5 6 7\r\n", false, MDS_NAME_MISMATCH, zeros, "7"},
         zeros},
        {"ints", {"ARRAY missing", "squad 7 PARRAY 1 2 3 4 5 6 7\r\n", false, MDS_NO_ARRAY, zeros, "1"},
         zeros},
        {"ints", {"n = 0 writes key, 0, ARRAY", "squad 0 ARRAY\r\n", true, 0, {}, ""}, {}},
        {"ints", {"n = 0 reads three tokens", "squad 0 ARRAY\r\nnext INT 1\r\n", false, 0, {}, "next"}, {}},
        {"records", {"elements carry the array's key, the first on the head line",
                     "chance 2 ARRAY chance SUnitChanceInfo RECORD\r\n"
                     "  chance INT 40\r\n"
                     "END_OF_SUnitChanceInfo\r\n"
                     "chance SUnitChanceInfo RECORD\r\n"
                     "  chance INT 7\r\n"
                     "END_OF_SUnitChanceInfo\r\n\r\n",
                     true, 0, {40, 7}, ""}, {}},
        {"records", {"read back in place",
                     "chance 2 ARRAY chance SUnitChanceInfo RECORD chance INT 40 END_OF_SUnitChanceInfo "
                     "chance SUnitChanceInfo RECORD chance INT 7 END_OF_SUnitChanceInfo next",
                     false, 0, {40, 7}, "next"}, {0, 0}},
        {"records", {"an element framed with another key fails the array with -1",
                     "chance 2 ARRAY chance SUnitChanceInfo RECORD chance INT 40 END_OF_SUnitChanceInfo "
                     "NodeInfos SUnitChanceInfo RECORD chance INT 7 END_OF_SUnitChanceInfo",
                     false, MDS_NO_DIRECTION, {40, 0}, "SUnitChanceInfo"}, {0, 0}},
        {"records", {"a count other than the program's", "chance 3 ARRAY", false, MDS_COUNT_MISMATCH,
                     {9, 9}, ""}, {9, 9}},
        {"colour", {"colour on one line", "color 1 0.5 0.25 1\r\n", true, 0, {100, 50, 25, 100}, ""}, {}},
        {"colour", {"colour read back exactly", "color 1 0.5 0.25 1\r\nnext", false, 0, {100, 50, 25, 100},
                    "next"}, {0, 0, 0, 0}},
        {"colour", {"colour under another key", "colour 1 0.5 0.25 1\r\n", false, MDS_NAME_MISMATCH,
                    {0, 0, 0, 0}, "1"}, {0, 0, 0, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.c.name);
        if (row.c.save) {
            std::vector<int> values = row.c.values;
            int result = -100;
            const std::string text =
                WriteText([&](CMDSStream* s) { result = RunForm(row.form, 14, s, values); });
            EXPECT_EQ(result, row.c.expected);
            EXPECT_EQ(text, row.c.text);
            continue;
        }
        for (bool strict : {false, true}) {
            SCOPED_TRACE(strict);
            Reading in(row.c.text, strict);
            std::vector<int> values = row.before;
            EXPECT_EQ(RunForm(row.form, 13, &in.stream, values), row.c.expected);
            EXPECT_EQ(values, row.c.values);
            if (!row.c.next.empty()) {
                EXPECT_EQ(std::string(in.loader.ReadTokenView()), row.c.next);
            }
        }
    }
}

// A colour and a rotation read back bit for bit after a round trip, whatever their digits.
TEST(MDSRecordFixedForms, FourFloatsRoundTripByteIdentical)
{
    float rotation[4] = {0.70710677f, 0.0f, -0.70710677f, 1e-7f};
    const std::string text = WriteText([&](CMDSStream* s) { SaveVector4Field(2, s, "rotB", rotation); });
    Reading in(text, true);
    float back[4] = {};
    ASSERT_EQ(LoadVector4Field(1, &in.stream, "rotB", back), 0);
    EXPECT_EQ(WriteText([&](CMDSStream* s) { SaveVector4Field(2, s, "rotB", back); }), text);
}

// Masked-out elements still count: the head carries n, each element writes nothing, and a load
// under the same mask reads the head alone.
TEST(MDSRecordFixedForms, MaskedOutElementsWriteNothing)
{
    Chance chances[3];
    const std::string text = WriteText(
        [&](CMDSStream* s) { EXPECT_EQ(SaveFixedRecordArrayField(14, s, "chance", chances, lsmTemplate, 3), 0); });
    EXPECT_EQ(text, "chance 3 ARRAY\r\n");
    Reading in(text + "next", true);
    EXPECT_EQ(LoadFixedRecordArrayField(13, &in.stream, "chance", chances, lsmTemplate, 3), 0);
    EXPECT_EQ(std::string(in.loader.ReadTokenView()), "next");
}

}   // namespace
