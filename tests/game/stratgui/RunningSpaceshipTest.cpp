// The spaceship construction window in the running game on the shipped packs under the display:
// opened from the globe with command 120, the ship's 3D view built once and kept while the window
// comes and goes, the parts shown for what is fitted, and the assault reaching its video. The
// shipped ship inventory has only the two module blocks, and the shipped equipment table no module
// records yet: the tests give the running game's ship its engine and control slots and fit modules
// made by their names, as a save would hold them. The frames are kept as build/.../pictures/
// running-spaceship-*.png for a person to look at.

#include "game/globe/world/SpaceShip.h"
#include "game/items/CInventory.h"
#include "game/items/Equipment.h"
#include "game/strat/economy/CStore.h"
#include "game/strat/core/CStratGame.h"
#include "game/strat/people/CStratUnit.h"
#include "game/stratgui/base/CSpaceshipConstructionWnd.h"
#include "game/stratgui/base/CSpaceshipInventoryPanel.h"
#include "libvorrel/gui/lists/CGUIListBox.h"
#include "libvorrel/scene/game/CSceneObject.h"
#include "libvorrel/gui/windows/GUIWndManager.h"
#include "tests/game/stratgui/RunningGlobeFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using W = CSpaceshipConstructionWnd;

class RunningSpaceship : public RunningGlobe
{
protected:
    void SetUp() override
    {
        SetGameWindowMaker(GW_SPACESHIP_CONSTRUCTION, &CSpaceshipConstructionWnd::Make);
        RunningGlobe::SetUp();
    }
    void TearDown() override
    {
        RunningGlobe::TearDown();
        SetGameWindowMaker(GW_SPACESHIP_CONSTRUCTION, nullptr);
    }
    bool FramesUntil(int state, int most = 30)
    {
        for (int frame = 0; frame < most && shell.game->GetState() != state; ++frame)
            shell.Frame();
        return shell.game->GetState() == state;
    }
    CStratGame* Game()
    {
        auto* globe = dynamic_cast<CGeosphereWnd*>(shell.game->GetGeosphereWnd());
        return globe ? globe->GetStratGame() : nullptr;
    }
    W* Window() { return dynamic_cast<W*>(shell.game->GetSpaceshipConstructionWnd()); }
    // A new game on the globe, its tutorials off, its ship given the engine and control slots; with
    // fitted, the first engine and the control centre fitted too.
    CStratGame* StartWithShip(bool fitted)
    {
        if (!StartNewGame())
            return nullptr;
        shell.game->GetTutorialWnd()->Hide();
        shell.game->GetGameRoot()->SetCanShowTutorial(false);
        CStratGame* game = Game();
        CInventory* ship = game ? game->spaceShip.GetInventory() : nullptr;
        if (!ship)
            return nullptr;
        AddModuleSlots(*ship);
        if (fitted && !(Fit(*ship, "NMS Engines", 33) && Fit(*ship, "NMS Control centre", 35)))
            return nullptr;
        return game;
    }
    // The globe window, then command 120 as the globe posts it.
    W* OpenFromGlobe()
    {
        shell.window->PostCommand(120, nullptr);
        if (!FramesUntil(CGameApp::asSpaceshipConstruction))
            return nullptr;
        Frames(2);
        return Window();
    }
    // The slots of the engines and the control centre, of one square each, where the ship lacks them.
    static void AddModuleSlots(CInventory& ship)
    {
        for (int kind : {33, 34, 35, 36})
            if (!ship.HasSlot(kind)) {
                CEquipSlot slot(kind);
                slot.NameFromKind();
                slot.grid.resize(1);
                slot.grid[0].squares.resize(1);
                slot.grid[0].squares[0].valid = true;
                ship.slots.push_back(std::move(slot));
            }
    }
    static bool Fit(CInventory& ship, const char* name, int kind, int column = 0, int row = 0)
    {
        auto item = std::make_unique<CItem>();
        item->definitionName = name;
        item->name.SetText(olk::CWString(std::u16string(name, name + std::char_traits<char>::length(name)).c_str()));
        item->width = item->height = 1;
        int x = column, y = row, target = kind;
        if (!ship.CanPlaceItem(item.get(), x, y, target, false))
            return false;
        ship.PlaceItem(item, target);
        return item == nullptr;
    }
    // The pointer's path through the window manager's input: a press on from, held moves to to, the
    // release there, a frame of the game after each step; whether the press lifted a control.
    void MouseDrag(CGUIWnd* from, CGUIWnd* to, bool lifts = true)
    {
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        GUIWndManager* manager = shell.window->GetGUIWndManager();
        ASSERT_NE(manager, nullptr);
        const int x0 = from->GetAbsoluteX() + from->GetWidth() / 2, y0 = from->GetAbsoluteY() + from->GetHeight() / 2;
        const int x1 = to->GetAbsoluteX() + to->GetWidth() / 2, y1 = to->GetAbsoluteY() + to->GetHeight() / 2;
        auto moveTo = [&](int x, int y, int buttons) {
            const GUIWndManager::InputState& state = manager->GetInputState();
            manager->HandleEvent(GUIWndManager::EV_MOUSE_MOVE, x - state.x, y - state.y, buttons, false, true);
            shell.Frame();
        };
        // What the desktop sends when its input barrier message arrives.
        manager->HandleEvent(GUIWndManager::EV_MESSAGE_8001, 0, 0, 0, true, true);
        moveTo(x0, y0, 0);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_DOWN, x0, y0, 1, false, true);
        for (int step = 1; step <= 8; ++step)
            moveTo(x0 + (x1 - x0) * step / 8, y0 + (y1 - y0) * step / 8, 1);
        EXPECT_EQ(shell.game->GetSpaceshipConstructionWnd()->GetDraggedObject() != nullptr, lifts);
        manager->HandleEvent(GUIWndManager::EV_LBUTTON_UP, x1, y1, 0, false, true);
        Frames(2);
    }
    // The pixels of a screenshot file, rows from the top; empty when it does not load.
    struct Frame
    {
        int width = 0, height = 0;
        std::vector<uint32_t> rgb;
        uint32_t At(int x, int y) const { return rgb[size_t(y) * size_t(width) + size_t(x)]; }
    };
    static Frame ReadFrame(const char* tga)
    {
        Frame frame;
        FIBITMAP* loaded = FreeImage_Load(FIF_TARGA, tga, 0);
        if (!loaded)
            return frame;
        frame.width = int(FreeImage_GetWidth(loaded));
        frame.height = int(FreeImage_GetHeight(loaded));
        frame.rgb.resize(size_t(frame.width) * size_t(frame.height));
        for (int y = 0; y < frame.height; ++y)
            for (int x = 0; x < frame.width; ++x) {
                RGBQUAD colour{};
                FreeImage_GetPixelColor(loaded, unsigned(x), unsigned(frame.height - 1 - y), &colour);
                frame.rgb[size_t(y) * size_t(frame.width) + size_t(x)] =
                    uint32_t(colour.rgbRed) << 16 | uint32_t(colour.rgbGreen) << 8 | colour.rgbBlue;
            }
        FreeImage_Unload(loaded);
        return frame;
    }
    bool Hidden(W& window, int part)
    {
        SceneNode* node = window.GetPartNode(part);
        return !node || window.GetShipScene()->IsNodeHidden(node);
    }
};

} // namespace

TEST_F(RunningSpaceship, TheGlobeOpensTheWindowWithTheShipBuiltOnce)
{
    CStratGame* game = StartWithShip(false);
    ASSERT_NE(game, nullptr);
    CInventory& ship = *game->spaceShip.GetInventory();

    W* window = OpenFromGlobe();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsHidden());
    EXPECT_TRUE(shell.game->GetGeosphereWnd()->IsHidden());
    ASSERT_TRUE(window->HasShipScene());
    EXPECT_EQ(window->GetModelLoads(), W::PART_COUNT);
    for (int part = 0; part < W::PART_COUNT; ++part)
        EXPECT_NE(window->GetPartNode(part), nullptr) << part;
    // No engine: the body and its rear capsule, no corridor, no modules.
    EXPECT_FALSE(Hidden(*window, W::P_BODY));
    EXPECT_FALSE(Hidden(*window, W::P_END0));
    EXPECT_TRUE(Hidden(*window, W::P_EXTRA));
    EXPECT_TRUE(Hidden(*window, W::P_ENGINE1));
    EXPECT_TRUE(Hidden(*window, W::P_CONTROL));
    EXPECT_TRUE(Hidden(*window, W::P_STORAGE0));
    CSpaceshipInventoryPanel* panel = window->GetInventoryPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->GetSlotContainer(34)->IsHidden());
    EXPECT_TRUE(panel->GetSlotContainer(37)->IsHidden());
    EXPECT_TRUE(window->Control("ButtonMyrmecolAssault")->IsDisabled());
    ASSERT_NO_FATAL_FAILURE(Picture("running-spaceship-empty", "spaceship-empty.tga"));
    // Where the corridor would be drawn, the view shows its background: the pixels that change when
    // the corridor alone is shown for a frame.
    CSceneObject* scene = window->GetShipScene();
    scene->UnhideNode(window->GetPartNode(W::P_EXTRA));
    Frames(1);
    ASSERT_NO_FATAL_FAILURE(Picture("running-spaceship-corridor", "spaceship-corridor.tga"));
    scene->HideNode(window->GetPartNode(W::P_EXTRA));
    const Frame empty = ReadFrame("spaceship-empty.tga"), corridor = ReadFrame("spaceship-corridor.tga");
    ASSERT_GT(empty.width, 0);
    ASSERT_EQ(corridor.width, empty.width);
    CGUIWnd* view = CGUIWnd::AsWnd(panel->FindChild("ControlViewPort"));
    ASSERT_NE(view, nullptr);
    const uint32_t background = empty.At(view->GetAbsoluteX() + 2, view->GetAbsoluteY() + 2);
    int corridorX = -1, corridorY = -1;
    for (int y = view->GetAbsoluteY(); y < view->GetAbsoluteY() + view->GetHeight() && corridorX < 0; ++y)
        for (int x = view->GetAbsoluteX(); x < view->GetAbsoluteX() + view->GetWidth(); ++x)
            if (empty.At(x, y) == background && corridor.At(x, y) != background) {
                corridorX = x, corridorY = y;
                break;
            }
    ASSERT_GE(corridorX, 0) << "the corridor covers no pixel of the background";

    // Escape goes back to the globe; the scene stays.
    EXPECT_EQ(window->OnKeyDown(W::KEY_ESCAPE, 0, 0), 0);
    ASSERT_TRUE(FramesUntil(CGameApp::asGeosphere));
    EXPECT_TRUE(window->IsHidden());
    EXPECT_TRUE(window->HasShipScene());

    // Both engines, the control centre, a stores module in each block and living quarters.
    ASSERT_TRUE(Fit(ship, "NMS Engines", 33));
    ASSERT_TRUE(Fit(ship, "NMS Engines", 34));
    ASSERT_TRUE(Fit(ship, "NMS Control centre", 35));
    ASSERT_TRUE(Fit(ship, "NMS Stores", 37, 0, 0));
    ASSERT_TRUE(Fit(ship, "NMS Living quarters", 37, 1, 0));
    ASSERT_TRUE(Fit(ship, "NMS Stores", 38, 1, 1));
    window = OpenFromGlobe();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetModelLoads(), W::PART_COUNT);   // built once
    EXPECT_FALSE(Hidden(*window, W::P_ENGINE1));
    EXPECT_FALSE(Hidden(*window, W::P_ENGINE2));
    EXPECT_FALSE(Hidden(*window, W::P_CONTROL));
    EXPECT_FALSE(Hidden(*window, W::P_EXTRA));
    EXPECT_FALSE(Hidden(*window, W::P_END1));
    EXPECT_TRUE(Hidden(*window, W::P_END0));
    EXPECT_FALSE(Hidden(*window, W::P_STORAGE0 + 0));
    EXPECT_TRUE(Hidden(*window, W::P_LIVING0 + 0));
    EXPECT_FALSE(Hidden(*window, W::P_LIVING0 + 1));
    EXPECT_FALSE(Hidden(*window, W::P_STORAGE0 + 7));
    EXPECT_TRUE(Hidden(*window, W::P_STORAGE0 + 4));
    EXPECT_EQ(game->spaceShip.storeCapacity, 2 * game->spaceShip.storeCapacityUnit);
    EXPECT_EQ(game->spaceShip.livingCapacity, game->spaceShip.livingCapacityUnit);
    EXPECT_FALSE(panel->GetSlotContainer(38)->IsHidden());
    EXPECT_NE(panel->GetSquare(1, 1, 38)->FindChild("ControlItem"), nullptr);
    ASSERT_NO_FATAL_FAILURE(Picture("running-spaceship-fitted", "spaceship-fitted.tga"));
    // With two engines that pixel shows the ship.
    EXPECT_NE(ReadFrame("spaceship-fitted.tga").At(corridorX, corridorY), background);

    // The shell's clean-up releases the view; the next showing builds it again.
    window->ReleaseView();
    EXPECT_FALSE(window->HasShipScene());
    window->Hide();
    window->Show();
    EXPECT_TRUE(window->HasShipScene());
    EXPECT_EQ(window->GetModelLoads(), 2 * W::PART_COUNT);
    EXPECT_FALSE(Hidden(*window, W::P_EXTRA));
}

TEST_F(RunningSpaceship, TheMouseFitsAStoresModuleIntoTheFirstBlock)
{
    CStratGame* game = StartWithShip(true);
    ASSERT_NE(game, nullptr);
    CInventory& ship = *game->spaceShip.GetInventory();
    // A stores module in the store, of a record made here as the shipped table has none yet.
    static Equipment stores;
    stores.name = "NMS Stores";
    stores.slotClass = 17;
    auto item = std::make_unique<CStoreItem>(&stores, 1, 1);
    item->name.SetText(olk::CWString(u"NMS Stores"));
    const int id = game->store.AddItem(std::move(item), 1);
    W* window = OpenFromGlobe();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->GetComponentsList()->GetItemCount(), 1);
    CGUIWnd* control = CGUIWnd::AsWnd(window->GetComponentsList()->GetItem(0)->FindChild("ControlItem"));
    CGUIWnd* square = window->GetInventoryPanel()->GetSquare(0, 0, 37);
    ASSERT_NO_FATAL_FAILURE(MouseDrag(control, square));
    EXPECT_EQ(ship.CountItemsInSlot(37), 1);
    EXPECT_EQ(game->spaceShip.storeCapacity, game->spaceShip.storeCapacityUnit);
    EXPECT_EQ(window->GetComponentsList()->GetItemCount(), 0);
    int index = 0;
    EXPECT_EQ(game->store.FindById(id, index)->GetCount(1), 0);
    EXPECT_EQ(control->GetParent(), square);
    EXPECT_FALSE(Hidden(*window, W::P_STORAGE0));
    ASSERT_NO_FATAL_FAILURE(Picture("running-spaceship-dropped", "spaceship-dropped.tga"));
    // The fitted engine is held: its container is disabled and passes the press to no one.
    CGUIWnd* engine = window->GetInventoryPanel()->GetSquare(0, 0, 33);
    ASSERT_NO_FATAL_FAILURE(MouseDrag(engine, window->GetInventoryPanel()->GetSquare(1, 0, 37), false));
    EXPECT_EQ(ship.CountItemsInSlot(33), 1);
    EXPECT_EQ(ship.CountItemsInSlot(37), 1);
    // The stores module moves on within its block.
    ASSERT_NO_FATAL_FAILURE(MouseDrag(square, window->GetInventoryPanel()->GetSquare(1, 0, 37)));
    ASSERT_EQ(ship.CountItemsInSlot(37), 1);
    EXPECT_EQ(ship.GetSlotEntry(0, 37)->posX, 1);
    EXPECT_EQ(control->GetParent(), window->GetInventoryPanel()->GetSquare(1, 0, 37));
}

TEST_F(RunningSpaceship, TheAssaultButtonPlaysTheAssaultVideo)
{
    CStratGame* game = StartWithShip(true);
    ASSERT_NE(game, nullptr);
    // A crew and cargo within the capacities of a stores module and living quarters.
    CInventory& ship = *game->spaceShip.GetInventory();
    ASSERT_TRUE(Fit(ship, "NMS Stores", 37, 0, 0));
    ASSERT_TRUE(Fit(ship, "NMS Living quarters", 37, 1, 0));
    CStratUnit* soldier = game->barracks.GetUnit(game->barracks.AddUnit(1, 1, 0));
    ASSERT_NE(soldier, nullptr);
    soldier->isShipped = true;
    // About 50 units of cargo from the first stored item that weighs something.
    CStoreItem* cargo = nullptr;
    for (const auto& entry : game->store.items)
        if (entry && entry->GetWeight() > 0.0f && entry->GetWeight() < 50000.0f && !entry->IsAmmo()) {
            cargo = entry.get();
            break;
        }
    ASSERT_NE(cargo, nullptr);
    cargo->SetCount(2, int(50000.0f / cargo->GetWeight()));
    W* window = OpenFromGlobe();
    ASSERT_NE(window, nullptr);
    EXPECT_GT(game->spaceShip.storeActual, 0);
    EXPECT_LE(game->spaceShip.storeActual, game->spaceShip.storeCapacity);
    CGUIWnd* assault = window->Control("ButtonMyrmecolAssault");
    EXPECT_FALSE(assault->IsDisabled());
    ASSERT_NO_FATAL_FAILURE(Picture("running-spaceship-ready", "spaceship-ready.tga"));
    window->OnMyrmecolAssault();
    EXPECT_TRUE(FramesUntil(CGameApp::asMyrmecolAssaultVideo));
    EXPECT_TRUE(window->IsHidden());
}
