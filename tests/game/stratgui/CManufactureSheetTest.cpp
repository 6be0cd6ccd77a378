// The manufacture page on the management window read from the tests' definition: what each unit
// queued or taken away costs or gives back, the low-resources refusal, the queue rows' times and
// piece counts, the ammunition list, and a game whose saved queues and stocks are out of range.

#include "game/stratgui/base/CManufactureSheet.h"
#include "tests/game/stratgui/SheetsTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>

namespace {

using namespace sheetstest;

// Fixture for tests that share a common shape: products, bases and stocks go into the world first,
// then Open fills the page's lists from them, and only then do rows get picked and buttons
// pressed. A test that checks a refusal or a bound overwrites the stocks set here before it opens
// the window.
class ManufactureSheet : public SheetFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the stocks set here belong to the world it prepares.
        // With 1000 of each kind, an expected stock is simply 1000 less what has been charged.
        SheetFixture::SetUp();
        world.Pool().human = 1000, world.Pool().cyborg = 1000, world.Pool().psionic = 1000;
    }
    CManufactureSheet& Sheet() { return window->GetManufactureSheet(); }
    // The arguments follow the order human, cyborg, psionic, the same order in which AddProduct
    // takes its costs. The checks are EXPECT, so one wrong kind does not hide the other two.
    void Stocks(int human, int cyber, int psionic)
    {
        EXPECT_EQ(world.Pool().human, human);
        EXPECT_EQ(world.Pool().cyborg, cyber);
        EXPECT_EQ(world.Pool().psionic, psionic);
    }
    // The player picks the product and presses Add.
    void Add(const char16_t* name)
    {
        // The pick works on the products now listed, so the factory has to be chosen first. It
        // also moves the selection from the queue to the product, which Add needs: the button is
        // off while a queue row is selected.
        Pick("ListboxProducts", name);
        Press("ButtonProdQueueAdd");
    }
    CBuildingType& Works() { return world.Type(WORKS); }
};

TEST_F(ManufactureSheet, APlayersBaseListsItsCompletedFactoryBesideTheIntrinsicOnes)
{
    // The base holds a laboratory too, and that one must not turn up among the factories.
    world.AddBase(AREA_PLAYER, {FORGE_BUILT, LAB_BUILT});
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    std::vector<std::u16string> shown = Names("ListboxFacts");
    // Sorted because only membership matters here. The expected names must therefore stand in code
    // unit order: Forge comes before Foundry, as r is less than u.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(shown, (std::vector<std::u16string>{u"Forge", u"Foundry", u"Works"}));
}

// Follows a single entry through its whole life. Rifle costs 10 human and 5 cyborg, so one unit
// leaves 990 and 995, three leave 970 and 985, and removing the entry brings both back to 1000.
TEST_F(ManufactureSheet, EachUnitIsChargedWhenQueuedAndRefundedWhenTakenAway)
{
    world.AddProduct("Rifle", WORKS, 10, 5, 0);
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    ASSERT_EQ(Names("ListboxFacts"), (std::vector<std::u16string>{u"Foundry", u"Works"}));
    Pick("ListboxFacts", u"Works");
    Add(u"Rifle");
    Stocks(990, 995, 1000);
    EXPECT_EQ(Names("ListboxQueueM"), std::vector<std::u16string>{u"Rifle"});
    // The queue was empty, so the entry is its head and goes into construction at once.
    EXPECT_TRUE(world.Product("Rifle").queued);
    EXPECT_TRUE(world.Product("Rifle").inConstruction);
    // The new row is selected: Plus is usable, Minus not at quantity 1.
    EXPECT_EQ(List("ListboxQueueM")->GetSelectedIndex(), 0);
    EXPECT_TRUE(Enabled("ButtonProdQueuePlus"));
    EXPECT_FALSE(Enabled("ButtonProdQueueMinus"));
    EXPECT_FALSE(Enabled("ButtonProdQueueAdd"));
    Press("ButtonProdQueuePlus");
    Press("ButtonProdQueuePlus");
    Stocks(970, 985, 1000);
    // The argument is the position in the queue, not a product. One unit came from Add and two
    // from Plus.
    EXPECT_EQ(Works().GetManufactureCount(0), 3);
    EXPECT_TRUE(Enabled("ButtonProdQueueMinus"));
    // The panels: the entry's cost times its quantity, and the stocks left.
    EXPECT_EQ(Amount("SheetManufacture", "PanelCost", "LabelHuman"), u"30");
    EXPECT_EQ(Amount("SheetManufacture", "PanelCost", "LabelCyber"), u"15");
    // The remaining panel must show the stock after the charge. Taking the entry's cost off it
    // once more would show 940.
    EXPECT_EQ(Amount("SheetManufacture", "PanelRemain", "LabelHuman"), u"970");
    // Removing takes out the entry with its whole quantity, so all three units are refunded, not
    // just one.
    Press("ButtonProdQueueRemove");
    Stocks(1000, 1000, 1000);
    EXPECT_TRUE(Works().manufactureQueue.empty());
    EXPECT_FALSE(world.Product("Rifle").queued);
    EXPECT_TRUE(Names("ListboxQueueM").empty());
}

// Two products with unlike costs make a mix-up visible: refunding all three units at Rifle's price
// would end at 1009 human instead of 1000.
TEST_F(ManufactureSheet, ClearRefundsEachEntryByItsOwnCosts)
{
    world.AddProduct("Rifle", WORKS, 10, 5, 0);
    world.AddProduct("Visor", WORKS, 1, 2, 7);
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    Pick("ListboxFacts", u"Works");
    Add(u"Rifle");
    Press("ButtonProdQueuePlus");
    Add(u"Visor");
    // Two Rifles cost 20, 10 and 0, and one Visor costs 1, 2 and 7. Together that is 21, 12 and 7
    // off the 1000 of each kind.
    Stocks(979, 988, 993);
    EXPECT_EQ(Names("ListboxQueueM"), (std::vector<std::u16string>{u"Rifle", u"Visor"}));
    Press("ButtonProdQueueClear");
    Stocks(1000, 1000, 1000);
    EXPECT_TRUE(Works().manufactureQueue.empty());
    EXPECT_TRUE(Names("ListboxQueueM").empty());
    EXPECT_FALSE(world.Product("Visor").queued);
}

// Runs a random mix of queue operations and checks one invariant after each step: for each kind,
// the stock plus the value of what is queued stays at the starting 1000. A unit charged twice,
// refunded twice or forgotten breaks the sum.
TEST_F(ManufactureSheet, StocksAndWhatStandsQueuedKeepTheirSumOverAnySequence)
{
    world.AddProduct("Rifle", WORKS, 10, 5, 0);
    world.AddProduct("Visor", WORKS, 1, 2, 7);
    world.AddProduct("Shell", WORKS, 3, 0, 1);
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    Pick("ListboxFacts", u"Works");
    // The seed is fixed, so a failing step number leads to the same sequence of operations on the
    // next run.
    std::mt19937 random(75);
    // Kind 0 is human, 1 cyborg and 2 psionic. The value uses the items' present costs, so it
    // matches what was charged only because no cost changes during this test.
    auto queuedValue = [&](int kind) {
        long long sum = 0;
        for (const CManufactureItem& entry : Works().manufactureQueue) {
            const int cost[3] = {entry.item->costHum, entry.item->costCyb, entry.item->costPsi};
            // The count is widened before it is multiplied, so the product is computed in long
            // long.
            sum += (long long)entry.count * cost[kind];
        }
        return sum;
    };
    const char16_t* products[3] = {u"Rifle", u"Visor", u"Shell"};
    for (int step = 0; step < 300; ++step) {
        // Read before the operation and used as the modulus for picking a row. The cases that use
        // it check for an empty queue first, as a remainder by zero is undefined.
        const int queueRows = List("ListboxQueueM")->GetItemCount();
        // Plus and Minus share two of the five cases, while Clear needs a second draw of one in
        // four and so comes up in about one step of twenty. That gives the queue time to grow.
        switch (random() % 5) {
        case 0: {
            // RowOf gives -1 for a product that is not listed, and the step then does nothing.
            const int row = RowOf("ListboxProducts", products[random() % 3]);
            if (row >= 0) {
                Pick("ListboxProducts", row);
                Press("ButtonProdQueueAdd");
            }
            break;
        }
        case 1:
        case 2:
            if (queueRows > 0) {
                Pick("ListboxQueueM", int(random() % unsigned(queueRows)));
                // Minus may be drawn for an entry of one unit as well. The quantity must then
                // stay, and with it the sum.
                Press(random() % 2 ? "ButtonProdQueuePlus" : "ButtonProdQueueMinus");
            }
            break;
        case 3:
            if (queueRows > 0) {
                Pick("ListboxQueueM", int(random() % unsigned(queueRows)));
                Press("ButtonProdQueueRemove");
            }
            break;
        default:
            if (random() % 4 == 0)
                Press("ButtonProdQueueClear");
            break;
        }
        // ASSERT ends the run at the first broken step, whose number is printed. Later steps would
        // only repeat the same difference.
        ASSERT_EQ(world.Pool().human + queuedValue(0), 1000) << step;
        ASSERT_EQ(world.Pool().cyborg + queuedValue(1), 1000) << step;
        ASSERT_EQ(world.Pool().psionic + queuedValue(2), 1000) << step;
        // The rows must match the queue one for one, as the next steps pick queue entries by their
        // row.
        ASSERT_EQ(List("ListboxQueueM")->GetItemCount(), int(Works().manufactureQueue.size())) << step;
    }
}

// Checks the refusal twice, on Add and on Plus. Each must pause the game, show one dialog and
// leave both the stock and the queue as they were.
TEST_F(ManufactureSheet, TooFewResourcesPauseAndTellAndChargeNothing)
{
    world.AddProduct("Rifle", WORKS, 10, 0, 0);
    world.AddProduct("Knife", WORKS, 1, 0, 0);
    services.texts["ManagementWnd/ID_CAPTION_LOW_RESOURCES"] = u"Low";
    services.texts["ManagementWnd/ID_BODY_LOW_RESOURCES_ITEM_PRODUCTION"] = u"Too little";
    // Starts from a running speed, since a game already at 0 could not show that the refusal
    // paused it.
    world.game->gameSpeedStep = 2;
    // One below Rifle's cost of 10, the nearest stock that must still be refused.
    world.Pool().human = 9;
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    Pick("ListboxFacts", u"Works");
    Add(u"Rifle");
    EXPECT_EQ(world.game->gameSpeedStep, 0);
    // Fatal on a wrong count, because the next lines index the first dialog.
    ASSERT_EQ(services.dialogs.size(), 1u);
    EXPECT_EQ(services.dialogs[0].flags, 1024);
    EXPECT_EQ(services.dialogs[0].kind, 4);
    EXPECT_EQ(services.dialogs[0].caption, u"Low");
    EXPECT_EQ(services.dialogs[0].body, u"Too little");
    EXPECT_EQ(world.Pool().human, 9);
    EXPECT_FALSE(world.Product("Rifle").queued);
    EXPECT_TRUE(Names("ListboxQueueM").empty());

    // Plus on an entry that now costs 10 with 9 left.
    world.Pool().human = 10;
    // Knife costs 1, so the 10 human become 9 and its row stays selected for the Plus below.
    Add(u"Knife");
    EXPECT_EQ(world.Pool().human, 9);
    // Raising the cost after queueing shows that Plus goes by the item's present cost, not by the
    // 1 paid for the first unit.
    world.Product("Knife").costHum = 10;
    // The first refusal left the speed at 0, so it is raised again to make the second pause
    // visible.
    world.game->gameSpeedStep = 1;
    Press("ButtonProdQueuePlus");
    EXPECT_EQ(world.game->gameSpeedStep, 0);
    ASSERT_EQ(services.dialogs.size(), 2u);
    EXPECT_EQ(services.dialogs[1].body, u"Too little");
    EXPECT_EQ(Works().GetManufactureCount(0), 1);
    EXPECT_EQ(world.Pool().human, 9);
}

TEST_F(ManufactureSheet, MinusIsUsableFromTwoAndNeverTakesTheLastUnit)
{
    world.AddProduct("Rifle", WORKS, 10, 0, 0);
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    Pick("ListboxFacts", u"Works");
    Add(u"Rifle");
    EXPECT_FALSE(Enabled("ButtonProdQueueMinus"));
    // The key and the direct call below get round the disabled button. The quantity must still
    // hold at 1, so the limit cannot rest on the button's state alone.
    window->OnKeyDown(CBaseManagementWnd::KEY_SUBTRACT, 0, 0);
    Sheet().OnMinus();
    EXPECT_EQ(Works().GetManufactureCount(0), 1);
    EXPECT_EQ(world.Pool().human, 990);
    Press("ButtonProdQueuePlus");
    EXPECT_TRUE(Enabled("ButtonProdQueueMinus"));
    // At two units the same key does work: the stock was 980 and gets 10 back.
    window->OnKeyDown(CBaseManagementWnd::KEY_SUBTRACT, 0, 0);
    EXPECT_EQ(Works().GetManufactureCount(0), 1);
    EXPECT_EQ(world.Pool().human, 990);
    EXPECT_FALSE(Enabled("ButtonProdQueueMinus"));
}

// Both products have ammunition of 20 and are queued three times, so only the one-piece flag
// separates them: Clip counts rounds, 3 x 20 = 60, while Slug counts units, 3.
TEST_F(ManufactureSheet, QueueRowsShowTimeAndPiecesForTheQuantity)
{
    Equipment& clip = world.AddProduct("Clip", WORKS, 1, 0, 0);
    clip.ammo = std::make_shared<Ammo>();
    clip.ammo->quantity = 20;
    clip.SetTime(0.5f);
    clip.Hold();
    Equipment& slug = world.AddProduct("Slug", WORKS, 1, 0, 0);
    slug.ammo = std::make_shared<Ammo>();
    slug.ammo->quantity = 20;
    slug.ammo->onePiece = true;
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    Pick("ListboxFacts", u"Works");
    // The order of the names fixes the rows read below: Clip is row 0 and Slug row 1.
    for (const char16_t* name : {u"Clip", u"Slug"}) {
        Add(name);
        Press("ButtonProdQueuePlus");
        Press("ButtonProdQueuePlus");
    }
    CGUIListBox* queue = List("ListboxQueueM");
    ASSERT_EQ(queue->GetItemCount(), 2);
    EXPECT_EQ(TextIn(queue->GetItem(0), "ControlProdNumQueued"), u"60");
    EXPECT_EQ(TextIn(queue->GetItem(1), "ControlProdNumQueued"), u"3");
    // The product itself keeps the time of a single unit. The row multiplies it: 3 x 0.5 is 1.5
    // days, shown as 1d 12h.
    EXPECT_FLOAT_EQ(world.Product("Clip").GetRemainingDays(), 0.5f);
    EXPECT_EQ(TextIn(queue->GetItem(0), "ControlProdETAQueued"), u"1d 12h");
}

// Five clips differ from one another in factory, caliber or whether they may be made at all. Only
// the two that fit the rifle's caliber and can be made may be offered, whichever factory they
// belong to.
TEST_F(ManufactureSheet, AmmunitionOfOtherFactoriesFitsTheSelectedWeapon)
{
    Equipment& rifle = world.AddProduct("Rifle", WORKS, 1, 0, 0);
    rifle.firearm = std::make_shared<Firearm>();
    rifle.firearm->caliber = 7;
    for (const char* name : {"Own clip", "Foundry clip", "Wrong clip", "Secret clip", "Unlinked clip"}) {
        // Compared as strings, since == on the two character pointers would compare addresses. The
        // flag is passed on inverted as the last argument of AddProduct.
        const bool secret = std::string(name) == "Secret clip";
        Equipment& clip = world.AddProduct(name, std::string(name) == "Own clip" ? WORKS : FOUNDRY, 1, 0, 0, !secret);
        clip.ammo = std::make_shared<Ammo>();
        clip.ammo->caliber = std::string(name) == "Wrong clip" ? 9 : 7;
        if (std::string(name) == "Unlinked clip")
            clip.mfgTechIndex = -1;
    }
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    Pick("ListboxFacts", u"Works");
    Pick("ListboxProducts", u"Rifle");
    // Own clip was created first but stands second, so the list is ordered by name and not by
    // creation.
    EXPECT_EQ(Names("ListboxAmmo"), (std::vector<std::u16string>{u"Foundry clip", u"Own clip"}));
    // The candidates are checked as well as the rows, so that a clip which merely fails to be
    // drawn would still be noticed.
    for (const Equipment* candidate : Sheet().GetAmmunitionCandidates()) {
        EXPECT_NE(candidate->name, "Secret clip");
        EXPECT_NE(candidate->name, "Unlinked clip");
    }
    // With all factories shown, the two clips must stay out of the product list too, not just out
    // of the ammunition.
    Press("ButtonAllFacts");
    for (const char16_t* hidden : {u"Secret clip", u"Unlinked clip"})
        EXPECT_EQ(RowOf("ListboxProducts", hidden), -1);

    // An add from the ammunition list goes to the ammunition's own factory.
    Pick("ListboxProducts", u"Rifle");
    Pick("ListboxAmmo", u"Foundry clip");
    Press("ButtonProdQueueAdd");
    ASSERT_EQ(world.Type(FOUNDRY).manufactureQueue.size(), 1u);
    EXPECT_EQ(world.Type(FOUNDRY).manufactureQueue[0].item, &world.Product("Foundry clip"));
    // Rifle belongs to Works, so an add that used the selected weapon or its factory would show up
    // here.
    EXPECT_TRUE(Works().manufactureQueue.empty());
    EXPECT_EQ(Names("ListboxQueueM"), std::vector<std::u16string>{u"Foundry clip"});
    EXPECT_EQ(world.Pool().human, 999);
}

TEST_F(ManufactureSheet, FiltersHideProductsByTheirStates)
{
    world.AddProduct("Ready", WORKS, 1, 0, 0);
    // AddProduct returns a reference to the stored product, so the flag set here is the one the
    // page reads.
    world.AddProduct("Stored", WORKS, 1, 0, 0).wasStored = true;
    Equipment& both = world.AddProduct("Both", WORKS, 1, 0, 0);
    both.wasStored = true, both.produced = true;
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    Press("ButtonAllFacts");
    EXPECT_EQ(Names("ListboxProducts"), (std::vector<std::u16string>{u"Both", u"Ready", u"Stored"}));
    // Row 2 is Stored, by the name order checked just above.
    EXPECT_EQ(IconIn(List("ListboxProducts")->GetItem(2), "ControlQueuedIcon"), "ProcessStored");
    for (const char* box : {"ProdCheckboxProduced", "ProdCheckboxStored", "ProdCheckboxReady"}) {
        SCOPED_TRACE(box);
        // Turns all filters on again. Otherwise the box switched off in the previous round would
        // still hide its products in this one.
        Press("ButtonAllProducts");
        CGUICheckBox::AsCheckBox(Control(box))->SetChecked(false, false);
        // Sent after the box has changed, so that the handler finds the new state.
        window->HandleEvent(box, CBaseManagementWnd::EV_CHECK, Control(box));
        const std::vector<std::u16string> shown = Names("ListboxProducts");
        const bool readyOff = std::string(box) == "ProdCheckboxReady";
        // A product with two states disappears as soon as either of their boxes is off, and the
        // Ready box does not touch it. Counting also catches a product that is listed twice.
        EXPECT_EQ(std::count(shown.begin(), shown.end(), u"Both"), readyOff ? 1 : 0);
        EXPECT_EQ(std::count(shown.begin(), shown.end(), u"Ready"), readyOff ? 0 : 1);
    }
}

// Opens the page on values that overflow plain int arithmetic, then runs the queue buttons over
// them. Counts below 1 must refund nothing, and stocks must stop at the int bounds instead of
// wrapping round.
TEST_F(ManufactureSheet, OutOfRangeSavedStateOpensAndRunsWithoutWrapping)
{
    world.AddProduct("Rifle", WORKS, 10, 5, 0);
    world.AddProduct("Visor", WORKS, 1, 2, 7);
    // No factory row stands for type 42, and the technology below has -1 as its laboratory type.
    // Both pages have to open in spite of them.
    world.AddProduct("Orphan", 42, 1, 1, 1);
    world.AddTechnology("Nowhere", -1);
    // What a save may hold: counts from -5 to the largest, stocks below zero.
    ASSERT_TRUE(Works().EnqueueManufacture(&world.Product("Rifle")));
    // Queued on the building type itself and not through the page, so nothing is charged and the
    // stocks set below stay exact.
    ASSERT_TRUE(Works().EnqueueManufacture(&world.Product("Visor")));
    Works().SetManufactureCount(0, -5);
    Works().SetManufactureCount(1, INT_MAX);
    world.Pool().human = -100, world.Pool().cyborg = INT_MAX - 3, world.Pool().psionic = INT_MIN + 2;
    Open(CBaseManagementWnd::PAGE_MANUFACTURE);
    // Leaving the page and coming back makes both sheets run over the damaged data.
    window->SelectSheet(CBaseManagementWnd::PAGE_RESEARCH);
    window->SelectSheet(CBaseManagementWnd::PAGE_MANUFACTURE);
    Pick("ListboxFacts", u"Works");
    ASSERT_EQ(List("ListboxQueueM")->GetItemCount(), 2);
    // The stored count is -5, but the row shows it as 0.
    EXPECT_EQ(TextIn(List("ListboxQueueM")->GetItem(0), "ControlProdNumQueued"), u"0");
    EXPECT_EQ(TextIn(List("ListboxQueueM")->GetItem(1), "ControlProdNumQueued"), u"2147483647");
    Pick("ListboxQueueM", 1);
    Press("ButtonProdQueuePlus");   // at the largest count nothing is added or charged
    EXPECT_EQ(Works().GetManufactureCount(1), INT_MAX);
    Pick("ListboxQueueM", 0);
    Press("ButtonProdQueueRemove");   // a count below 1 gives nothing back
    // Refunding -5 units as they stand would have changed human by -50 to -150, and cyborg by -25.
    Stocks(-100, INT_MAX - 3, INT_MIN + 2);
    Press("ButtonProdQueueClear");   // the largest count: the stocks stop at their bound
    // Only Visor is left, with INT_MAX units at 1, 2 and 7. Human becomes -100 + INT_MAX, which
    // still fits and must be exact. The other two sums pass INT_MAX and are held there.
    Stocks(INT_MAX - 100, INT_MAX, INT_MAX);
    EXPECT_TRUE(Works().manufactureQueue.empty());
    EXPECT_EQ(RowOf("ListboxProducts", u"Orphan"), -1);
}

} // namespace
