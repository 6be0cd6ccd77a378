/*
 * Maps the class's own flag bits to those of the system's regex.h, and keeps the regex_t in a
 * private struct so that users of the class need not include that header.
 */
#include "platform/PlatRegex.h"

#include <regex.h>

namespace plat {

struct Regex::Impl
{
    regex_t compiled{};
    // True only while compiled holds a successful regcomp result; regexec and regfree may run only
    // then.
    bool ready = false;
};

Regex::Regex()
    : m_impl(std::make_unique<Impl>())
{
}

Regex::~Regex()
{
    Free();
}

bool Regex::Compile(const char* pattern, int flags)
{
    // Must come first, since regcomp would overwrite the old pattern's memory without releasing
    // it.
    Free();
    if (!pattern)
        return false;
    int native = 0;
    if (flags & RX_EXTENDED)
        native |= REG_EXTENDED;
    if (flags & RX_ICASE)
        native |= REG_ICASE;
    if (flags & RX_NOSUB)
        native |= REG_NOSUB;
    if (flags & RX_NEWLINE)
        native |= REG_NEWLINE;
    // A failed regcomp leaves nothing to free.
    m_impl->ready = regcomp(&m_impl->compiled, pattern, native) == 0;
    return m_impl->ready;
}

bool Regex::IsCompiled() const
{
    return m_impl->ready;
}

bool Regex::Match(const char* text, int flags) const
{
    if (!m_impl->ready || !text)
        return false;
    int native = 0;
    if (flags & RX_NOTBOL)
        native |= REG_NOTBOL;
    if (flags & RX_NOTEOL)
        native |= REG_NOTEOL;
    // Asks for no match positions, so RX_NOSUB makes no difference here; a regexec error also
    // counts as no match.
    return regexec(&m_impl->compiled, text, 0, nullptr, native) == 0;
}

void Regex::Free()
{
    if (m_impl->ready)
        regfree(&m_impl->compiled);
    m_impl->ready = false;
}

} // namespace plat
