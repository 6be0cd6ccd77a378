#pragma once

#include "olk/CWString.h"

#include <memory>
#include <vector>

class BasicModelBase;
class TextPrinter;

// Hypertext: a small markup language of fonts, colours, bold, italic, highlight, alignment, tables,
// line breaks and named property regions, parsed into a tree of elements, laid out into lines and
// turned into one glyph mesh per text run of a model. A document lives for one build: SetWidth,
// SetTextPrinter, SetSource, SetStyle, Parse (negative: the markup is broken; markup may come from
// localised text of outside packs, so every index is checked and a broken tag fails the parse),
// Layout, BuildGeometry, then it is destroyed. Groups own their children. Main thread.

enum HyperKind
{
    HK_UNKNOWN = 0, HK_DOCUMENT = 1, HK_PLAIN = 2, HK_TEXT = 3, HK_FONT = 4, HK_COLOUR = 5, HK_STYLE = 6,
    HK_TABLE = 7, HK_ROW = 8, HK_CELL = 9, HK_CENTRE = 10, HK_LEFT = 11, HK_RIGHT = 12, HK_PROPERTIES = 13,
    HK_LOC = 14,
};

struct HyperStyle
{
    int font = 0;
    float red = 1.0f, green = 1.0f, blue = 1.0f;
    int alignment = 0;   // 0 left, 1 centre, 2 right
    olk::CWString propertyText;
    int styleBits = 1;   // 1 none, 2 bold, 4 italic, 8 highlight
};

struct HyperLine
{
    float x = 0, y = 0;
    int first = 0;
    int count = 0;
    int gaps = -1;
    int allotted = 0;
    int glyphSum = 0;
    bool afterLineFeed = false;
};

class CGUIHyperElement
{
public:
    explicit CGUIHyperElement(HyperKind kind) : m_kind(kind) {}
    CGUIHyperElement(const CGUIHyperElement&) = delete;
    CGUIHyperElement& operator=(const CGUIHyperElement&) = delete;
    virtual ~CGUIHyperElement() = default;

    virtual void SetSource(const olk::CWString& source) { m_source = source; }
    virtual void SetWidth(int width) = 0;
    const olk::CWString& GetSource() const { return m_source; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetStart(int x, int y) { m_startX = x, m_startY = y; }
    void SetNoWrap(bool on) { m_noWrap = on; }
    bool GetNoWrap() const { return m_noWrap; }
    void SetTextPrinter(TextPrinter* printer) { m_printer = printer; }
    int GetStartX() const { return m_startX; }
    int GetStartY() const { return m_startY; }
    int GetEndX() const { return m_endX; }
    int GetEndY() const { return m_endY; }
    void SetStyle(const HyperStyle& style) { m_style = style; }
    const HyperStyle& GetStyle() const { return m_style; }
    void SetParent(CGUIHyperElement* parent) { m_parent = parent; }
    CGUIHyperElement* GetParent() const { return m_parent; }
    virtual bool BuildGeometry(BasicModelBase* model, int x, int y) = 0;
    virtual void SetAlignment(int alignment) { m_style.alignment = alignment; }
    virtual bool Layout(bool singleLine) = 0;
    HyperKind GetKind() const { return m_kind; }
    void SetLength(int length) { m_length = length; }
    virtual void SetFixedWidth(bool on) { m_fixedWidth = on; }
    bool HasFixedWidth() const { return m_fixedWidth; }
    virtual void DistributeWidths() {}
    virtual CGUIHyperElement* FindByProperty(const olk::CWString& text) { (void)text; return nullptr; }
    virtual bool WriteMarkup(olk::CWString& out) const = 0;
    void SetCentreFlag(bool on) { m_centreFlag = on; }
    bool GetCentreFlag() const { return m_centreFlag; }
    virtual void SetStyleBits(int bits) { (void)bits; }

protected:
    olk::CWString m_source;
    int m_width = 0;
    int m_height = 0;
    int m_startX = 0, m_startY = 0;
    int m_endX = 0, m_endY = 0;
    bool m_noWrap = false;
    bool m_fixedWidth = false;
    bool m_centreFlag = false;
    int m_length = 0;
    TextPrinter* m_printer = nullptr;   // not owned
    HyperKind m_kind;
    HyperStyle m_style;
    CGUIHyperElement* m_parent = nullptr;   // not owned
};

// A run of text between tags, broken into lines by Layout.
class CGUIHyperTextRun : public CGUIHyperElement
{
public:
    CGUIHyperTextRun() : CGUIHyperElement(HK_TEXT) {}
    void SetWidth(int width) override { m_width = width; }
    bool BuildGeometry(BasicModelBase* model, int x, int y) override;
    bool Layout(bool singleLine) override;
    bool WriteMarkup(olk::CWString& out) const override;
    const std::vector<HyperLine>& GetLines() const { return m_lines; }

private:
    void Commit(int from, int to, bool edgeSpace);
    void NewLine(float x, float y, int allotted, int first, bool afterLineFeed);

    int m_breakPosition = -1;
    std::vector<HyperLine> m_lines;
};

class CGUIHyperGroup : public CGUIHyperElement
{
public:
    struct HyperChild
    {
        float x = 0, y = 0;
        std::unique_ptr<CGUIHyperElement> element;
    };

    explicit CGUIHyperGroup(HyperKind kind) : CGUIHyperElement(kind) {}

    void SetWidth(int width) override;
    bool BuildGeometry(BasicModelBase* model, int x, int y) override;
    bool Layout(bool singleLine) override;
    void DistributeWidths() override;
    CGUIHyperElement* FindByProperty(const olk::CWString& text) override;
    bool WriteMarkup(olk::CWString& out) const override;
    void SetStyleBits(int bits) override;

    // The characters consumed from start (through the closing tag), or -1 for broken markup.
    virtual int ParseContent(const olk::CWString& source, int start, bool literal, bool textOnly);
    virtual int SkipSeparators(const olk::CWString& source, int position) const;   // characters to skip

    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CGUIHyperElement* GetChild(int i) const { return m_children[static_cast<size_t>(i)].element.get(); }
    const HyperChild& GetChildEntry(int i) const { return m_children[static_cast<size_t>(i)]; }

protected:
    void AddChild(std::unique_ptr<CGUIHyperElement> element, float x = 0, float y = 0);
    void AddTextRun(const olk::CWString& text);
    // A tag child from the < at position: the characters it takes, negative for broken markup.
    int AddTagChild(const olk::CWString& source, int position);
    void WriteChildren(olk::CWString& out, bool& ok) const;

    int m_tagStyleBits = 1;
    std::vector<HyperChild> m_children;
};

class CGUIHyperCell : public CGUIHyperGroup
{
public:
    CGUIHyperCell() : CGUIHyperGroup(HK_CELL) {}
    void SetFixedWidth(bool on) override { m_widthGiven = on; }
    bool Layout(bool singleLine) override;
    bool WriteMarkup(olk::CWString& out) const override;
    int Parse(const olk::CWString& source, int start);

private:
    bool m_widthGiven = false;
};

class CGUIHyperRow : public CGUIHyperGroup
{
public:
    CGUIHyperRow() : CGUIHyperGroup(HK_ROW) {}
    void SetWidth(int width) override;
    void DistributeWidths() override;
    bool Layout(bool singleLine) override;
    bool WriteMarkup(olk::CWString& out) const override;
    int SkipSeparators(const olk::CWString& source, int position) const override;
    int Parse(const olk::CWString& source, int start);
    const std::vector<int>& GetColumnWidths() const { return m_columnWidths; }

private:
    std::vector<int> m_columnWidths;   // 0: not given
};

class CGUIHyperTable : public CGUIHyperGroup
{
public:
    CGUIHyperTable() : CGUIHyperGroup(HK_TABLE) {}
    bool Layout(bool singleLine) override;
    bool WriteMarkup(olk::CWString& out) const override;
    int SkipSeparators(const olk::CWString& source, int position) const override;
    int Parse(const olk::CWString& source, int start);
};

class CGUIHyperDocument : public CGUIHyperGroup
{
public:
    CGUIHyperDocument() : CGUIHyperGroup(HK_DOCUMENT) {}
    bool Layout(bool singleLine) override;
    bool WriteMarkup(olk::CWString& out) const override;
    // Parses the document's own source: 0 or more for success, -1 for empty or broken markup.
    int Parse(bool literal, bool textOnly);
};
