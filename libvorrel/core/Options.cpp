/*
 * Keeps records that mirror bool variables under option names, owned by the group and read back by
 * index in the order they were added.
 */
#include "libvorrel/core/Options.h"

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
    // The default has already reached the variable here, so this snapshot equals the default with
    // or without a variable.
    record->lastBool = std::make_unique<bool>(variable ? *variable : defaultValue);
    record->load = load;
    record->save = save;
    // The vector owns the records through pointers, so the address returned here survives later
    // growth of the vector.
    m_records.push_back(std::move(record));
    return m_records.back().get();
}

const OptionRecord* Options::GetRecord(int index) const
{
    if (index < 0 || index >= int(m_records.size()))
        return nullptr;
    return m_records[size_t(index)].get();
}
