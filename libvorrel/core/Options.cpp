#include "libvorrel/core/Options.h"

namespace {

LogTypes* s_logTypes = nullptr;

}   // namespace

OptionRecord* Options::AddBoolOption(ConfigFile* config, int mode, const char* name,
                                     bool defaultValue, bool* variable, const char* structPath,
                                     bool load, bool save, bool replace)
{
    (void)config;
    (void)replace;
    auto record = std::make_unique<OptionRecord>();
    record->type = OptionRecord::TYPE_BOOL;
    record->mode = mode;
    record->name = name ? name : "";
    record->structPath = structPath ? structPath : "";
    record->variable = variable;
    record->defaultBool = std::make_unique<bool>(defaultValue);
    if (variable)
        *variable = defaultValue;
    record->lastBool = std::make_unique<bool>(variable ? *variable : defaultValue);
    record->load = load;
    record->save = save;
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

const OptionRecord* Options::GetRecord(int index) const
{
    if (index < 0 || index >= int(m_records.size()))
        return nullptr;
    return m_records[size_t(index)].get();
}

LogTypes::LogTypes()
    : m_root(std::make_unique<Node>())
{
    m_root->name = "ROOT";
    m_current = m_root.get();
    s_logTypes = this;
    m_switches.AddBoolOption(nullptr, ommAppPers, "logEnabled", true, &m_logEnabled, "", true, true,
                             false);
    m_switches.AddBoolOption(nullptr, ommAppPers, "syslogEnabled", true, &m_syslogEnabled, "", true,
                             true, false);
}

LogTypes::~LogTypes()
{
    if (s_logTypes == this)
        s_logTypes = nullptr;
}

LogTypes* LogTypes::Instance()
{
    return s_logTypes;
}
