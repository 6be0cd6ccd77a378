#pragma once

// Line profiles and a shape table for the globe's line tests: a flat band (filled: welded joints)
// and an open band, written into the test's global archive.

#include "tests/game/globe/GlobeArchive.h"

namespace globetest {

inline const char* const BAND =
    "LIST_OF_2D_OBJECTS 1\r\n"
    "BOUNDING_BOX 0 0 100 100\r\n"
    "OBJECT \"Band\"\r\n"
    "  TEXT_ID \"Band\" TYPE FILLED CLOSED NORMALS_SMOOTH\r\n"
    "  VERTICES 4 -1 0 1 0 1 0.5 -1 0.5 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

inline const char* const LINE =
    "LIST_OF_2D_OBJECTS 1\r\n"
    "BOUNDING_BOX 0 0 100 100\r\n"
    "OBJECT \"Line\"\r\n"
    "  TEXT_ID \"Line\" TYPE EMPTY CLOSED NORMALS_SHARP\r\n"
    "  VERTICES 4 -0.5 0 0.5 0 0.5 0.2 -0.5 0.2 END_OF_VERTICES\r\n"
    "END_OF_OBJECT\r\n"
    "END_OF_LIST_OF_2D_OBJECTS\r\n";

// Tracks (working and under construction) in group 0, the player's territory border in group 1,
// area borders in group 0 with an open band; kind 3 is named without a file.
inline const char* const SHAPES =
    "SHAPE_INFO\r\n"
    "TRACK_WORKING \"Geo/band.txt\" 0\r\n"
    "TRACK_UNDER_CONSTRUCTION \"Geo/band.txt\" 0\r\n"
    "SEA_TRACK_WORKING \"Geo/band.txt\" 0\r\n"
    "TRACK_UNDER_ATTACK \"\" 4\r\n"
    "PLAYER_TERRITORY_BORDER \"Geo/line.txt\" 1\r\n"
    "AREA_BORDER \"Geo/line.txt\" x\r\n"
    "END_OF_SHAPE_INFO\r\n";

inline void WriteShapes(GlobeArchive& archive)
{
    archive.Write("Geo/band.txt", BAND);
    archive.Write("Geo/line.txt", LINE);
    archive.Write("Strategic/Configs/Geosphere/Shapes.txt", SHAPES);
}

}   // namespace globetest
