#pragma once

#include <string>

// What binding a shader program asks of the mesh renderer: the generic vertex attribute of the mesh
// whose id is the program parameter's id, bound at the attribute location the program gave it.
struct VertexAttribRequest
{
    int parameterId = -1;
    std::string name;
    int value = 2;
    int location = -1;
};
