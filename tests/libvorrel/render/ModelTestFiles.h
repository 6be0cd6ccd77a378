#pragma once

// Keyword texts of models for the model and model-manager tests.

#include <string>

#include "libvorrel/core/math/Matrix4.h"

#include "MatrixTestText.h"

namespace modeltest {

using matrixtest::MatrixText;
using matrixtest::Translation;

inline const char* Identity()
{
    return "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 ";
}

// The left half of the view as a quad (position and colour, red unless given as "r g b a") carried
// rigidly by "hip".
inline std::string RigidQuad(const char* name, const char* colour = "1 0 0 1")
{
    std::string text = std::string("\"") + name + "\"\r\nLINKINFO LINK_TYPE NORMAL PARENT \"hip\" PIVOT " + Identity() +
                       "END_OF_PARENT END_OF_LINKINFO\r\nFIXED_VERTEX_ATTRIBS 4 3 0 0 4\r\nVERTS 4\r\n";
    for (const char* corner : {"-1 -1 0 ", "0 -1 0 ", "0 1 0 ", "-1 1 0 "})
        text += std::string(corner) + colour + "\r\n";
    text += "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_QUADS COUNT 4 0 1 2 3 END_OF_GROUP 0\r\n";
    return text + "END_OF_MESH \"" + name + "\"\r\n";
}

// Two vertices skinned by "hip" and "knee".
inline std::string SkinnedLine(const char* name)
{
    return std::string("\"") + name + "\"\r\nLINKINFO LINK_TYPE SKIN BONES 2 BONE \"hip\" PIVOT " + Identity() +
           "END_OF_BONE BONE \"knee\" PIVOT " + Identity() + "END_OF_BONE END_OF_BONES END_OF_LINKINFO\r\n"
           "FIXED_VERTEX_ATTRIBS 1 3\r\nWVERTS 3\r\n0 0 0 1 1 \"hip\"\r\n0 1 0 1 1 \"knee\"\r\n0 2 0 1 1 \"shin\"\r\n"
           "PRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 0 1 2 END_OF_GROUP 0\r\n"
           "END_OF_MESH \"" + name + "\"\r\n";
}

// A plain mesh: one triangle in the xz plane.
inline std::string PlainTriangle(const char* name)
{
    return std::string("\"") + name + "\"\r\nFIXED_VERTEX_ATTRIBS 1 3\r\nVERTS 3\r\n0 0 0\r\n1 0 0\r\n0 0 1\r\n"
           "PRIMITIVE_GEOMETRY_GROUPS 1\r\nGROUP 0 TYPE_LIST\r\nCOUNT 3\r\n0 1 2\r\nEND_OF_GROUP 0\r\n"
           "END_OF_MESH \"" + name + "\"\r\n";
}

// A material list of two (two-sided, so that neither is the plain empty material; the second blended), a material table naming meshes 2 and 0 out of order (mesh 1 is a gap),
// a basic and a linked helper, three animated meshes and a plain one.
inline std::string SoldierModel()
{
    return "\"soldier\"\r\n"
           "EXPORT_VERSION 4\r\n"
           "TIMESTAMP \"12-5-2024\"\r\n"
           "SOURCE_FILE \"soldier.max\"\r\n"
           "MATERIAL_LIST\r\n"
           "  MATERIAL 0 \"skin\" TWO_SIDED END_OF_MATERIAL\r\n"
           "  MATERIAL 1 \"glass visor\" BLENDMODE BM_DEFAULT END_OF_MATERIAL\r\n"
           "END_OF_MATERIAL_LIST\r\n"
           "MATERIAL_TABLE\r\n  MESH 2 USES 1\r\n  MESH 0 USES 0\r\nEND_OF_MATERIAL_TABLE\r\n"
           "BASIC_HELPER \"muzzle\" TYPE 0 PIVOT " + MatrixText(Translation(0, 0, 9)) + "END_OF_HELPER \"muzzle\"\r\n"
           "HELPER \"hand\" TYPE 1 PIVOT " + MatrixText(Translation(0, 0, 5)) +
           "LINKINFO LINK_TYPE NORMAL PARENT \"hip\" PIVOT " + Identity() +
           "END_OF_PARENT END_OF_LINKINFO END_OF_HELPER \"hand\"\r\n"
           "ANIMATED_MESH " + RigidQuad("body") +
           "ANIMATED_MESH " + SkinnedLine("leg") +
           "ANIMATED_MESH " + RigidQuad("visor") +
           "MESH " + PlainTriangle("helmet") +
           "END_OF_MODEL\r\n";
}

// A model without animated meshes: one basic helper and a plain mesh, shareable.
inline std::string CrateModel()
{
    return "\"crate\" EXPORT_VERSION 5 BASIC_HELPER \"top\" TYPE 0 PIVOT " + MatrixText(Translation(0, 1, 0)) +
           "END_OF_HELPER \"top\" MESH " + PlainTriangle("lid") + "END_OF_MODEL";
}

}
