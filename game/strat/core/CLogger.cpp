/*
 * Reads a tree of event types from a keyword file, records game events against it and renders them
 * as coloured hypertext. ReadEventTypes parses the blocks in order and hangs each type under a
 * parent already in the tree, so parents must come first. AddLogEvent checks the values against
 * the type's declaration before it stores the event. Events point into the tree without owning it,
 * so a new tree or a loaded save has to bind them again by type name.
 */
#include "game/strat/core/CLogger.h"

#include "game/strat/core/StratServices.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "olk/LogFacility.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

namespace {

enum Keyword
{
    KW_LOG_EVENT_TYPES,
    KW_END_OF_LOG_EVENT_TYPES,
    KW_PACKAGE,
    KW_EVENT_TYPE,
    KW_END_OF_EVENT_TYPE,
    KW_NAME,
    KW_PARENT,
    KW_COLOR,
    KW_OPTION,
    KW_MESSAGE_ID,
    KW_MESSAGE,
    KW_PARAM,
};

// Built on the first call and kept until the program ends, so it outlives every loader that is
// given it.
KeywordTable& TypeKeywords()
{
    static KeywordTable table{
        {KW_LOG_EVENT_TYPES, "LOG_EVENT_TYPES"},
        {KW_END_OF_LOG_EVENT_TYPES, "END_OF_LOG_EVENT_TYPES"},
        {KW_PACKAGE, "PACKAGE"},
        {KW_EVENT_TYPE, "EVENT_TYPE"},
        {KW_END_OF_EVENT_TYPE, "END_OF_EVENT_TYPE"},
        {KW_NAME, "NAME"},
        {KW_PARENT, "PARENT"},
        {KW_COLOR, "COLOR"},
        {KW_OPTION, "OPTION"},
        {KW_MESSAGE_ID, "MESSAGE_ID"},
        {KW_MESSAGE, "MESSAGE"},
        {KW_PARAM, "PARAM"},
    };
    return table;
}

constexpr const char* DEFAULT_PACKAGE = "LogMessages";
constexpr int MAX_TYPE_DEPTH = 64;   // levels below the root

// A colour component of a file or a save as a byte; out-of-range values (and NaN) are held to
// 0..255 rather than converted with undefined results.
int ColorByte(float component)
{
    // The added half rounds to the nearest byte: 0.5 becomes 127.5 + 0.5 and gives 128.
    const float scaled = component * 255.0f + 0.5f;
    // The test is negated so that NaN, which fails every comparison, ends up here as 0; a plain
    // "less or equal" would let it through to the integer conversion.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? 255 : int(scaled);
}

void AppendAscii(std::u16string& out, const char* text)
{
    // Without the unsigned cast a byte above 127 could be sign-extended, so that 0xE9 became
    // 0xFFE9 instead of 0x00E9.
    for (const char* c = text; *c; ++c)
        out += char16_t(static_cast<unsigned char>(*c));
}

void AppendColorTag(std::u16string& out, const float color[3])
{
    char tag[32];
    std::snprintf(tag, sizeof tag, "<COLOR #%02X%02X%02X>", ColorByte(color[0]), ColorByte(color[1]),
                  ColorByte(color[2]));
    AppendAscii(out, tag);
}

// Player text (nicknames, names) must show as it is: a '<' would open a tag and a '\' would
// escape the next character of the hypertext.
void AppendEscaped(std::u16string& out, const char16_t* text)
{
    // A null text adds nothing.
    for (const char16_t* c = text; c && *c; ++c) {
        if (*c == u'<' || *c == u'\\')
            out += u'\\';
        out += *c;
    }
}

olk::CWString Widen(const char* text)
{
    std::u16string wide;
    AppendAscii(wide, text);
    return olk::CWString(wide.c_str());
}

}   // namespace

// ---- event types --------------------------------------------------------------------------------

void CLogEventType::GetParamColor(int index, float out[3]) const
{
    // An index outside the list yields -1 in each component, the mark for "no colour", which
    // RenderText recognises by the first component.
    const bool inRange = index >= 0 && size_t(index) < params.size();
    for (int k = 0; k < 3; ++k)
        out[k] = inRange ? params[size_t(index)].color[k] : -1.0f;
}

int CLogEventType::GetParamKind(int index) const
{
    return index >= 0 && size_t(index) < params.size() ? params[size_t(index)].kind : -1;
}

CLogEventType* CLogEventType::FindType(const char* typeName)
{
    // A null name is searched for as the empty name. The search takes a type before its children,
    // so of two types with the same name only the first one met can be found.
    if (name == (typeName ? typeName : ""))
        return this;
    for (const std::unique_ptr<CLogEventType>& child : children)
        if (CLogEventType* found = child->FindType(typeName))
            return found;
    return nullptr;
}

bool CLogEventType::RefreshOption()
{
    // Without an option node the flag keeps the value it has, such as the one a literal "true" or
    // "false" in the file gave it.
    if (!optionNode)
        return false;
    const char* key = StringEqualsNoCase(olk::CAString(optionNode->GetName()), olk::CAString("show")) ? "combat_info"
                                                                                                     : "log";
    const bool value = optionNode->GetBool(key, true);
    const bool changed = value != shown;
    shown = value;
    return changed;
}

void CLogEventType::RefreshOptionsRecursive()
{
    RefreshOption();
    for (const std::unique_ptr<CLogEventType>& child : children)
        child->RefreshOptionsRecursive();
}

// ---- events -------------------------------------------------------------------------------------

void CLogEvent::PrepareSave()
{
    // The pointer means nothing in a save, so the type's name stands in for it; FinishLoad looks
    // the name up again and then clears it.
    if (type)
        typeName = type->name;
    else
        typeName.Clear();
}

void CLogEvent::Reset()
{
    isNew = true;
    rendered = false;
    type = nullptr;
    text.Clear();
}

void CLogEvent::GetColor(float out[3]) const
{
    // A first component of -1 means the event has no colour of its own and takes its type's.
    const float* source = (color[0] == -1.0f && type) ? type->color : color;
    std::copy(source, source + 3, out);
}

bool CLogEvent::RenderText()
{
    if (rendered)
        return true;
    // The rendered flag stays clear here, so an event that gets its type later can still be
    // rendered.
    if (!type)
        return false;
    // The text is built once and reused by later calls; Reset clears the flag so that it is built
    // again.
    rendered = true;
    if (logger && type == logger->GetRootType()) {
        text.Clear();
        return true;
    }
    std::u16string out;
    float eventColor[3];
    GetColor(eventColor);
    AppendColorTag(out, eventColor);

    const olk::CWString& message = type->message.GetText();
    const char16_t* units = message.c_str();
    const size_t length = size_t(message.GetLength());
    size_t position = 0;
    while (position < length) {
        // Two signs followed by a number stand for a parameter; a single sign is copied like other
        // text. In "##2 hits ##1" the second value comes first.
        if (!(units[position] == u'#' && position + 1 < length && units[position + 1] == u'#')) {
            out += units[position++];
            continue;
        }
        position += 2;
        // Exactly the digits that make the number are consumed; a number too large for any
        // parameter list names no parameter.
        int64_t number = 0;
        size_t digits = 0;
        while (position < length && units[position] >= u'0' && units[position] <= u'9') {
            // Once past the 32-bit range the number stops growing, so it cannot overflow 64 bits,
            // while its remaining digits are still consumed and do not leak into the text.
            if (number <= INT32_MAX)
                number = number * 10 + (units[position] - u'0');
            ++position;
            ++digits;
        }
        if (digits == 0)
            continue;   // two signs without a number are dropped
        // Parameters count from 1 in the message: ##1 is the value at index 0, and ##0 gives -1
        // and is dropped.
        const int64_t index = number - 1;
        if (index < 0 || index >= int64_t(params.size()))
            continue;
        // The index was checked against the event's values; this checks it against the type's
        // declaration too. The two can differ, because binding an event by name does not compare
        // the lists.
        const int kind = type->GetParamKind(int(index));
        if (kind < 0)
            continue;
        float paramColor[3];
        type->GetParamColor(int(index), paramColor);
        const bool colored = paramColor[0] != -1.0f;
        if (colored)
            AppendColorTag(out, paramColor);
        const LogParam& param = params[size_t(index)];
        char value[64];
        if (kind == LOG_PARAM_INT) {
            std::snprintf(value, sizeof value, "%d", param.intValue);
            AppendAscii(out, value);
        } else if (kind == LOG_PARAM_FLOAT) {
            // A float travels as its bit pattern in intValue and is turned back here; %g prints it
            // with up to six significant digits.
            std::snprintf(value, sizeof value, "%g", double(std::bit_cast<float>(param.intValue)));
            AppendAscii(out, value);
        } else {
            // Only string values are escaped. The message itself is copied unchanged, so tags in
            // it keep working.
            AppendEscaped(out, param.stringValue.c_str());
        }
        if (colored)
            AppendAscii(out, "</COLOR>");
    }
    // Closes the event colour opened before the message; the parameter colours are nested inside
    // it.
    AppendAscii(out, "</COLOR>");
    text.SetText(olk::CWString(out.c_str()));
    return true;
}

// ---- logger -------------------------------------------------------------------------------------

CLogger::~CLogger()
{
    // Events go before the types they point to.
    events.clear();
    rootType.reset();
}

ConfigFile* CLogger::GetOptionRoot() const
{
    // A root set on the logger takes precedence over the services' configuration.
    return m_optionRoot ? m_optionRoot : IStratServices::Get().GetConfig();
}

bool CLogger::LoadEventTypesFile(const char* fileName)
{
    // The name is recorded even when the load then fails. FinishLoad calls LoadEventTypes directly
    // and so leaves the recorded name alone.
    eventTypesFileName = fileName ? fileName : "";
    return LoadEventTypes(eventTypesFileName.c_str()) == 0;
}

int CLogger::LoadEventTypes(const char* fileName)
{
    // A patch archive can replace the file: its faults are logged and the game goes on.
    olk::CAssertReturnScope returning;
    std::unique_ptr<Loader> loader(OpenLoader(nullptr, fileName));
    if (!loader) {
        OLK_REPORT("%s: can't open the log event types\n", fileName ? fileName : "");
        return -1;
    }
    const int result = ReadEventTypes(*loader);
    if (result == 0) {
        // Parsing an option path only stores its node; the shown flags are read from the nodes
        // here, once the whole tree stands.
        RefreshEventTypeOptions();
        needsRedraw = true;
    }
    return result;
}

int CLogger::ReadEventTypes(Loader& loader)
{
    olk::CAssertReturnScope returning;
    // Events that have a type keep it by name across the new tree.
    std::vector<std::pair<CLogEvent*, olk::CAString>> typed;
    for (std::unique_ptr<CLogEvent>& event : events)
        if (event && event->type)
            typed.emplace_back(event.get(), event->type->name);
    // From here until the events are bound again their type pointers dangle, so nothing in between
    // may follow them.
    rootType.reset();
    package = DEFAULT_PACKAGE;
    int result = 0;
    loader.SetKeywordTable(TypeKeywords());
    if (loader.ReadKeyword() != KW_LOG_EVENT_TYPES) {
        OLK_REPORT("%s: the log event types do not start with LOG_EVENT_TYPES\n", loader.FileName());
        result = -1;
    }
    while (result == 0) {
        const int keyword = loader.ReadKeyword();
        if (keyword == KW_END_OF_LOG_EVENT_TYPES)
            break;
        if (keyword == KW_PACKAGE) {
            // A package applies to the types after it, because each MESSAGE_ID is translated as it
            // is read. PACKAGE without a value falls through to the report and ends the read.
            if (const char* token = loader.ReadToken()) {
                package = token;
                continue;
            }
        } else if (keyword == KW_EVENT_TYPE) {
            // A null result means a broken block that was already reported; only that type is lost
            // and reading goes on with the next keyword.
            if (std::unique_ptr<CLogEventType> type = ReadEventType(loader))
                AttachType(std::move(type));
            continue;
        }
        OLK_REPORT("%s: %s in the log event types\n", loader.FileName(),
                   loader.Eof() ? "no END_OF_LOG_EVENT_TYPES" : "an unknown keyword");
        result = -1;
    }
    // This runs after a failed read as well, so no event keeps a pointer into the old tree. A name
    // the new tree lacks leaves the event without a type.
    for (auto& [event, name] : typed)
        event->type = rootType ? rootType->FindType(name.c_str()) : nullptr;
    return result;
}

std::unique_ptr<CLogEventType> CLogger::ReadEventType(Loader& loader)
{
    auto type = std::make_unique<CLogEventType>(this);
    olk::CAString messageText;
    bool hasMessageText = false;
    bool translated = false;
    for (;;) {
        const int keyword = loader.ReadKeyword();
        if (keyword == KW_END_OF_EVENT_TYPE)
            break;
        const char* token = nullptr;
        switch (keyword) {
        case KW_COLOR:
            // The file gives components as 0 to 255 and they are kept as 0 to 1, so 128 becomes
            // about 0.502.
            for (float& component : type->color)
                component = loader.ReadFloat() / 255.0f;
            continue;
        case KW_NAME:
        case KW_PARENT:
        case KW_OPTION:
        case KW_MESSAGE_ID:
        case KW_MESSAGE:
        case KW_PARAM:
            token = loader.ReadToken();
            break;
        default:
            break;
        }
        // An unknown keyword never fetched a token and a missing value returned none, so one test
        // covers both.
        if (!token) {
            const bool atEnd = loader.Eof();
            OLK_REPORT("%s: an event type %s; the type is left out\n", loader.FileName(),
                       atEnd ? "without END_OF_EVENT_TYPE" : "with an unknown keyword or a missing value");
            if (atEnd)
                return nullptr;
            // Read on past the broken block.
            for (int next = loader.ReadKeyword(); next != KW_END_OF_EVENT_TYPE; next = loader.ReadKeyword())
                if (next < 0 && loader.Eof())
                    break;
            return nullptr;
        }
        switch (keyword) {
        case KW_NAME:
            type->name = token;
            break;
        case KW_PARENT:
            // Both spellings become an empty parent name, which AttachType takes as the mark of a
            // root.
            type->parentName = (std::strcmp(token, "NULL") == 0 || std::strcmp(token, "null") == 0) ? "" : token;
            break;
        case KW_OPTION:
            ApplyOption(*type, token);
            break;
        case KW_MESSAGE_ID: {
            type->messageId = token;
            olk::CWString translation;
            translated = IStratServices::Get().Translate(package.c_str(), token, translation);
            if (translated)
                type->message.SetText(translation);
            break;
        }
        case KW_MESSAGE:
            messageText = token;
            hasMessageText = true;
            break;
        case KW_PARAM: {
            char kindName[11] = {};
            float rgb[3] = {-1.0f, -1.0f, -1.0f};
            // The width of 10 leaves room for the terminator in the 11-character buffer. "INT 255
            // 128 0" reads 4 items and "INT" alone reads 1.
            const int read = std::sscanf(token, "%10s %f %f %f", kindName, &rgb[0], &rgb[1], &rgb[2]);
            LogParamDecl decl;
            if (read >= 1 && std::strcmp(kindName, "INT") == 0)
                decl.kind = LOG_PARAM_INT;
            else if (read >= 1 && std::strcmp(kindName, "FLOAT") == 0)
                decl.kind = LOG_PARAM_FLOAT;
            else if (read >= 1 && std::strcmp(kindName, "STRING") == 0)
                decl.kind = LOG_PARAM_STRING;
            else {
                OLK_REPORT("%s: a PARAM of no known kind is left out\n", loader.FileName());
                break;
            }
            // Only a complete triple sets a colour; "INT 255" reads 2 items and leaves the
            // declaration's default.
            if (read == 4)
                for (int k = 0; k < 3; ++k)
                    decl.color[k] = rgb[k] / 255.0f;
            type->params.push_back(decl);
            break;
        }
        default:
            break;
        }
    }
    // This waits for the end of the block because MESSAGE may stand before MESSAGE_ID. The message
    // text becomes the key either way, but the visible text only when no translation was found.
    if (hasMessageText) {
        olk::CAString& key = type->message;
        key = messageText;
        if (!translated)
            type->message.SetText(Widen(messageText.c_str()));
    }
    return type;
}

void CLogger::AttachType(std::unique_ptr<CLogEventType> type)
{
    if (type->parentName.IsEmpty()) {
        if (!rootType) {
            rootType = std::move(type);
            return;
        }
        OLK_REPORT("log event type \"%s\": a second root is left out\n", type->name.c_str());
        return;
    }
    CLogEventType* parent = rootType ? rootType->FindType(type->parentName.c_str()) : nullptr;
    if (!parent) {
        OLK_REPORT("log event type \"%s\": its parent \"%s\" comes later or not at all; the type is left out\n",
                   type->name.c_str(), type->parentName.c_str());
        return;
    }
    // The tree is walked recursively: a file may not nest it deeper than the stack allows.
    int depth = 1;
    // A child of the root gets depth 1, since the root has no parent to climb to; a type that
    // would get 64 is refused.
    for (const CLogEventType* above = parent; above->parent; above = above->parent)
        ++depth;
    if (depth >= MAX_TYPE_DEPTH) {
        OLK_REPORT("log event type \"%s\": nested deeper than %d types; the type is left out\n", type->name.c_str(),
                   MAX_TYPE_DEPTH);
        return;
    }
    // The parent link must be set before the move, which leaves the local pointer empty.
    type->parent = parent;
    parent->children.push_back(std::move(type));
}

void CLogger::ApplyOption(CLogEventType& type, const char* option)
{
    // Dropping the node makes a literal value final: RefreshOption then leaves the flag as set
    // here.
    type.optionNode = nullptr;
    if (std::strcmp(option, "true") == 0) {
        type.shown = true;
        return;
    }
    if (std::strcmp(option, "false") == 0) {
        type.shown = false;
        return;
    }
    if (ConfigFile* root = GetOptionRoot())
        type.optionNode = root->GetStruct(option, true);
}

CLogEvent* CLogger::AddLogEvent(const char* typeName, int time, std::initializer_list<LogValue> values)
{
    return AddLogEvent(typeName, time, std::vector<LogValue>(values));
}

CLogEvent* CLogger::AddLogEvent(const char* typeName, int time, const std::vector<LogValue>& values)
{
    // Callers must expect null: it is returned without a type tree, for an unknown name and for
    // values that do not fit.
    if (!rootType)
        return nullptr;
    CLogEventType* type = rootType->FindType(typeName);
    if (!type)
        return nullptr;
    // The declaration comes from a file a patch can replace: check every value's kind before any
    // is taken.
    bool matches = values.size() == type->params.size();
    // Equal sizes are established first, so the index is valid in both lists.
    for (size_t k = 0; matches && k < values.size(); ++k)
        matches = values[k].kind == type->params[k].kind;
    if (!matches) {
        olk::CAssertReturnScope returning;
        OLK_REPORT("log event \"%s\": %zu values do not match the %zu parameters of its type; the event is "
                   "dropped\n",
                   typeName ? typeName : "", values.size(), type->params.size());
        return nullptr;
    }
    auto event = std::make_unique<CLogEvent>(this, type);
    // A time of 0 asks for the current GUI time, so it cannot be used to record an event at second
    // 0.
    event->time = time != 0 ? time : int32_t(IStratServices::Get().GetGUITime());
    event->params.resize(values.size());
    for (size_t k = 0; k < values.size(); ++k) {
        LogParam& param = event->params[k];
        // Floats are narrowed to 32 bits and stored as their bits, so 1.0 is kept as 0x3F800000.
        // RenderText picks the same reading by the declared kind.
        if (values[k].kind == LOG_PARAM_INT)
            param.intValue = values[k].intValue;
        else if (values[k].kind == LOG_PARAM_FLOAT)
            param.intValue = std::bit_cast<int32_t>(float(values[k].floatValue));
        else
            param.stringValue = values[k].textValue ? values[k].textValue : u"";
    }
    // The raw pointer is taken before ownership moves to the list; it is valid only until the
    // event is removed, for example by TrimEvents.
    CLogEvent* added = event.get();
    events.push_back(std::move(event));
    // An event of a hidden type is still stored, but its text waits for a later RenderText call.
    if (type->shown)
        added->RenderText();
    return added;
}

void CLogger::RefreshEventTypeOptions()
{
    if (rootType)
        rootType->RefreshOptionsRecursive();
    needsRedraw = true;
}

void CLogger::FinishLoad()
{
    // The types always come from the game's own file: a save only names it, and the name it holds
    // is kept for the next save but never opened.
    if (!rootType && LoadEventTypes(DEFAULT_TYPES_FILE) != 0)
        return;
    // A save may hold empty slots: they carry nothing to show.
    std::erase_if(events, [](const std::unique_ptr<CLogEvent>& event) { return !event; });
    for (std::unique_ptr<CLogEvent>& event : events) {
        event->logger = this;
        event->isNew = true;
        // The name comes from PrepareSave. An event whose type no longer exists stays in the list
        // without one, which keeps it out of FirstEventToPrint.
        event->type = rootType ? rootType->FindType(event->typeName.c_str()) : nullptr;
        if (!event->type)
            std::fill(event->color, event->color + 3, -1.0f);
        event->typeName.Clear();
    }
    RefreshEventTypeOptions();
}

void CLogger::TrimEvents()
{
    // A negative limit counts as 0 and empties the list.
    const size_t keep = size_t(std::max(maxEvents, 0));
    if (events.size() < keep || events.empty())
        return;
    // The oldest events are at the front: with 120 events and a limit of 100, the first 20 go. The
    // early return ensures the subtraction cannot wrap.
    events.erase(events.begin(), events.begin() + std::ptrdiff_t(events.size() - keep));
}

int CLogger::FirstEventToPrint() const
{
    int found = -1;
    int count = 0;
    // Walks back from the newest event, counting only shown ones. For shown, shown, hidden, shown
    // and a limit of 2 the result is index 1, so hidden events can still lie after it. With fewer
    // than the limit it is the oldest shown event, and -1 when there is none.
    for (int index = int(events.size()) - 1; index >= 0; --index) {
        const CLogEvent* event = events[size_t(index)].get();
        if (!event || !event->type || !event->type->shown)
            continue;
        found = index;
        if (++count == maxEventsToPrint)
            return index;
    }
    return found;
}

int CLogger::CountPrintedPrefix() const
{
    // The result is one past the newest event whose isNew flag is clear. With the flags clear,
    // set, clear, set it is 3, so a new event lying before an older one is counted too.
    for (int index = int(events.size()) - 1; index >= 0; --index)
        if (events[size_t(index)] && !events[size_t(index)]->isNew)
            return index + 1;
    return 0;
}
