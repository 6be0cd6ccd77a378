/*
 * Moves the player's options between three places: the record list with its defaults, the
 * application's configuration tree, and a snapshot held in each record. Every configuration access
 * goes through GetAppConfigFile and does nothing while that returns null. The type code resolved
 * at load time decides which typed accessor a record uses. Start-up calls come in order:
 * InitDefaults creates the keys, then LoadProfileOptions can lay a file over them and name the
 * file that SaveToProfile writes. ReadCurrentValues fills the snapshot and WriteValues sends it,
 * or the defaults, back.
 */
#include "game/shell/screens/COptionList.h"

#include "game/configdb/core/RecordForm.h"
#include "libvorrel/core/AppServices.h"
#include "libvorrel/core/ConfigFile.h"
#include "libvorrel/multimedia/MusicEngine.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/window/BasicApp.h"
#include "olk/CVirtualFileSystem.h"
#include "olk/LogFacility.h"

#include <cmath>
#include <string>

namespace {

constexpr const char* MULTIMEDIA = "options/multimedia";
constexpr int FX_GROUP = 8;
constexpr int SPEECH_GROUP = 4;
constexpr int IFACE_GROUP = 2;
constexpr int DEVICE_SOFTWARE = 1;
constexpr int DEVICE_HARDWARE = 2;

// A float option's value in whole hundredths, truncated toward zero. The configuration holds the
// float that the store wrote as hundredths x 0.01, which may lie just below the exact value (0.29
// is 0.28999999...): a thousandth of a hundredth of slack keeps such a value at its own hundredth.
int ToHundredths(float value)
{
    // The slack takes the sign of the value because truncation goes toward zero from both sides:
    // -0.29 scales to about -28.999999, becomes about -29.001 and gives -29.
    const double scaled = double(value) * 100.0;
    return int(std::trunc(scaled + (scaled < 0.0 ? -1e-3 : 1e-3)));
}

float FromHundredths(int value)
{
    return float(value) * 0.01f;
}

} // namespace

// Null also when the running application is not a BasicApp, so callers test the result before each
// use.
ConfigFile* GetAppConfigFile()
{
    auto* app = dynamic_cast<BasicApp*>(AppServices::Get());
    return app ? app->GetConfig() : nullptr;
}

int SubOption::LoadSave(int flags, CMDSStream* stream, const char* fieldName, int passMask)
{
    // A pass without the content bit succeeds and leaves the record untouched.
    if (!(passMask & CONFIG_CONTENT))
        return MDS_OK;
    operation = stream;
    RecordForm form(flags, stream, RECORD_KEY, fieldName);
    form.Str("name", name).Str("type", type).Str("guiName", guiName).Int("default", defaultValue);
    if (form.Failed()) {
        // The stream pointer is valid only during this call, so the failing exit clears it as well
        // as the normal one.
        operation = nullptr;
        return form.Result();
    }
    // Resolving has to wait until the fields are in, since it uses both the type text and the
    // default just read.
    if (flags & MDS_LOAD)
        ResolveType(passMask);
    operation = nullptr;
    return form.Close();
}

void SubOption::ResolveType(int passMask)
{
    // This compares the whole mask, while LoadSave tests a single bit: a mask with further bits
    // set loads the fields but leaves the type code alone. A text that matches none of the three
    // words also leaves the code as it was, TYPE_NONE in a new record.
    if (passMask == CONFIG_CONTENT) {
        if (type == "float")
            typeCode = TYPE_FLOAT;
        else if (type == "bool")
            typeCode = TYPE_BOOL;
        else if (type == "int")
            typeCode = TYPE_INT;
    }
    current = defaultValue;
}

void COptionList::InitDefaults()
{
    // The keys must exist before a profile is loaded, because a profile's file can only set keys
    // the configuration already has.
    AddMissingDefaults();
    if (ConfigFile* config = GetAppConfigFile()) {
        config->SetWriteInline(true, false);
        config->SetNoSave(false);
    }
}

void COptionList::AddMissingDefaults()
{
    ConfigFile* config = GetAppConfigFile();
    if (!config)
        return;
    for (SubOption& option : Records()) {
        const char* key = option.name.c_str();
        switch (option.typeCode) {
        case SubOption::TYPE_FLOAT:
            // The test is for the key with this type, and a key that passes it keeps its value. A
            // missing float with default 75 is created as 0.75.
            if (!config->HasFloat(key))
                config->SetFloat(key, FromHundredths(option.defaultValue), STORAGE_MODE);
            break;
        case SubOption::TYPE_BOOL:
            if (!config->HasBool(key))
                config->SetBool(key, option.defaultValue != 0, STORAGE_MODE);
            break;
        case SubOption::TYPE_INT:
            if (!config->HasInt(key))
                config->SetInt(key, option.defaultValue, STORAGE_MODE);
            break;
        default: break;
        }
    }
}

void COptionList::LoadProfileOptions(const char* folder)
{
    ConfigFile* config = GetAppConfigFile();
    if (!config)
        return;
    // A null folder gives the bare file name, which is then looked up in the working directory
    // itself.
    const std::string path = std::string(folder ? folder : "") + OPTIONS_FILE;
    olk::CVirtualFileSystem workingDirectory;
    if (workingDirectory.FileExists(path.c_str()) == 1) {
        config->m_keepFileGroups = true;
        // The file is the player's: what it cannot give is reported and the store goes on.
        olk::CAssertReturnScope returning;
        if (config->Load(&workingDirectory, path.c_str(), STORAGE_MODE, false) != 0)
            OLK_REPORT("%s: options not read to the end; the values read so far stay\n", path.c_str());
    } else {
        // Without a file the values in force stay as they are; only their storage mode changes, so
        // that the next save with this mask includes them.
        MarkAllPersistent();
    }
    config->SetNoAutoSave(true);
    // The name is set even when the file does not exist yet: SaveToProfile refuses to work without
    // one, and its first save then goes to this path.
    config->SetFileName(path.c_str());
    config->SetSaveMask(STORAGE_MODE, false);
}

void COptionList::MarkAllPersistent()
{
    ConfigFile* config = GetAppConfigFile();
    if (!config)
        return;
    for (SubOption& option : Records()) {
        // Translates the record's type code into the configuration's own type constant; 0 marks an
        // option without a usable type, which is skipped below.
        const int type = option.typeCode == SubOption::TYPE_FLOAT ? ConfigFile::TYPE_FLOAT
                         : option.typeCode == SubOption::TYPE_BOOL ? ConfigFile::TYPE_BOOL
                         : option.typeCode == SubOption::TYPE_INT  ? ConfigFile::TYPE_INT
                                                                   : 0;
        if (type != 0 && config->HasKey(option.name.c_str(), type))
            config->SetStorageMode(option.name.c_str(), type, STORAGE_MODE);
    }
}

bool COptionList::SaveToProfile()
{
    ConfigFile* config = GetAppConfigFile();
    // The file name is empty until one has been set, as LoadProfileOptions does, so an earlier
    // call returns false here.
    if (!config || config->GetFileName()[0] == 0)
        return false;
    olk::CVirtualFileSystem workingDirectory;
    olk::CAssertReturnScope returning;
    return config->Save(&workingDirectory) == 0;
}

void COptionList::ReadCurrentValues()
{
    ConfigFile* config = GetAppConfigFile();
    if (!config)
        return;
    for (SubOption& option : Records()) {
        const char* key = option.name.c_str();
        switch (option.typeCode) {
        // The snapshot keeps whole hundredths only: a slider left at 0.756 is held as 75 and would
        // be written back as 0.75.
        case SubOption::TYPE_FLOAT: option.current = ToHundredths(config->GetFloat(key)); break;
        case SubOption::TYPE_BOOL: option.current = config->GetBool(key) ? 1 : 0; break;
        case SubOption::TYPE_INT: option.current = config->GetInt(key); break;
        default: break;
        }
    }
}

void COptionList::WriteValues(bool defaults)
{
    ConfigFile* config = GetAppConfigFile();
    if (!config)
        return;
    for (SubOption& option : Records()) {
        const char* key = option.name.c_str();
        // Both sources share one encoding, so the switch below serves either. Until
        // ReadCurrentValues has run, the snapshot equals the defaults, because ResolveType sets it
        // so on loading.
        const int value = defaults ? option.defaultValue : option.current;
        switch (option.typeCode) {
        case SubOption::TYPE_FLOAT: config->SetFloat(key, FromHundredths(value), STORAGE_MODE); break;
        case SubOption::TYPE_BOOL: config->SetBool(key, value != 0, STORAGE_MODE); break;
        case SubOption::TYPE_INT: config->SetInt(key, value, STORAGE_MODE); break;
        default: break;
        }
    }
}

int COptionList::FindByGuiName(const char* guiName) const
{
    const std::vector<SubOption>& options = Records();
    // With duplicate control names the lowest index wins; a null name is searched for as an empty
    // one.
    for (size_t index = 0; index < options.size(); ++index)
        if (options[index].guiName == (guiName ? guiName : ""))
            return int(index);
    return -1;
}

void COptionList::ApplyMultimedia(NewSoundEngine* sound, MusicEngine* music)
{
    ConfigFile* config = GetAppConfigFile();
    if (!config)
        return;
    // "nosound" skips only the choice of device; the volumes further down are still passed on.
    if (sound && !config->GetBool("nosound")) {
        const bool software = config->GetBool("system/sound");
        const int mode = sound->GetDeviceMode();
        // Only a mismatch leads to a switch: hardware in use with software wanted, or the reverse.
        // In any other mode the device is left alone, which matters because the options window
        // calls this on every update.
        if ((mode == DEVICE_HARDWARE && software) || (mode == DEVICE_SOFTWARE && !software)) {
            // The music is started on the sound engine, so it has to stop before that engine shuts
            // down. If the new device does not open, the music is not started again.
            if (music) {
                music->Stop(false);
                music->Shutdown(false);
            }
            sound->StopAllSounds(false);
            // Shutting the engine down closes the device; its emitters stay and are given the new
            // device's sources when it opens.
            sound->Shutdown();
            // A device that cannot be opened is the machine's failure: reported, the game goes on silent.
            olk::CAssertReturnScope returning;
            const bool opened = software ? sound->UseSoftwareDevice() : sound->UseHardwareDevice();
            if (opened && music)
                music->Start(sound);
        }
    }
    ConfigFile* multimedia = config->GetStruct(MULTIMEDIA, true);
    if (!multimedia)
        return;
    const float musicVolume = multimedia->GetFloat("music_volume");
    // The music fades to a new volume over time: it is told only of a change.
    if (music && musicVolume != music->GetVolume())
        music->SetVolume(musicVolume);
    if (sound) {
        sound->SetGroupVolume(FX_GROUP, multimedia->GetFloat("fx_volume"));
        sound->SetGroupVolume(SPEECH_GROUP, multimedia->GetFloat("speech_volume"));
        sound->SetGroupVolume(IFACE_GROUP, multimedia->GetFloat("iface_volume"));
    }
}

void COptionList::Clear()
{
    // Swapping with a temporary gives the list's memory back as well, which clear() alone need not
    // do.
    std::vector<SubOption>().swap(Records());
}
