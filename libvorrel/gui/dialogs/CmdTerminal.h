#pragma once

// The command table of a text console: the console class T registers entries, each with its name,
// argument letters ("i" int, "b" bool, "f" float, "s" token), help text and handler. A line is tried
// against the entries in registration order; the first entry whose name equals the first token and
// whose arguments all parse runs its handler with the parsed values (the typed ones, then the token
// after them as a trailing text, possibly empty). No entry: "???" and -1. A line starting with "?"
// lists the entries whose name begins with the rest of the line. A token longer than the token
// buffer fails the attempt rather than being cut. Lines are 8-bit: a UTF-16 unit above 255 becomes
// '?'. Main thread only.

#include "libvorrel/gui/dialogs/CGUITerminal.h"
#include "olk/CAString.h"
#include "olk/CWString.h"
#include "olk/LogFacility.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

template <class T>
class CmdTerminal : public CmdTermBase
{
public:
    using Handler = int (T::*)(int count, Arg* values);
    static constexpr int MAX_TOKEN_LENGTH = TOKEN_BUFFER_SIZE - 1;

    // One command. The values keep the last parse until the entry's next attempt.
    struct CmdTerminalCommand
    {
        T* owner = nullptr;
        Handler handler = nullptr;
        const char* name = "";
        olk::CAString help;
        const char* argTypes = "";
        int userArgCount = 0;
        std::unique_ptr<Arg[]> values;
        int valueCount = 0;

        // The handler's result, or -1 when the name differs or an argument does not parse.
        int Attempt(const char* line)
        {
            char token[TOKEN_BUFFER_SIZE + 1];
            const char* rest = Tokenize(line, token, static_cast<int>(sizeof token));
            if (std::strcmp(token, name) != 0)
                return -1;
            const int letters = valueCount - 1;
            for (int i = 0; i < letters; ++i) {
                rest = Tokenize(rest, token, static_cast<int>(sizeof token));
                if (!token[0] || IsTooLong(token) || !Scan(token, values[i]))
                    return -1;
            }
            Tokenize(rest, token, static_cast<int>(sizeof token));
            if (IsTooLong(token))
                return -1;
            values[valueCount - 1].SetString(token);
            return (owner->*handler)(valueCount, values.get());
        }

        static bool IsTooLong(const char* token) { return std::strlen(token) > size_t(MAX_TOKEN_LENGTH); }

        static bool Scan(const char* token, Arg& value)
        {
            switch (value.type) {
            case ARG_INT:
                return std::sscanf(token, "%d", &value.intValue) == 1;
            case ARG_BOOL: {
                int number = 0;
                if (std::sscanf(token, "%d", &number) != 1)
                    return false;
                value.boolValue = number != 0;
                return true;
            }
            case ARG_FLOAT:
                return std::sscanf(token, "%f", &value.floatValue) == 1;
            case ARG_STRING:
                value.SetString(token);
                return true;
            default:
                return false;
            }
        }
    };

    CmdTerminal() = default;
    ~CmdTerminal() override = default;

    // The line as 8-bit text, then Execute.
    int ExecuteLine(const olk::CWString& line) override
    {
        std::string narrow;
        for (const char16_t* unit = line.c_str(); *unit; ++unit)
            narrow += *unit < 256 ? static_cast<char>(*unit) : '?';
        return Execute(narrow.c_str());
    }

    // 0 when a command ran or the help was listed; -1 (after "???") when no entry took the line.
    virtual int Execute(const char* line)
    {
        const char* text = line ? line : "";
        if (text[0] == '?') {
            PrintHelp(text);
            return 0;
        }
        for (const std::unique_ptr<CmdTerminalCommand>& command : m_commands)
            if (command->Attempt(text) == 0)
                return 0;
        olk::CWString wide;
        for (const char* c = text; *c; ++c)
            wide.Append(char16_t(static_cast<unsigned char>(*c)));
        return UnknownCommand(wide);
    }

    // One line "> name              [ help ]" for every entry whose name begins with the line
    // without its first character.
    virtual void PrintHelp(const char* line)
    {
        const char* filter = line && line[0] ? line + 1 : "";
        const size_t filterLength = std::strlen(filter);
        for (const std::unique_ptr<CmdTerminalCommand>& command : m_commands)
            if (std::strncmp(command->name, filter, filterLength) == 0)
                Printf("> %s              [ %s ]", command->name, command->help.c_str());
    }

    virtual void RegisterCommands() = 0;
    virtual void DeleteCommands() { m_commands.clear(); }

    int GetCommandCount() const { return static_cast<int>(m_commands.size()); }
    const CmdTerminalCommand& GetCommand(int index) const { return *m_commands[size_t(index)]; }

protected:
    // Appends an entry; the name and letters must outlive the console (literals).
    void AddCommand(const char* name, const char* argTypes, const char* help, Handler handler,
                    int userArgCount = 0)
    {
        const int letters = static_cast<int>(std::strlen(argTypes));
        if (letters < userArgCount)
            OLK_REPORT("Args count is less than user args count");
        auto command = std::make_unique<CmdTerminalCommand>();
        command->owner = static_cast<T*>(this);
        command->handler = handler;
        command->name = name;
        command->help = help;
        command->argTypes = argTypes;
        command->userArgCount = userArgCount;
        command->valueCount = letters + 1;
        command->values = std::make_unique<Arg[]>(size_t(command->valueCount));
        for (int i = 0; i < letters; ++i)
            command->values[i].type = TypeOfLetter(argTypes[i]);
        command->values[letters].type = ARG_STRING;
        m_commands.push_back(std::move(command));
    }

    static int TypeOfLetter(char letter)
    {
        switch (letter) {
        case 'i': return ARG_INT;
        case 'b': return ARG_BOOL;
        case 'f': return ARG_FLOAT;
        case 's': return ARG_STRING;
        default: return 0;
        }
    }

    std::vector<std::unique_ptr<CmdTerminalCommand>> m_commands;   // registration order
};
