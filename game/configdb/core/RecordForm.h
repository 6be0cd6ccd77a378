#pragma once

// The one shape of every configuration row's LoadSave: the record frame when the flags ask for it,
// then the fields in their fixed order, each a keyword, a tag (INT, FLT or STR) and a value. The first
// field that fails ends the record: later fields are neither read nor written, and the record's code
// is that field's. A row's LoadSave reads as
//
//     RecordForm form(flags, stream, "SubRace", fieldName);
//     form.Int("id", id).Str("name", name);
//     if (form.Failed())
//         return form.Result();
//     if (flags & MDS_LOAD)
//         OnLoaded(passMask);
//     return form.Close();

#include "libvorrel/core/MDSRecords.h"

namespace olk { class CAString; }
class CMDSStream;

// Bit 0 of the pass mask: configuration content. Rows read and write nothing without it; the
// database loads with exactly this value, which also enables the derivation steps.
constexpr int CONFIG_CONTENT = 1;

class RecordForm
{
public:
    // Opens the record with BeginRecord when the flags have MDS_OPEN.
    RecordForm(int flags, CMDSStream* stream, const char* recordKey, const char* fieldName);

    RecordForm& Int(const char* keyword, int& value);
    RecordForm& Flt(const char* keyword, float& value);
    RecordForm& Str(const char* keyword, olk::CAString& value);
    // Any other step that yields a record code, such as a nested list.
    template <class Step>
    RecordForm& Then(Step&& step)
    {
        if (m_result == MDS_OK)
            m_result = step();
        return *this;
    }

    bool Failed() const { return m_result != MDS_OK; }
    int Result() const { return m_result; }
    int Flags() const { return m_flags; }
    CMDSStream* Stream() const { return m_stream; }

    // The record's code, closed with EndRecord when the flags have MDS_CLOSE and nothing failed.
    int Close();

private:
    int m_flags;
    CMDSStream* m_stream;
    const char* m_recordKey;
    int m_result = MDS_OK;
};
