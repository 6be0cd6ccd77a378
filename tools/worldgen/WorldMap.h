#pragma once

// The strategic world drawn from one fixed seed: area sites jittered over the longitude/latitude
// plane, each area the part of the plane nearer its site than any other (a Voronoi cell, clipped
// to the map), areas grown into countries from spread-out capital areas, and the files the globe
// reads: the area outlines, base sites and tracks (2D shape files), the country, territory and
// neighbour tables, the line kinds (with their profiles) the globe draws tracks and borders with,
// and the tables a base is assembled from (base type, environments, slots, grounds, building
// types and their slots, defences) with the names the countries give them. Only + - * / on doubles, so every build writes the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace worldgen {

// The map plane: x = (longitude + 180) * 10, y = (latitude + 90) * 10.
constexpr double MAP_WIDTH = 3600.0;
constexpr double MAP_HEIGHT = 1800.0;

struct Point
{
    double x = 0, y = 0;
};

struct Area
{
    std::string textId;      // "<country>_<n>", n = 0 for the capital, then 10, 20, ...
    int country = -1;        // index into the countries
    Point site;              // the base site, inside the outline
    std::vector<int> outline;   // point indices, counter-clockwise, closed implicitly
    std::string climate;
};

struct Country
{
    std::string name;
    std::string germanName;
    int capital = -1;        // area index
    std::vector<int> areas;  // area indices, the capital first
};

struct Track
{
    int from = -1, to = -1;  // area indices
    bool sea = false;
};

struct World
{
    std::vector<Point> points;     // shared outline corners, rounded to 0.01
    std::vector<Area> areas;
    std::vector<Country> countries;
    std::vector<std::pair<int, int>> neighbours;   // area index pairs, first < second, each once
    std::vector<Track> tracks;
};

World MakeWorld();

struct WorldFile
{
    std::string path;          // relative to the data folder, '/' separated
    std::vector<uint8_t> bytes;
};

// The mark model the globe shows on a base for a finished building of the type.
std::string BuildingMarkModel(const std::string& buildingType);
// The building types of the building table, in table order.
std::vector<std::string> BuildingTypeNames();

// The models and the texture of the globe scene: the globe coloured by country, one overlay per
// area, the flying base and its range, the room, the markers and the base and building marks.
std::vector<WorldFile> MakeGlobeModelFiles(const World& world);

// Every file the generator writes, in a fixed order.
std::vector<WorldFile> MakeWorldFiles(const World& world);
std::vector<WorldFile> MakeWorldFiles();

}   // namespace worldgen
