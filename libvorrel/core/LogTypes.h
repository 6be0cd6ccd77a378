#pragma once

// The tree of log types and the engine's two log switches. Every log type has a parent (none for the
// root), a name, its child types in order (owned) and an option record that says whether records of
// the type are logged, shown and expanded, their priority and their colours. The one LogTypes of the
// process owns the root; the log viewer of the GUI keeps itself here as the tree's viewer. Main
// thread only.

#include "libvorrel/core/Options.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct LogTypeOptions
{
    enum Mode : uint8_t { MODE_NO = 0, MODE_YES = 1, MODE_PARENT = 2 };   // Parent: as the parent type

    uint8_t logMode = MODE_YES;
    uint8_t showMode = MODE_YES;
    uint8_t expandMode = MODE_YES;
    int32_t priority = 0;
    bool force = false;                        // records stay visible whatever the show mode says
    float textColour[3] = {-1.0f, 0.0f, 0.0f};  // r, g, b in 0..1; a negative first component: not set
    float backColour[3] = {-1.0f, 0.0f, 0.0f};
};

class LogType
{
public:
    LogType(LogType* parent, const char* name);
    LogType(const LogType&) = delete;
    LogType& operator=(const LogType&) = delete;

    // A new last child type, owned by this type.
    LogType* AddChild(const char* name);

    LogType* GetParent() const { return m_parent; }
    const std::string& GetName() const { return m_name; }
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    LogType* GetChild(int index) const;   // null out of range

    // Walks from this type towards the root past every type whose show mode is Parent: shown when the
    // walk ends on Yes. The root has no parent to ask, so a root in Parent mode counts as Yes.
    bool IsShown() const;

    LogTypeOptions options;

private:
    LogType* m_parent;   // not owned; null for the root
    std::string m_name;
    std::vector<std::unique_ptr<LogType>> m_children;
};

// One logged line as the log viewer shows it: its type (not owned) and its text.
struct LogRecord
{
    LogType* type = nullptr;
    std::string text;
};

// The root of all log types with the two log switches; one per process.
class LogTypes
{
public:
    using Node = LogType;

    LogTypes();    // becomes the process's instance
    ~LogTypes();   // clears the process's instance
    LogTypes(const LogTypes&) = delete;
    LogTypes& operator=(const LogTypes&) = delete;

    static LogTypes* Instance();   // null while none exists

    const Node& Root() const { return *m_root; }
    Node& Root() { return *m_root; }
    Node* CurrentNode() const { return m_current; }
    // The log viewer that shows the tree (not owned); it sets and clears itself.
    void SetTreeControl(void* control) { m_treeControl = control; }
    void* TreeControl() const { return m_treeControl; }
    const Options& Switches() const { return m_switches; }
    bool IsLogEnabled() const { return m_logEnabled; }
    bool IsSyslogEnabled() const { return m_syslogEnabled; }

private:
    std::unique_ptr<Node> m_root;
    Node* m_current = nullptr;
    void* m_treeControl = nullptr;
    Options m_switches{nullptr, ommNoSave};
    bool m_logEnabled = false;
    bool m_syslogEnabled = false;
};
