// The one-key letter prompt behind every letter question.
#pragma once
#include "sorvek/dialogue/frame.hpp"

namespace sorvek {

// Line 80. The caller has printed the question and set promptLetters.
// "? ", one key (not shown by the wait), the key and a line end; gives the
// key's position in promptLetters (0 when absent). ESC abandons the job.
Int16 askLetter(Job& job);

// Prints `question` without a line end, sets promptLetters and asks.
Int16 askLetter(Job& job, const Bytes& question, const Bytes& letters);

}  // namespace sorvek
