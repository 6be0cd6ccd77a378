/*
 * Turns the text of a recorded GUI run into ticks in memory and back. Load walks the text in
 * nested levels (file, tick, input state), and each level sets its own keyword table on the loader
 * before it reads a keyword. A keyword unknown to the tick or state level is pushed back, so that
 * the level above reads it again with its own table. Numbers go through ReadInteger, and
 * RejectEvent filters events before they are stored. Write puts out the same keywords in the order
 * Load expects them.
 */
#include "libvorrel/gui/cursors/GUIReplay.h"

#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "olk/LogFacility.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// The ids are unique only within one table: 1 is FILE_HEAD, TICK_MSG or STATE_DEVICE, depending on
// the table set when ReadKeyword runs. A comparison with an id of another table would compile and
// take the wrong branch.
enum { FILE_HEAD = 1, FILE_RANDSEED = 2, FILE_TICK = 3, FILE_END = 4 };
enum { TICK_MSG = 1, TICK_SOUND = 2, TICK_END = 3 };
enum { STATE_DEVICE = 1 };

KeywordTable& FileKeywords()
{
    static KeywordTable table{{FILE_HEAD, "GUI_SLIDESHOW_RECORD"},
                              {FILE_RANDSEED, "RANDSEED"},
                              {FILE_TICK, "TICK"},
                              {FILE_END, "END_OF_GUI_SLIDESHOW_RECORD"}};
    return table;
}

KeywordTable& TickKeywords()
{
    static KeywordTable table{{TICK_MSG, "MSG"}, {TICK_SOUND, "SOUND"}, {TICK_END, "END_OF_TICK"}};
    return table;
}

KeywordTable& StateKeywords()
{
    static KeywordTable table{{STATE_DEVICE, "VIRTUAL_INPUT_DEVICE"}};
    return table;
}

// A whole 32-bit decimal integer token; false at the end of the file or on any other token, so that
// a truncated block is told from a block of zeros.
bool ReadInteger(Loader& loader, int32_t& value)
{
    const char* token = loader.ReadToken();
    // An empty token has to be refused here: strtoll would stop at its terminator and the checks
    // below would take it for a 0.
    if (!token || !*token)
        return false;
    // strtoll sets errno on overflow but does not clear it, so an older error would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long parsed = std::strtoll(token, &end, 10);
    // The range is tested in 64 bits before the cast: 2147483648 parses but is refused, and 12a is
    // refused because end stops at the letter.
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    value = static_cast<int32_t>(parsed);
    return true;
}

bool ReadIntegers(Loader& loader, int32_t* values, int count)
{
    for (int index = 0; index < count; ++index)
        if (!ReadInteger(loader, values[index]))
            return false;
    return true;
}

bool Inside(int32_t x, int32_t y, int width, int height)
{
    return x >= 0 && y >= 0 && x < width && y < height;
}

// The 224 integers after VIRTUAL_INPUT_DEVICE: pointer x, y and the key table. False when the block
// ends early or its pointer lies outside the desktop; state keeps what was read before.
bool ReadState(Loader& loader, GUIWndManager::InputState& state, int width, int height)
{
    int32_t x = 0;
    int32_t y = 0;
    if (!ReadInteger(loader, x) || !ReadInteger(loader, y)) {
        OLK_REPORT("replay %s: truncated input state", loader.FileName());
        return false;
    }
    if (!Inside(x, y, width, height)) {
        OLK_REPORT("replay %s: input state pointer %d, %d outside the desktop", loader.FileName(), x, y);
        return false;
    }
    // The position is stored only after both coordinates have passed, while the key table is
    // overwritten key by key: a block that ends at key 10 leaves keys 0 to 9 new and the others as
    // they were.
    state.x = x;
    state.y = y;
    for (int key = 0; key < GUIWndManager::KEY_COUNT; ++key) {
        int32_t down = 0;
        if (!ReadInteger(loader, down)) {
            OLK_REPORT("replay %s: truncated key table at key %d", loader.FileName(), key);
            return false;
        }
        state.keys[key] = down != 0 ? 1 : 0;
    }
    return true;
}

// Whether the player may feed an event: the types the desktop produces (the queue drain of type 1
// is the player's own business), key codes of the key table and pointer moves that fit the desktop.
const char* RejectEvent(const GUIRecordedEvent& event, int width, int height)
{
    if (event.type < 0 || event.type == GUIWndManager::EV_COMMAND || event.type > GUIWndManager::EV_SIZE)
        return "event type not allowed";
    switch (event.type) {
    case GUIWndManager::EV_KEY_DOWN:
        // A key-down carries its typed character in the high half: the key is the low half.
        if ((event.p1 & 0xFFFF) >= GUIWndManager::KEY_COUNT)
            return "key code outside the key table";
        break;
    case GUIWndManager::EV_KEY_UP:
        if (event.p1 < 0 || event.p1 >= GUIWndManager::KEY_COUNT)
            return "key code outside the key table";
        break;
    case GUIWndManager::EV_MOUSE_MOVE:
    case GUIWndManager::EV_HELD_MOVE:
        // Both bounds are exclusive, since two points inside a desktop 800 wide are at most 799
        // apart: -799 to 799 pass and 800 is refused.
        if (event.p1 <= -width || event.p1 >= width || event.p2 <= -height || event.p2 >= height)
            return "pointer move larger than the desktop";
        break;
    default:
        break;
    }
    return nullptr;
}

// Sound names are written quoted; the loader takes \" and \\ inside quotes.
void AppendQuoted(std::string& out, const char* text)
{
    out += '"';
    for (const char* c = text; *c; ++c) {
        if (*c == '"' || *c == '\\')
            out += '\\';
        // Line breaks would end a comment-free token early; a name never holds one.
        out += (*c == '\r' || *c == '\n') ? ' ' : *c;
    }
    out += '"';
}

void AppendState(std::string& out, const GUIWndManager::InputState& state)
{
    out += "VIRTUAL_INPUT_DEVICE " + std::to_string(state.x) + " " + std::to_string(state.y);
    for (int key = 0; key < GUIWndManager::KEY_COUNT; ++key) {
        out += (key % 32 == 0) ? "\r\n " : " ";
        out += state.keys[key] ? '1' : '0';
    }
    out += "\r\n";
}

} // namespace

// The input state is held by a unique_ptr, so a copied event needs an InputState of its own; a
// null one stays null.
GUIRecordedEvent::GUIRecordedEvent(const GUIRecordedEvent& other)
    : type(other.type), p1(other.p1), p2(other.p2), p3(other.p3), played(other.played),
      state(other.state ? std::make_unique<GUIWndManager::InputState>(*other.state) : nullptr)
{
}

GUIRecordedEvent& GUIRecordedEvent::operator=(const GUIRecordedEvent& other)
{
    if (this != &other) {
        // The copy is made first and then moved in: if its allocation throws, this event is still
        // unchanged.
        GUIRecordedEvent copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void GUIInputRecord::Clear()
{
    headRead = false;
    randomSeed = 0;
    startState = GUIWndManager::InputState{};
    ticks.clear();
}

int GUIInputRecord::Load(Loader& loader, int width, int height)
{
    const char* name = loader.FileName();
    loader.SetKeywordTable(FileKeywords());
    if (loader.ReadKeyword() != FILE_HEAD) {
        OLK_REPORT("replay %s: not a GUI record", name);
        return -1;
    }
    int32_t seed = 0;
    if (loader.ReadKeyword() != FILE_RANDSEED || !ReadInteger(loader, seed)) {
        OLK_REPORT("replay %s: RANDSEED expected", name);
        return -1;
    }
    // Cleared only now: a wrong head or seed returns above with the record's earlier contents
    // untouched, while a later failure leaves the new seed and the ticks stored so far.
    Clear();
    headRead = true;
    randomSeed = seed;

    loader.SetKeywordTable(StateKeywords());
    if (loader.ReadKeyword() == STATE_DEVICE) {
        if (!ReadState(loader, startState, width, height))
            return -1;
    } else {
        loader.PushBack();   // no start state: the load goes on without one
    }

    for (;;) {
        // Set again on each turn because the previous tick leaves its own table on the loader. It
        // also lets a keyword pushed back by the tick or the start state be recognised here.
        loader.SetKeywordTable(FileKeywords());
        const int keyword = loader.ReadKeyword();
        if (keyword == FILE_END)
            return 0;
        if (keyword != FILE_TICK) {
            OLK_REPORT("replay %s: END_OF_GUI_SLIDESHOW_RECORD expected after tick %d", name,
                       static_cast<int>(ticks.size()));
            return -1;
        }
        GUIRecordedTick tick;
        tick.index = static_cast<int32_t>(ticks.size());
        // A tick with a bad header is dropped, unlike one that breaks off inside an entry, which
        // is stored with the entries read before.
        if (!ReadInteger(loader, tick.elapsed) || !ReadInteger(loader, tick.x) || !ReadInteger(loader, tick.y)) {
            OLK_REPORT("replay %s: truncated TICK %d", name, tick.index);
            return -1;
        }
        // A negative or hour-long step would throw GUI time and the timers far off.
        if (tick.elapsed < 0 || tick.elapsed > 3600000 || !Inside(tick.x, tick.y, width, height)) {
            OLK_REPORT("replay %s: TICK %d with step %d at %d, %d out of range", name, tick.index, tick.elapsed,
                       tick.x, tick.y);
            return -1;
        }
        loader.SetKeywordTable(TickKeywords());
        bool tickOpen = true;
        while (tickOpen) {
            const int entry = loader.ReadKeyword();
            if (entry == TICK_MSG) {
                GUIRecordedEvent event;
                int32_t values[4] = {};
                if (!ReadIntegers(loader, values, 4)) {
                    OLK_REPORT("replay %s: truncated MSG in tick %d", name, tick.index);
                    ticks.push_back(std::move(tick));
                    return -1;
                }
                event.type = values[0];
                event.p1 = values[1];
                event.p2 = values[2];
                event.p3 = values[3];
                // A focus event may be followed by an input state. The tick table goes back on
                // afterwards in either case, so that a pushed-back MSG or SOUND is recognised by
                // the loop.
                if (event.type == GUIWndManager::EV_FOCUS) {
                    loader.SetKeywordTable(StateKeywords());
                    if (loader.ReadKeyword() == STATE_DEVICE) {
                        event.state = std::make_unique<GUIWndManager::InputState>();
                        if (!ReadState(loader, *event.state, width, height)) {
                            ticks.push_back(std::move(tick));
                            return -1;
                        }
                    } else {
                        loader.PushBack();
                    }
                    loader.SetKeywordTable(TickKeywords());
                }
                // A rejected event costs only itself: its numbers are already consumed, so the
                // loop goes on with the next entry of the same tick.
                if (const char* reason = RejectEvent(event, width, height))
                    OLK_REPORT("replay %s: MSG %d %d %d %d in tick %d skipped: %s", name, event.type, event.p1,
                               event.p2, event.p3, tick.index, reason);
                else
                    tick.events.push_back(std::move(event));
            } else if (entry == TICK_SOUND) {
                int32_t unused = 0;
                // The integer before the name only has to be a valid number; its value is not
                // kept, and Write puts a 0 there.
                const char* sound = ReadInteger(loader, unused) ? loader.ReadToken() : nullptr;
                if (!sound) {
                    OLK_REPORT("replay %s: truncated SOUND in tick %d", name, tick.index);
                    ticks.push_back(std::move(tick));
                    return -1;
                }
                tick.sounds.emplace_back(sound);
            } else {
                // Anything else ends the tick; the file level reads that keyword again.
                if (entry != TICK_END)
                    loader.PushBack();
                // A missing END_OF_TICK is accepted: a TICK right after a MSG closes this tick and
                // opens the next. An unknown word also closes it, but then the file level fails
                // with this tick already stored.
                tickOpen = false;
            }
        }
        ticks.push_back(std::move(tick));
    }
}

std::string GUIInputRecord::Write() const
{
    std::string out = "GUI_SLIDESHOW_RECORD\r\nRANDSEED " + std::to_string(randomSeed) + "\r\n";
    AppendState(out, startState);
    for (const GUIRecordedTick& tick : ticks) {
        out += "TICK " + std::to_string(tick.elapsed) + " " + std::to_string(tick.x) + " " + std::to_string(tick.y) +
               "\r\n";
        for (const GUIRecordedEvent& event : tick.events) {
            out += " MSG " + std::to_string(event.type) + " " + std::to_string(event.p1) + " " +
                   std::to_string(event.p2) + " " + std::to_string(event.p3) + "\r\n";
            // Written only for focus events because Load looks for a state block only there; after
            // another type the block would end the tick and fail the load.
            if (event.type == GUIWndManager::EV_FOCUS && event.state)
                AppendState(out, *event.state);
        }
        // Sounds follow all events of the tick: the two are kept in separate lists, so the order
        // in which a loaded file mixed them is not preserved.
        for (const olk::CAString& sound : tick.sounds) {
            out += " SOUND 0 ";
            AppendQuoted(out, sound.c_str());
            out += "\r\n";
        }
        out += "END_OF_TICK\r\n";
    }
    out += "END_OF_GUI_SLIDESHOW_RECORD\r\n";
    return out;
}
