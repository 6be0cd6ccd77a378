/*
 * Writes keywords, numbers and strings as text or as binary data, and gives CMDSStream the reader
 * or writer it works on. The base class builds whole lines from single-value calls, which the text
 * and the binary stream each carry out in their own format. In text, every value first settles the
 * indent or blank still owed to it, tracked by two flags that the narrow and wide calls share and
 * that a new line resets. Binary values follow each other directly, into a file or into a growing
 * memory block. Keywords are given as ids and looked up in a name table, which has to hold an id
 * before it is written.
 */
#include "libvorrel/core/MDSStream.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/TextNumbers.h"
#include "olk/ByteIO.h"
#include "olk/CAString.h"
#include "olk/COutStream.h"
#include "olk/LogFacility.h"
#include "platform/PlatTime.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// A fixed set of characters, so the result doesn't depend on the locale and char values below zero
// are fine, neither of which holds for the C library's isspace.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Tells whether a word can stand without quotes. An empty word would vanish, and a leading ';'
// would look like the start of a comment line; inside a word, as in "a;b", it does no harm.
// Blanks, quotes and backslashes also force quoting.
bool IsPlainWord(const char* text)
{
    if (!text[0] || text[0] == ';')
        return false;
    for (const char* p = text; *p; ++p)
        if (*p == '\\' || *p == '"' || IsSpace(*p))
            return false;
    return true;
}

}   // namespace

// ---- MDSOutStream --------------------------------------------------------------------------

MDSOutStream::MDSOutStream(olk::CVirtualFileSystem* fs, const char* name, bool binary, bool compressed)
    : m_binary(binary), m_compressed(compressed), m_fs(fs), m_name(name ? name : "")
{
}

MDSOutStream::~MDSOutStream() = default;

void MDSOutStream::WriteString(const olk::CAString& text)
{
    WriteString(text.c_str());
}

void MDSOutStream::WriteKeywordLine(int id) { WriteKeyword(id); NewLine(); }
void MDSOutStream::WriteIntLine(int value) { WriteInt(value); NewLine(); }
void MDSOutStream::WriteFloatLine(float value) { WriteFloat(value); NewLine(); }
void MDSOutStream::WriteBoolLine(bool value) { WriteBool(value); NewLine(); }
void MDSOutStream::WriteStringLine(const olk::CAString& text) { WriteString(text); NewLine(); }
void MDSOutStream::WriteStringLine(const char* text) { WriteString(text); NewLine(); }
void MDSOutStream::WriteMatrixLine(const float* matrix) { WriteMatrix(matrix); NewLine(); }
// The Open forms leave the line unfinished, so the caller can add values and has to end the line
// itself; the same forms without Open end it.
void MDSOutStream::WriteKeywordIntOpen(int id, int value) { WriteKeyword(id); WriteInt(value); }
void MDSOutStream::WriteKeywordFloatOpen(int id, float value) { WriteKeyword(id); WriteFloat(value); }
void MDSOutStream::WriteKeywordBoolOpen(int id, bool value) { WriteKeyword(id); WriteBool(value); }

void MDSOutStream::WriteKeywordStringOpen(int id, const olk::CAString& text)
{
    WriteKeyword(id);
    WriteString(text);
}

void MDSOutStream::WriteKeywordStringOpen(int id, const char* text)
{
    WriteKeyword(id);
    WriteString(text);
}

void MDSOutStream::WriteKeywordInt(int id, int value)
{
    WriteKeyword(id);
    WriteInt(value);
    NewLine();
}

void MDSOutStream::WriteKeyword3Ints(int id, int a, int b, int c)
{
    WriteKeyword(id);
    WriteInt(a);
    WriteInt(b);
    WriteInt(c);
    NewLine();
}

void MDSOutStream::WriteKeywordFloat(int id, float value)
{
    WriteKeyword(id);
    WriteFloat(value);
    NewLine();
}

void MDSOutStream::WriteKeywordBool(int id, bool value)
{
    WriteKeyword(id);
    WriteBool(value);
    NewLine();
}

void MDSOutStream::WriteKeywordString(int id, const olk::CAString& text)
{
    WriteKeyword(id);
    WriteString(text);
    NewLine();
}

void MDSOutStream::WriteKeywordString(int id, const char* text)
{
    WriteKeyword(id);
    WriteString(text);
    NewLine();
}

void MDSOutStream::WriteKeyword2Ints(int id, int a, int b)
{
    WriteKeyword(id);
    WriteInt(a);
    WriteInt(b);
    NewLine();
}

void MDSOutStream::WriteKeywordIntString(int id, int value, const olk::CAString& text)
{
    WriteKeyword(id);
    WriteInt(value);
    WriteString(text);
    NewLine();
}

void MDSOutStream::WriteKeywordIntString(int id, int value, const char* text)
{
    WriteKeyword(id);
    WriteInt(value);
    WriteString(text);
    NewLine();
}

void MDSOutStream::WriteKeyword2Floats(int id, float a, float b)
{
    WriteKeyword(id);
    WriteFloat(a);
    WriteFloat(b);
    NewLine();
}

// The pointer must lead to three floats; nothing checks it.
void MDSOutStream::WriteKeywordVector(int id, const float* xyz)
{
    WriteKeyword(id);
    WriteFloats(xyz, 3);
    NewLine();
}

void MDSOutStream::WriteKeyword4Floats(int id, const float* values)
{
    WriteKeyword(id);
    WriteFloats(values, 4);
    NewLine();
}

void MDSOutStream::Write3Floats(const float* xyz) { WriteFloats(xyz, 3); NewLine(); }
void MDSOutStream::Write4Floats(const float* values) { WriteFloats(values, 4); NewLine(); }
void MDSOutStream::Write3FloatsOpen(const float* xyz) { WriteFloats(xyz, 3); }
void MDSOutStream::Write4FloatsOpen(const float* values) { WriteFloats(values, 4); }
void MDSOutStream::Write2FloatsOpen(float a, float b) { WriteFloat(a); WriteFloat(b); }
void MDSOutStream::Write2Floats(float a, float b) { WriteFloat(a); WriteFloat(b); NewLine(); }

void MDSOutStream::WriteDate()
{
    // The calendar of the run: a replayed run writes the dates its recording gives.
    const std::time_t now = static_cast<std::time_t>(plat::GetCalendarTime());
    // localtime_r fills this local structure, so no static buffer is shared with other threads.
    std::tm calendar{};
    const std::tm* local = localtime_r(&now, &calendar);
    // The conversion fails for a time whose year can't be represented; a fixed date is written
    // then, so that the value is never missing.
    if (!local) {
        WriteDate(1, 1, 1970, 0, 0, 0);
        return;
    }
    // The C calendar counts months from 0 and years from 1900: month 4 and year 124 become 5 and
    // 2024.
    WriteDate(local->tm_mday, local->tm_mon + 1, local->tm_year + 1900, local->tm_hour,
              local->tm_min, local->tm_sec);
}

// Builds day-month-year and the time as one string value, so the blank in the middle doesn't split
// it into two tokens. No zeros are padded in here: 5 March 2024, 07:04:09 gives "5-3-2024 7:4:9".
void MDSOutStream::WriteDate(int day, int month, int year, int hour, int minute, int second)
{
    const int values[6] = {day, month, year, hour, minute, second};
    // The closing 0 means that no separator follows the seconds.
    const char separators[6] = {'-', '-', ' ', ':', ':', 0};
    std::string text;
    for (int i = 0; i < 6; ++i) {
        char number[textnum::INT_TEXT_SIZE];
        text.append(number, size_t(textnum::IntToText(number, values[i])));
        if (separators[i])
            text += separators[i];
    }
    WriteString(text.c_str());
}

// ---- MDSTextOutStream ----------------------------------------------------------------------

MDSTextOutStream::MDSTextOutStream(const char* name, olk::CVirtualFileSystem* fs)
    : MDSTextOutStream(name, fs, false)
{
}

MDSTextOutStream::MDSTextOutStream(const char* name, olk::CVirtualFileSystem* fs, bool compressed)
    : MDSOutStream(fs, name, false, compressed),
      m_out(std::make_unique<olk::CStrOutStream>(compressed, fs, name, false))
{
}

MDSTextOutStream::MDSTextOutStream(bool keepBuffer)
    : MDSOutStream(nullptr, "memmory", false, false),
      m_out(std::make_unique<olk::CStrOutStream>(keepBuffer))
{
}

MDSTextOutStream::~MDSTextOutStream() = default;

bool MDSTextOutStream::IsOpen() const
{
    // A memory stream has no file that could be open, so it counts as open.
    return m_out->IsMemory() || m_out->IsOpen();
}

bool MDSTextOutStream::WriteFailed() const
{
    // A file that could not be opened also counts as failed, so one check after writing covers
    // both cases. A memory stream never reports a failure.
    return !IsOpen() || (!m_out->IsMemory() && m_out->HasFailed());
}

olk::COutStream& MDSTextOutStream::OutputStream()
{
    return *m_out;
}

char* MDSTextOutStream::MemoryText()
{
    // A file stream has no text to hand out: the pointer is null and MemoryTextLength gives 0.
    return m_out->IsMemory() ? const_cast<char*>(m_out->GetText()) : nullptr;
}

size_t MDSTextOutStream::MemoryTextLength() const
{
    return m_out->IsMemory() ? size_t(m_out->GetUsed()) : 0;
}

void MDSTextOutStream::Put(const char* text, size_t length)
{
    // The text stream writes zero-terminated texts: longer pieces go through a terminated copy.
    char piece[256];
    // Each round takes at most 255 bytes and leaves one for the terminator: 600 bytes go out as
    // 255, 255 and 90. The text must hold no zero byte, because the piece would end there.
    while (length > 0) {
        size_t n = std::min(length, sizeof piece - 1);
        std::memcpy(piece, text, n);
        piece[n] = 0;
        m_out->WriteText(piece);
        text += n;
        length -= n;
    }
}

void MDSTextOutStream::PutW(char16_t unit)
{
    const char16_t text[2] = {unit, 0};
    m_out->WriteWide(text);
}

void MDSTextOutStream::Prefix()
{
    // Eight columns make a tab, but the last 1 to 8 columns are always blanks: indent 8 gives 8
    // blanks, 9 gives a tab and a blank, 16 gives a tab and 8 blanks.
    if (m_lineStart && m_indent > 0) {
        int tabs = (m_indent - 1) / 8;
        int blanks = m_indent - 8 * tabs;
        for (int i = 0; i < tabs; ++i)
            m_out->WriteChar('\t');
        for (int i = 0; i < blanks; ++i)
            m_out->WriteChar(' ');
    }
    // A value only notes that a blank is due, and the next value writes it, so lines don't end in
    // a blank.
    if (m_separatorPending)
        m_out->WriteChar(' ');
    m_lineStart = false;
    m_separatorPending = false;
}

void MDSTextOutStream::PrefixW()
{
    // Wide lines are indented with one blank per column and no tabs, so the same indent gives
    // other characters than in Prefix.
    if (m_lineStart)
        for (int i = 0; i < m_indent; ++i)
            PutW(u' ');
    if (m_separatorPending)
        PutW(u' ');
    m_lineStart = false;
    m_separatorPending = false;
}

// Quotes and backslashes get a backslash in front, so that a quote inside the text can't be taken
// for its end: a"b becomes "a\"b". The text must not be null.
void MDSTextOutStream::PutQuoted(const char* text)
{
    std::string quoted;
    quoted.reserve(std::strlen(text) + 2);
    quoted += '"';
    for (const char* p = text; *p; ++p) {
        if (*p == '"' || *p == '\\')
            quoted += '\\';
        quoted += *p;
    }
    quoted += '"';
    Put(quoted.data(), quoted.size());
}

void MDSTextOutStream::WriteHeader(const char* text)
{
    // Only the first call writes a header; later ones do nothing, even with another text.
    if (m_headerWritten)
        return;
    m_headerWritten = true;
    std::string header = "#!TXT#";
    header += text ? text : "";
    header += "#\r\n";
    if (!m_wide) {
        Put(header.data(), header.size());
        return;
    }
    // The char is widened with its sign: ASCII keeps its value, while the byte 0xE9 becomes the
    // unit 0xFFE9.
    for (char c : header)
        PutW(char16_t(int16_t(static_cast<signed char>(c))));
}

void MDSTextOutStream::WriteKeyword(int id)
{
    Prefix();
    int index = FindNamedId(id);
    // An id without a name writes no word. Prefix has already written the blank that was due, and
    // none is noted again, so the next value is still separated by exactly one.
    if (index < 0)
        return;
    Put(m_names[index], std::strlen(m_names[index]));
    m_separatorPending = true;
}

void MDSTextOutStream::WriteKeywordW(int id)
{
    PrefixW();
    int index = FindNamedId(id);
    if (index < 0)
        return;
    for (const char* p = m_names[index]; *p; ++p)
        PutW(char16_t(int16_t(static_cast<signed char>(*p))));
    m_separatorPending = true;
}

void MDSTextOutStream::WriteShort(int value)
{
    // Only the low 16 bits count, read as a signed number: 40000 is written as -25536.
    WriteInt(int16_t(uint16_t(value)));
}

void MDSTextOutStream::WriteInt(int value)
{
    Prefix();
    char text[textnum::INT_TEXT_SIZE];
    Put(text, size_t(textnum::IntToText(text, value)));
    m_separatorPending = true;
}

void MDSTextOutStream::WriteFloat(float value)
{
    Prefix();
    char text[textnum::FLOAT_TEXT_SIZE];
    Put(text, size_t(textnum::FloatToText(text, value)));
    m_separatorPending = true;
}

void MDSTextOutStream::WriteBool(bool value)
{
    Prefix();
    if (value)
        Put("TRUE", 4);
    else
        Put("FALSE", 5);
    m_separatorPending = true;
}

void MDSTextOutStream::WriteString(const char* text)
{
    Prefix();
    // Strings are quoted even when they are empty or null, so the reader always finds a token for
    // them.
    PutQuoted(text ? text : "");
    m_separatorPending = true;
}

void MDSTextOutStream::WriteWord(const char* text)
{
    Prefix();
    m_separatorPending = true;
    // An empty word puts out no characters of its own but still counts as a value, so the next one
    // on the line gets a blank before it.
    if (!text || !text[0])
        return;
    if (IsPlainWord(text))
        Put(text, std::strlen(text));
    else
        PutQuoted(text);
}

void MDSTextOutStream::WriteWString(const char16_t* text)
{
    PrefixW();
    PutW(u'"');
    // A null text skips the loop and leaves an empty pair of quotes.
    for (const char16_t* p = text; p && *p; ++p) {
        if (*p == u'"' || *p == u'\\')
            PutW(u'\\');
        PutW(*p);
    }
    PutW(u'"');
    m_separatorPending = true;
}

void MDSTextOutStream::NewLine()
{
    // The line end goes out without Prefix, so an empty line gets no indent, and a blank still due
    // is dropped instead of opening the next line.
    Put("\r\n", 2);
    m_lineStart = true;
    m_separatorPending = false;
}

void MDSTextOutStream::NewLineW()
{
    PutW(u'\r');
    PutW(u'\n');
    m_lineStart = true;
    m_separatorPending = false;
}

void MDSTextOutStream::WriteMatrix(const float* matrix)
{
    // Writes the matrix transposed: the elements go out in the order 0, 4, 8, 12, then 1, 5, 9, 13
    // and so on. A reader has to undo this.
    for (int k = 0; k < 16; ++k)
        WriteFloat(matrix[4 * (k % 4) + k / 4]);
}

void MDSTextOutStream::WriteFloats(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        WriteFloat(values[i]);
}

void MDSTextOutStream::WriteHexBytes(const uint8_t* bytes, int count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    // A negative count would turn into a huge size and make reserve throw; as 0 it just writes
    // nothing.
    text.reserve(size_t(std::max(count, 0)) * 2);
    for (int i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    // The digits go out without indent or separator, so several calls in a row join into one run:
    // the bytes 10 and 255 give "0aff".
    Put(text.data(), text.size());
}

void MDSTextOutStream::WriteInts(const int* values, int count)
{
    for (int i = 0; i < count; ++i)
        WriteInt(values[i]);
}

void MDSTextOutStream::WriteShorts(const int16_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        WriteShort(values[i]);
}

void MDSTextOutStream::WriteComment(const char* text)
{
    Prefix();
    Put(";", 1);
    if (text)
        Put(text, std::strlen(text));
    // The comment takes the rest of the line, so the line has to end before another value is
    // written.
    NewLine();
}

void MDSTextOutStream::WriteByteOrderMark()
{
    // These two bytes mark UTF-16 in little-endian order and only count at the very start, so this
    // call must come before any other output.
    m_out->WriteText("\xFF\xFE");
}

// ---- MDSBinOutStream -----------------------------------------------------------------------

MDSBinOutStream::MDSBinOutStream(const char* name, olk::CVirtualFileSystem* fs)
    : MDSBinOutStream(name, fs, false)
{
}

MDSBinOutStream::MDSBinOutStream(const char* name, olk::CVirtualFileSystem* fs, bool compressed)
    : MDSOutStream(fs, name, true, compressed),
      m_out(std::make_unique<olk::CBinOutStream>(compressed, fs, name, false))
{
}

// Leaves m_out null, which is what marks a memory stream in all the methods below; the bytes then
// collect in m_memory.
MDSBinOutStream::MDSBinOutStream()
    : MDSOutStream(nullptr, "memmory", true, false)
{
}

MDSBinOutStream::~MDSBinOutStream() = default;

bool MDSBinOutStream::IsOpen() const
{
    return !m_out || m_out->IsOpen();
}

bool MDSBinOutStream::WriteFailed() const
{
    return m_out && (!m_out->IsOpen() || m_out->HasFailed());
}

olk::COutStream* MDSBinOutStream::OutputStream()
{
    return m_out.get();
}

const uint8_t* MDSBinOutStream::MemoryData()
{
    // The pointer leads into the vector, so the next write may move the data and leave it
    // dangling.
    return m_out ? nullptr : m_memory.data();
}

size_t MDSBinOutStream::MemoryDataLength() const
{
    return m_out ? 0 : m_memory.size();
}

void MDSBinOutStream::Put(const void* bytes, size_t count)
{
    if (count == 0)
        return;
    if (m_out) {
        m_out->WriteBytes(bytes, int(count));
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    m_memory.insert(m_memory.end(), p, p + count);
}

void MDSBinOutStream::PutU16(uint16_t value)
{
    uint8_t bytes[2];
    olk::StoreU16LE(bytes, value);
    Put(bytes, 2);
}

void MDSBinOutStream::WriteHeader(const char* text)
{
    if (m_headerWritten)
        return;
    m_headerWritten = true;
    std::string header = "#!BIN#";
    // The text is cut to 1016 characters, which keeps the header within 1024 bytes: 6 for the
    // opening mark, 1016 of text, the closing '#' and the final zero.
    if (text)
        header.append(text, std::min<size_t>(std::strlen(text), 1016));
    header += '#';
    Put(header.c_str(), header.size() + 1);
}

void MDSBinOutStream::WriteKeyword(int id)
{
    int index = FindNamedId(id);
    if (index < 0)
        return;
    // With ids on, a keyword takes two bytes; otherwise it is its name with a closing zero. The
    // lookup comes first in both cases, so an unknown id writes nothing even when no name is
    // needed.
    if (m_idsMode) {
        PutU16(uint16_t(id));
    } else {
        Put(m_names[index], std::strlen(m_names[index]) + 1);
    }
}

void MDSBinOutStream::WriteKeywordW(int id)
{
    // An id has no wide form, so in this mode both calls write the same two bytes.
    if (m_idsMode) {
        WriteKeyword(id);
        return;
    }
    int index = FindNamedId(id);
    if (index < 0)
        return;
    for (const char* p = m_names[index]; *p; ++p) {
        PutU16(uint16_t(int16_t(static_cast<signed char>(*p))));
    }
}

void MDSBinOutStream::WriteShort(int value)
{
    // The upper half of the value is dropped: 40000 and -25536 both give the bytes 40 9C in hex.
    PutU16(uint16_t(value));
}

void MDSBinOutStream::WriteInt(int value)
{
    uint8_t bytes[4];
    // The lowest byte comes first whatever the machine's own order: 258 is stored as 02 01 00 00.
    olk::StoreI32LE(bytes, value);
    Put(bytes, 4);
}

void MDSBinOutStream::WriteFloat(float value)
{
    uint8_t bytes[4];
    olk::StoreF32LE(bytes, value);
    Put(bytes, 4);
}

void MDSBinOutStream::WriteBool(bool value)
{
    // One character, '1' or '0', and not a byte of value 1 or 0; a reader has to compare with the
    // digit.
    Put(value ? "1" : "0", 1);
}

void MDSBinOutStream::WriteString(const char* text)
{
    if (!text)
        text = "";
    // The closing zero is written too and marks the end, so nothing needs quotes or escapes. A
    // null text becomes a single zero byte.
    Put(text, std::strlen(text) + 1);
}

void MDSBinOutStream::WriteWString(const char16_t* text)
{
    for (const char16_t* p = text; p && *p; ++p) {
        PutU16(*p);
    }
}

void MDSBinOutStream::WriteFloats(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        WriteFloat(values[i]);
}

void MDSBinOutStream::WriteHexBytes(const uint8_t* bytes, int count)
{
    // The bytes go out raw, one for one, where the text stream writes two digits for each. A count
    // of zero or less writes nothing.
    if (count > 0)
        Put(bytes, size_t(count));
}

void MDSBinOutStream::WriteInts(const int* values, int count)
{
    for (int i = 0; i < count; ++i)
        WriteInt(values[i]);
}

void MDSBinOutStream::WriteShorts(const int16_t* values, int count)
{
    for (int i = 0; i < count; ++i)
        WriteShort(values[i]);
}

// ---- factory and CMDSStream ----------------------------------------------------------------

MDSOutStream* CreateMDSOutStream(olk::CVirtualFileSystem* fs, const char* name, bool binary,
                                 bool compressed)
{
    // The stream is held by a unique_ptr until it has proved to be open, so a failed one is
    // deleted on the early return. On success the ownership passes to the caller, who has to
    // delete it.
    std::unique_ptr<MDSOutStream> stream;
    if (binary)
        stream = std::make_unique<MDSBinOutStream>(name, fs, compressed);
    else
        stream = std::make_unique<MDSTextOutStream>(name, fs, compressed);
    if (!stream->IsOpen())
        return nullptr;
    stream->SetWide(false);
    return stream.release();
}

MDSOutStream* CreateMDSOutStream(olk::CVirtualFileSystem* fs, const olk::CAString& name,
                                 bool binary, bool compressed)
{
    return CreateMDSOutStream(fs, name.c_str(), binary, compressed);
}

CMDSStream::CMDSStream(olk::CVirtualFileSystem* fs, const olk::CAString& name, bool writing)
    : m_writing(writing), m_owns(true)
{
    // Writing by name always makes an uncompressed text stream; for another format the caller
    // creates a writer and passes it in.
    if (writing)
        m_writer = CreateMDSOutStream(fs, name, false, false);
    else
        m_reader = OpenLoaderByString(fs, name);
    // Only one of the two was tried. If it failed, the object still exists but has neither a
    // reader nor a writer, and the report is the only sign given here.
    if (!m_writer && !m_reader)
        OLK_REPORT("CMDSStream error: Can't open \"%s\"\n", name.c_str());
}

// A reader or writer passed in is only borrowed: the caller keeps it alive while this object uses
// it and deletes it afterwards.
CMDSStream::CMDSStream(Loader* reader)
    : m_writing(false), m_owns(false), m_reader(reader)
{
}

CMDSStream::CMDSStream(MDSOutStream* writer)
    : m_writing(true), m_owns(false), m_writer(writer)
{
}

CMDSStream::~CMDSStream()
{
    // Only what the constructor with a name opened is deleted. Deleting the null pointer of the
    // unused direction does nothing, so no test is needed.
    if (m_owns) {
        delete m_reader;
        delete m_writer;
    }
}

void CMDSStream::ReadIntValue(int& value)
{
    // Without a reader, as on a writing stream or after a failed open, the value is set to 0 and
    // no error is given.
    value = m_reader ? m_reader->ReadInt() : 0;
}
