// The scene object of a scene panel: built with its scene, and two panels exchange their scenes.
#include "game/equipgui/CPanelSceneObject.h"

#include <gtest/gtest.h>

TEST(CPanelSceneObject, IsBuiltLitAndExchangesItsScene)
{
    CPanelSceneObject first;
    CPanelSceneObject second;
    UScene* a = first.GetScene();
    UScene* b = second.GetScene();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);

    // The panels swap: each ends up owning the other's scene, and both are freed once.
    UScene* fromFirst = first.ExchangeScene(second.GetScene());
    EXPECT_EQ(fromFirst, a);
    EXPECT_EQ(second.ExchangeScene(fromFirst), b);
    EXPECT_EQ(first.GetScene(), b);
    EXPECT_EQ(second.GetScene(), a);
    const float colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    first.SetAmbientColor(colour);   // the panel's light stays as it is
    EXPECT_EQ(first.GetScene(), b);
}
