#pragma once

// The globe model tests' fixture over their small world (GlobeTestWorld.h): the three areas with
// their shape and tracks, the player knowing every area and area 0 its connected main area.

#include "game/globe/bases/CBase.h"
#include "game/globe/bases/CBuildingType.h"
#include "game/globe/geosphere/CGeosphere.h"
#include "game/globe/geosphere/GeoTrack.h"
#include "game/strat/core/CStratGame.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/render/shapes/Shape2D.h"
#include "tests/game/globe/GlobeTestWorld.h"
#include "tests/game/strat/StratTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace globetest {

class GlobeModel : public testing::Test
{
protected:
    void SetUp() override
    {
        game = std::make_unique<CStratGame>(nullptr);
        globe.game = game.get();
        GeoGameStructItems& store = globe.geoGameStruct;
        AddThreeAreas(store);
        store.geoAreasList[0].conectivityMark = true;
        auto shape = std::make_unique<Shape2D>();
        TextLoader loader(AREAS);
        ASSERT_EQ(shape->Load(loader), 0);
        shape->MapToGeo();
        globe.SetAreasShape(std::move(shape));
        game->strategicAI.AttachGlobe(&store.geoAreasList, &world);
        game->strategicAI.mainAreaId = 0;
        for (int a = 0; a < 3; ++a)
            game->strategicAI.player.controlledAreas.push_back(a);
    }

    GeoTrack& Track(int i) { return globe.geoGameStruct.geoTracksList[size_t(i)]; }

    strattest::TestServices services;
    IStrategicAIWorld world;
    std::unique_ptr<CStratGame> game;
    CGeosphere globe;
};

}   // namespace globetest
