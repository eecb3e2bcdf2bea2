// Values that live from one line of the dialogue to a later one within a job
// and are no part of the shared job state. Cleared when a job's first
// question begins.
#pragma once
#include "sorvek/dialogue/answers.hpp"
#include "sorvek/job/job_state.hpp"

namespace sorvek {

struct DialogueValues {
    // What the questions were answered, as far as they have been asked.
    DialogueAnswers answers;
    // The keytext menu's choice whose file is asked for (add, substitute).
    KeytextChange::Kind keytextFileChoice = KeytextChange::Kind::add;

    // The last cut length typed at the keytext menu; the random keyfile
    // characters start their entry value from it and keep it there.
    Int16 cutLength;
    Int16 addedCount;  // random characters added so far

    Bytes passwords;
    Int16 passwordLength;

    Bytes keyString;
    Int16 keystringLength;

    Int16 permutationCount;
    Int16 permutationIndex;
    Single runsTotal = 0, runsSsd = 0, runsMean = 0;
};

}  // namespace sorvek
