/*
 * Builds a tree in which each type owns its children and points back to its parent, so that a show
 * mode of Parent can be resolved by walking upwards. The LogTypes made last is the one Instance
 * returns.
 */
#include "libvorrel/core/LogTypes.h"

namespace {

LogTypes* s_logTypes = nullptr;

}   // namespace

LogType::LogType(LogType* parent, const char* name) : m_parent(parent), m_name(name ? name : "") {}

LogType* LogType::AddChild(const char* name)
{
    // Held by pointer, so a child's address, which its own children keep as parent, survives
    // growth of the vector.
    m_children.push_back(std::make_unique<LogType>(this, name));
    return m_children.back().get();
}

LogType* LogType::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)].get();
}

bool LogType::IsShown() const
{
    const LogType* type = this;
    while (type->options.showMode == LogTypeOptions::MODE_PARENT) {
        if (!type->m_parent)
            return true;
        type = type->m_parent;
    }
    return type->options.showMode == LogTypeOptions::MODE_YES;
}

LogTypes::LogTypes()
    : m_root(std::make_unique<Node>(nullptr, "ROOT"))
{
    m_current = m_root.get();
    s_logTypes = this;
    m_switches.AddBoolOption(nullptr, ommAppPers, "logEnabled", true, &m_logEnabled, "", true, true,
                             false);
    m_switches.AddBoolOption(nullptr, ommAppPers, "syslogEnabled", true, &m_syslogEnabled, "", true,
                             true, false);
}

LogTypes::~LogTypes()
{
    // An instance that a later one has replaced must leave the later one's registration alone.
    if (s_logTypes == this)
        s_logTypes = nullptr;
}

LogTypes* LogTypes::Instance()
{
    return s_logTypes;
}
