// The icon and thumbnail models and the two sounds of building types: loaded from our own model
// and WAV files through the game's item services, with a real model manager and OpenAL Soft's null
// device, only while the option "loadall" is on, and given back when the types go.

#include "game/globe/bases/CBuildingType.h"

#include "game/configdb/items/GameItemServices.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "libvorrel/render/model/BasicModelBase.h"
#include "tests/libvorrel/multimedia/SoundFixtures.h"
#include "tests/libvorrel/scene/SceneFixtures.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The game's services with the option "loadall" and the models of the test's model manager.
class WorldServices : public CGameItemServices
{
public:
    explicit WorldServices(SceneWorld& world) : m_world(world) { SetItemServices(this); }
    ~WorldServices() override { SetItemServices(nullptr); }
    bool LoadAllResources() override { return loadAll; }
    BasicModelBase* LoadModel(const char* fileName) override { return m_world.models.Load(fileName, true); }
    void ReleaseModel(BasicModelBase* model) override { m_world.models.ReleaseModel(model, false); }

    bool loadAll = true;

private:
    SceneWorld& m_world;
};

// A catalogue of two types as the configuration file gives it.
std::string Catalogue()
{
    CBuildingTypes types;
    types.resize(2);
    types[0].name = "Laboratory";
    types[0].type = "Laboratory";
    types[0].icon = "lab.mdl";
    types[0].sound = "lab.wav";
    types[0].sound_unfinished = "empty.wav";   // the placeholder plays nothing
    types[1].name = "Factory";
    types[1].icon = "missing.mdl";
    types[1].thumbnail = "lab.mdl";
    types[1].sound = "missing.wav";
    types[1].sound_unfinished = "lab.wav";
    return mdstest::WriteText([&](CMDSStream* s) { types.LoadSave(14, s, "", 1); });
}

int Load(CBuildingTypes& types, const std::string& text)
{
    mdstest::Reading in(text);
    return types.LoadSave(13, &in.stream, "", 1);
}

}   // namespace

TEST(CBuildingTypeResources, ModelsAndSoundsLoadWithLoadAllAndGoWithTheList)
{
    SceneWorld world;
    // A still model: the model manager shares it by name.
    world.archive.Write("lab.mdl",
                        "#!TXT#MODEL#\r\nMODEL \"lab\"\r\nEXPORT_VERSION 4\r\nMATERIAL_LIST\r\n"
                        "  MATERIAL 0 \"labpaint\" END_OF_MATERIAL\r\nEND_OF_MATERIAL_LIST\r\nMATERIAL_TABLE\r\n"
                        "  MESH 0 USES 0\r\nEND_OF_MATERIAL_TABLE\r\nMESH \"quad\"\r\nFIXED_VERTEX_ATTRIBS 1 3\r\n"
                        "VERTS 3\r\n0 0 0\r\n1 0 0\r\n0 1 0\r\nPRIMITIVE_GEOMETRY_GROUPS 1 GROUP 0 TYPE_LIST COUNT 3 "
                        "0 1 2 END_OF_GROUP 0\r\nEND_OF_MESH \"quad\"\r\nEND_OF_MODEL\r\n");
    WavFormat format;
    format.dataBytes = 441;
    world.archive.Write("lab.wav", MakeWav(format));
    world.archive.Write("empty.wav", MakeWav(format));
    NewSoundEngine engine;
    engine.SetWatcherThread(false);
    ASSERT_TRUE(engine.Init(nullptr));
    {
        TestSoundHost host(&engine);
        WorldServices services(world);
        const std::string text = Catalogue();

        int sound = 0;
        BasicModelBase* icon = nullptr;
        {
            CBuildingTypes types;
            ASSERT_EQ(Load(types, text), 0);
            ASSERT_EQ(types.size(), 2u);
            icon = types[0].iconModel;
            ASSERT_NE(icon, nullptr);
            EXPECT_STREQ(icon->GetName(), "lab.mdl");
            EXPECT_EQ(types[1].thumbnailModel, icon);   // one shared model, two references
            EXPECT_EQ(icon->GetRefCount(), 2);
            EXPECT_EQ(types[0].thumbnailModel, nullptr);   // no name
            EXPECT_EQ(types[1].iconModel, nullptr);        // no file
            sound = types[0].soundHandle;
            EXPECT_NE(sound, 0);
            EXPECT_TRUE(engine.IsValidSound(sound));
            EXPECT_EQ(types[0].unfinishedSoundHandle, 0);
            EXPECT_EQ(types[1].soundHandle, 0);
            EXPECT_TRUE(engine.IsValidSound(types[1].unfinishedSoundHandle));
            EXPECT_EQ(types[0].kind, BUILDING_KIND_LABORATORY);

            // A second configuration load gives the first one's models and sounds back.
            const int second = types[1].unfinishedSoundHandle;
            ASSERT_EQ(Load(types, text), 0);
            EXPECT_FALSE(engine.IsValidSound(sound));
            EXPECT_FALSE(engine.IsValidSound(second));
            EXPECT_EQ(types[0].iconModel, icon);
            EXPECT_EQ(icon->GetRefCount(), 2);
            sound = types[0].soundHandle;
            EXPECT_TRUE(engine.IsValidSound(sound));
        }
        EXPECT_FALSE(engine.IsValidSound(sound));
        EXPECT_EQ(icon->GetRefCount(), 0);

        // With "loadall" off nothing is loaded and the working values are still derived.
        services.loadAll = false;
        CBuildingTypes types;
        ASSERT_EQ(Load(types, text), 0);
        for (const CBuildingType& type : types) {
            EXPECT_EQ(type.iconModel, nullptr);
            EXPECT_EQ(type.thumbnailModel, nullptr);
            EXPECT_EQ(type.soundHandle, 0);
            EXPECT_EQ(type.unfinishedSoundHandle, 0);
        }
        EXPECT_EQ(types[0].kind, BUILDING_KIND_LABORATORY);
    }
    engine.Shutdown();
}
