/*
 * Reads, writes and places the named attachment points of a model. A basic helper keeps the matrix
 * it was given, while a linked one rebuilds its matrix from its pivot and its link on each
 * SetTime. Both loaders select a keyword table and loop until the closing keyword, so the entries
 * between may come in any order. After BindSkeleton a linked helper follows its bone only from the
 * next SetTime on.
 */
#include "libvorrel/render/model/Helper.h"

#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/core/MemoryUsageReport.h"

namespace {
enum
{
    KW_BASIC_TYPE = 1,
    KW_BASIC_PIVOT = 2,
    KW_BASIC_END_OF_HELPER = 3,
};

// The same number stands for different words in the two tables: 2 is PIVOT for a basic helper but
// POINT for a linked one. Each Load and Save therefore selects its table before touching a
// keyword.
enum
{
    KW_TYPE = 1,
    KW_POINT = 2,
    KW_LINKINFO = 3,
    KW_PIVOT = 4,
    KW_END_OF_HELPER = 5,
};

KeywordTable& BasicKeywords()
{
    static KeywordTable table = {
        {KW_BASIC_TYPE, "TYPE"}, {KW_BASIC_PIVOT, "PIVOT"}, {KW_BASIC_END_OF_HELPER, "END_OF_HELPER"}};
    return table;
}

KeywordTable& LinkedKeywords()
{
    static KeywordTable table = {{KW_TYPE, "TYPE"},
                                 {KW_POINT, "POINT"},
                                 {KW_LINKINFO, "LINKINFO"},
                                 {KW_PIVOT, "PIVOT"},
                                 {KW_END_OF_HELPER, "END_OF_HELPER"}};
    return table;
}
}

Helper::Helper() = default;

Helper::Helper(const Helper& other) : m_kind(other.m_kind), m_matrix(other.m_matrix), m_name(other.m_name)
{
}

Helper::~Helper() = default;

void Helper::SetTime(float)
{
}

int Helper::BindSkeleton(const BasicSkeleton*)
{
    return -1;
}

void Helper::UnbindSkeleton()
{
}

void Helper::GetBoneNames(std::vector<olk::CAString>&) const
{
}

Helper* Helper::Clone() const
{
    return new Helper(*this);
}

// Name and matrix are gathered in locals and stored only at END_OF_HELPER, so a failed read leaves
// the helper as it was. Without a PIVOT the matrix becomes identity; with several, the last one
// counts.
int Helper::Load(Loader& loader)
{
    loader.SetKeywordTableIds(BasicKeywords());
    // A binary file gives no token for an empty name.
    olk::CAString helperName(loader.ReadToken());
    Matrix4 matrix = MATRIX4_IDENTITY;
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_BASIC_TYPE:
            // Read only to move past the number; the kind is fixed by the class.
            loader.ReadInt();
            break;
        case KW_BASIC_PIVOT:
            loader.ReadMatrix(matrix.m);
            break;
        case KW_BASIC_END_OF_HELPER:
            loader.ReadToken();
            m_name = helperName;
            m_matrix = matrix;
            return 0;
        default:
            return -1;
        }
    }
}

int Helper::Save(MDSOutStream& out) const
{
    out.SetKeywordTableIds(BasicKeywords());
    out.WriteStringLine(m_name.c_str());
    out.IncIndent();
    out.WriteKeywordInt(KW_BASIC_TYPE, m_kind);
    out.WriteKeyword(KW_BASIC_PIVOT);
    out.WriteMatrixLine(m_matrix.m);
    out.DecIndent();
    out.WriteKeywordString(KW_BASIC_END_OF_HELPER, m_name.c_str());
    return 0;
}

void Helper::ReportMemory(MemoryUsageReport& report) const
{
    report.Add(static_cast<uint32_t>(sizeof(Helper)), "Helper");
}

LinkedHelper::LinkedHelper()
{
    m_kind = KIND_LINKED;
}

LinkedHelper::LinkedHelper(const LinkedHelper& other)
    : Helper(other), m_pivot(other.m_pivot), m_linkInfo(other.m_linkInfo)
{
}

LinkedHelper::~LinkedHelper() = default;

void LinkedHelper::SetTime(float time)
{
    m_linkInfo.Update(time);
    // Starting again from the pivot keeps movement from adding up over calls. With the bone's
    // pivot at (0,10,0) and the bone now at (5,10,0), both unrotated, the skinning matrix is a
    // shift by (5,0,0), and a helper pivot at (0,12,0) lands at (5,12,0).
    m_matrix = m_pivot;
    // A link without bones (NONE) leaves the helper at its pivot.
    if (m_linkInfo.GetBoneCount() > 0)
        m_matrix.PostMultiply(m_linkInfo.GetSkinMatrix(0));
}

int LinkedHelper::BindSkeleton(const BasicSkeleton* skeleton)
{
    return m_linkInfo.BindBones(skeleton);
}

void LinkedHelper::UnbindSkeleton()
{
    m_linkInfo.Unbind();
}

void LinkedHelper::GetBoneNames(std::vector<olk::CAString>& names) const
{
    m_linkInfo.GetBoneNames(names);
}

Helper* LinkedHelper::Clone() const
{
    return new LinkedHelper(*this);
}

// Writes straight into the members, so after -1 the helper may be half filled and has to be
// dropped, as Model::LoadHelper does.
int LinkedHelper::Load(Loader& loader)
{
    loader.SetKeywordTableIds(LinkedKeywords());
    m_pivot = MATRIX4_IDENTITY;
    m_name = loader.ReadToken();
    for (;;) {
        switch (loader.ReadKeyword()) {
        case KW_TYPE:
            loader.ReadInt();
            break;
        case KW_LINKINFO:
            if (m_linkInfo.Load(loader) != 0)
                return -1;
            // The link's Load leaves its own table selected; without this the next keyword would
            // be looked up there.
            loader.SetKeywordTableIds(LinkedKeywords());
            break;
        case KW_PIVOT:
            loader.ReadMatrix(m_pivot.m);
            m_matrix = m_pivot;
            break;
        case KW_END_OF_HELPER:
            loader.ReadToken();
            return 0;
        default:
            return -1;
        }
    }
}

int LinkedHelper::Save(MDSOutStream& out) const
{
    out.SetKeywordTableIds(LinkedKeywords());
    out.WriteStringLine(m_name.c_str());
    out.IncIndent();
    out.WriteKeywordInt(KW_TYPE, m_kind);
    out.WriteKeyword(KW_PIVOT);
    out.WriteMatrixLine(m_pivot.m);
    out.WriteKeywordLine(KW_LINKINFO);
    // The link's result is held back so that the indent and the closing keyword are written even
    // when it is -1.
    const int result = m_linkInfo.Save(out);
    out.SetKeywordTableIds(LinkedKeywords());
    out.DecIndent();
    out.WriteKeywordString(KW_END_OF_HELPER, m_name.c_str());
    return result;
}

void LinkedHelper::ReportMemory(MemoryUsageReport& report) const
{
    Helper::ReportMemory(report);
    report.Add(static_cast<uint32_t>(sizeof(LinkedHelper) - sizeof(Helper) + m_linkInfo.GetAllocatedSize()),
               "Helper");
}
