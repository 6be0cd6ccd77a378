/*
 * Passes one configuration row through the MDS field functions and carries a single result code
 * from the constructor, through the chained field calls, to Close.
 */
#include "game/configdb/core/RecordForm.h"

#include "libvorrel/core/MDSRecordFields.h"

RecordForm::RecordForm(int flags, CMDSStream* stream, const char* recordKey, const char* fieldName)
    : m_flags(flags), m_stream(stream), m_recordKey(recordKey)
{
    // Without MDS_OPEN no frame is begun and m_result keeps its initial MDS_OK, so the field calls
    // still run.
    if (flags & MDS_OPEN)
        m_result = BeginRecord(flags, stream, recordKey, fieldName);
}

RecordForm& RecordForm::Int(const char* keyword, int& value)
{
    if (m_result == MDS_OK)
        m_result = SerializeIntField(m_flags, m_stream, keyword, &value);
    return *this;
}

RecordForm& RecordForm::Flt(const char* keyword, float& value)
{
    if (m_result == MDS_OK)
        m_result = LoadSaveFloatField(m_flags, m_stream, keyword, &value);
    return *this;
}

RecordForm& RecordForm::Str(const char* keyword, olk::CAString& value)
{
    if (m_result == MDS_OK)
        m_result = SerializeStringField(m_flags, m_stream, keyword, &value);
    return *this;
}

int RecordForm::Close()
{
    // A failed record skips EndRecord, so the first failing code reaches the caller unchanged.
    if (m_result != MDS_OK)
        return m_result;
    if (m_flags & MDS_CLOSE)
        return EndRecord(m_flags, m_stream, m_recordKey);
    return MDS_OK;
}
