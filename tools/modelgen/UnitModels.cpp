#include "tools/modelgen/UnitModels.h"

#include "tools/animgen/AnimSource.h"
#include "tools/modelgen/ModelText.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace modelgen {

namespace {

constexpr const char* SOLDIERS = "Tactical/Models/Units/Soldiers/";
constexpr const char* HEADS = "Tactical/Models/Units/Heads/";
constexpr const char* CREATURES = "Tactical/Models/Units/Creatures/";
constexpr const char* DRONES = "Tactical/Models/Units/Drones/";
constexpr const char* ITEMS = "Tactical/Models/Items/";
constexpr const char* HAND_BONE = "Bip01 R Hand";

// The colours of an armour look.
struct Look
{
    Colour torso, sleeves, trousers, boots, skin, accent;
    bool plates = false;   // shoulder pads and a chest plate over the torso
};

// The parts of a body a model holds.
enum Parts
{
    TORSO = 1,   // pelvis, spine, chest and neck
    ARMS = 2,
    LEGS = 4,
    WHOLE = TORSO | ARMS | LEGS
};

// A skinned model being put together: solids, each following one bone of a skeleton.
class Figure
{
public:
    Figure(const std::string& name, const animgen::BodyDef* body) : m_body(body)
    {
        m_model.name = name;
        m_model.materials = {PLAIN_MATERIAL};
        if (body) {
            const std::vector<animgen::Vec3> rest = body->Positions(nullptr);
            for (size_t i = 0; i < body->bones.size(); ++i)
                m_rest[body->bones[i].name] = rest[i];
        }
    }

    // Where a bone stands in the rest pose; the origin for a model made about its own bone.
    animgen::Vec3 At(const std::string& bone) const
    {
        const auto it = m_rest.find(bone);
        return it == m_rest.end() ? animgen::Vec3{} : it->second;
    }

    void Add(const std::string& bone, const Mesh& solid)
    {
        int index = -1;
        for (size_t i = 0; i < m_bones.size(); ++i)
            if (m_bones[i].name == bone)
                index = int(i);
        if (index < 0) {
            const animgen::Vec3 p = At(bone);
            m_bones.push_back({bone, p.x, p.y, p.z});
            index = int(m_bones.size()) - 1;
        }
        m_solids.push_back({index, solid});
    }

    // Models made about one bone (its joint at the origin) are moved to where that bone rests in the
    // body, so that they show in place on a body at rest even before a skeleton carries them.
    void RestAbout(const std::string& bone) { m_offset = At(bone); }

    void AddHelper(const HelperDesc& helper) { m_model.helpers.push_back(helper); }

    // An axis-aligned box following the bone.
    void AddBox(const std::string& bone, double x0, double y0, double z0, double x1, double y1, double z1, Colour c)
    {
        Add(bone, Box(bone, std::min(x0, x1), std::min(y0, y1), std::min(z0, z1), std::max(x0, x1),
                      std::max(y0, y1), std::max(z0, z1), c));
    }

    // The file: one skinned mesh, its bones in the order of the skeleton.
    std::string Text() const
    {
        std::vector<SkinBone> bones = m_bones;
        std::vector<int> order(m_bones.size());
        if (m_body) {
            std::stable_sort(bones.begin(), bones.end(), [this](const SkinBone& a, const SkinBone& b) {
                return m_body->Find(a.name) < m_body->Find(b.name);
            });
        }
        for (size_t i = 0; i < m_bones.size(); ++i)
            for (size_t k = 0; k < bones.size(); ++k)
                if (bones[k].name == m_bones[i].name)
                    order[i] = int(k);
        TextMesh mesh;
        mesh.name = m_model.name;
        mesh.bones = bones;
        for (const auto& [bone, solid] : m_solids) {
            const TextMesh part = TextMeshOf(solid, Light::Baked);
            const int base = int(mesh.vertices.size());
            for (TextVertex v : part.vertices) {
                v.x += m_offset.x, v.y += m_offset.y, v.z += m_offset.z;
                mesh.vertices.push_back(v);
                mesh.vertexBones.push_back(order[size_t(bone)]);
            }
            for (int t : part.triangles)
                mesh.triangles.push_back(base + t);
        }
        TextModel model = m_model;
        model.meshes.push_back(std::move(mesh));
        return TextModelBytes(model);
    }

private:
    const animgen::BodyDef* m_body;
    TextModel m_model;
    std::map<std::string, animgen::Vec3> m_rest;
    std::vector<SkinBone> m_bones;
    std::vector<std::pair<int, Mesh>> m_solids;
    animgen::Vec3 m_offset;
};

// The body of a biped in its rest pose: boxes along the bones, measured from the skeleton so that
// a smaller or broader body gets a smaller or broader figure.
void AddBiped(Figure& f, int parts, const Look& look)
{
    const double s = f.At("Bip01 Head").z / 160, w = f.At("Bip01 R UpperArm").x / 20;
    const animgen::Vec3 pelvis = f.At("Bip01 Pelvis"), spine = f.At("Bip01 Spine"), spine1 = f.At("Bip01 Spine1"),
                        spine2 = f.At("Bip01 Spine2"), neck = f.At("Bip01 Neck"), head = f.At("Bip01 Head");
    if (parts & TORSO) {
        const double hip = f.At("Bip01 R Thigh").x + 7 * w;
        f.AddBox("Bip01 Pelvis", -hip, -10 * s, f.At("Bip01 R Thigh").z - 8 * s, hip, 10 * s, spine.z, look.trousers);
        f.AddBox("Bip01 Pelvis", -hip - 0.5, -10.5 * s, spine.z - 4 * s, hip + 0.5, 10.5 * s, spine.z, look.accent);
        f.AddBox("Bip01 Spine", -13 * w, -9 * s, spine.z, 13 * w, 9 * s, spine1.z, look.torso);
        f.AddBox("Bip01 Spine1", -14 * w, -10 * s, spine1.z, 14 * w, 10 * s, spine2.z, look.torso);
        const double shoulder = f.At("Bip01 R UpperArm").x + 1 * w;
        f.AddBox("Bip01 Spine2", -shoulder, -10 * s, spine2.z, shoulder, 10 * s, f.At("Bip01 R UpperArm").z + 4 * s,
                 look.torso);
        f.AddBox("Bip01 Neck", -4.5 * s, -4.5 * s, neck.z - 2 * s, 4.5 * s, 4.5 * s, head.z + 2 * s, look.skin);
        if (look.plates) {
            f.AddBox("Bip01 Spine2", -12 * w, 10 * s, spine1.z + 4 * s, 12 * w, 13 * s, neck.z - 2 * s, look.accent);
            f.AddBox("Bip01 Spine1", -11 * w, 10 * s, pelvis.z + 12 * s, 11 * w, 12.5 * s, spine2.z, look.accent);
        }
    }
    for (const char* side : {"L", "R"}) {
        const std::string b = std::string("Bip01 ") + side + " ";
        if (parts & ARMS) {
            const animgen::Vec3 upper = f.At(b + "UpperArm"), fore = f.At(b + "Forearm"), hand = f.At(b + "Hand");
            f.AddBox(b + "UpperArm", upper.x - 5 * s, -5 * s, fore.z, upper.x + 5 * s, 5 * s, upper.z + 4 * s,
                     look.sleeves);
            f.AddBox(b + "Forearm", fore.x - 4.5 * s, -4.5 * s, hand.z, fore.x + 4.5 * s, 4.5 * s, fore.z, look.sleeves);
            f.AddBox(b + "Hand", hand.x - 3 * s, -4 * s, hand.z - 10 * s, hand.x + 3 * s, 4 * s, hand.z, look.skin);
            if (look.plates)
                f.AddBox(b + "UpperArm", upper.x - 7.5 * s, -7 * s, upper.z - 8 * s, upper.x + 7.5 * s, 7 * s,
                         upper.z + 6 * s, look.accent);
        }
        if (parts & LEGS) {
            const animgen::Vec3 thigh = f.At(b + "Thigh"), calf = f.At(b + "Calf"), foot = f.At(b + "Foot"),
                                toe = f.At(b + "Toe0");
            f.AddBox(b + "Thigh", thigh.x - 7 * s, -7 * s, calf.z, thigh.x + 7 * s, 7 * s, thigh.z, look.trousers);
            f.AddBox(b + "Calf", calf.x - 6 * s, -6 * s, foot.z + 4 * s, calf.x + 6 * s, 6 * s, calf.z, look.trousers);
            f.AddBox(b + "Foot", foot.x - 5 * s, -6 * s, 0, foot.x + 5 * s, toe.y, foot.z + 6 * s, look.boots);
            f.AddBox(b + "Toe0", toe.x - 5 * s, toe.y, 0, toe.x + 5 * s, toe.y + 6 * s, 4 * s, look.boots);
        }
    }
}

// A pack on the back, below the shoulders.
void AddBackpack(Figure& f, const Look& look)
{
    const double s = f.At("Bip01 Head").z / 160, w = f.At("Bip01 R UpperArm").x / 20;
    const double z0 = f.At("Bip01 Spine1").z + 2 * s, z1 = f.At("Bip01 Spine2").z + 12 * s;
    f.AddBox("Bip01 Spine2", -11 * w, -24 * s, z0, 11 * w, -10 * s, z1, look.accent);
    f.AddBox("Bip01 Spine2", -12 * w, -20 * s, z1, 12 * w, -12 * s, z1 + 7 * s, look.boots);
}

// The heads, modelled about their head bone: the neck joint at the origin, facing +y.
enum class HeadKind
{
    Man,
    Scarred,
    Woman,
    Braided,
    Kelvor,
    Elder,
    Grunt,
    Seer,
    Hooded
};

std::string HeadText(const std::string& name, HeadKind kind, double s, const animgen::BodyDef* body)
{
    Figure f(name, body);
    const std::string bone = "Bip01 Head";
    f.RestAbout(bone);
    const bool wargot = kind == HeadKind::Kelvor || kind == HeadKind::Elder || kind == HeadKind::Grunt;
    const bool seer = kind == HeadKind::Seer || kind == HeadKind::Hooded;
    const Colour skin = wargot ? Colour{0.42, 0.52, 0.36} : seer ? Colour{0.78, 0.72, 0.86} : Colour{0.86, 0.68, 0.54};
    const Colour hair = kind == HeadKind::Woman || kind == HeadKind::Braided ? Colour{0.45, 0.25, 0.12}
                                                                              : Colour{0.2, 0.15, 0.1};
    const Colour dark = {0.08, 0.07, 0.06};
    const double height = seer ? 15 : 12;
    f.Add(bone, Ellipsoid("skull", 0, s * 1, s * height, s * 9, s * 10.5, s * (height + 1), skin, 30));
    // Eyes and a nose on the face, toward +y.
    for (double x : {-3.5, 3.5})
        f.AddBox(bone, s * (x - 1.5), s * 9.5, s * (height + 2), s * (x + 1.5), s * 11, s * (height + 4), dark);
    f.AddBox(bone, -s * 1.2, s * 10, s * (height - 2), s * 1.2, s * 12.5, s * (height + 2), skin);
    switch (kind) {
    case HeadKind::Man:
    case HeadKind::Scarred:
    case HeadKind::Woman:
    case HeadKind::Braided:
        f.Add(bone, Ellipsoid("hair", 0, -s * 0.5, s * (height + 2), s * 9.6, s * 11, s * 11.5, hair, 30, 0));
        if (kind == HeadKind::Scarred)
            f.AddBox(bone, s * 4, s * 8, s * (height - 4), s * 6, s * 10.2, s * (height + 3), {0.7, 0.2, 0.18});
        if (kind == HeadKind::Woman || kind == HeadKind::Braided)
            f.AddBox(bone, -s * 9, -s * 10, s * 4, s * 9, -s * 6, s * (height + 4), hair);
        if (kind == HeadKind::Braided)
            f.Add(bone, Cylinder("braid", 0, -s * 11, -s * 14, s * 6, s * 2.5, hair, 8));
        break;
    case HeadKind::Kelvor:
    case HeadKind::Elder:
    case HeadKind::Grunt:
        f.AddBox(bone, -s * 7, s * 4, 0, s * 7, s * 12, s * 6, skin);   // the heavy jaw
        for (double x : {-5.0, 5.0})
            f.Add(bone, Pyramid("tusk", s * (x - 1.2), s * 10.5, s * (x + 1.2), s * 12.5, s * 5, s * 11,
                                {0.92, 0.88, 0.75}));
        f.AddBox(bone, -s * 8, s * 8, s * (height + 5), s * 8, s * 11.5, s * (height + 7.5), skin);   // brow
        if (kind == HeadKind::Elder)
            f.AddBox(bone, -s * 6, s * 6, -s * 10, s * 6, s * 13, s * 4, {0.88, 0.88, 0.84});   // beard
        if (kind == HeadKind::Grunt)
            f.Add(bone, Ellipsoid("crest", 0, -s * 2, s * (height + 11), s * 2.5, s * 9, s * 4, dark, 30));
        break;
    case HeadKind::Seer:
    case HeadKind::Hooded:
        f.Add(bone, Cylinder("circlet", 0, s * 1, s * (height + 8), s * (height + 10), s * 9.3, {0.9, 0.8, 0.3}, 12));
        if (kind == HeadKind::Hooded)
            f.Add(bone, Ellipsoid("hood", 0, -s * 2, s * (height + 1), s * 11, s * 12, s * 18, {0.32, 0.2, 0.42}, 30, 0));
        break;
    }
    return f.Text();
}

// The creature: a long body on four legs with a raised head, bound to the "Duzaza" skeleton.
std::string CreatureText(const animgen::BodyDef& body)
{
    Figure f("duzaza", &body);
    const Colour hide = {0.62, 0.5, 0.3}, belly = {0.78, 0.7, 0.5}, stripe = {0.3, 0.22, 0.14}, claw = {0.15, 0.12, 0.1};
    const animgen::Vec3 pelvis = f.At("Bip01 Pelvis"), spine = f.At("Bip01 Spine"), spine1 = f.At("Bip01 Spine1"),
                        head = f.At("Bip01 Head");
    f.AddBox("Bip01 Pelvis", -20, pelvis.y - 14, pelvis.z - 16, 20, spine.y, pelvis.z + 14, hide);
    f.AddBox("Bip01 Pelvis", -8, pelvis.y - 45, pelvis.z + 2, 8, pelvis.y - 14, pelvis.z + 10, stripe);   // the tail
    f.AddBox("Bip01 Spine", -21, spine.y, spine.z - 18, 21, spine1.y, spine.z + 13, hide);
    f.AddBox("Bip01 Spine", -18, spine.y + 5, spine.z - 20, 18, spine1.y - 5, spine.z - 18, belly);
    for (double y = spine.y + 6; y + 4 < spine1.y; y += 12)
        f.AddBox("Bip01 Spine", -21.5, y, spine.z + 6, 21.5, y + 4, spine.z + 13.5, stripe);
    f.AddBox("Bip01 Spine1", -18, spine1.y, spine1.z - 14, 18, spine1.y + 22, spine1.z + 12, hide);
    f.AddBox("Bip01 Spine1", -9, spine1.y + 10, spine1.z + 4, 9, head.y - 6, head.z, hide);   // the neck
    f.Add("Bip01 Head", Ellipsoid("head", head.x, head.y + 6, head.z + 4, 11, 17, 10, hide, 30));
    f.AddBox("Bip01 Head", -6, head.y + 16, head.z - 6, 6, head.y + 25, head.z + 1, belly);   // the jaw
    for (double x : {-5.0, 5.0})
        f.AddBox("Bip01 Head", x - 1.5, head.y + 14, head.z + 7, x + 1.5, head.y + 17, head.z + 10, claw);
    for (const char* side : {"L", "R"}) {
        const std::string b = std::string("Bip01 ") + side + " ";
        for (const auto& [upper, lower, end] : {std::tuple<std::string, std::string, std::string>{"Thigh", "Calf", "Foot"},
                                                 {"UpperArm", "Forearm", "Hand"}}) {
            const animgen::Vec3 a = f.At(b + upper), c = f.At(b + lower), e = f.At(b + end);
            f.AddBox(b + upper, a.x - 7, a.y - 7, c.z, a.x + 7, a.y + 7, a.z + 6, hide);
            f.AddBox(b + lower, c.x - 5, c.y - 5, e.z + 3, c.x + 5, c.y + 5, c.z, hide);
            f.AddBox(b + end, e.x - 6, e.y - 6, 0, e.x + 6, e.y + 9, e.z + 4, claw);
        }
    }
    return f.Text();
}

// A drone's body in a mission: a tracked hull on the drone's ground skeleton, the tracks and the
// hull carried by the pelvis, the sensor eye ahead by the front of the spine. The drone's gun hangs
// at the helper "parent_gun" on the hull's top.
std::string DroneBodyText(const animgen::BodyDef& body)
{
    Figure f("scout_drone_tracked", &body);
    const Colour steel = {0.55, 0.58, 0.62}, dark = {0.22, 0.24, 0.27}, eye = {0.35, 0.85, 0.95};
    const animgen::Vec3 pelvis = f.At("Bip01 Pelvis"), spine1 = f.At("Bip01 Spine1");
    for (double x : {-1.0, 1.0}) {
        f.AddBox("Bip01 Pelvis", x * 14, pelvis.y - 14, 0, x * 25, spine1.y + 12, 18, dark);          // a track
        f.AddBox("Bip01 Pelvis", x * 13, pelvis.y - 6, 6, x * 26, spine1.y + 4, 12, steel);           // its wheels
    }
    f.AddBox("Bip01 Pelvis", -14, pelvis.y - 6, 10, 14, spine1.y + 4, 22, steel);                     // the plate
    f.AddBox("Bip01 Pelvis", -19, pelvis.y - 8, 22, 19, spine1.y + 6, 50, steel);                     // the hull
    f.AddBox("Bip01 Pelvis", -19.3, pelvis.y - 8.3, 22, 19.3, spine1.y + 6.3, 26, dark);              // its rim
    f.AddBox("Bip01 Pelvis", -8, pelvis.y + 20, 50, 8, spine1.y - 20, 54, dark);                      // the mount
    f.AddBox("Bip01 Spine1", -6, spine1.y + 6, 34, 6, spine1.y + 9, 44, eye);                         // the eye
    f.AddHelper(Helper("parent_gun", 0, (pelvis.y + spine1.y) / 2, 54));
    return f.Text();
}

// The items a unit holds, about the right hand's bone: the grip in the fist, 6 below the wrist, the
// item pointing forward (+y) from it.
struct HandItem
{
    const char* name;   // as the equipment table names it
    int shape;
};

const HandItem HAND_ITEMS[] = {{"Vessel rifle", 0}, {"Vessel clip", 1},     {"Shard grenade", 2},
                               {"Tallow knife", 3}, {"Mender kit", 4},      {"Pulse scanner", 5},
                               {"Sightline scope", 6}, {"Steady grip", 7},  {"Scout drone", 8},
                               {"Tracked chassis", 9}, {"Sting carbine", 10}};

std::string HandItemText(const std::string& name, int shape, const animgen::BodyDef* body)
{
    Figure f(name, body);
    const std::string b = HAND_BONE;
    f.RestAbout(b);
    const Colour steel = {0.55, 0.58, 0.62}, dark = {0.22, 0.24, 0.27}, wood = {0.55, 0.38, 0.2};
    switch (shape) {
    case 0:   // the rifle: stock behind the fist, body, barrel and magazine
        f.AddBox(b, -2.5, -32, -10, 2.5, -6, -3, wood);
        f.AddBox(b, -3, -6, -9, 3, 36, -2, dark);
        f.AddBox(b, -1.2, 36, -7, 1.2, 78, -4.6, steel);
        f.AddBox(b, -2, 6, -19, 2, 13, -9, dark);
        break;
    case 1:   // a clip of rounds
        f.AddBox(b, -2, -2, -14, 2, 4, -2, dark);
        f.AddBox(b, -1.5, -1, -2, 1.5, 3, 0, {0.8, 0.65, 0.25});
        break;
    case 2:   // a grenade with its lever
        f.Add(b, Ellipsoid("shell", 0, 2, -6, 4, 4, 4.5, {0.36, 0.45, 0.3}, 30));
        f.AddBox(b, -0.8, 5.5, -10, 0.8, 6.5, -1, steel);
        break;
    case 3:   // a knife: handle in the fist, guard and blade
        f.AddBox(b, -1.5, -3, -8, 1.5, 8, -4, wood);
        f.AddBox(b, -2.5, 8, -9, 2.5, 9, -3, dark);
        f.AddBox(b, -0.5, 9, -7.5, 0.5, 30, -4.5, steel);
        break;
    case 4:   // a mender kit: a white box with a red cross
        f.AddBox(b, -3, -7, -16, 3, 7, -4, {0.9, 0.9, 0.88});
        f.AddBox(b, -3.2, -1.5, -13, 3.2, 1.5, -7, {0.8, 0.15, 0.12});
        f.AddBox(b, -3.2, -4.5, -11.5, 3.2, 4.5, -8.5, {0.8, 0.15, 0.12});
        break;
    case 6:   // a scope on the rifle's rail: its mount on the body's top, the tube and its lenses
        f.AddBox(b, -1, 8, -2, 1, 14, 0, dark);
        f.AddBox(b, -1.8, 2, 0, 1.8, 26, 3.6, dark);
        f.AddBox(b, -1.4, 1.6, 0.4, 1.4, 2, 3.2, {0.35, 0.85, 0.95});
        f.AddBox(b, -1.4, 26, 0.4, 1.4, 26.4, 3.2, {0.35, 0.85, 0.95});
        break;
    case 7:   // a fore grip below the rifle's body, ahead of the magazine
        f.AddBox(b, -2.2, 18, -11, 2.2, 28, -9, dark);
        f.AddBox(b, -1.6, 20, -20, 1.6, 25, -11, wood);
        break;
    // A drone's parts stand where its body is composed: the chassis below, the hull on it and the
    // carbine on the hull's top mount, so that a composed drone shows them together.
    case 8:   // a drone's hull: its box, the sensor eye ahead and the two mounts on its top
        f.AddBox(b, -9, -12, -14, 9, 12, -2, steel);
        f.AddBox(b, -9.2, -12.2, -14.2, 9.2, 12.2, -12, dark);
        f.AddBox(b, -3, 12, -10, 3, 14, -5, {0.35, 0.85, 0.95});
        f.AddBox(b, -7, -4, -2, -4, 4, 0, dark);
        f.AddBox(b, 4, -4, -2, 7, 4, 0, dark);
        break;
    case 9:   // tracks: two runs beside each other under the hull, the plate between them
        f.AddBox(b, -13, -16, -24, -7, 16, -16, dark);
        f.AddBox(b, 7, -16, -24, 13, 16, -16, dark);
        f.AddBox(b, -7, -10, -18, 7, 10, -14, steel);
        break;
    case 10:   // a carbine on the hull's top mount: its body and a barrel forward
        f.AddBox(b, -2, -8, 0, 2, 8, 4, dark);
        f.AddBox(b, -0.8, 8, 1.2, 0.8, 26, 2.8, steel);
        break;
    default:   // a pulse scanner: body, screen and aerial
        f.AddBox(b, -3.5, -2, -16, 3.5, 4, -2, dark);
        f.AddBox(b, -2.8, 4, -14, 2.8, 4.4, -7, {0.35, 0.85, 0.95});
        f.AddBox(b, 1.5, 0, -2, 2.3, 1, 6, steel);
        break;
    }
    return f.Text();
}

// Every armour look of the table, on the body it is worn on.
struct BodyModel
{
    const char* file;       // below SOLDIERS
    const char* skeleton;   // the animation body
    Look look;
    int parts;
};

const Colour SKIN = {0.86, 0.68, 0.54}, WARGOT_SKIN = {0.42, 0.52, 0.36}, SEER_SKIN = {0.78, 0.72, 0.86};
const Look PLAIN = {{0.62, 0.56, 0.44}, {0.62, 0.56, 0.44}, {0.36, 0.34, 0.3}, {0.22, 0.17, 0.12}, SKIN, {0.3, 0.22, 0.15}};
const Look PLAIN_B = {{0.5, 0.35, 0.3}, {0.5, 0.35, 0.3}, {0.3, 0.3, 0.34}, {0.22, 0.17, 0.12}, SKIN, {0.3, 0.22, 0.15}};
const Look WEAVE = {{0.36, 0.45, 0.26}, {0.45, 0.5, 0.36}, {0.3, 0.33, 0.24}, {0.18, 0.15, 0.1}, SKIN, {0.24, 0.3, 0.18}};
const Look WEAVE_B = {{0.3, 0.38, 0.3}, {0.38, 0.42, 0.34}, {0.26, 0.28, 0.22}, {0.18, 0.15, 0.1}, SKIN, {0.2, 0.26, 0.16}};
const Look BASTION = {{0.5, 0.55, 0.62}, {0.45, 0.5, 0.57}, {0.3, 0.33, 0.38}, {0.2, 0.2, 0.22}, SKIN, {0.7, 0.74, 0.8},
                      true};
const Look KELVOR = {{0.45, 0.32, 0.2}, {0.45, 0.32, 0.2}, {0.38, 0.27, 0.17}, {0.25, 0.18, 0.1}, WARGOT_SKIN,
                     {0.6, 0.5, 0.3}};
const Look KELVOR_B = {{0.36, 0.26, 0.18}, {0.36, 0.26, 0.18}, {0.3, 0.22, 0.15}, {0.25, 0.18, 0.1}, WARGOT_SKIN,
                       {0.75, 0.7, 0.6}};
const Look SEER = {{0.45, 0.3, 0.55}, {0.45, 0.3, 0.55}, {0.38, 0.25, 0.47}, {0.2, 0.15, 0.25}, SEER_SKIN,
                   {0.9, 0.8, 0.3}};
const Look SEER_B = {{0.3, 0.22, 0.4}, {0.3, 0.22, 0.4}, {0.28, 0.2, 0.36}, {0.2, 0.15, 0.25}, SEER_SKIN,
                     {0.9, 0.8, 0.3}};

const BodyModel BODIES[] = {
    {"plain_male.txt", "ZUNHumanoid", PLAIN, WHOLE},       {"plain_female.txt", "ZUNWoman", PLAIN, WHOLE},
    {"plain_female_b.txt", "ZUNWoman", PLAIN_B, WHOLE},    {"weave_male.txt", "ZUNHumanoid", WEAVE, WHOLE},
    {"weave_male_b.txt", "ZUNHumanoid", WEAVE_B, WHOLE},   {"weave_female.txt", "ZUNWoman", WEAVE, WHOLE},
    {"bastion_male.txt", "ZUNHumanoid", BASTION, WHOLE},   {"bastion_female.txt", "ZUNWoman", BASTION, WHOLE},
    {"kelvor.txt", "Wargot", KELVOR, TORSO},               {"kelvor_b.txt", "Wargot", KELVOR_B, TORSO},
    {"grunt.txt", "Wargot", KELVOR_B, TORSO},              {"seer.txt", "ZUNHumanoid", SEER, WHOLE},
    {"seer_b.txt", "ZUNHumanoid", SEER_B, WHOLE},
};

struct HeadModel
{
    const char* file;       // below HEADS
    const char* skeleton;   // the body it rests on
    HeadKind kind;
    double scale;
};

const HeadModel HEAD_MODELS[] = {
    {"male_plain.txt", "ZUNHumanoid", HeadKind::Man, 1.0},
    {"male_scarred.txt", "ZUNHumanoid", HeadKind::Scarred, 1.0},
    {"female_plain.txt", "ZUNWoman", HeadKind::Woman, 0.92},
    {"female_braided.txt", "ZUNWoman", HeadKind::Braided, 0.92},
    {"kelvor.txt", "Wargot", HeadKind::Kelvor, 1.3},
    {"kelvor_elder.txt", "Wargot", HeadKind::Elder, 1.3},
    {"grunt.txt", "Wargot", HeadKind::Grunt, 1.3},
    {"seer.txt", "ZUNHumanoid", HeadKind::Seer, 1.0},
    {"seer_hooded.txt", "ZUNHumanoid", HeadKind::Hooded, 1.0},
};

const animgen::BodyDef* FindBody(const std::vector<animgen::BodyDef>& bodies, const std::string& name)
{
    for (const animgen::BodyDef& body : bodies)
        if (body.name == name)
            return &body;
    return nullptr;
}

}   // namespace

std::vector<UnitModelInfo> UnitModelList()
{
    std::vector<UnitModelInfo> list;
    for (const BodyModel& b : BODIES) {
        const std::string stem = std::string(b.file).substr(0, std::string(b.file).size() - 4);
        list.push_back({std::string(SOLDIERS) + b.file, b.skeleton});
        list.push_back({std::string(SOLDIERS) + stem + "_torso.txt", b.skeleton});
    }
    for (const char* skeleton : {"ZUNHumanoid", "ZUNWoman", "Wargot"})
        list.push_back({std::string(SOLDIERS) + "backpack_" + skeleton + ".txt", skeleton});
    for (const char* who : {"kelvor", "grunt"}) {
        list.push_back({std::string(SOLDIERS) + who + "_arms.txt", "Wargot"});
        list.push_back({std::string(SOLDIERS) + who + "_legs.txt", "Wargot"});
    }
    for (const HeadModel& h : HEAD_MODELS)
        list.push_back({std::string(HEADS) + h.file, h.skeleton});
    list.push_back({std::string(CREATURES) + "duzaza.txt", "Duzaza"});
    list.push_back({std::string(DRONES) + "scout_drone_tracked.txt", "Duzaza"});
    for (const HandItem& item : HAND_ITEMS)
        list.push_back({HandModelName(item.name), "ZUNHumanoid"});
    return list;
}

std::string HandModelName(const std::string& item)
{
    std::string name;
    for (char c : item)
        name += c == ' ' ? '_' : char(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return std::string(ITEMS) + name + ".txt";
}

std::vector<ModelFile> MakeUnitModelFiles()
{
    const std::vector<animgen::BodyDef> bodies = animgen::Bodies();
    std::vector<ModelFile> files;
    const auto body = [&](const std::string& path, const std::string& name, const char* skeleton, const Look& look,
                          int parts, bool backpack) {
        Figure f(name, FindBody(bodies, skeleton));
        if (backpack)
            AddBackpack(f, look);
        else
            AddBiped(f, parts, look);
        files.push_back({path, f.Text()});
    };
    for (const BodyModel& b : BODIES) {
        const std::string stem = std::string(b.file).substr(0, std::string(b.file).size() - 4);
        body(std::string(SOLDIERS) + b.file, stem, b.skeleton, b.look, b.parts, false);
        body(std::string(SOLDIERS) + stem + "_torso.txt", stem + "_torso", b.skeleton, b.look, TORSO, false);
    }
    for (const char* skeleton : {"ZUNHumanoid", "ZUNWoman", "Wargot"})
        body(std::string(SOLDIERS) + "backpack_" + skeleton + ".txt", std::string("backpack_") + skeleton, skeleton,
             {{}, {}, {}, {0.2, 0.2, 0.16}, {}, {0.34, 0.36, 0.24}}, 0, true);
    for (const auto& [who, look] : {std::pair<const char*, Look>{"kelvor", KELVOR}, {"grunt", KELVOR_B}}) {
        body(std::string(SOLDIERS) + who + "_arms.txt", std::string(who) + "_arms", "Wargot", look, ARMS, false);
        body(std::string(SOLDIERS) + who + "_legs.txt", std::string(who) + "_legs", "Wargot", look, LEGS, false);
    }
    for (const HeadModel& h : HEAD_MODELS) {
        const std::string stem = std::string(h.file).substr(0, std::string(h.file).size() - 4);
        files.push_back(
            {std::string(HEADS) + h.file, HeadText("head_" + stem, h.kind, h.scale, FindBody(bodies, h.skeleton))});
    }
    if (const animgen::BodyDef* creature = FindBody(bodies, "Duzaza"))
        files.push_back({std::string(CREATURES) + "duzaza.txt", CreatureText(*creature)});
    if (const animgen::BodyDef* drone = FindBody(bodies, "Duzaza"))
        files.push_back({std::string(DRONES) + "scout_drone_tracked.txt", DroneBodyText(*drone)});
    for (const HandItem& item : HAND_ITEMS)
        files.push_back({HandModelName(item.name), HandItemText(item.name, item.shape, FindBody(bodies, "ZUNHumanoid"))});
    return files;
}

}   // namespace modelgen
