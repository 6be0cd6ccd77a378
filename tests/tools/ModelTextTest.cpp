// The text model writer both generators and the scene tests' stand-in models use: numbers, the
// material list, the helpers, the vertex layout with and without texture coordinates, the index
// lines, and the colours of a model of solids with and without the baked light.
#include "tools/modelgen/ModelText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using modelgen::TextModel;
using modelgen::TextNumber;

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", from)) {
        lines.push_back(text.substr(from, end - from));
        from = end + 2;
    }
    if (from < text.size())
        lines.push_back(text.substr(from));   // an unterminated rest, which a test can see
    return lines;
}

std::vector<double> Numbers(const std::string& line)
{
    std::istringstream in(line);
    std::vector<double> values;
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}

// The lines of the named mesh's vertices.
std::vector<std::string> VertexLines(const std::string& text, const std::string& mesh)
{
    const std::vector<std::string> lines = Lines(text);
    std::vector<std::string> vertices;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == "MESH \"" + mesh + "\"" && i + 2 < lines.size()) {
            const int count = std::stoi(lines[i + 2].substr(6));   // "VERTS n"
            for (int k = 0; k < count && i + 3 + size_t(k) < lines.size(); ++k)
                vertices.push_back(lines[i + 3 + size_t(k)]);
        }
    return vertices;
}

}   // namespace

TEST(ModelText, NumbersHaveFixedDecimalsAndNoSignedZero)
{
    struct Case
    {
        double value;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {0, 5, "0.00000"},          {1.5, 5, "1.50000"},         {-2.25, 4, "-2.2500"},
        {0.000004, 5, "0.00000"},   {-0.000004, 5, "0.00000"},   {-0.00004, 4, "0.0000"},
        {-0.00006, 4, "-0.0001"},   {-0.000006, 5, "-0.00001"},  {-0.4, 0, "0"},
        {-0.6, 0, "-1"},            {-100.000001, 4, "-100.0000"}, {123456.789, 2, "123456.79"},
        {-1e-300, 5, "0.00000"},    {-0.0, 4, "0.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TextNumber(c.value, c.decimals), c.text) << c.value << " to " << c.decimals;
}

// A model with texture coordinates, two materials and a helper, to four decimals: every line as the
// engine's text model reader takes it.
TEST(ModelText, ATexturedModelWithMaterialsAndAHelper)
{
    TextModel model;
    model.name = "Sample";
    model.texCoords = true;
    model.decimals = 4;
    model.materials = {{"solid", false, false, "", {}},
                       {"skin", true, true, "Models/Textures/skin.tga", {"bump", "defaultColor"}}};
    model.helpers = {modelgen::Helper("slot01", 1, -2, 0.5, 90)};
    modelgen::TextMesh mesh;
    mesh.name = "tri";
    mesh.material = 1;
    mesh.vertices = {{0, 0, 0, 0, 0, 0, 0, 1, {1, 0.5, 0.25, 1}},
                     {2, 0, 0, 1, 0, 0, 0, 1, {1, 0.5, 0.25, 1}},
                     {0, 2, -0.00001, 0, 1, 0, 0, 1, {1, 0.5, 0.25, 0.5}}};
    mesh.triangles = {0, 1, 2};
    model.meshes = {mesh};

    const std::string expected =
        "#!TXT#MODEL#\r\n"
        "MODEL \"Sample\"\r\n"
        "EXPORT_VERSION 4\r\n"
        "MATERIAL_LIST\r\n"
        "  MATERIAL 0 \"solid\" END_OF_MATERIAL\r\n"
        "  MATERIAL 1 \"skin\" TWO_SIDED BLENDMODE BM_DEFAULT TEXTURE 0 FILE_NAME \"Models/Textures/skin.tga\" "
        "END_OF_TEXTURE PROGRAM EFFECT \"bump\" ENABLED EFFECT \"defaultColor\" ENABLED END_OF_PROGRAM "
        "END_OF_MATERIAL\r\n"
        "END_OF_MATERIAL_LIST\r\n"
        "MATERIAL_TABLE\r\n"
        "  MESH 0 USES 1\r\n"
        "END_OF_MATERIAL_TABLE\r\n"
        "BASIC_HELPER \"slot01\" TYPE 0 PIVOT 0.0000 -1.0000 0.0000 1.0000 1.0000 0.0000 0.0000 -2.0000 0.0000 "
        "0.0000 1.0000 0.5000 0.0000 0.0000 0.0000 1.0000 END_OF_HELPER \"slot01\"\r\n"
        "MESH \"tri\"\r\n"
        "FIXED_VERTEX_ATTRIBS 4 3 2 3 4\r\n"
        "VERTS 3\r\n"
        "0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 0.0000 1.0000 1.0000 0.5000 0.2500 1.0000\r\n"
        "2.0000 0.0000 0.0000 1.0000 0.0000 0.0000 0.0000 1.0000 1.0000 0.5000 0.2500 1.0000\r\n"
        "0.0000 2.0000 0.0000 0.0000 1.0000 0.0000 0.0000 1.0000 1.0000 0.5000 0.2500 0.5000\r\n"
        "PRIMITIVE_GEOMETRY_GROUPS 1\r\n"
        "GROUP 0 TYPE_LIST\r\n"
        "COUNT 3\r\n"
        "0 1 2\r\n"
        "END_OF_GROUP 0\r\n"
        "END_OF_MESH \"tri\"\r\n"
        "END_OF_MODEL\r\n";
    EXPECT_EQ(modelgen::TextModelBytes(model), expected);
}

// Without texture coordinates a vertex is ten numbers and the layout says so; the indices stand
// twelve to a line; a model without meshes or materials still closes every list.
TEST(ModelText, VerticesWithoutTextureCoordinatesAndLongIndexLists)
{
    TextModel model;
    model.name = "strip";
    model.materials = {modelgen::PLAIN_MATERIAL};
    modelgen::TextMesh mesh;
    mesh.name = "strip";
    for (int k = 0; k < 12; ++k)
        mesh.vertices.push_back({double(k), 0, 0, 7, 7, 0, 0, 1, {0.25, 0.5, 0.75, 1}});
    for (int k = 0; k < 10; ++k)
        mesh.triangles.insert(mesh.triangles.end(), {k, k + 1, k + 2});
    model.meshes = {mesh};
    const std::string text = modelgen::TextModelBytes(model);
    const std::vector<std::string> lines = Lines(text);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "FIXED_VERTEX_ATTRIBS 4 3 0 3 4"), lines.end());
    const std::vector<std::string> vertices = VertexLines(text, "strip");
    ASSERT_EQ(vertices.size(), 12u);
    EXPECT_EQ(vertices[3], "3.00000 0.00000 0.00000 0.00000 0.00000 1.00000 0.25000 0.50000 0.75000 1.00000");
    const auto count = std::find(lines.begin(), lines.end(), "COUNT 30");
    ASSERT_NE(count, lines.end());
    ASSERT_LT(count + 4, lines.end());
    EXPECT_EQ(Numbers(count[1]).size(), 12u);
    EXPECT_EQ(Numbers(count[2]).size(), 12u);
    EXPECT_EQ(count[3], "8 9 10 9 10 11");
    EXPECT_EQ(count[4], "END_OF_GROUP 0");

    TextModel empty;
    empty.name = "empty";
    EXPECT_EQ(modelgen::TextModelBytes(empty), "#!TXT#MODEL#\r\nMODEL \"empty\"\r\nEXPORT_VERSION 4\r\nMATERIAL_LIST\r\n"
                                               "END_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\nEND_OF_MATERIAL_TABLE\r\n"
                                               "END_OF_MODEL\r\n");
}

// A model of solids writes its one plain two-sided material, each mesh's material, and its colours
// with the baked light (the top of a box, turned to the light, brighter than its bottom at 0.6) or
// as given.
TEST(ModelText, ModelsOfSolidsWithAndWithoutTheBakedLight)
{
    modelgen::ModelDesc model;
    model.name = "box";
    model.meshes = {modelgen::Box("box", 0, 0, 0, 1, 1, 1, {0.5, 1, 0.25, 0.8})};
    const std::string baked = modelgen::ModelText(model);
    EXPECT_NE(baked.find("MATERIAL_LIST\r\n  MATERIAL 0 \"plain\" TWO_SIDED END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST"),
              std::string::npos);
    EXPECT_NE(baked.find("  MESH 0 USES 0\r\n"), std::string::npos);
    const std::vector<std::string> vertices = VertexLines(baked, "box");
    ASSERT_EQ(vertices.size(), 24u);
    bool sawTop = false, sawBottom = false;
    for (const std::string& line : vertices) {
        const std::vector<double> v = Numbers(line);
        ASSERT_EQ(v.size(), 10u) << line;
        EXPECT_DOUBLE_EQ(v[9], 0.8) << line;   // the alpha is never shaded
        if (v[5] == 1) {   // the top
            sawTop = true;
            EXPECT_GT(v[6], 0.5 * 0.6 + 0.01) << line;
            EXPECT_LE(v[6], 0.5) << line;
        }
        if (v[5] == -1) {   // the bottom, turned away from the light
            sawBottom = true;
            EXPECT_NEAR(v[6], 0.3, 1e-9) << line;
            EXPECT_NEAR(v[7], 0.6, 1e-9) << line;
            EXPECT_NEAR(v[8], 0.15, 1e-9) << line;
        }
    }
    EXPECT_TRUE(sawTop);
    EXPECT_TRUE(sawBottom);

    model.materials = {modelgen::PLAIN_MATERIAL, {"glass", false, true, "", {}}};
    model.meshes[0].material = 1;
    const std::string plain = modelgen::ModelText(model, modelgen::Light::None);
    EXPECT_NE(plain.find("  MATERIAL 1 \"glass\" BLENDMODE BM_DEFAULT END_OF_MATERIAL\r\n"), std::string::npos);
    EXPECT_NE(plain.find("  MESH 0 USES 1\r\n"), std::string::npos);
    for (const std::string& line : VertexLines(plain, "box"))
        EXPECT_EQ(line.substr(line.size() - 31), "0.50000 1.00000 0.25000 0.80000") << line;
}
