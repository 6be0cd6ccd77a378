#pragma once

#include "olk/LogFacility.h"

// The file systems' former report name, kept for the stream and working-directory sources that still
// use it: it is the one report call, OLK_REPORT, under another name.
#define OLK_FS_REPORT(...) OLK_REPORT(__VA_ARGS__)
