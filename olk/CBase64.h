#pragma once

// Base64 with the standard alphabet and '=' padding. No terminator is ever written.
namespace olk {

class CBase64
{
public:
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";
    static constexpr char PAD = '=';

    // Writes at most destRoom characters; returns the number written.
    int Encode(const unsigned char* src, char* dest, int srcCount, int destRoom) const;
    // Takes the characters in groups of four ('=' and missing characters count as 0) and writes
    // three bytes a group, padded groups included, until destRoom bytes are written (-1: no
    // limit); returns the number written. Characters outside the alphabet decode as 0.
    int Decode(const char* src, unsigned char* dest, int srcCount, int destRoom) const;
};

} // namespace olk
