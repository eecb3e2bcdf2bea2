// The one-key letter prompt behind every letter question.
#pragma once
#include "sorvek/job/job.hpp"

namespace sorvek {

// ESC at a letter prompt: the job loop takes it to the rerun question.
struct AbandonJob {};

// Line 80. The caller has printed the question and set promptLetters.
// "? ", one key (not shown by the wait), the key and a line end; gives the
// key's position in promptLetters (0 when absent). ESC throws AbandonJob.
Int16 askLetter(Job& job);

// Prints `question` without a line end, sets promptLetters and asks.
Int16 askLetter(Job& job, const Bytes& question, const Bytes& letters);

}  // namespace sorvek
