/*
 * Splits command lines into tokens and typed values, and sends the interpreters' answers out line
 * by line. On the way out, Printf formats into one static buffer, OutputLines cuts the text after
 * each line feed, and Output picks the destination for each piece. On the way in, ParseArgs calls
 * Tokenize repeatedly and feeds each returned rest into the next call. The second static buffer
 * holds just the latest token, so a token has to be converted or copied before the next one is
 * read.
 */
#include "libvorrel/gui/dialogs/CGUITerminal.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Shared by every interpreter: main thread only.
char g_outputBuffer[CmdTermBase::OUTPUT_BUFFER_SIZE];
char g_tokenBuffer[CmdTermBase::TOKEN_BUFFER_SIZE];

// The cast matters: isspace is undefined for negative values, which a signed char gives for bytes
// above 127, such as those of UTF-8 text.
bool IsSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}

// The old copy is freed before the new text is read, so text must not point into this argument's
// own string.
void CmdTermBase::Arg::SetString(const char* text)
{
    delete[] m_string;
    // Nulled before the allocation, so that neither a null text nor a throwing new leaves a freed
    // pointer for the destructor.
    m_string = nullptr;
    if (!text)
        return;
    const size_t length = std::strlen(text);
    m_string = new char[length + 1];
    std::memcpy(m_string, text, length + 1);
}

int CmdTermBase::ExecuteLine(const olk::CWString& line)
{
    return UnknownCommand(line);
}

int CmdTermBase::UnknownCommand(const olk::CWString& /*line*/)
{
    Printf("???");
    return -1;
}

void CmdTermBase::OnHook(int /*value*/)
{
}

void CmdTermBase::ToggleTerminal()
{
    if (!m_terminal)
        return;
    if (m_terminal->IsHidden())
        m_terminal->ShowAndFocus();
    else
        m_terminal->Hide();
}

void CmdTermBase::OnFirstHook()
{
}

void CmdTermBase::OnSecondHook()
{
}

// The terminal takes precedence over the owner's console; with neither set the text is dropped.
void CmdTermBase::Output(const olk::CLocString& text, bool hypertext)
{
    if (m_terminal)
        m_terminal->AddLine(text, hypertext);
    else if (m_owner)
        m_owner->ConsolePrint(text.GetText(), hypertext);
}

void CmdTermBase::Printf(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    // Longer output is cut to 4095 bytes plus the terminator.
    std::vsnprintf(g_outputBuffer, sizeof g_outputBuffer, format, args);
    va_end(args);
    g_outputBuffer[sizeof g_outputBuffer - 1] = '\0';
    OutputLines(g_outputBuffer, false);
}

void CmdTermBase::OutputLines(const char* text, bool hypertext)
{
    if (!text)
        return;
    const char* start = text;
    while (*start) {
        const char* end = std::strchr(start, '\n');
        // The line feed counts as part of its line: "a\nb" goes out as "a\n" and then "b".
        const size_t length = end ? static_cast<size_t>(end - start) + 1 : std::strlen(start);
        olk::CAString part;
        part.Append(start, static_cast<int>(length));
        olk::CLocString line(part);
        line.SetTextFromKey();
        Output(line, hypertext);
        start += length;
    }
}

const char* CmdTermBase::Tokenize(const char* text, char* out, int size)
{
    if (!out || size < 1)
        return nullptr;
    out[0] = '\0';
    if (!text)
        return nullptr;
    while (*text && IsSpace(*text))
        ++text;
    if (!*text)
        return nullptr;
    const char* begin = text;
    const char* end = nullptr;
    const char* rest = nullptr;
    // A token that starts with a quote runs to the next quote of the same kind, so the other kind
    // and spaces can stand inside it; without a closing quote it takes the rest of the text.
    if (*text == '"' || *text == '\'') {
        const char quote = *text;
        begin = text + 1;
        end = std::strchr(begin, quote);
        if (end) {
            rest = end + 1;
        } else {
            end = begin + std::strlen(begin);
            rest = end;
        }
    } else {
        end = begin;
        while (*end && !IsSpace(*end))
            ++end;
        rest = end;
    }
    size_t length = static_cast<size_t>(end - begin);
    if (length > static_cast<size_t>(size - 1))
        length = static_cast<size_t>(size - 1);
    std::memcpy(out, begin, length);
    out[length] = '\0';
    // The rest begins directly behind the token, with its leading spaces: for say "a b" c the
    // calls give say, then a b, then c with null.
    return *rest ? rest : nullptr;
}

const char* CmdTermBase::Tokenize(const char* text, olk::CAString& out)
{
    const char* rest = Tokenize(text, g_tokenBuffer, TOKEN_BUFFER_SIZE);
    out = g_tokenBuffer;
    return rest;
}

int CmdTermBase::ParseArgs(const char* text, int count, Arg* values)
{
    if (count < 1 || !values)
        return -1;
    const char* rest = text;
    for (int i = 0; i < count - 1; ++i) {
        rest = Tokenize(rest, g_tokenBuffer, TOKEN_BUFFER_SIZE);
        // An empty buffer means that no token was left; an empty quoted token counts as missing
        // too.
        if (!g_tokenBuffer[0])
            return -1;
        Arg& value = values[i];
        switch (value.type) {
        case ARG_INT:
            if (std::sscanf(g_tokenBuffer, "%d", &value.intValue) != 1)
                return -1;
            break;
        case ARG_BOOL: {
            int number = 0;
            if (std::sscanf(g_tokenBuffer, "%d", &number) != 1)
                return -1;
            value.boolValue = number != 0;
            break;
        }
        case ARG_FLOAT:
            if (std::sscanf(g_tokenBuffer, "%f", &value.floatValue) != 1)
                return -1;
            break;
        case ARG_STRING:
            value.SetString(g_tokenBuffer);
            break;
        default:
            break;
        }
    }
    // The last value takes one token and may be missing, in which case it becomes an empty string.
    // With count 3 and the types int and bool, "5 0 fast" gives 5, false and "fast".
    Tokenize(rest, g_tokenBuffer, TOKEN_BUFFER_SIZE);
    values[count - 1].SetString(g_tokenBuffer);
    return 0;
}

// The length test comes first, so a prefix longer than the text fails; an empty prefix matches
// every text.
bool CmdTermBase::IsPrefixOf(const olk::CAString& text, const olk::CAString& prefix)
{
    const int length = prefix.GetLength();
    return length <= text.GetLength() && std::strncmp(text.c_str(), prefix.c_str(), static_cast<size_t>(length)) == 0;
}

void CmdTermBase::CopyWithoutFirstChar(const olk::CAString& source, olk::CAString& destination)
{
    if (source.GetLength() < 2)
        return;
    // Appends, so whatever destination already holds stays in front; a source of fewer than two
    // characters adds nothing.
    destination.Append(source.c_str() + 1);
}
