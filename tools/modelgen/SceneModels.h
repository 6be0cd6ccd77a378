#pragma once

// The models and cameras of the strategic scenes other than the globe: the Myrmecol scene (room,
// body with the mission helpers "mission01" to "mission17", back fibres, three organs living and
// dead, the fatal mark, its camera), the base view (grounds by climate with "helper-fence", fences
// by base type with "Slot_Rail" and the slot helpers, the rail track and the wall rail, the slot
// states by slot type, one model per building type, the default base camera) and what a soldier in
// a scene adds of its own (its blob shadow and the question and warning marks), and the deposits the
// globe sets on an area with a resource.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace modelgen {

struct ModelFile
{
    std::string path;   // below the data folder, '/' separated
    std::string bytes;
};

// Every file, in a fixed order.
std::vector<ModelFile> MakeSceneModelFiles();

// The Myrmecol scene.
constexpr const char* MYRMECOL_CAMERA = "Strategic/Configs/Cameras/Myrmecol/camera_myrmecol_strategic.TXT";
constexpr double MYRMECOL_CAMERA_DISTANCE = 260;
constexpr double MYRMECOL_FOV = 56;
// Where mission 1..17's helper stands on the body, in body coordinates (the body's front faces -y).
std::array<double, 3> MyrmecolMissionPosition(int mission);
// The centre of organ 1..3.
std::array<double, 3> MyrmecolOrganPosition(int organ);

// The base view. The tables of the bases name these files; the names follow the tables' own
// names: climates "Temperate", "Desert", "Tropical", "Arctic"; base types "Outpost" and
// "port_small"; slot types "Terminal", "Building", "Port_small"; the slot states "empty",
// "in_progress", "select", "ip_select", "full", "full_select"; the building types by name.
constexpr const char* BASE_CAMERA = "Strategic/Configs/Bases/Cameras/DefaultBaseCamera.TXT";
// The rail of a base whose fence is complete but which is not operational yet: the base type's
// table gives no name for it.
constexpr const char* WALL_RAIL_MODEL = "Strategic/Models/Bases/Grounds/Fence/wall_rail.txt";
constexpr double BASE_CAMERA_DISTANCE = 920;
constexpr double BASE_CAMERA_ELEVATION = 55;
constexpr double BASE_FOV = 60;
constexpr std::array<double, 3> BASE_CAMERA_TARGET = {0, -50, 0};

std::string GroundModelName(const std::string& climate, bool ready);
std::string FenceModelName(const std::string& baseType, bool completed);
std::string RailtrackModelName(const std::string& baseType);
std::string SlotModelName(const std::string& slotType, const std::string& state);
std::string SlotDummyModelName(const std::string& slotType);
std::string BuildingModelName(const std::string& building);

// The names the generator knows, in the tables' order.
extern const char* const CLIMATES[4];
extern const char* const BASE_TYPE_NAMES[2];
extern const char* const SLOT_TYPES[3];
extern const char* const SLOT_STATES[6];
extern const char* const BUILDING_NAMES[8];
// The slot helpers of a base type's fences: "slot_00" (the terminal) to "slot_04", and "slot_05"
// (the port) for the port base; and where each stands on the fence.
int SlotCount(const std::string& baseType);
std::array<double, 3> SlotPosition(int slot);

// What a soldier in a scene loads besides the models its tables name.
constexpr const char* SHADOW_MODEL = "Tactical/Models/Units/shadow1x1.TXT";
constexpr const char* QUESTION_MARK_MODEL = "Tactical/Models/Marks/question.txt";
constexpr const char* WARNING_MARK_MODEL = "Tactical/Models/Marks/warning.txt";

// The floor signs a soldier of the three races stands on in the equipment screens' views.
constexpr const char* FLOOR_SIGN_MODELS[3] = {"Strategic/Models/Equipment/humansign.txt",
                                              "Strategic/Models/Equipment/cyborgsign.txt",
                                              "Strategic/Models/Equipment/psisign.txt"};

// The globe's deposit of a resource ("Human", "Cyber", "Psi", as the Resource table names them): a
// cluster of crystals on a rimmed plate for a permanent deposit, a single crystal on a smaller plate
// for a temporary one. Empty for a resource the generator does not know.
extern const char* const RESOURCE_NAMES[3];
std::string DepositModelFile(const std::string& resource, bool temporary);

}   // namespace modelgen
