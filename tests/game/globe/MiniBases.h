/*
 * Fills the configuration tables in code and puts bases and buildings on top of them for tests.
 * The constructor writes records into the one store, and these refer to each other by name, such
 * as the base type name shared by a country, a ground and its slots. A test then calls AddBase for
 * an area and Build for a slot of that base. The bases live in the same store as the tables.
 */
#pragma once

// A small base configuration built in memory: a country "Coast" whose base type "port_small" lays
// out a terminal, a small port and three building slots in the environment "Temperate", and a
// country "Inland" whose base type has no terminal. Areas 0 and 1 lie in "Coast" (0 its capital),
// area 2 in "Inland". Building types: Terminal, Port, Laboratory (1 day), Library and
// Observatory (knowledge), Barracks (militia) and Factory.

#include "game/globe/world/GeoGameStructItems.h"

#include <string>

namespace minibases {

// Each value is the type's index in buildingDataList, so the order here must match the order of
// the AddType calls in the constructor: LABORATORY is 2 because Laboratory is the third call.
enum Types { TERMINAL, PORT, LABORATORY, LIBRARY, OBSERVATORY, BARRACKS, FACTORY };

struct MiniBases
{
    GeoGameStructItems store;

    MiniBases()
    {
        store.geoAreasList.resize(3);
        for (int a = 0; a < 3; ++a) {
            SubTerritory& area = store.geoAreasList[size_t(a)];
            area.text_id = ("Area" + std::to_string(a)).c_str();
            // Country indexes follow the order of the AddCountry calls below: Coast is 0, Inland
            // is 1.
            area.countryIndex = a < 2 ? 0 : 1;
            area.areaeOwner = AREA_PLAYER;
            area.conectivityMark = true;
        }
        AddCountry("Coast", "port_small");
        AddCountry("Inland", "inland");
        SubEnviron environ;
        environ.name = "Temperate";
        environ._build_slot_name = "Plain";
        store.environs.records.push_back(environ);
        AddSlot("Terminal", SLOT_TERMINAL);
        AddSlot("Port_small", SLOT_PORT_SMALL);
        AddSlot("Lab", SLOT_OTHER);
        for (const char* baseType : {"port_small", "inland"}) {
            SubBase_Type record;
            record.name = baseType;
            store.baseTypes.records.push_back(record);
            SubGround ground;
            ground._environ_name = "Temperate";
            ground._base_type_name = baseType;
            store.grounds.records.push_back(ground);
        }
        AddSlotInBase("port_small", "Terminal", "Gate");
        AddSlotInBase("port_small", "Lab", "North");
        AddSlotInBase("port_small", "Port_small", "Quay");
        AddSlotInBase("port_small", "Lab", "East");
        AddSlotInBase("port_small", "Lab", "South");
        AddSlotInBase("inland", "Lab", "Only");

        AddType("Terminal", "Transport", 48);
        AddType("Port", "Transport", 48);
        AddType("Laboratory", "Laboratory", 24);
        // AddType returns a reference into the list. Finish with it before the next AddType, since
        // appending can move the elements.
        CBuildingType& library = AddType("Library", "Knowledge", 24);
        library.add_knowledge = 2;
        library.mine_hum = 1.5f;
        CBuildingType& observatory = AddType("Observatory", "Knowledge", 24);
        observatory.add_knowledge = 3;
        observatory.mine_hum = 2.0f;
        // Equal to the 2 that one Library adds.
        observatory.req_knowledge = 2;
        CBuildingType& barracks = AddType("Barracks", "Defense", 24);
        barracks.unit_max = 5;
        barracks.unit_time = 1;
        barracks.unit_str = 10;
        AddType("Factory", "Factory", 24);
        // Only these four types get a row; Observatory, Barracks and Factory have none.
        for (const char* name : {"Terminal", "Port", "Laboratory", "Library"}) {
            SubBFS bfs;
            bfs._building_name = name;
            // Comparing with a std::string compares the text, where two plain char pointers would
            // compare addresses. Laboratory and Library both fall through to Lab.
            bfs._slot_type_name = name == std::string("Port") ? "Port_small" : name == std::string("Terminal") ? "Terminal" : "Lab";
            store.buildingsForSlots.records.push_back(bfs);
        }
    }

    void AddCountry(const char* name, const char* baseType)
    {
        SubCountry country;
        country.name = name;
        country._base_type_name = baseType;
        country._environ_name = "Temperate";
        store.countries.records.push_back(country);
    }
    void AddSlot(const char* typeName, int kind)
    {
        SubSlot slot;
        slot._slot_type_name = typeName;
        slot._build_slot_name = "Plain";
        slot.slot_kind = kind;
        slot.state_model_names[4] = (std::string(typeName) + "_full.txt").c_str();
        store.slots.records.push_back(slot);
    }
    void AddSlotInBase(const char* baseType, const char* slotType, const char* text)
    {
        SubSlot_In_Base record;
        record._base_type_name = baseType;
        record._slot_type_name = slotType;
        record.text = text;
        store.slotsInBases.records.push_back(record);
    }
    // The id is the list size before the append, so it equals the new element's index. Days come
    // from hours: 48 gives 2.0 and 24 gives 1.0.
    CBuildingType& AddType(const char* name, const char* kindText, int hours)
    {
        CBuildingType type;
        type.id = static_cast<int>(store.buildingDataList.size());
        type.name = name;
        type.type = kindText;
        type.kind = CBuildingType::KindOf(kindText);
        type.time = hours;
        type.buildDays = float(hours) / 24.0f;
        store.buildingDataList.push_back(type);
        return store.buildingDataList.back();
    }

    // A base in the area, laid out; capital bases are active.
    CBase& AddBase(int area, bool active = true)
    {
        const float colour[4] = {1, 0, 0, 1};
        const int index = store.basesList.AddBase(&store, ("Base" + std::to_string(area)).c_str(), colour, area, area);
        CBase& base = *store.basesList.Get(index);
        // Base and area are linked in both directions before the layout is set up.
        base.areaIndex = area;
        base.inactive = active ? 0 : 1;
        store.geoAreasList[size_t(area)].baseIndex = index;
        base.SetUpLayout();
        return base;
    }

    // Operational with the building placed in the slot; complete when asked.
    CBuilding& Build(CBase& base, int slot, int type, bool complete)
    {
        // PlaceBuilding gets only the type; the slot reaches it through selectedSlot, so this must
        // be set first.
        base.selectedSlot = slot;
        base.PlaceBuilding(type);
        if (complete)
            base.CompleteBuilding(slot);
        // The slot must exist in the layout, since the result is returned as a reference.
        return *base.GetSlot(slot);
    }

    CBuildingType& Type(int index) { return store.buildingDataList[size_t(index)]; }
};

}   // namespace minibases
