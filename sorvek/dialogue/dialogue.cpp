/*
 * Ties the separate steps of the dialogue into one table keyed by line number, which the job loop
 * walks by the number each step gives back. Values that outlive a step sit in one shared record,
 * emptied when a job's first question begins; the resident keytext is held constant, so each job
 * restores the same bytes. A key can also be set up from finished answers without the table, by
 * calling the steps' working parts directly in a fixed order.
 */
#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/job/lines.hpp"

#include <memory>

#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/dialogue/keystring.hpp"
#include "sorvek/dialogue/keytext.hpp"
#include "sorvek/dialogue/options.hpp"
#include "sorvek/dialogue/question_table.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/dialogue/run.hpp"

namespace sorvek {

LineTable cipherDialogue(Bytes residentKeytext) {
    // The steps hold this record by shared pointer, so a copy of the table, such as the one the
    // job loop makes, still works on the same values.
    auto values = std::make_shared<DialogueValues>();
    auto resident = std::make_shared<const Bytes>(std::move(residentKeytext));
    auto with = [values](int (*step)(Job&, DialogueValues&)) {
        return [values, step](Job& job) { return step(job, *values); };
    };
    return {
        {line::mode,
         [values](Job& job) {
             // The first question of every job: nothing of the last one stays.
             *values = DialogueValues{};
             // The wipe has its own share of the record and reads it when called, so it covers
             // text that later questions fill in.
             job.keepSecretsWith([values] {
                 wipeText(values->passwords);
                 wipeText(values->keyString);
                 wipeText(values->answers.passwords);
             });
             return askMode(job, *values);
         }},
        {line::inputFile, with(askInputFile)},
        {line::keytextRestored,
         [resident, values](Job& job) { return restoreKeytext(job, *resident, *values); }},
        {line::keytextMenu, with(showKeytextMenu)},
        {line::keytextCut, with(cutKeytext)},
        {line::keytextFile, with(readKeytextFile)},
        {line::keyfile, with(askKeyfile)},
        {line::randomCharacters, with(addRandomCharacters)},
        {line::keyfileOpened, openKeyfile},
        {line::outputFile, with(askOutputFile)},
        {line::keyStreamOptions, with(askOptions)},
        {line::display, with(askDisplay)},
        {line::passwords, with(askPasswords)},
        {line::keystringLength, with(buildKeystring)},
        {line::keystringUsed, with(useKeystring)},
        {line::fontstringQuestion, with(askFontstring)},
        {line::fontstring, with(buildFontstring)},
        {line::runStart, startRun},
        {line::runScreen, selectPlotScreen},
        {line::timedRun, timeRun},
        {line::report, printReport},
        {line::inputOverwrite, offerCleanup},
        {line::keyfileOverwrite, offerKeyfileCleanup},
    };
}

// The line number is set before each step because the error handler chooses its recovery by the
// line an error was raised at.
void setUpKey(Job& job, DialogueValues& values, const Bytes& residentKeytext) {
    const DialogueAnswers& answers = values.answers;
    JobState& s = job.state;
    // Lines 42 to 48.
    job.line(line::keytextRestored);
    prepareKeytext(job, residentKeytext, answers);
    job.line(line::keyfile);
    takeKeyfile(job, answers);
    // The false says that no keystring has been built yet; the permutations question further down
    // gets the real value.
    if (questionAsked(question::skip, {answers, false})) {
        job.line(line::keyfileOpened);
        openKeyfileAndSkip(job);
    }
    // Lines 50 to 54.
    job.line(line::keyStreamOptions);
    takeKeyStreamOptions(job, answers);
    job.line(line::display);
    takeDisplay(job, answers);
    job.line(line::plotScreen);
    takePlotScreen(job, answers);
    job.line(line::passwords);
    takePasswords(job, values);
    job.line(line::passwordsAsKeytext);
    takePasswordsAsKeytext(job, values);
    // Lines 55 to 62: a keystring is built when there is key material.
    const bool keystring = buildKeystring(job, values) == line::keystringUsed;
    if (keystring) {
        job.line(line::keystringUsed);
        takeKeystring(job, values);
        // A keystring for the fontstring only leaves this flag alone, yet still counts for the
        // permutations below.
        if (!answers.keystringFontOnly) s.keystringToKeytext = i16(1);
    }
    // The fontstring is built where the dialogue would ask its permutations.
    if (questionAsked(question::permutations, {answers, keystring})) {
        job.line(line::fontstring);
        resetFontstring(job);
        permuteFontstring(job, values);
    }
}

void runSorvek(Job& job, const Bytes& residentKeytext, const std::string& residentKeytextFile) {
    // No job may write the setting: the next start would fail, or read
    // other key material.
    if (!residentKeytextFile.empty()) job.services.files.protectFromWriting(residentKeytextFile);
    // The loop ends only by an exception, so the protection has to be in place before it.
    runJobLoop(job, cipherDialogue(residentKeytext));
}

}  // namespace sorvek
