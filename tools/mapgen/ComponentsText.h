#pragma once

// Components configurations as text of version 15, written through the engine's keyword writer in
// the layout the scene generator writes back: a file made here and read and written again by the
// generator gives the same bytes (the data test holds it to that). Model companions are named only
// when they are shipped, as the generator names only files that exist.

#include <set>
#include <string>
#include <vector>

namespace mapgen {

struct Property
{
    std::string name;
    enum Type
    {
        Int = 1,
        Float = 2,
        String = 3,
        File = 4
    } type = Int;
    std::vector<int> ints;
    std::vector<float> floats;
    std::vector<std::string> strings;
};

struct Variant
{
    std::string model;   // the companions are named from it
    std::string lightsDay, lightsNight, lightsTwilight;
    bool particle = false;
};

struct Slot
{
    std::string desc;
    int posx = 0, posy = 0, posz = 0, xsize = 0, ysize = 0, zsize = 0, startlevel = 0, levels = 1;
};

struct Component
{
    std::string name;
    int sizeX = 0, sizeY = 0, sizeZ = 0, levels = 1;
    std::vector<Variant> variants;
    std::vector<Slot> slots;
    std::vector<Property> properties;
};

// A child of a node: a copy of a whole tree (tree set) or a node of the same tree (node set).
struct Node;
struct Child
{
    std::string tree;         // a copy of this tree; empty for an inline node
    const Node* node = nullptr;
    float rotation = 0;
    int mirror = 0;
    bool inner = false, building = false, ownCollision = false;
    std::string logicalType = "None";
};

struct Node
{
    std::string component;
    std::vector<std::vector<Child>> slots;   // candidates per slot of the component
};

struct Tree
{
    std::string name;
    bool inner = false, building = false, ownCollision = false;
    std::string logicalType = "None";
    Node root;
};

struct CameraBox
{
    float from[3], to[3];
    int zoom[2] = {1000, 3000};
    int angle[2] = {20, 70};
};

struct ComponentsConfig
{
    std::vector<std::string> includes;
    std::vector<Component> components;
    std::vector<Tree> trees;            // in writing order: a tree after the trees it copies
    std::vector<std::string> primary;
    std::string lightsDay, lightsNight, lightsTwilight;
    int lightsOffset[3] = {0, 0, 0};
    CameraBox camera{};
};

// The text; `shipped` holds the paths of every file shipped (for the companions' names).
std::string ComponentsConfigText(const ComponentsConfig& config, const std::set<std::string>& shipped);

}   // namespace mapgen
