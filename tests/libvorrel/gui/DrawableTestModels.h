#pragma once

// Skin slice models for the drawable tests, written as model files: every mesh is a rectangle of two
// triangles with texture coordinates, named as the test says, all on one untextured material
// (blended when asked).

#include "libvorrel/gui/drawables/CGUIDrawable.h"

#include <string>
#include <vector>

namespace drawabletest {

struct Part
{
    const char* name;
    int width;
    int height;
};

inline std::string RectMesh(const Part& part)
{
    const std::string w = std::to_string(part.width);
    const std::string h = std::to_string(part.height);
    return std::string("MESH \"") + part.name + "\"\r\nFIXED_VERTEX_ATTRIBS 2 3 2\r\nVERTS 4\r\n0 0 0 0 0\r\n0 " + h +
           " 0 0 1\r\n" + w + " " + h + " 0 1 1\r\n" + w + " 0 0 1 0\r\nPRIMITIVE_GEOMETRY_GROUPS 1\r\n"
           "GROUP 0 TYPE_LIST\r\nCOUNT 6\r\n0 1 2 0 2 3\r\nEND_OF_GROUP 0\r\nEND_OF_MESH \"" + part.name + "\"\r\n";
}

inline std::string SkinModel(const std::vector<Part>& parts, bool blended = false)
{
    std::string text = "MODEL \"skin\"\r\nEXPORT_VERSION 5\r\nMATERIAL_LIST\r\nMATERIAL 0 \"flat\" ";
    text += blended ? "BLENDMODE BM_DEFAULT " : "TWO_SIDED ";
    text += "END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\n";
    for (size_t i = 0; i < parts.size(); ++i)
        text += "MESH " + std::to_string(i) + " USES 0\r\n";
    text += "END_OF_MATERIAL_TABLE\r\n";
    for (const Part& part : parts)
        text += RectMesh(part);
    return text + "END_OF_MODEL\r\n";
}

// The objects whose geometry lives in the arrays of the graphics root: the root and its subtree,
// without other graphics roots and what lies below them.
inline void CollectShare(CGUIDrawable& object, std::vector<CGUIDrawable*>& out)
{
    out.push_back(&object);
    for (int i = 0; i < object.GetChildCount(); ++i)
        if (CGUIDrawable* child = CGUIDrawable::AsDrawable(object.GetChild(i)); child && !child->IsGraphicsRoot())
            CollectShare(*child, out);
}

}
