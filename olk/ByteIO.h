#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Little-endian loads and stores of fixed-width values, and a bounds-checked reader and a growing
// writer over bytes in memory. Every binary file format of the program reads and writes its fields
// through these, one field at a time, so that layouts never depend on the compiler's structs.
//
// ByteReader never reads outside its span. A read that does not fit puts the reader into a failed
// state: it returns false, leaves its output zero, and every later read fails too, so a parser can
// read a whole header and check Ok() once. Counts read from a file are checked against the bytes
// left with Fits() before anything is allocated for them.
namespace olk {

inline uint16_t LoadU16LE(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t LoadU32LE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline uint64_t LoadU64LE(const uint8_t* p) { return uint64_t(LoadU32LE(p)) | (uint64_t(LoadU32LE(p + 4)) << 32); }
inline int16_t LoadI16LE(const uint8_t* p) { return int16_t(LoadU16LE(p)); }
inline int32_t LoadI32LE(const uint8_t* p) { return int32_t(LoadU32LE(p)); }
inline int64_t LoadI64LE(const uint8_t* p) { return int64_t(LoadU64LE(p)); }
inline float LoadF32LE(const uint8_t* p)
{
    const uint32_t bits = LoadU32LE(p);
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}
inline double LoadF64LE(const uint8_t* p)
{
    const uint64_t bits = LoadU64LE(p);
    double value;
    std::memcpy(&value, &bits, 8);
    return value;
}

inline void StoreU16LE(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void StoreU32LE(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline void StoreU64LE(uint8_t* p, uint64_t v)
{
    StoreU32LE(p, uint32_t(v));
    StoreU32LE(p + 4, uint32_t(v >> 32));
}
inline void StoreI16LE(uint8_t* p, int16_t v) { StoreU16LE(p, uint16_t(v)); }
inline void StoreI32LE(uint8_t* p, int32_t v) { StoreU32LE(p, uint32_t(v)); }
inline void StoreI64LE(uint8_t* p, int64_t v) { StoreU64LE(p, uint64_t(v)); }
inline void StoreF32LE(uint8_t* p, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    StoreU32LE(p, bits);
}
inline void StoreF64LE(uint8_t* p, double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    StoreU64LE(p, bits);
}

class ByteReader
{
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : m_data(static_cast<const uint8_t*>(data)), m_size(data ? size : 0) {}

    size_t Size() const { return m_size; }
    size_t Offset() const { return m_offset; }
    size_t BytesLeft() const { return m_failed ? 0 : m_size - m_offset; }
    bool Ok() const { return !m_failed; }
    bool Failed() const { return m_failed; }
    bool AtEnd() const { return BytesLeft() == 0; }
    void Fail() { m_failed = true; }

    // True when count elements of elementSize bytes each are still there (no overflow).
    bool Fits(uint64_t count, size_t elementSize = 1) const
    {
        if (m_failed)
            return false;
        if (elementSize == 0)
            return true;
        return count <= BytesLeft() / elementSize;
    }

    // The next n bytes, or nullptr (and the failed state) when fewer are left.
    const uint8_t* Take(size_t n)
    {
        if (!Fits(n)) {
            m_failed = true;
            return nullptr;
        }
        const uint8_t* p = m_data + m_offset;
        m_offset += n;
        return p;
    }
    // The bytes from the current offset on, without moving.
    const uint8_t* Peek() const { return m_failed ? nullptr : m_data + m_offset; }

    bool Skip(size_t n)
    {
        if (!Fits(n)) {
            m_failed = true;
            return false;
        }
        m_offset += n;
        return true;
    }
    bool Seek(size_t offset)   // absolute, from the start of the span
    {
        if (m_failed || offset > m_size) {
            m_failed = true;
            return false;
        }
        m_offset = offset;
        return true;
    }

    bool ReadBytes(void* out, size_t n)
    {
        if (!Fits(n)) {
            m_failed = true;
            if (n > 0)
                std::memset(out, 0, n);
            return false;
        }
        if (n > 0)
            std::memcpy(out, m_data + m_offset, n);
        m_offset += n;
        return true;
    }

    bool ReadU8(uint8_t& v) { return ReadWith(v, 1, [](const uint8_t* p) { return p[0]; }); }
    bool ReadI8(int8_t& v) { return ReadWith(v, 1, [](const uint8_t* p) { return int8_t(p[0]); }); }
    bool ReadU16(uint16_t& v) { return ReadWith(v, 2, LoadU16LE); }
    bool ReadU32(uint32_t& v) { return ReadWith(v, 4, LoadU32LE); }
    bool ReadU64(uint64_t& v) { return ReadWith(v, 8, LoadU64LE); }
    bool ReadI16(int16_t& v) { return ReadWith(v, 2, LoadI16LE); }
    bool ReadI32(int32_t& v) { return ReadWith(v, 4, LoadI32LE); }
    bool ReadI64(int64_t& v) { return ReadWith(v, 8, LoadI64LE); }
    bool ReadF32(float& v) { return ReadWith(v, 4, LoadF32LE); }
    bool ReadF64(double& v) { return ReadWith(v, 8, LoadF64LE); }

    // Reads a 32-bit count and checks that count elements of elementSize bytes follow.
    bool ReadCount(uint32_t& count, size_t elementSize)
    {
        if (!ReadU32(count))
            return false;
        if (!Fits(count, elementSize)) {
            m_failed = true;
            count = 0;
            return false;
        }
        return true;
    }

    // A reader over the next n bytes; this reader moves past them. Failed when they are not there.
    ByteReader Sub(size_t n)
    {
        const uint8_t* p = Take(n);
        ByteReader sub(p, p ? n : 0);
        if (!p)
            sub.m_failed = true;
        return sub;
    }

private:
    template <typename T, typename F>
    bool ReadWith(T& v, size_t width, F load)
    {
        const uint8_t* p = Take(width);
        if (!p) {
            v = T();
            return false;
        }
        v = static_cast<T>(load(p));
        return true;
    }

    const uint8_t* m_data = nullptr;
    size_t m_size = 0;
    size_t m_offset = 0;
    bool m_failed = false;
};

// Appends little-endian fields to a byte vector that it does not own.
class ByteWriter
{
public:
    explicit ByteWriter(std::vector<uint8_t>& out) : m_out(out) {}

    size_t Size() const { return m_out.size(); }
    void WriteBytes(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_out.insert(m_out.end(), p, p + n);
    }
    void WriteU8(uint8_t v) { m_out.push_back(v); }
    void WriteU16(uint16_t v) { Put(v, 2, StoreU16LE); }
    void WriteU32(uint32_t v) { Put(v, 4, StoreU32LE); }
    void WriteU64(uint64_t v) { Put(v, 8, StoreU64LE); }
    void WriteI16(int16_t v) { Put(v, 2, StoreI16LE); }
    void WriteI32(int32_t v) { Put(v, 4, StoreI32LE); }
    void WriteI64(int64_t v) { Put(v, 8, StoreI64LE); }
    void WriteF32(float v) { Put(v, 4, StoreF32LE); }
    void WriteF64(double v) { Put(v, 8, StoreF64LE); }
    // Overwrites a 32-bit field written earlier, e.g. a size known only at the end.
    void PatchU32(size_t offset, uint32_t v) { StoreU32LE(m_out.data() + offset, v); }

private:
    template <typename T, typename F>
    void Put(T v, size_t width, F store)
    {
        const size_t at = m_out.size();
        m_out.resize(at + width);
        store(m_out.data() + at, v);
    }

    std::vector<uint8_t>& m_out;
};

} // namespace olk
