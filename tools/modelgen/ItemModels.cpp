#include "tools/modelgen/ItemModels.h"

#include "tools/modelgen/ModelText.h"

#include <cctype>

namespace modelgen {

namespace {

constexpr const char* GLOSSARY = "Strategic/Models/Glossary/";
constexpr double DEPTH = 8;

// A part of an item: a flat box in the x-y plane, drawn in every state.
Mesh Part(const std::string& name, double x0, double y0, double x1, double y1, Colour colour)
{
    return Box("DFAVXPUCRQST_" + name, x0, y0, 0, x1, y1, DEPTH, colour);
}

Mesh Round(const std::string& name, double cx, double cy, double rx, double ry, Colour colour)
{
    return Ellipsoid("DFAVXPUCRQST_" + name, cx, cy, DEPTH / 2, rx, ry, DEPTH / 2, colour, 30);
}

constexpr Colour STEEL = {0.55, 0.58, 0.62};
constexpr Colour DARK = {0.22, 0.24, 0.27};
constexpr Colour WOOD = {0.55, 0.38, 0.2};
constexpr Colour CLOTH = {0.36, 0.45, 0.3};
constexpr Colour LEATHER = {0.5, 0.33, 0.22};
constexpr Colour RED = {0.8, 0.15, 0.12};
constexpr Colour GLOW = {0.35, 0.85, 0.95};
constexpr Colour SKIN = {0.86, 0.7, 0.58};
constexpr Colour HIDE = {0.42, 0.36, 0.28};
constexpr Colour VEIL = {0.6, 0.45, 0.85};

std::vector<Mesh> ItemParts(int item)
{
    switch (item) {
    case 0:   // a rifle: stock, body, barrel and magazine
        return {Part("stock", 0, 50, 40, 80, WOOD), Part("body", 40, 45, 110, 70, DARK),
                Part("barrel", 110, 53, 160, 61, STEEL), Part("magazine", 70, 70, 85, 96, DARK)};
    case 1:   // a clip of vessel rounds
        return {Part("case", 60, 22, 100, 104, DARK), Part("lip", 64, 14, 96, 22, STEEL),
                Part("round", 70, 6, 90, 14, {0.8, 0.65, 0.25})};
    case 2:   // a grenade with its lever
        return {Round("shell", 80, 68, 32, 38, CLOTH), Part("lever", 76, 18, 112, 28, STEEL),
                Part("pin", 108, 10, 116, 22, STEEL)};
    case 3:   // a woven vest: body and shoulder straps
        return {Part("body", 44, 34, 116, 112, CLOTH), Part("left", 44, 10, 62, 34, CLOTH),
                Part("right", 98, 10, 116, 34, CLOTH), Part("seam", 78, 34, 82, 112, DARK)};
    case 4:   // an armour plate with its rim
        return {Part("rim", 26, 26, 134, 94, DARK), Part("plate", 32, 32, 128, 88, STEEL)};
    case 5:   // a field pack: bag, flap and straps
        return {Part("bag", 45, 30, 115, 106, LEATHER), Part("flap", 45, 30, 115, 56, {0.4, 0.26, 0.17}),
                Part("strap", 56, 56, 64, 106, DARK), Part("strap2", 96, 56, 104, 106, DARK)};
    case 6:   // a knife: blade, guard and handle
        return {Part("blade", 20, 56, 108, 68, STEEL), Part("guard", 104, 48, 112, 76, DARK),
                Part("handle", 112, 53, 152, 71, WOOD)};
    case 7:   // a mender kit: box with a red cross
        return {Part("box", 36, 36, 124, 104, {0.9, 0.9, 0.88}), Part("bar", 70, 48, 90, 92, RED),
                Part("bar2", 58, 60, 102, 80, RED)};
    case 8:   // a pulse scanner: body, screen and aerial
        return {Part("body", 50, 24, 110, 104, DARK), Part("screen", 58, 32, 102, 64, GLOW),
                Part("aerial", 96, 4, 102, 24, STEEL)};
    case 9:   // plain skin: a figure
        return {Round("head", 80, 20, 12, 14, SKIN), Part("torso", 62, 34, 98, 80, SKIN),
                Part("legs", 66, 80, 94, 116, SKIN)};
    case 10:   // a Kelvor hide: a wide pelt
        return {Round("pelt", 80, 62, 64, 40, HIDE), Part("stripe", 40, 56, 120, 66, {0.3, 0.25, 0.2})};
    default:   // a seer's veil: a hood with a glowing band
        return {Pyramid("DFAVXPUCRQST_hood", 40, 20, 120, 112, 0, DEPTH, VEIL), Part("band", 48, 60, 112, 68, GLOW)};
    }
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = c == ' ' ? '_' : char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}   // namespace

const char* const ITEM_NAMES[12] = {"Vessel rifle", "Vessel clip",  "Shard grenade", "Weave vest",
                                    "Bastion plate", "Field pack",  "Tallow knife",  "Mender kit",
                                    "Pulse scanner", "Plain skin",  "Kelvor hide",   "Seer veil"};

std::string GlossModelName(const std::string& item)
{
    return GLOSSARY + Lower(item) + ".TXT";
}

std::vector<ModelFile> MakeItemModelFiles()
{
    std::vector<ModelFile> files;
    for (int item = 0; item < 12; ++item) {
        ModelDesc model;
        model.name = Lower(ITEM_NAMES[item]);
        model.meshes = ItemParts(item);
        files.push_back({GlossModelName(ITEM_NAMES[item]), ModelText(model)});
    }
    return files;
}

}   // namespace modelgen
