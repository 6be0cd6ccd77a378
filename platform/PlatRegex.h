#pragma once

#include <memory>

// Regular expressions of the platform layer, over POSIX extended-or-basic patterns as the system's
// regcomp reads them. A pattern is compiled once and matched against many texts; it is freed with
// the object. Failures come back as return values; one object belongs to one thread at a time.
namespace plat {

class Regex
{
public:
    enum CompileFlags
    {
        RX_EXTENDED = 1,   // extended syntax instead of the basic one
        RX_ICASE = 2,      // without regard to case
        RX_NOSUB = 4,      // only whether it matches, not where
        RX_NEWLINE = 8,    // '.' and bracket lists do not match a line feed; '^' and '$' match at one
    };
    enum MatchFlags
    {
        RX_NOTBOL = 1,   // the text does not start a line: '^' does not match at its start
        RX_NOTEOL = 2,   // the text does not end a line: '$' does not match at its end
    };

    Regex();
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // False when the pattern is null or does not compile; a compiled pattern held before is freed
    // either way.
    bool Compile(const char* pattern, int flags);
    bool IsCompiled() const;
    // Whether the pattern matches somewhere in the text; false when nothing is compiled or the text is null.
    bool Match(const char* text, int flags = 0) const;
    void Free();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace plat
