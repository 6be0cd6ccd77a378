// A walk through a saved record text: every record with the keys it holds directly, in order, each
// with the form it is written in, and a check of those keys against a table of record layouts.
//
// Forms: I INT, F FLT, B BOOL, S STR, W WSTR, E ERROR_SIMPLE_TYPE, R<type> a nested record,
// A a value or record array, P a pointer array, T an owned-pointer slot ("PTR 1" with its record,
// or "PTR 0" without a key), X a fixed-count array ("key n ARRAY" and n values or n records framed
// with the key, no closing token), V three floats, Q four floats, N bare numbers, K an animation
// body block (HUMANOID or SUBJECT up to its closing token). In a layout, "*" ends the check of a
// record (what follows varies with the record's contents).
#pragma once

#include <cctype>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

namespace recordwalk {

struct Item
{
    std::string key;    // empty for "PTR 0" and keyless entries
    std::string form;
};

struct Record
{
    std::string key;
    std::string type;
    size_t offset = 0;   // of the opening line in the text
    std::vector<Item> items;
};

struct KeyRow
{
    const char* key;
    const char* form;
};

struct Layout
{
    const char* type;
    std::vector<KeyRow> rows;
};

class Walker
{
public:
    explicit Walker(const std::string& text) : m_text(text) { Tokenise(); }

    // Every record of the text, outer records before the records they hold; false with a reason
    // when the text is not made of records.
    bool Walk(std::vector<Record>& records, std::string& error)
    {
        m_records = &records;
        m_error.clear();
        m_at = 0;
        while (m_at < m_tokens.size() && m_error.empty()) {
            if (Peek(1) == "RECORD")
                ParseRecord("");
            else if (Peek(2) == "RECORD")
                ParseRecord(Take());
            else
                Fail("no record");
        }
        error = m_error;
        return m_error.empty();
    }

private:
    struct Token
    {
        std::string text;
        size_t offset;
    };

    void Tokenise()
    {
        size_t i = 0;
        while (i < m_text.size()) {
            while (i < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[i])))
                ++i;
            if (i >= m_text.size())
                break;
            const size_t start = i;
            if (m_text[i] == '"') {
                ++i;
                while (i < m_text.size() && m_text[i] != '"') {
                    if (m_text[i] == '\\')
                        ++i;
                    ++i;
                }
                ++i;
            } else {
                while (i < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[i])))
                    ++i;
            }
            m_tokens.push_back({m_text.substr(start, std::min(i, m_text.size()) - start), start});
        }
    }

    const std::string& Peek(size_t ahead) const
    {
        static const std::string none;
        return m_at + ahead < m_tokens.size() ? m_tokens[m_at + ahead].text : none;
    }
    std::string Take() { return m_at < m_tokens.size() ? m_tokens[m_at++].text : std::string(); }
    void Fail(const std::string& why)
    {
        if (!m_error.empty())
            return;
        const size_t offset = m_at < m_tokens.size() ? m_tokens[m_at].offset : m_text.size();
        m_error = why + " at byte " + std::to_string(offset) + ": " + m_text.substr(offset, 120);
        m_at = m_tokens.size();
    }

    static bool IsNumber(const std::string& t)
    {
        if (t.empty())
            return false;
        char* end = nullptr;
        std::strtod(t.c_str(), &end);
        return end && *end == '\0';
    }
    static const char* TagForm(const std::string& t)
    {
        static const char* const tags[][2] = {{"INT", "I"},  {"FLT", "F"},  {"BOOL", "B"},
                                              {"STR", "S"},  {"WSTR", "W"}, {"ERROR_SIMPLE_TYPE", "E"}};
        for (const auto& tag : tags)
            if (t == tag[0])
                return tag[1];
        return nullptr;
    }

    // A record whose key (if any) was taken: "type RECORD", its items, "END_OF_type".
    void ParseRecord(const std::string& key)
    {
        const size_t index = m_records->size();
        Record record;
        record.key = key;
        record.offset = m_at < m_tokens.size() ? m_tokens[m_at].offset : 0;
        record.type = Take();
        Take();   // RECORD
        m_records->push_back(record);
        const std::string close = "END_OF_" + record.type;
        while (m_error.empty()) {
            if (m_at >= m_tokens.size())
                return Fail("record " + record.type + " not closed");
            if (Peek(0) == close) {
                Take();
                return;
            }
            Item item = ParseItem();
            (*m_records)[index].items.push_back(item);
        }
    }

    void ParseSlot(Item& item)
    {
        Take();   // PTR
        const std::string set = Take();
        item.form = "T";
        if (set == "0")
            return;
        if (set != "1")
            return Fail("slot neither 0 nor 1");
        if (Peek(1) == "RECORD") {
            ParseRecord("");
        } else if (Peek(2) == "RECORD") {
            item.key = Take();
            ParseRecord(item.key);
        }
        // Otherwise the slot's record wrote nothing under this content (its slot line stands alone).
    }

    void ParseElement(bool pointers)
    {
        if (Peek(0) == "PTR") {
            Item slot;
            ParseSlot(slot);
        } else if (pointers) {
            Fail("pointer array entry without PTR");
        } else if (TagForm(Peek(0))) {
            m_at += 2;
        } else if (Peek(1) == "RECORD") {
            ParseRecord("");
        } else if (Peek(2) == "RECORD") {
            ParseRecord(Take());
        } else {
            Fail("array element of no form");
        }
    }

    Item ParseItem()
    {
        Item item;
        const std::string t0 = Peek(0), t1 = Peek(1), t2 = Peek(2);
        if (t0 == "PTR") {
            ParseSlot(item);
        } else if (t1 == "RECORD") {
            item.form = "R" + t0;
            ParseRecord("");
        } else if (t2 == "RECORD") {
            item.key = Take();
            item.form = "R" + t1;
            ParseRecord(item.key);
        } else if (const char* form = TagForm(t1)) {
            item.key = t0;
            item.form = form;
            m_at += 3;
        } else if (t1 == "ARRAY" || t1 == "PARRAY") {
            item.key = t0;
            item.form = t1 == "ARRAY" ? "A" : "P";
            m_at += 3;
            const long count = std::strtol(t2.c_str(), nullptr, 10);
            for (long k = 0; k < count && m_error.empty(); ++k)
                ParseElement(t1 == "PARRAY");
            const std::string close = Take();
            if (close != "END_OF_" + t0 && close != "\"END_OF_" + t0 + "\"")
                Fail("array " + t0 + " closed by " + close);
        } else if (t2 == "ARRAY" && IsNumber(t1)) {
            item.key = t0;
            item.form = "X";
            m_at += 3;
            const long count = std::strtol(t1.c_str(), nullptr, 10);
            const bool records = count > 0 && Peek(0) == t0 && Peek(2) == "RECORD";
            for (long k = 0; k < count && m_error.empty(); ++k) {
                if (records) {
                    if (Take() != t0)
                        return Fail("fixed-count element not framed with " + t0), item;
                    ParseRecord(t0);
                } else {
                    Take();
                }
            }
        } else if (t0 == "HUMANOID" || t0 == "SUBJECT") {
            item.key = t0;
            item.form = "K";
            const std::string close = "END_OF_" + t0;
            while (m_at < m_tokens.size() && Take() != close) {
            }
        } else if (IsNumber(t0)) {
            item.form = "N";
            Take();
        } else if (IsNumber(t1)) {
            item.key = Take();
            size_t n = 0;
            while (IsNumber(Peek(0)) && Peek(1) != "ARRAY")
                Take(), ++n;
            item.form = n == 3 ? "V" : n == 4 ? "Q" : "N" + std::to_string(n);
        } else {
            Fail("no form");
        }
        return item;
    }

    const std::string& m_text;
    std::vector<Token> m_tokens;
    size_t m_at = 0;
    std::vector<Record>* m_records = nullptr;
    std::string m_error;
};

// Why the record's keys differ from the layout's; empty when they agree. Keys named in `extra`
// (kept beyond the layout) are passed over.
inline std::string Compare(const Record& record, const Layout& layout, const std::vector<std::string>& extra)
{
    // A row whose key ends in "[i]" stands for the elements of a list written one after another
    // under that key: none, one or many.
    const auto repeated = [&](size_t r) {
        const std::string key = layout.rows[r].key;
        return key.size() > 3 && key.compare(key.size() - 3, 3, "[i]") == 0;
    };
    const auto formOf = [](const Item& item, const std::string& form) {
        return item.form == form || (form == "R" && item.form[0] == 'R');
    };
    size_t row = 0;
    for (const Item& item : record.items) {
        bool passed = false;
        for (const std::string& e : extra)
            passed = passed || item.key == e;
        if (passed)
            continue;
        if (row > 0 && repeated(row - 1) && item.key == layout.rows[row - 1].key &&
            formOf(item, layout.rows[row - 1].form))
            continue;
        while (row < layout.rows.size() && repeated(row) && item.key != layout.rows[row].key)
            ++row;
        if (row < layout.rows.size() && std::string(layout.rows[row].form) == "*")
            return {};
        if (row >= layout.rows.size())
            return "key \"" + item.key + "\" (" + item.form + ") after the last";
        const KeyRow& want = layout.rows[row];
        const std::string form = want.form;
        const bool keyOk = item.key == want.key || (item.key.empty() && form == "T");
        bool formOk = item.form == form;
        if (form == "R" && item.form[0] == 'R')
            formOk = true;
        if (!keyOk || !formOk)
            return "key " + std::to_string(row + 1) + ": \"" + item.key + "\" (" + item.form + ") where \"" +
                   want.key + "\" (" + form + ") stands";
        ++row;
    }
    while (row < layout.rows.size() && repeated(row))
        ++row;
    if (row < layout.rows.size() && std::string(layout.rows[row].form) != "*")
        return "ends before \"" + std::string(layout.rows[row].key) + "\"";
    return {};
}

}   // namespace recordwalk
