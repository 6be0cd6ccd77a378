/*
 * Holds what the kinds of animation share: their description, its default getters and the clock
 * arithmetic.
 */
#include "libvorrel/render/texanim/TexAnimBasic.h"

#include "libvorrel/core/MemoryUsageReport.h"
#include "libvorrel/render/texanim/TexAnimManager.h"
#include "olk/LogFacility.h"

#include <cmath>

TexAnimBasic::TexAnimBasic(TexAnimManager* manager, int kind)
    : m_kind(kind), m_manager(manager), m_desc(manager ? manager->GetTextureManager() : nullptr)
{
}

TexAnimBasic::~TexAnimBasic() = default;

const TextureDesc& TexAnimBasic::GetDesc() const
{
    return m_desc;
}

const TextureDesc& TexAnimBasic::GetStageDesc() const
{
    return m_desc;
}

void TexAnimBasic::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(sizeof(TexAnimBasic), "TexAnimBasic");
}

void TexAnimBasic::GetDescription(TextureDesc* out) const
{
    if (!out) {
        OLK_REPORT("descOut");
        return;
    }
    out->Assign(m_desc);
}

// With time 90, length 100 and step 20 the clock goes to 110, wraps to 10 and returns true.
bool TexAnimBasic::AdvanceClock(float& time, float length, float step)
{
    time += step;
    if (!(time >= length))
        return false;
    // fmod by a zero length would give NaN, hence the separate 0.
    time = length > 0.0f ? std::fmod(time, length) : 0.0f;
    return true;
}
