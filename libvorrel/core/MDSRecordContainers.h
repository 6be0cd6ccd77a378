#pragma once

// The containers of the named records, written once for every element type: record arrays (a
// vector of records held by value), pointer arrays (a vector of owned pointers, null entries
// allowed), owned-pointer slots and fixed owned-pointer slots. An element type T has
//
//     int LoadSave(int flags, CMDSStream* stream, const char* fieldName, int mask);
//
// and is default-constructible. Elements receive the caller's flags and content mask and always an
// empty field name; a slot's object receives the slot's key as its field name.
//
// Loads: the key (-2), "ARRAY" / "PARRAY" (-4), the count (-5 when negative or more than the
// input left can hold, checked before anything is allocated), the elements (an element's failure
// gives -5 at once; what was read before stays), the closing token ("END_OF_" + key, checked only
// by a strict stream, -2). Without clear, elements below the count are reloaded in place and those
// beyond it are kept; with clear the vector is emptied first. Saves return 0, or -1 without a
// writer; an element's own result is ignored.

#include "libvorrel/core/MDSRecordFields.h"
#include "libvorrel/core/MDSStream.h"

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// ---- record arrays ----------------------------------------------------------------------------

template <class T>
int LoadRecordArrayField(int flags, CMDSStream* stream, const char* key, std::vector<T>& values,
                         int mask, bool clear)
{
    return mdsrec::LoadArrayElements(stream, key, mdsrec::MIN_RECORD_BYTES, values, clear,
                                     [&](T& element) {
                                         return element.LoadSave(flags, stream, "", mask);
                                     });
}

template <class T>
int SaveRecordArrayField(int flags, CMDSStream* stream, const char* key, std::vector<T>& values,
                         int mask)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteContainerHead(*writer, key, "ARRAY", values.size());
    writer->IncIndent();
    for (T& element : values)
        element.LoadSave(flags, stream, "", mask);
    writer->DecIndent();
    mdsrec::WriteContainerCloser(*writer, key, false);
    return MDS_OK;
}

// Load or save by the flags: load when lsLoad is set, else save when lsSave is set, else -1.
template <class T>
int LoadSaveRecordArrayField(int flags, CMDSStream* stream, const char* key,
                             std::vector<T>& values, int mask, bool clear)
{
    if (flags & lsLoad)
        return LoadRecordArrayField(flags, stream, key, values, mask, clear);
    if (flags & lsSave)
        return SaveRecordArrayField(flags, stream, key, values, mask);
    return MDS_NO_DIRECTION;
}

// ---- fixed-count record arrays -----------------------------------------------------------------

// n records held by value whose count the program fixes: the key, n and "ARRAY" begin a line on
// which the first element's opening continues; each element carries the array's key as its field
// name; no closing token follows (the line is ended after the last element). A load checks the
// key (-2), the count against n (-9), "ARRAY" (-4) and reads the elements in place; a failing
// element ends it with -1, the elements before it keeping what they read. Nothing is created or
// deleted.
template <class T>
int LoadFixedRecordArrayField(int flags, CMDSStream* stream, const char* key, T* values, int mask,
                              int n)
{
    if (int result = mdsrec::ReadFixedArrayHead(stream, key, n); result != MDS_OK)
        return result;
    for (int k = 0; k < n; ++k)
        if (values[k].LoadSave(flags, stream, key, mask) != MDS_OK)
            return MDS_NO_DIRECTION;
    return MDS_OK;
}

template <class T>
int SaveFixedRecordArrayField(int flags, CMDSStream* stream, const char* key, T* values, int mask,
                              int n)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteFixedArrayHead(*writer, key, n);
    for (int k = 0; k < n; ++k)
        if (values[k].LoadSave(flags, stream, key, mask) != MDS_OK)
            return MDS_NO_DIRECTION;
    writer->NewLine();
    return MDS_OK;
}

template <class T>
int LoadSaveFixedRecordArrayField(int flags, CMDSStream* stream, const char* key, T* values,
                                  int mask, int n)
{
    if (flags & lsLoad)
        return LoadFixedRecordArrayField(flags, stream, key, values, mask, n);
    if (flags & lsSave)
        return SaveFixedRecordArrayField(flags, stream, key, values, mask, n);
    return MDS_NO_DIRECTION;
}

// ---- owned-pointer slots ----------------------------------------------------------------------

// Holder is std::unique_ptr<T> or std::shared_ptr<T>. "PTR" 1 creates a missing object with
// create() and loads it; any other value deletes the held object and leaves the slot empty.
template <class Holder, class Create>
int LoadPointerField(int flags, CMDSStream* stream, const char* key, Holder& slot, int mask,
                     Create create)
{
    bool set = false;
    if (int result = mdsrec::ReadSlotHead(stream, set); result != MDS_OK)
        return result;
    if (!set) {
        slot.reset();
        return MDS_OK;
    }
    if (!slot)
        slot = create();
    return slot->LoadSave(flags, stream, key, mask);
}

template <class Holder>
int LoadPointerField(int flags, CMDSStream* stream, const char* key, Holder& slot, int mask)
{
    using T = typename Holder::element_type;
    return LoadPointerField(flags, stream, key, slot, mask, [] {
        if constexpr (std::is_same_v<Holder, std::shared_ptr<T>>)
            return std::make_shared<T>();   // the object and its holders' count in one allocation
        else
            return Holder(new T());
    });
}

// "PTR" 1 and the object's record with the key as field name, or "PTR" 0 alone.
template <class T>
int SavePointerField(int flags, CMDSStream* stream, const char* key, T* object, int mask)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteSlotHead(*writer, object != nullptr);
    return object ? object->LoadSave(flags, stream, key, mask) : MDS_OK;
}

template <class Holder>
int LoadSavePointerField(int flags, CMDSStream* stream, const char* key, Holder& slot, int mask)
{
    if (flags & lsLoad)
        return LoadPointerField(flags, stream, key, slot, mask);
    if (flags & lsSave)
        return SavePointerField(flags, stream, key, slot.get(), mask);
    return MDS_NO_DIRECTION;
}

// A slot whose object the owner creates with itself: a load never changes the slot. With "PTR" 1
// the record is read into the object, or into a scratch object that is discarded when the owner
// holds none; any other value leaves the object as it is.
template <class T>
int LoadFixedPointerField(int flags, CMDSStream* stream, const char* key, T* object, int mask)
{
    bool set = false;
    if (int result = mdsrec::ReadSlotHead(stream, set); result != MDS_OK)
        return result;
    if (!set)
        return MDS_OK;
    if (object)
        return object->LoadSave(flags, stream, key, mask);
    T scratch{};
    return scratch.LoadSave(flags, stream, key, mask);
}

template <class T>
int LoadSaveFixedPointerField(int flags, CMDSStream* stream, const char* key, T* object, int mask)
{
    if (flags & lsLoad)
        return LoadFixedPointerField(flags, stream, key, object, mask);
    if (flags & lsSave)
        return SavePointerField(flags, stream, key, object, mask);
    return MDS_NO_DIRECTION;
}

// ---- pointer arrays ---------------------------------------------------------------------------

// Entries beyond the vector's size start as a new object of the element class; an entry read as
// "PTR" 0 is deleted and stays (or is appended) as null.
template <class T>
int LoadPointerArrayField(int flags, CMDSStream* stream, const char* key,
                          std::vector<std::unique_ptr<T>>& values, int mask, bool clear)
{
    Loader* reader = mdsrec::ReaderOf(stream);
    if (!reader)
        return MDS_NO_DIRECTION;
    int result = mdsrec::ReadContainerHead(*reader, key, "PARRAY");
    if (result != MDS_OK)
        return result;
    int count = 0;
    if ((result = mdsrec::ReadElementCount(stream, mdsrec::MIN_SLOT_BYTES, count)) != MDS_OK)
        return result;
    if (clear)
        values.clear();
    for (int k = 0; k < count; ++k) {
        if (size_t(k) < values.size()) {
            if (LoadPointerField(flags, stream, "", values[size_t(k)], mask) != MDS_OK)
                return MDS_ELEMENT_FAILED;
        } else {
            std::unique_ptr<T> element = std::make_unique<T>();
            int loaded = LoadPointerField(flags, stream, "", element, mask);
            if (loaded != MDS_OK)
                return MDS_ELEMENT_FAILED;
            values.push_back(std::move(element));
        }
    }
    return mdsrec::ReadContainerCloser(stream, key);
}

template <class T>
int SavePointerArrayField(int flags, CMDSStream* stream, const char* key,
                          std::vector<std::unique_ptr<T>>& values, int mask)
{
    MDSOutStream* writer = mdsrec::WriterOf(stream);
    if (!writer)
        return MDS_NO_DIRECTION;
    mdsrec::WriteContainerHead(*writer, key, "PARRAY", values.size());
    writer->IncIndent();
    for (std::unique_ptr<T>& element : values)
        SavePointerField(flags, stream, "", element.get(), mask);
    writer->DecIndent();
    mdsrec::WriteContainerCloser(*writer, key, false);
    return MDS_OK;
}

template <class T>
int LoadSavePointerArrayField(int flags, CMDSStream* stream, const char* key,
                              std::vector<std::unique_ptr<T>>& values, int mask, bool clear)
{
    if (flags & lsLoad)
        return LoadPointerArrayField(flags, stream, key, values, mask, clear);
    if (flags & lsSave)
        return SavePointerArrayField(flags, stream, key, values, mask);
    return MDS_NO_DIRECTION;
}
