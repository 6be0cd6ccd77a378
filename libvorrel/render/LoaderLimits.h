#pragma once

// Guards for readers of untrusted keyword files: a count read from a file is believed only when the
// bytes left could hold that many values. A binary value takes its full width; a text value takes at
// least one character and one separator.

#include <cstdint>

class Loader;

bool IsBinaryLoader(Loader& loader);

// True when count items, each of binaryBytes bytes in a binary file or textValues tokens in a text
// file, can still follow. A negative count never fits.
bool LoaderCanHold(Loader& loader, int64_t count, int binaryBytes, int textValues);
