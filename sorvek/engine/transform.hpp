// The character transform: the per-character loop of a run.
#pragma once
#include "sorvek/job/job.hpp"

namespace sorvek {

// Lines 14 (the labels of the display) and 1 to 8. Reads file #1 (or the
// keyboard when inFileName is empty), writes file #3 (when outFileName is
// not empty) until the input ends or ESC; leaves plainCount, cipherCount
// (and their exact totals), plainCheck, keySum and the keyfile counters for
// the report. Expects currentBank = 1 and keytextIndex = 0 from the run. Each
// byte is carried as a symbol of the alphabet; the symbols 91 to 93 announce
// the banks 1 to 3 of the bytes that follow.
//
// True when the input was read to its end (typed input: to its ESC); false
// when ESC stopped a file's run or a read or write of the run's files failed.
// A keyfile that fails in the run throws RunBroken out of the key step.
bool runCipherLoop(Job& job);

// For tests only, never set by the program: every character goes the
// checked way (no loop on plain integers, no time-key points on them), so
// that a test can compare the screens of both ways.
inline bool checkedWaysOnly = false;

}  // namespace sorvek
