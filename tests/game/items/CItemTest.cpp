// Item instances: creation and tags, display texts, equality rules, copies and their emitters,
// weights, abilities, relinking and the saved record "Item".
#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/multimedia/NewSoundEngine.h"
#include "tests/game/items/ItemTestSupport.h"
#include "tests/support/MDSTextStreams.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

using namespace itemtest;

namespace {

// Checks single item instances against the equipment records: how they are created, described,
// compared, copied, linked to a record and saved. Items come from the fixture's table by name, and
// LoadedRifle adds a magazine, so many tests follow one change through the rifle, its loaded
// ammunition and its attachments. The display text is cached inside the item, which is why several
// tests read it, change the contents and read it again. Tags come from a shared counter that SetUp
// resets, so expected tag numbers do not depend on which tests ran before.
class Items : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(table.loadResult, 0);
        CItem::ResetCreatedTags();
    }

    std::unique_ptr<CItem> Make(const char* name) { return table.Make(name); }

    // A rifle with a full magazine loaded.
    std::unique_ptr<CItem> LoadedRifle()
    {
        std::unique_ptr<CItem> rifle = Make("Assault rifle");
        // Load returns what it hands back, so null means the magazine was accepted. EXPECT is used
        // because ASSERT cannot stand in a function that returns a value.
        EXPECT_EQ(rifle->Load(Make("Rifle magazine")), nullptr);
        return rifle;
    }

    // Takes a non-const item because asking for the text may create the cached copy in it.
    std::string Text(CItem& item) { return Narrow(item.GetDisplayText().GetText()); }

    EquipmentFixture table;
};

TEST_F(Items, CreateItemCountsTagsFromTheRunTimeBaseAndTakesTheShapesSize)
{
    std::unique_ptr<CItem> first = Make("Assault rifle");
    std::unique_ptr<CItem> second = Make("Rifle magazine");
    EXPECT_EQ(first->tagId, 1005000);
    EXPECT_EQ(second->tagId, 1005001);
    EXPECT_EQ(first->width, 2);    // shape 1 is 4 x 2 halves
    EXPECT_EQ(first->height, 1);
    EXPECT_EQ(second->width, 1);
    EXPECT_EQ(second->ammoState.rounds, 30);   // a new pack is full
    EXPECT_EQ(CItem::CreateItemByName("Laser cannon"), nullptr);
    EXPECT_EQ(CItem::CreateItem(nullptr), nullptr);
    CItem::ResetCreatedTags();
    // The reset makes the medikit repeat the tag that the first rifle still bears: tags from this
    // counter are distinct only between resets.
    EXPECT_EQ(CItem::CreateItemByName("Medikit")->tagId, 1005000);
}

TEST_F(Items, DisplayTextShowsLoadedAmmunitionAndAttachments)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    EXPECT_EQ(Text(*rifle), "Assault rifle (Rifle magazine 30/30)");

    std::unique_ptr<CItem> empty = Make("Assault rifle");
    EXPECT_EQ(Text(*empty), "Assault rifle(no ammo)");

    std::unique_ptr<CItem> launcher = Make("Grenade launcher");
    std::unique_ptr<CItem> grenades = Make("Frag grenade");
    // With both counts at 4 the text reads 4(4)/6, a form the magazine's 30/30 does not have.
    grenades->ammoState.pieceCount = 4;
    grenades->ammoState.rounds = 4;
    EXPECT_EQ(launcher->Load(std::move(grenades)), nullptr);
    EXPECT_EQ(Text(*launcher), "Grenade launcher (Frag grenade 4(4)/6)");

    std::unique_ptr<CItem> drone = Make("Scout drone");
    // Null because hard point 1 was empty; ReplaceAt returns the item it displaces.
    EXPECT_EQ(drone->attachments.ReplaceAt(1, Make("Jet chassis")), nullptr);
    EXPECT_EQ(Text(*drone), "Scout drone<BR>Jet chassis");
    EXPECT_TRUE(drone->IsDroneBody());
    EXPECT_EQ(drone->GetDroneChassis(), drone->attachments.GetAt(1));
}

TEST_F(Items, DisplayTextFollowsChangesOfTheLoadedItem)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    EXPECT_EQ(Text(*rifle), "Assault rifle (Rifle magazine 30/30)");
    // TakeRounds answers how many rounds it took: 30 - 4 leaves 26. The text must follow without
    // the test invalidating it.
    EXPECT_EQ(rifle->firearm.TakeRounds(4), 4);
    EXPECT_EQ(Text(*rifle), "Assault rifle (Rifle magazine 26/30)");
    // The magazine comes out with its 26 rounds. On its own it shows just that number, without the
    // capacity it had in the rifle.
    std::unique_ptr<CItem> magazine = rifle->Unload();
    ASSERT_TRUE(magazine);
    EXPECT_EQ(Text(*rifle), "Assault rifle(no ammo)");
    EXPECT_EQ(Text(*magazine), "Rifle magazine (26)");
}

TEST_F(Items, TheCachedDataIsMadeOnFirstUseAndKeptUntilAChange)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    EXPECT_EQ(rifle->displayText, nullptr) << "nothing is made before it is asked for";
    // The pointer refers to text the item owns, so it must not be relied on once the item changes.
    // After TakeRounds the test fetches it again and compares the words, not the address.
    const olk::CLocString* first = rifle->GetCachedData();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, rifle->displayText.get());
    EXPECT_EQ(Narrow(first->GetText()), "Assault rifle (Rifle magazine 30/30)");
    EXPECT_EQ(rifle->GetCachedData(), first) << "kept, not made again";
    EXPECT_EQ(rifle->firearm.TakeRounds(1), 1);
    EXPECT_EQ(Narrow(rifle->GetCachedData()->GetText()), "Assault rifle (Rifle magazine 29/30)")
        << "a change of the loaded item makes it anew";
    CItem empty;
    ASSERT_NE(empty.GetCachedData(), nullptr) << "an item without a record has empty data";
    EXPECT_EQ(Narrow(empty.GetCachedData()->GetText()), "");
}

TEST_F(Items, TranslatedTextIsPlacedAsTextNeverUsedAsAFormat)
{
    // Used as a format, this text would make %s and %d read arguments nobody passed and %n write
    // through one. It has to come out letter for letter.
    table.services.texts["TeamManagementWnd/ID_NO_AMMO_TOOLTIP"] = "%s%n%d";
    std::unique_ptr<CItem> empty = Make("Assault rifle");
    EXPECT_EQ(Text(*empty), "Assault rifle(%s%n%d)");
    // A shown name with conversions is text as well.
    std::unique_ptr<CItem> rifle = LoadedRifle();
    rifle->firearm.loadedAmmo->name.SetText(olk::CWString(u"%s%s%n"));
    rifle->InvalidateDisplayText();
    EXPECT_EQ(Text(*rifle), "Assault rifle (%s%s%n 30/30)");
}

TEST_F(Items, StackingComparesContentsStoreComparesKindsAndAttachments)
{
    std::unique_ptr<CItem> empty = Make("Assault rifle");
    std::unique_ptr<CItem> loaded = LoadedRifle();
    // One loaded magazine is enough to keep two rifles from stacking, while the store ignores
    // ammunition with either value of the flag.
    EXPECT_FALSE(empty->SameForStacking(*loaded));
    EXPECT_TRUE(empty->SameForStore(*loaded, false));
    EXPECT_TRUE(empty->SameForStore(*loaded, true));
    std::unique_ptr<CItem> other = LoadedRifle();
    EXPECT_TRUE(loaded->SameForStacking(*other));
    // Stacking looks into the loaded item too: 29 rounds against 30 makes the rifles differ.
    other->firearm.loadedAmmo->ammoState.rounds = 29;
    EXPECT_FALSE(loaded->SameForStacking(*other));

    std::unique_ptr<CItem> scoped = Make("Assault rifle");
    scoped->attachments.ReplaceAt(1, Make("Long scope"));
    CItem copy(*scoped);
    EXPECT_FALSE(scoped->SameForStore(copy, false));   // any attachment fails the shallow test
    EXPECT_TRUE(scoped->SameForStore(copy, true));
    EXPECT_TRUE(scoped->SameForStacking(copy));
    // With the flag set the attachments are compared, so a scoped rifle is not the same kind as a
    // bare one.
    EXPECT_FALSE(scoped->SameForStore(*empty, true));
    EXPECT_FALSE(scoped->SameForStore(*Make("Medikit"), true));
}

TEST_F(Items, CopiesAreDeepAndShareTheEmitterByReference)
{
    NewSoundEngine engine;
    ASSERT_TRUE(engine.Init(nullptr));   // OpenAL Soft's null device
    // Must be set before CreateEmitter, since items reach the sound engine through the services.
    table.services.engine = &engine;
    // The engine numbers emitters from 0, which items read as none; the game's own emitters come
    // first.
    int shared = engine.CreateEmitter(true);
    {
        // The nested blocks fix when each item dies, so that the reference count can be checked
        // after each step and no item outlives the engine.
        std::unique_ptr<CItem> rifle = LoadedRifle();
        rifle->CreateEmitter();
        ASSERT_NE(rifle->emitter, 0);
        ASSERT_NE(engine.GetEmitter(rifle->emitter), nullptr);
        EXPECT_EQ(engine.GetEmitter(rifle->emitter)->groupMask, 8);
        EXPECT_FLOAT_EQ(engine.GetEmitter(rifle->emitter)->referenceDistance, 1000.0f);
        EXPECT_FLOAT_EQ(engine.GetEmitter(rifle->emitter)->maxDistance, 9000.0f);
        {
            // The rifle holds one reference, the copy makes it 2 and the assigned item 3. Leaving
            // this block drops both and brings it back to 1.
            auto copy = std::make_unique<CItem>(*rifle);
            EXPECT_EQ(copy->emitter, rifle->emitter);
            EXPECT_EQ(engine.GetEmitter(rifle->emitter)->referenceCount, 2u);
            ASSERT_TRUE(copy->firearm.loadedAmmo);
            EXPECT_NE(copy->firearm.loadedAmmo.get(), rifle->firearm.loadedAmmo.get());
            // The copied firearm must point at the copy. Had it kept the rifle as owner, the
            // pointer would dangle once the rifle was gone.
            EXPECT_EQ(copy->firearm.GetOwner(), copy.get());
            EXPECT_EQ(copy->tagId, rifle->tagId);
            CItem assigned;
            assigned = *copy;
            EXPECT_EQ(engine.GetEmitter(rifle->emitter)->referenceCount, 3u);
        }
        ASSERT_TRUE(engine.IsValidEmitter(rifle->emitter));
        EXPECT_EQ(engine.GetEmitter(rifle->emitter)->referenceCount, 1u);
        engine.SetEmitterPosition(rifle->emitter, std::array<float, 3>{1, 2, 3}.data());
        EXPECT_TRUE(engine.ApplyEmitter(rifle->emitter));
        // Kept aside because the field disappears with the rifle, whose reference is the last one
        // and takes the emitter with it.
        int id = rifle->emitter;
        rifle.reset();
        EXPECT_FALSE(engine.IsValidEmitter(id));
    }
    engine.ReleaseEmitter(shared);
    // The engine is a local and the table outlives it, so the services must drop the pointer
    // before the test returns.
    table.services.engine = nullptr;
    engine.Shutdown();
}

TEST_F(Items, AssignmentKeepsTheOwnNameAndRefillsSelfCharge)
{
    std::unique_ptr<CItem> pistol = Make("Plasma pistol");
    EXPECT_EQ(pistol->selfammo.charge, 20);
    // 20 - 15 leaves 5. Assignment refills the target to 20, while the copy constructor below
    // keeps the 5.
    pistol->selfammo.TakeCharge(15);
    CItem target;
    target.name.SetText(olk::CWString(u"Mine"));
    target = *pistol;
    EXPECT_EQ(target.selfammo.charge, 20);
    EXPECT_EQ(Narrow(target.name.GetText()), "Mine");
    EXPECT_EQ(target.GetRecord(), pistol->GetRecord());
    CItem copy(*pistol);
    EXPECT_EQ(copy.selfammo.charge, 5);
}

TEST_F(Items, WeightAbilitiesAndPartsAnswerFromTheRecord)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    // The loaded magazine and the scope count towards the rifle's weight: 4.5 in all.
    EXPECT_FLOAT_EQ(rifle->GetWeight(), 3.5f + 0.5f + 0.5f);
    EXPECT_EQ(rifle->CollectRequiredAbilities(), std::vector<int>{3});
    EXPECT_TRUE(rifle->IsTwoHanded());
    EXPECT_TRUE(rifle->HasFirearmAnywhere());
    EXPECT_TRUE(rifle->HasAttachedItems());
    // The scope at hard point 1 does not count as a muzzle item; the compensator at point 0 does.
    EXPECT_EQ(rifle->GetMuzzleItem(), nullptr);
    rifle->attachments.ReplaceAt(0, Make("Compensator"));
    EXPECT_EQ(rifle->GetMuzzleItem(), rifle->attachments.GetAt(0));
    EXPECT_EQ(rifle->GetLoadedItem(), rifle->firearm.loadedAmmo.get());

    // "No training" is left out, and an ability two attachments need is listed once.
    std::unique_ptr<CItem> drone = Make("Scout drone");
    drone->attachments.ReplaceAt(0, Make("Browning knife"));
    drone->attachments.ReplaceAt(1, Make("Browning knife"));
    EXPECT_EQ(drone->CollectRequiredAbilities(), std::vector<int>{2});

    CItem none;
    EXPECT_FALSE(none.IsTwoHanded());
    EXPECT_EQ(none.GetRecordId(), -1);
    EXPECT_TRUE(Make("Heavy armour")->IsHeavyArmour());
    EXPECT_FALSE(Make("Combat helmet")->IsHeavyArmour());
    EXPECT_TRUE(Make("Frag grenade")->HasOwnEffect());
    EXPECT_FALSE(rifle->HasOwnEffect());
}

TEST_F(Items, DefaultWeaponModeIsTheFirstOwnEffectOrStays)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");   // single and burst: no own effect
    EXPECT_EQ(rifle->weapon.modeIndex, 0);
    // Set to 1 so that a mode left alone can be told from one put back to 0. Neither of the
    // rifle's modes is an own effect, so it stays.
    rifle->weapon.modeIndex = 1;
    rifle->SelectDefaultWeaponMode();
    EXPECT_EQ(rifle->weapon.modeIndex, 1);
    std::unique_ptr<CItem> grenade = Make("Frag grenade");
    EXPECT_EQ(grenade->weapon.modeIndex, 0);
    EXPECT_EQ(grenade->modes.GetCount(), 1);   // the own effect is no mode of use
}

TEST_F(Items, ModelSignatureChangesWithTheAttachments)
{
    std::unique_ptr<CItem> rifle = Make("Assault rifle");
    int bare = rifle->GetModelSignature();
    EXPECT_EQ(bare, rifle->GetModelSignature());
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    EXPECT_NE(bare, rifle->GetModelSignature());
    CItem none;
    // Even an item without a record gets a signature within 0..9,999,999.
    EXPECT_GE(none.GetModelSignature(), 0);
    EXPECT_LT(none.GetModelSignature(), 10000000);
}

TEST_F(Items, RelinkOfAnUnknownNameIsReportedAndKeepsTheItemUnresolved)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    // Writing the name alone leaves the old record in place until Relink looks the new name up.
    rifle->definitionName = "Laser cannon";
    EXPECT_FALSE(rifle->Relink());   // no log facility: the report returns
    EXPECT_EQ(rifle->GetRecord(), nullptr);
    EXPECT_STREQ(rifle->definitionName.c_str(), "Laser cannon");
    EXPECT_EQ(Text(*rifle), "");
    // The failure stays with the rifle: its magazine is kept and still has its own record.
    ASSERT_TRUE(rifle->firearm.loadedAmmo);
    EXPECT_EQ(rifle->firearm.loadedAmmo->GetRecord(), &table.Row("Rifle magazine"));
    // Since the name and contents survived, a known name and a second Relink restore the record
    // and both modes.
    rifle->definitionName = "Assault rifle";
    EXPECT_TRUE(rifle->Relink());
    EXPECT_EQ(rifle->GetRecord(), &table.Row("Assault rifle"));
    EXPECT_EQ(rifle->modes.GetCount(), 2);
}

TEST_F(Items, ItemRecordOfAScopedLoadedRifleRoundTrips)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    rifle->firearm.TakeRounds(7);
    // The omega is U+03A9, and the narrowed text below holds just its low byte, A9. That is why
    // the wide texts are compared as well.
    rifle->name.SetText(olk::CWString(u"Old \u03A9"));
    rifle->modes.SelectMode(1);
    // Taken before saving, with 30 - 7 = 23 rounds left, so the loaded item is measured against
    // the state that was written.
    std::string before = Text(*rifle);
    std::string saved =
        mdstest::WriteText([&](CMDSStream* s) { rifle->LoadSave(lsSave | lsOpen | lsClose, s, "Item", lsmState); });

    CItem back;
    mdstest::Reading in(saved, true);
    // Zero means success. Loading also resolves the record by itself, as no Relink call follows,
    // and it restores the saved tags instead of drawing new ones.
    ASSERT_EQ(back.LoadSave(lsLoad | lsOpen | lsClose, &in.stream, "Item", lsmState), 0);
    EXPECT_EQ(Text(back), before);
    EXPECT_EQ(before, "Old \xA9 (Rifle magazine 23/30)<BR>Long scope");
    EXPECT_TRUE(back.GetDisplayText().GetText() == rifle->GetDisplayText().GetText());
    EXPECT_EQ(back.tagId, rifle->tagId);
    EXPECT_EQ(back.width, 2);
    EXPECT_EQ(back.GetRecord(), rifle->GetRecord());
    ASSERT_TRUE(back.firearm.loadedAmmo);
    EXPECT_EQ(back.firearm.loadedAmmo->tagId, rifle->firearm.loadedAmmo->tagId);
    ASSERT_EQ(back.attachments.GetCount(), 3);
    ASSERT_TRUE(back.attachments.GetAt(1));
    EXPECT_EQ(back.attachments.GetAt(1)->tagId, rifle->attachments.GetAt(1)->tagId);
    EXPECT_EQ(back.modes.currentMode, 1);
    EXPECT_TRUE(back.SameForStacking(*rifle));
}

TEST_F(Items, RestampGivesContentsNewTagsFromTheCounter)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    rifle->attachments.ReplaceAt(2, Make("Grenade launcher"));
    // Put straight into the field, without going through Load, to give the attachment contents of
    // its own.
    rifle->attachments.GetAt(2)->firearm.loadedAmmo = Make("Frag grenade");
    // The counter is raised before each use, so 40 gives 41 first. The order is the rifle's
    // magazine, then the launcher, then the grenade inside it; the rifle keeps its own tag.
    table.services.itemIdCounter = 40;
    int own = rifle->tagId;
    rifle->RestampTags();
    EXPECT_EQ(rifle->tagId, own);
    EXPECT_EQ(rifle->firearm.loadedAmmo->tagId, 41);
    EXPECT_EQ(rifle->attachments.GetAt(2)->tagId, 42);
    EXPECT_EQ(rifle->attachments.GetAt(2)->firearm.loadedAmmo->tagId, 43);
}

TEST_F(Items, MarkFlagReachesLoadedAndAttachedItems)
{
    std::unique_ptr<CItem> rifle = LoadedRifle();
    rifle->attachments.ReplaceAt(1, Make("Long scope"));
    // One call on the rifle has to pass the value on through both holders, the firearm's loaded
    // item and the attachment list.
    rifle->SetMarkFlagAll(false);
    EXPECT_FALSE(rifle->markFlag);
    EXPECT_FALSE(rifle->firearm.loadedAmmo->markFlag);
    EXPECT_FALSE(rifle->attachments.GetAt(1)->markFlag);
}

}   // namespace
