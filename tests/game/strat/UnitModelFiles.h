#pragma once

// The model files a soldier's body, backpack, head, shadow and marks are read from, each the
// two-mesh fixture model, written into a scene world's archive with their folders made first.
// Written as the data names them (the shadow is looked up with backslashes and "TXT").

#include "libvorrel/scene/game/CSceneObject.h"
#include "olk/CFatVirtualFileSystem.h"
#include "tests/game/strat/SoldierTestSupport.h"
#include "tests/libvorrel/scene/SceneFixtures.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace soldiertest {

// Call under ASSERT_NO_FATAL_FAILURE: a folder that cannot be made fails the test. `extra` names
// further files of the same model.
inline void WriteUnitModelFiles(SceneWorld& world, std::initializer_list<const char*> extra = {})
{
    const std::string model = FixtureText("twomesh.mdl");
    for (const char* folder : {"Tactical", "Tactical/Models", "Tactical/Models/Units", "Tactical/Models/Marks",
                               "Tactical/Models/Heads"})
        ASSERT_EQ(olk::g_vfs->MakeDir(folder, true), 0) << folder;
    for (const char* file : {"Tactical/Models/Units/shadow1x1.txt", "Tactical/Models/Marks/question.txt",
                             "Tactical/Models/Marks/warning.txt", "Tactical/Models/Units/body.txt",
                             "Tactical/Models/Units/backpack.txt", "Tactical/Models/Heads/male.txt"})
        world.archive.Write(file, model);
    for (const char* file : extra)
        world.archive.Write(file, model);
}

// The soldiers' tables with a scene world that holds the unit model files and a scene made in it.
// A derived SetUp calls this one under ASSERT_NO_FATAL_FAILURE.
class SoldierScene : public Soldiers
{
protected:
    void SetUp() override
    {
        Soldiers::SetUp();
        world = std::make_unique<SceneWorld>();
        ASSERT_NO_FATAL_FAILURE(WriteUnitModelFiles(*world));
        scene = std::make_unique<CSceneObject>();
        scene->CreateScene();
    }
    void TearDown() override
    {
        scene.reset();
        world.reset();
        Soldiers::TearDown();
    }

    std::unique_ptr<SceneWorld> world;
    std::unique_ptr<CSceneObject> scene;
};

}   // namespace soldiertest
