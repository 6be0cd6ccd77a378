#pragma once

#include "olk/LogFacility.h"

// Sound failures are failures of the machine or of files from outside: each report is logged and
// returns, and the caller goes on (silent, or without the sound). Internal to multimedia/.
#define SOUND_REPORT(...) ([&]() { ::olk::CAssertReturnScope soundScope_; return OLK_REPORT(__VA_ARGS__); }())

// Clears OpenAL's error state, makes the call, and reports OpenAL's error text when it failed.
// Evaluates to true when the call succeeded.
#define AL_CHECKED(call) ([&]() {                                   \
        alGetError();                                                \
        call;                                                        \
        const ALenum alError_ = alGetError();                        \
        if (alError_ == AL_NO_ERROR)                                 \
            return true;                                             \
        const char* alText_ = alGetString(alError_);                 \
        SOUND_REPORT("%s\n", alText_ ? alText_ : "OpenAL error");    \
        return false;                                                \
    }())
