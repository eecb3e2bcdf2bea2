/*
 * Asks a question that one key answers and turns the key into its place in a list of letters. The
 * forms that take a question or its id put the letters into the job's promptLetters and then call
 * the form that waits, which reads them there. The key and its place stay in the job state as
 * promptKey and choice.
 */
#include "sorvek/dialogue/letter_prompt.hpp"
#include "sorvek/job/lines.hpp"

#include "sorvek/services/strings.hpp"

namespace sorvek {

Int16 askLetter(Job& job) {
    JobState& s = job.state;
    Console& console = job.services.console;
    job.line(line::letterPrompt);
    job.attempt([&] { console.printText("? "); });
    job.attempt([&] { s.promptKey = console.waitKeys(i16(1)); });
    job.attempt([&] {
        console.printText(s.promptKey);
        console.printLineEnd();
    });
    job.attempt([&] { s.choice = findText(i16(1), s.promptLetters, s.promptKey); });
    // ESC is checked last, so it is echoed and the line is ended before the exception leaves the
    // prompt.
    if (s.promptKey == "\x1b") throw AbandonJob{};
    return s.choice;
}

Int16 askLetter(Job& job, const Bytes& question, const Bytes& letters) {
    job.attempt([&] { job.services.console.printText(question); });
    job.state.promptLetters = letters;
    return askLetter(job);
}

Int16 askLetter(Job& job, question::Id id) {
    const QuestionRow& q = questionRow(id);
    return askLetter(job, Bytes(q.prompt), Bytes(q.letters));
}

Int16 askLetterAfterPrompt(Job& job, question::Id id) {
    job.state.promptLetters = Bytes(questionRow(id).letters);
    return askLetter(job);
}

}  // namespace sorvek
