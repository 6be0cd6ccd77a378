#pragma once

// Where the engine's lines of information go (the progress of a long build, what a step did): the
// log output of the engine application, which sets itself here at its start and goes at its end.
// Such lines are never written to the terminal. Main thread only.

class NullLogSink;

// The output the lines go to (not owned); null: they are dropped.
void SetLogOutput(NullLogSink* sink);
NullLogSink* GetLogOutput();

// A printf-style line of information, logged at level 7 (the lowest) on the log output.
void LogInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
