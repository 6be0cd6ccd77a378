#pragma once

#include "olk/CAString.h"
#include "olk/CWString.h"

#include <vector>

class LocalizationPack;

// A localisable text: the key (this object's CAString part, an ID_ name or another text key), the
// displayed UTF-16 text, and the base64 of that text's UTF-16LE bytes as text streams carry it.
// The three parts are independent: changing one never updates another.
namespace olk {

class CLocString : public CAString
{
public:
    CLocString() = default;
    CLocString(const char* key) : CAString(key) {}
    explicit CLocString(const CAString& key) : CAString(key) {}
    CLocString(const CLocString& other) = default;
    CLocString& operator=(const CLocString& other) = default;
    CLocString(CLocString&& other) noexcept = default;
    CLocString& operator=(CLocString&& other) noexcept = default;
    CLocString& operator=(const char* key)
    {
        CAString::operator=(key);
        return *this;
    }

    const CAString& GetKey() const { return *this; }
    const CWString& GetText() const { return text; }
    void SetText(const CWString& newText) { text = newText; }

    void Clear();                             // key, text and encoded part
    void Append(const CLocString& other);     // key to key, text to text, encoded to encoded

    // The text becomes the key, one unit per byte, sign-extended (a byte of 128 or more gives a
    // unit whose high byte is all ones).
    void SetTextFromKey();
    void GetTextAnsi(CAString& out) const;    // the low byte of every unit
    void EncodeText();   // encoded = base64 of the text's UTF-16LE bytes; nothing for an empty text
    void DecodeText();   // the reverse; nothing for an empty encoded part

    // Text editing for the text-entry controls.
    void EraseText(int position, int count);  // position < 0 is 0; count < 0 or past the end: to the end
    void EraseChar(int position);             // position clamped to the text
    void InsertChar(char16_t c, int position);   // before the clamped position
    void AppendChar(char16_t c);

    // Appends the pieces of the text between separators (text only). See SplitText.
    void Split(const CWString& separator, std::vector<CLocString>& out) const;
    // Appends the text wrapped into lines of at most maxWidth units (a single longer word is kept
    // whole); each line of the text is padded with lines holding the word separator until its
    // number of lines is a multiple of lineMultiple (at least 1).
    void WordWrap(std::vector<CLocString>& out, const CWString& lineSeparator,
                  const CWString& wordSeparator, int maxWidth, int lineMultiple) const;

    // Sets the text to the translation of the key in the package of the pack (the key itself when
    // the pack has none); returns the pack's answer. Defined with the localisation pack in the
    // engine core.
    bool Translate(const char* package, const LocalizationPack& pack);

    CWString text;
    CAString encoded;
};

} // namespace olk
