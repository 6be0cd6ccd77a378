// The part objects of an item: ammunition, firearm and loading, self-charging ammunition, and the
// figures of weapons, ranged weapons, thrown weapons and armour.

#include "game/items/CItem.h"

#include "game/items/Equipment.h"
#include "game/items/ItemServices.h"

#include <cmath>
#include <cstring>

namespace {

// The melee figures of the use modes multiply by the same 30, so the two must change together.
constexpr int TICKS_PER_SECOND = 30;

// Seconds as ticks of the tactical clock, truncated; held inside the int range.
int Ticks(float seconds)
{
    // Example: 2.55 s is 76.5 and gives 76. The bounds matter because converting a float outside
    // the int range is undefined; 2147483520 is the largest float below 2 to the power 31.
    float ticks = seconds * float(TICKS_PER_SECOND);
    // NaN is unequal to itself; it would pass both range tests below and reach the conversion.
    if (!(ticks == ticks))
        return 0;
    if (ticks >= 2147483520.0f)
        return 2147483647;
    if (ticks <= -2147483648.0f)
        return -2147483647 - 1;
    return int(ticks);
}

// trunc(x x 100 + 0.5) is 0.
bool IsZeroHundredths(float x)
{
    // The truncation makes the zero band lopsided: 0.004 gives 0.9 and counts as zero, 0.006 gives
    // 1.1 and does not, while -0.01 gives -0.5 and still does.
    float hundredths = x * 100.0f + 0.5f;
    return hundredths > -1.0f && hundredths < 1.0f;
}

// ln(near / far) / (a - b), 0 where the formula has no value: equal distances or a ratio that is
// not positive.
float Decay(float numerator, float denominator, float a, float b)
{
    if (a == b || denominator == 0.0f)
        return 0.0f;
    float ratio = numerator / denominator;
    if (!(ratio > 0.0f) || std::isinf(ratio))
        return 0.0f;
    float decay = std::log(ratio) / (a - b);
    return std::isfinite(decay) ? decay : 0.0f;
}

// Counts from a save may be anything: products and sums are held inside the int range.
int ClampCount(long long value)
{
    // Callers widen to long long before they add or multiply; an int product would have overflowed
    // before it got here.
    if (value > 2147483647LL)
        return 2147483647;
    if (value < -2147483647LL - 1)
        return -2147483647 - 1;
    return int(value);
}

// Drops the fraction, so 12.5 shots count as 12, and turns a quotient too large for an int into
// the largest int.
int FloatToCount(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483520.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return int(value);
}

}   // namespace

// ---- ammunition state ------------------------------------------------------------------------

int CItemAmmoState::GetCaliber() const
{
    return m_record && m_record->ammo ? m_record->ammo->caliber : -1;
}

int CItemAmmoState::GetAmmoSoundType() const
{
    return m_record && m_record->ammo ? m_record->ammo->soundType : 14;
}

bool CItemAmmoState::IsOnePiece() const
{
    return m_record && m_record->ammo && m_record->ammo->onePiece;
}

int CItemAmmoState::GetQuantity() const
{
    return m_record && m_record->ammo ? m_record->ammo->quantity : 0;
}

// One-piece ammunition is full at quantity times its pieces, other ammunition at one pack's
// quantity, however many rounds are stacked.
int CItemAmmoState::GetFullRounds() const
{
    return IsOnePiece() ? GetAllPiecesRounds() : GetQuantity();
}

int CItemAmmoState::GetAllPiecesRounds() const
{
    return ClampCount((long long)GetQuantity() * pieceCount);
}

int CItemAmmoState::GetDisplayCount() const
{
    return IsOnePiece() ? pieceCount : rounds;
}

// For one-piece ammunition the pieces are counted in pieceCount and rounds is their common charge.
// Otherwise the packs are derived, rounded up: 65 rounds at quantity 30 give 94 / 30, so 3.
int CItemAmmoState::GetPieceCount() const
{
    if (IsOnePiece())
        return rounds <= 0 ? 0 : pieceCount;
    int quantity = GetQuantity();
    if (quantity <= 0)   // a pack of no rounds has no pieces to count
        return 0;
    return rounds <= 0 ? 0 : int(((long long)rounds + quantity - 1) / quantity);
}

// May give less than asked, so callers must use the returned number. count must not be negative:
// it would pass the clamp and raise rounds.
int CItemAmmoState::TakeRounds(int count)
{
    int taken = ClampToRounds(count);
    rounds -= taken;
    return taken;
}

int CItemAmmoState::ClampToRounds(int count) const
{
    return count < rounds ? count : rounds;
}

int CItemAmmoState::TakeAllRounds()
{
    int all = rounds;
    rounds = 0;
    return all;
}

// Counts other as a single piece, the form SplitIntoPieces produces, and adds its rounds to the
// common charge. other keeps its own rounds, so the caller has to dispose of it, as LoadOnePiece
// does.
void CItemAmmoState::MergeFrom(const CItemAmmoState& other)
{
    pieceCount = ClampCount((long long)pieceCount + 1);
    rounds = ClampCount((long long)rounds + other.rounds);
}

// Appends copies of the owner, full ones first and the remainder last: 65 rounds at quantity 30
// become 30, 30 and 5. This state is not reduced, so the original must be dropped afterwards or
// the rounds would exist twice. No rounds yield no pieces.
void CItemAmmoState::SplitIntoPieces(std::vector<std::unique_ptr<CItem>>& list) const
{
    if (!m_owner)
        return;
    int quantity = GetQuantity();
    int left = rounds;
    auto piece = [&](int piecesRounds) {
        auto copy = std::make_unique<CItem>(*m_owner);
        copy->ammoState.pieceCount = 1;
        copy->ammoState.rounds = piecesRounds;
        copy->InvalidateDisplayText();
        list.push_back(std::move(copy));
    };
    if (IsOnePiece()) {
        // Bounded by pieceCount as well as by the charge: 3 pieces of quantity 100 with 250 left
        // become 100, 100 and 50. A used-up piece is not made.
        for (int made = 0; left >= 1 && made < pieceCount; ++made) {
            int share = left < quantity ? left : quantity;
            if (share <= 0)
                break;
            piece(share);
            left -= share;
        }
        return;
    }
    if (quantity <= 0)
        return;
    int count = left <= 0 ? 0 : int(((long long)left + quantity - 1) / quantity);
    for (int i = 0; i < count; ++i) {
        int share = left < quantity ? left : quantity;
        piece(share);
        left -= share;
    }
}

// ---- firearm ---------------------------------------------------------------------------------

CItemFirearm::CItemFirearm(const CItemFirearm& other)
    : CItemPart(other),
      loadedAmmo(other.loadedAmmo ? std::make_unique<CItem>(*other.loadedAmmo) : nullptr)
{
}

CItemFirearm& CItemFirearm::operator=(const CItemFirearm& other)
{
    // The guard is needed: assigning to itself would destroy the ammunition before copying it.
    if (this != &other) {
        loadedAmmo.reset();
        loadedAmmo = other.loadedAmmo ? std::make_unique<CItem>(*other.loadedAmmo) : nullptr;
    }
    return *this;
}

CItemFirearm::~CItemFirearm() = default;

int CItemFirearm::GetCaliber() const
{
    return m_record && m_record->firearm ? m_record->firearm->caliber : -1;
}

int CItemFirearm::GetCapacity() const
{
    return m_record && m_record->firearm ? m_record->firearm->capacity : 0;
}

float CItemFirearm::Consumption() const
{
    return m_record && m_record->firearm ? m_record->firearm->consumption : 1.0f;
}

// Looks at this firearm's own caliber first, then down through attached firearms unless ownOnly is
// set. It asks about caliber alone, not about room.
bool CItemFirearm::Accepts(const CItem* ammo, bool ownOnly) const
{
    if (!ammo)
        return false;
    if (m_record && m_record->firearm && ammo->IsAmmo() &&
        ammo->ammoState.GetCaliber() == m_record->firearm->caliber)
        return true;
    if (ownOnly || !m_owner || !m_owner->IsReceptacle())
        return false;
    for (const std::unique_ptr<CItem>& item : m_owner->attachments.items)
        if (item && item->IsFirearm() && item->firearm.Accepts(ammo, false))
            return true;
    return false;
}

int CItemFirearm::GetRounds() const
{
    const CItem* loaded = loadedAmmo.get();
    if (!loaded || !loaded->IsAmmo())
        return 0;
    if (!loaded->ammoState.IsOnePiece())
        return loaded->ammoState.rounds;
    float consumption = Consumption();
    // A consumption of nothing would give endless shots; one round a shot then.
    if (!(consumption > 0.0f))
        return loaded->ammoState.rounds;
    // Shots, not charge: 250 at a consumption of 20 gives 12.
    return FloatToCount(float(loaded->ammoState.rounds) / consumption);
}

// Without ammunition the answer is 1, not 0. For one-piece ammunition it comes from the loaded
// pieces and not from the capacity: 3 pieces of quantity 100 at consumption 20 give 15 shots.
int CItemFirearm::GetMaxRounds() const
{
    const CItem* loaded = loadedAmmo.get();
    if (!loaded)
        return 1;
    if (loaded->ammoState.IsOnePiece()) {
        float consumption = Consumption();
        int all = loaded->ammoState.GetAllPiecesRounds();
        return consumption > 0.0f ? FloatToCount(float(all) / consumption) : all;
    }
    return GetCapacity();
}

float CItemFirearm::GetLoadedWeight() const
{
    return loadedAmmo ? loadedAmmo->GetWeight() : 0.0f;
}

int CItemFirearm::GetReloadTicks() const
{
    if (!m_record || !m_record->firearm)
        return TICKS_PER_SECOND;
    return m_record->firearm->reloadTime * TICKS_PER_SECOND;
}

int CItemFirearm::GetTotalLoadedPieces() const
{
    int pieces = loadedAmmo && loadedAmmo->IsAmmo() ? loadedAmmo->ammoState.GetPieceCount() : 0;
    if (m_owner)
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items)
            if (item && item->IsFirearm())
                pieces += item->firearm.GetTotalLoadedPieces();
    return pieces;
}

std::unique_ptr<CItem> CItemFirearm::TakeLoaded()
{
    if (m_owner)
        m_owner->InvalidateDisplayText();
    return std::move(loadedAmmo);
}

// count is in shots but the result is in rounds of the ammunition: 3 shots at consumption 20 ask
// for 60 and return 60, or less when less is left.
int CItemFirearm::TakeRounds(int count)
{
    if (GetRounds() == 0)
        return 0;
    if (!loadedAmmo || !loadedAmmo->IsAmmo())
        return -1;
    if (m_owner)
        m_owner->InvalidateDisplayText();
    int perShot = loadedAmmo->ammoState.IsOnePiece() ? FloatToCount(Consumption()) : 1;
    return loadedAmmo->ammoState.TakeRounds(ClampCount((long long)count * perShot));
}

// Tells how many shots the next use will fire, without taking them. With 20 a shot, 3 rounds a use
// and a charge of 45, the 60 wanted are cut to 45 and give 2 shots.
int CItemFirearm::RoundsForNextUse(bool fillWhenShort)
{
    if (GetRounds() == 0)
        return 0;
    if (!loadedAmmo || !loadedAmmo->IsAmmo())
        return -1;
    int perShot = loadedAmmo->ammoState.IsOnePiece() ? FloatToCount(Consumption()) : 1;
    const CItemWeapon* view = m_owner ? GetCurrentWeapon(*m_owner) : nullptr;
    int perUse = view ? view->GetRoundsPerUse() : 0;
    if (!view || perShot == 0)
        return 0;
    int rounds = loadedAmmo->ammoState.ClampToRounds(ClampCount((long long)perShot * perUse));
    if (fillWhenShort && rounds / perShot == 0)
        rounds = ClampCount((long long)perUse * perShot);
    return rounds / perShot;
}

std::unique_ptr<CItem> CItemFirearm::Load(std::unique_ptr<CItem> ammo)
{
    return FindAmmoReceptacle(*this, std::move(ammo));
}

// Here the capacity counts pieces, not rounds. A piece of the same kind is merged while there is
// room, and the given object is then destroyed. Otherwise a loaded charge good for a shot is
// exchanged when it is a single piece, and several pieces refuse the new one; a charge too low for
// a shot is discarded.
std::unique_ptr<CItem> CItemFirearm::LoadOnePiece(std::unique_ptr<CItem> ammo)
{
    CItem* loaded = loadedAmmo.get();
    if (loaded && loaded->ammoState.pieceCount < GetCapacity() &&
        loaded->GetTableIndex() == ammo->GetTableIndex() && loaded->GetRecord() == ammo->GetRecord()) {
        loaded->ammoState.MergeFrom(ammo->ammoState);
        loaded->InvalidateDisplayText();
        return nullptr;
    }
    if (loaded && float(loaded->ammoState.rounds) >= Consumption()) {
        if (loaded->ammoState.pieceCount != 1)
            return ammo;
        std::unique_ptr<CItem> old = std::move(loadedAmmo);
        loadedAmmo = std::move(ammo);
        return old;
    }
    loadedAmmo = std::move(ammo);
    return nullptr;
}

// Needs loaded ammunition, which FindAmmoReceptacle has checked. Equal records are pooled up to
// the capacity: 10 loaded and 25 given at capacity 30 leave 30 loaded and 5 returned. Different
// ammunition changes places with the loaded one, provided it fits whole; otherwise it comes back.
std::unique_ptr<CItem> CItemFirearm::LoadOntoLoaded(std::unique_ptr<CItem> ammo)
{
    CItem* loaded = loadedAmmo.get();
    int capacity = GetCapacity();
    if (loaded->GetRecordId() == ammo->GetRecordId()) {
        long long total = (long long)loaded->ammoState.rounds + ammo->ammoState.rounds;
        loaded->ammoState.rounds = int(total < capacity ? total : capacity);
        long long left = total - capacity;
        ammo->ammoState.rounds = int(left > 0 ? left : 0);
        loaded->InvalidateDisplayText();
        if (ammo->ammoState.rounds > 0) {
            ammo->InvalidateDisplayText();
            return ammo;
        }
        return nullptr;
    }
    if (capacity < ammo->ammoState.rounds)
        return ammo;
    std::unique_ptr<CItem> old = std::move(loadedAmmo);
    loadedAmmo = std::move(ammo);
    return old;
}

// Reached when nothing or a pack without rounds is loaded. An oversized pack is split: 50 rounds
// at capacity 30 load 30 and return a copy with 20.
std::unique_ptr<CItem> CItemFirearm::LoadReplace(std::unique_ptr<CItem> ammo)
{
    loadedAmmo.reset();   // nothing, or an empty pack
    int capacity = GetCapacity();
    std::unique_ptr<CItem> rest;
    if (capacity < ammo->ammoState.rounds) {
        rest = std::make_unique<CItem>(*ammo);
        rest->ammoState.rounds = ammo->ammoState.rounds - capacity;
        rest->InvalidateDisplayText();
        ammo->ammoState.rounds = capacity;
        ammo->InvalidateDisplayText();
    }
    loadedAmmo = std::move(ammo);
    return rest;
}

// Empties the firearm and those attached directly to it. The caller's list is cleared first,
// destroying what it held. Packs without rounds leave nothing behind, so false can also follow
// from unloading empty ones.
bool CItemFirearm::UnloadAllToList(std::vector<std::unique_ptr<CItem>>& list)
{
    list.clear();
    auto unloadInto = [&list](CItemFirearm& part) {
        std::unique_ptr<CItem> taken = part.TakeLoaded();
        if (taken)
            taken->ammoState.SplitIntoPieces(list);
    };
    unloadInto(*this);
    if (m_owner)
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items)
            if (item && item->IsFirearm())
                unloadInto(item->firearm);
    return !list.empty();
}

void CItemFirearm::Relink()
{
    if (loadedAmmo)
        loadedAmmo->Relink();
}

// Chooses the firearm that will take the ammunition, starting with the given one, then picks the
// way of loading. The result is what did not stay in: null, a remainder, the ammunition that was
// replaced, or the given one when it was refused.
std::unique_ptr<CItem> FindAmmoReceptacle(CItemFirearm& firearm, std::unique_ptr<CItem> ammo)
{
    if (!ammo || !ammo->IsAmmo())
        return ammo;
    CItemFirearm* target = &firearm;
    int caliber = ammo->ammoState.GetCaliber();
    // Down the attachments until a firearm of the ammunition's caliber is found.
    for (int depth = 0; target && target->GetCaliber() != caliber; ++depth) {
        CItem* owner = target->GetOwner();
        if (owner)
            owner->InvalidateDisplayText();
        CItemFirearm* next = nullptr;
        if (owner && owner->IsReceptacle())
            for (const std::unique_ptr<CItem>& item : owner->attachments.items)
                if (item && item->IsFirearm() && item->firearm.Accepts(ammo.get(), false)) {
                    // Accepts has searched the branch below this item, so the first hit leads to a
                    // matching caliber and the walk does not have to turn back.
                    next = &item->firearm;
                    break;
                }
        target = next;
    }
    // A part without a firearm record reports caliber -1, so equal calibers alone do not prove
    // that it can be loaded.
    if (!target || !target->GetRecord() || !target->GetRecord()->firearm)
        return ammo;
    if (CItem* owner = target->GetOwner())
        owner->InvalidateDisplayText();
    // Asked first because one-piece ammunition is limited by pieces, the others by rounds.
    if (ammo->ammoState.IsOnePiece())
        return target->LoadOnePiece(std::move(ammo));
    if (target->loadedAmmo && target->loadedAmmo->ammoState.rounds > 0)
        return target->LoadOntoLoaded(std::move(ammo));
    return target->LoadReplace(std::move(ammo));
}

// ---- self-charging ammunition ----------------------------------------------------------------

int CItemSelfammo::GetCapacity() const
{
    return m_record && m_record->selfammo ? m_record->selfammo->capacity : 0;
}

int CItemSelfammo::TakeCharge(int count)
{
    int taken = count < charge ? count : charge;
    charge -= taken;
    return taken;
}

// ---- weapon ----------------------------------------------------------------------------------

const SubMode* CItemWeapon::GetSubMode() const
{
    if (!m_record || !m_record->mode)
        return nullptr;
    const std::vector<SubMode>& list = m_record->mode->entries;
    return modeIndex >= 0 && size_t(modeIndex) < list.size() ? &list[size_t(modeIndex)] : nullptr;
}

const Influencer* CItemWeapon::GetInfluencer() const
{
    const SubMode* mode = GetSubMode();
    return mode ? mode->influencer.get() : nullptr;
}

const CItemWeapon* CItemWeapon::EligibleLoaded() const
{
    if (!m_owner || !m_owner->IsFirearm())
        return nullptr;
    const CItem* loaded = m_owner->firearm.loadedAmmo.get();
    return loaded && loaded->HasOwnEffect() ? &loaded->weapon : nullptr;
}

const CItemWeapon* CItemWeapon::ChainEnd() const
{
    const CItemWeapon* w = this;
    // A loaded item never holds its own weapon, but a broken save could nest items deeply; the
    // walk ends with the nesting.
    while (const CItemWeapon* next = w->EligibleLoaded())
        w = next;
    return w;
}

bool CItemWeapon::IsAuto() const
{
    const Influencer* inf = GetInfluencer();
    return inf && inf->isAuto;
}

// The innermost loaded effect decides, so the area kind can change with the ammunition; noChain
// asks for the weapon's own. GetEffect and GetImpactParticle work alike, whereas the damage kind
// is read from this weapon alone.
int CItemWeapon::GetAreaKind(bool noChain) const
{
    const Influencer* inf = (noChain ? this : ChainEnd())->GetInfluencer();
    return inf ? inf->areaKind : 0;
}

int CItemWeapon::GetDamageKind() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->damageKind : 0;
}

int CItemWeapon::GetEffect(bool noChain) const
{
    const Influencer* inf = (noChain ? this : ChainEnd())->GetInfluencer();
    return inf ? inf->effect : 0;
}

BasicModelBase* CItemWeapon::GetUseParticle() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->useParticle.get() : nullptr;
}

BasicModelBase* CItemWeapon::GetAimParticle() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->aimParticle.get() : nullptr;
}

BasicModelBase* CItemWeapon::GetImpactParticle(bool noChain) const
{
    const Influencer* inf = (noChain ? this : ChainEnd())->GetInfluencer();
    return inf ? inf->impactParticle.get() : nullptr;
}

int CItemWeapon::GetAttributeKind() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->attributeKind : 0;
}

int CItemWeapon::GetDetectionKind() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->detectionKind : 0;
}

int CItemWeapon::GetWeaponClass() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->weaponClass : 0;
}

int CItemWeapon::GetStanceKind() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->stanceKind : 0;
}

int CItemWeapon::GetUsageKind() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->usageKind : 0;
}

int CItemWeapon::GetRoundsPerUse() const
{
    const Influencer* inf = GetInfluencer();
    return inf ? inf->rounds : 0;
}

// The loaded ammunition's ticks act as a factor: 15 for the weapon and 2 for the ammunition give
// 30. A weapon without a time of its own takes the ammunition's ticks unchanged.
int CItemWeapon::GetUseTicks(bool noChain) const
{
    const Influencer* inf = GetInfluencer();
    int ticks = inf ? Ticks(inf->time) : 0;
    const CItemWeapon* loaded = noChain ? nullptr : EligibleLoaded();
    if (!loaded)
        return ticks;
    int loadedTicks = loaded->GetUseTicks(false);
    return ticks != 0 ? ticks * loadedTicks : loadedTicks;
}

// Multiplies along the chain, 2 by 4 giving 8, and returns at least 1, so a caller may divide by
// it.
int CItemWeapon::GetPellets() const
{
    const Influencer* inf = GetInfluencer();
    int pellets = inf ? inf->pellets : 0;
    if (const CItemWeapon* loaded = EligibleLoaded())
        pellets *= loaded->GetPellets();
    return pellets > 0 ? pellets : 1;
}

// Common path of strength, noise, light and infra, which pass the field to read. The own figure is
// multiplied by those of attached items marked Improve and by that of the loaded ammunition: 10
// with an improver of 1.2 and ammunition of 0.5 gives 6. A factor of 0 therefore wipes out the
// result.
float CItemWeapon::ChainedFigure(float Influencer::*field, bool noModifiers) const
{
    const Influencer* inf = GetInfluencer();
    float value = inf ? inf->*field : 0.0f;
    if (noModifiers)
        return value;
    if (m_owner && m_owner->IsReceptacle())
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items) {
            if (!item || !item->HasOwnEffect())
                continue;
            const Influencer* improver = item->weapon.GetInfluencer();
            if (improver && improver->isdamage == "Improve")
                value *= item->weapon.ChainedFigure(field, false);
        }
    if (const CItemWeapon* loaded = EligibleLoaded())
        value *= loaded->ChainedFigure(field, false);
    return value;
}

float CItemWeapon::GetStrength(bool noModifiers) const
{
    return ChainedFigure(&Influencer::strength, noModifiers);
}

float CItemWeapon::GetNoise(bool noModifiers) const
{
    return ChainedFigure(&Influencer::noise, noModifiers);
}

float CItemWeapon::GetLight(bool noModifiers) const
{
    return ChainedFigure(&Influencer::light, noModifiers);
}

float CItemWeapon::GetInfra(bool noModifiers) const
{
    return ChainedFigure(&Influencer::infra, noModifiers);
}

// A percentage: radius 1 is 100, an improver of 1.5 makes it 150 and ammunition of radius 2 makes
// it 300. Improvers count by their plain radius here, without the recursion of ChainedFigure.
float CItemWeapon::GetRadiusPercent(bool noModifiers) const
{
    const Influencer* inf = GetInfluencer();
    float r = inf ? inf->radius * 100.0f : 0.0f;
    if (noModifiers)
        return r;
    if (m_owner && m_owner->IsReceptacle())
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items) {
            if (!item || !item->HasOwnEffect())
                continue;
            const Influencer* improver = item->weapon.GetInfluencer();
            if (improver && improver->isdamage == "Improve")
                r *= improver->radius;
        }
    if (const CItemWeapon* loaded = EligibleLoaded()) {
        const Influencer* loadedInf = loaded->GetInfluencer();
        float plain = loadedInf ? loadedInf->radius : 0.0f;
        // A weapon without a radius counts as 100 percent, so the ammunition's radius holds by
        // itself instead of becoming 0.
        return plain * (r != 0.0f ? r : 100.0f);
    }
    return r;
}

// Solves the exponential for two distances, x and 1.25 x. For x = 4 that is ln(0.25 / 1.8) / (4 -
// 5), about 1.97.
float CItemWeapon::GetFalloffDecay() const
{
    float x = GetRadiusPercent(false) * 0.01f;
    // A radius of 0 would make both distances equal and the decay 0, hence the fallback of 3.
    if (IsZeroHundredths(x))
        x = 3.0f;
    return Decay(1.25f * x * 0.05f, x * 0.45f, x, 1.25f * x);
}

// Belongs with the decay of GetFalloffDecay and must replace a missing radius by the same 3. With
// that pair, scale * exp(-decay * x) is x again.
float CItemWeapon::GetFalloffScale(float decay) const
{
    float x = GetRadiusPercent(false) * 0.01f;
    if (IsZeroHundredths(x))
        x = 3.0f;
    return x * std::exp(x * decay);
}

// ---- ranged weapon ---------------------------------------------------------------------------

template <class Apply>
void CItemRangedStats::ForEachImprover(Apply apply) const
{
    // Visits the attached improvers and then loaded ammunition that is one, even when the owner is
    // no receptacle. Improvers attached to improvers are not followed.
    if (!m_owner)
        return;
    if (m_owner->IsReceptacle())
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items)
            if (item && item->IsRangeImprover())
                apply(*item->GetRecord()->rangeImprover);
    const CItem* loaded = m_owner->firearm.loadedAmmo.get();
    if (loaded && loaded->IsRangeImprover())
        apply(*loaded->GetRecord()->rangeImprover);
}

float CItemRangedStats::GetRangePercent(bool noModifiers) const
{
    if (!m_record || !m_record->ranged)
        return 0.0f;
    float range = m_record->ranged->range * 100.0f;
    if (!noModifiers)
        ForEachImprover([&](const RangeImprover& improver) { range *= improver.range; });
    return range;
}

float CItemRangedStats::GetAccuracyPercent(bool noModifiers) const
{
    if (!m_record || !m_record->ranged)
        return 0.0f;
    float range = GetRangePercent(noModifiers);
    float accuracy = m_record->ranged->accuracy * 100.0f;
    if (noModifiers)
        return accuracy;
    ForEachImprover([&](const RangeImprover& improver) { accuracy *= improver.accuracy; });
    // Improved accuracy may not pass the range: improvers that bring 1500 to 2250 with a range of
    // 2000 yield 1999. The plain figure is returned above without this limit.
    return accuracy > range ? range - 1.0f : accuracy;
}

float CItemRangedStats::GetRecoil(bool noModifiers) const
{
    if (!m_record || !m_record->ranged)
        return 0.0f;
    float recoil = m_record->ranged->recoil;
    if (!noModifiers)
        ForEachImprover([&](const RangeImprover& improver) { recoil *= improver.recoil; });
    return recoil;
}

int CItemRangedStats::GetAimTicks() const
{
    return m_record && m_record->ranged ? Ticks(m_record->ranged->time) : 0;
}

int CItemRangedStats::GetLongshotTicks() const
{
    return m_record && m_record->ranged ? Ticks(m_record->ranged->longshot) : 0;
}

int CItemRangedStats::GetTypeKind() const
{
    return m_record && m_record->ranged ? m_record->ranged->projectileKind : 0;
}

BasicModelBase* CItemRangedStats::GetFlightParticle() const
{
    return m_record && m_record->ranged ? m_record->ranged->flightParticle.get() : nullptr;
}

BasicModelBase* CItemRangedStats::GetTrailParticle() const
{
    return m_record && m_record->ranged ? m_record->ranged->trailParticle.get() : nullptr;
}

// Works on the record's plain range and accuracy, leaving improvers out. With the fallbacks 40 and
// 20 it is ln(2 / 9) / (20 - 40), about 0.075. Equal range and accuracy give 0.
float CItemRangedStats::GetFalloffDecay() const
{
    float range = m_record && m_record->ranged ? m_record->ranged->range : 0.0f;
    float accuracy = m_record && m_record->ranged ? m_record->ranged->accuracy : 0.0f;
    if (IsZeroHundredths(range))
        range = 40.0f;
    if (IsZeroHundredths(accuracy))
        accuracy = 20.0f;
    return Decay(range * 0.05f, accuracy * 0.45f, accuracy, range);
}

// Uses the same fallback accuracy as GetFalloffDecay, so that the pair fits together: 20 with the
// fallback decay gives 20 * exp(1.504), about 90.
float CItemRangedStats::GetFalloffScale(float decay) const
{
    float accuracy = m_record && m_record->ranged ? m_record->ranged->accuracy : 0.0f;
    if (IsZeroHundredths(accuracy))
        accuracy = 20.0f;
    return accuracy * std::exp(accuracy * decay);
}

// ---- thrown weapon and armour ----------------------------------------------------------------

float CItemThrown::GetThrowRangePercent() const
{
    return m_record && m_record->thrown ? m_record->thrown->range * 100.0f : 0.0f;
}

int CItemThrown::GetThrowSoundType() const
{
    return m_record && m_record->thrown ? m_record->thrown->soundType : 14;
}

float CItemArmour::GetProtection(int damageType) const
{
    if (!m_record || !m_record->armour)
        return 0.0f;
    const std::vector<float>& values = m_record->armour->protection;
    float value = damageType >= 0 && size_t(damageType) < values.size() ? values[size_t(damageType)] : 0.0f;
    if (m_owner)
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items)
            if (item && item->IsArmour())
                value *= item->armour.GetProtection(damageType);
    return value;
}

// Combines attached pieces like GetProtection, but starts from the record's MeanProtection.
float CItemArmour::GetClassProtection(int damageClass) const
{
    if (!m_record || !m_record->armour)
        return 0.0f;
    float value = m_record->armour->MeanProtection(damageClass);
    if (m_owner)
        for (const std::unique_ptr<CItem>& item : m_owner->attachments.items)
            if (item && item->IsArmour())
                value *= item->armour.GetClassProtection(damageClass);
    return value;
}

int CItemArmour::GetSoundMaterialKind() const
{
    return m_record && m_record->armour ? m_record->armour->soundMaterialKind : -1;
}

float CItemRangeImprover::GetRange() const
{
    return m_record && m_record->rangeImprover ? m_record->rangeImprover->range : 0.0f;
}

float CItemRangeImprover::GetAccuracy() const
{
    return m_record && m_record->rangeImprover ? m_record->rangeImprover->accuracy : 0.0f;
}

float CItemRangeImprover::GetRecoil() const
{
    return m_record && m_record->rangeImprover ? m_record->rangeImprover->recoil : 0.0f;
}

// One matching point is enough. Without an add-on record nothing fits.
bool CItemAddon::Accepts(int positionType) const
{
    if (!m_record || !m_record->addon)
        return false;
    for (int point : m_record->addon->addonPoints)
        if (point == positionType)
            return true;
    return false;
}
