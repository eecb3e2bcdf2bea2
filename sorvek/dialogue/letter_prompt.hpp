// The one-key letter prompt behind every letter question.
#pragma once
#include "sorvek/dialogue/question_table.hpp"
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
// The same for a letter question of the table: its prompt and its letters.
Int16 askLetter(Job& job, question::Id id);
// The letters of the table's question set; the caller has printed it.
Int16 askLetterAfterPrompt(Job& job, question::Id id);

}  // namespace sorvek
