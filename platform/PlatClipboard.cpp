/*
 * Moves text between the program and the clipboard, converting between UTF-16 and UTF-8 on the SDL
 * path. Each clipboard call first looks at the running backend: without one it fails or gives an
 * empty text, with the headless one it uses a string in this process, otherwise it goes to SDL.
 * The two converters decode one code point at a time and pass it to an Append helper for the other
 * encoding; they need no backend.
 */
#include "platform/PlatClipboard.h"

#include "platform/PlatInternal.h"
#include "platform/PlatWindow.h"

#include <SDL.h>

#include <cstdint>

namespace plat {

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

std::u16string s_headlessClipboard;   // the clipboard while the headless backend runs

bool SdlBackendRunning()
{
    detail::BackendImpl* backend = detail::CurrentBackend();
    return backend && backend->Kind() == Backend::Sdl;
}

// Puts the top bits into the lead byte and six bits into each byte after it: U+20AC takes the
// three-byte branch and gives 0xE2 0x82 0xAC. The value is not checked here; the caller passes no
// surrogates.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, then 0xD83D and 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (c >> 10));
        out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    }
}

} // namespace

std::string Utf16ToUtf8(const std::u16string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
                ++i;
            } else {
                AppendUtf8(out, REPLACEMENT);   // a high surrogate without its partner
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            AppendUtf8(out, REPLACEMENT);       // a lone low surrogate
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text)
{
    std::u16string out;
    out.reserve(text.size());
    const size_t size = text.size();
    size_t i = 0;
    while (i < size) {
        const uint8_t lead = static_cast<uint8_t>(text[i]);
        int extra = 0;
        char32_t c = 0;
        // The smallest code point that needs this many bytes. 0xC0 0x80 decodes to 0, which is
        // below 0x80 and therefore overlong.
        char32_t least = 0;
        if (lead < 0x80) {
            c = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1, c = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, c = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, c = lead & 0x07, least = 0x10000;
        } else {
            AppendUtf16(out, REPLACEMENT);   // a continuation byte or an invalid lead
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool complete = true;
        for (int k = 0; k < extra; ++k, ++j) {
            if (j >= size || (static_cast<uint8_t>(text[j]) & 0xC0) != 0x80) {
                complete = false;
                break;
            }
            c = (c << 6) | (static_cast<uint8_t>(text[j]) & 0x3F);
        }
        // Overlong forms, surrogate code points and values past the last plane are not characters.
        if (!complete || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = REPLACEMENT;
        AppendUtf16(out, c);
        // After a broken sequence j stands at the byte that did not continue it, and that byte is
        // decoded anew: 0xE2 0x41 gives U+FFFD and then 'A'.
        i = j;
    }
    return out;
}

bool SetClipboardText(const std::u16string& text)
{
    if (!detail::CurrentBackend())
        return false;
    if (!SdlBackendRunning()) {
        s_headlessClipboard = text;
        return true;
    }
    // SDL reads up to the first zero byte, so text behind an embedded zero unit does not reach the
    // clipboard.
    return SDL_SetClipboardText(Utf16ToUtf8(text).c_str()) == 0;
}

std::u16string GetClipboardText()
{
    if (!detail::CurrentBackend())
        return {};
    if (!SdlBackendRunning())
        return s_headlessClipboard;
    if (!SDL_HasClipboardText())
        return {};
    char* utf8 = SDL_GetClipboardText();   // an empty string on failure, never null
    std::u16string text = utf8 ? Utf8ToUtf16(utf8) : std::u16string();
    // The buffer belongs to the caller and is released once the text has been converted out of it.
    SDL_free(utf8);
    return text;
}

} // namespace plat
