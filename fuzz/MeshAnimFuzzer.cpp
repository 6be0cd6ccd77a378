// Set before the include, so the harness there skips its MeshBase default.
#define FUZZ_MESH_TYPE MeshAnim
#include "fuzz/MeshFuzzer.cpp"
