#include "sorvek/dialogue/dialogue.hpp"

#include <memory>

#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/dialogue/keystring.hpp"
#include "sorvek/dialogue/keytext.hpp"
#include "sorvek/dialogue/options.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/dialogue/run.hpp"

namespace sorvek {

LineTable cipherDialogue(Bytes residentKeytext) {
    auto values = std::make_shared<DialogueValues>();
    auto resident = std::make_shared<const Bytes>(std::move(residentKeytext));
    auto with = [values](int (*step)(Job&, DialogueValues&)) {
        return [values, step](Job& job) { return step(job, *values); };
    };
    return {
        {40,
         [values](Job& job) {
             // The first question of every job: nothing of the last one stays.
             *values = DialogueValues{};
             job.keepSecretsWith([values] {
                 wipeText(values->passwords);
                 wipeText(values->keyString);
                 wipeText(values->answers.passwords);
             });
             return askMode(job, *values);
         }},
        {41, with(askInputFile)},
        {42, [resident, values](Job& job) { return restoreKeytext(job, *resident, *values); }},
        {43, with(showKeytextMenu)},
        {44, with(cutKeytext)},
        {45, with(readKeytextFile)},
        {46, with(askKeyfile)},
        {47, with(addRandomCharacters)},
        {48, openKeyfile},
        {49, with(askOutputFile)},
        {50, with(askOptions)},
        {51, with(askDisplay)},
        {53, with(askPasswords)},
        {55, with(buildKeystring)},
        {57, with(useKeystring)},
        {58, with(askFontstring)},
        {59, with(buildFontstring)},
        {63, startRun},
        {65, selectPlotScreen},
        {66, timeRun},
        {67, printReport},
        {69, offerCleanup},
        {71, offerKeyfileCleanup},
    };
}

void setUpKey(Job& job, DialogueValues& values, const Bytes& residentKeytext) {
    const DialogueAnswers& answers = values.answers;
    JobState& s = job.state;
    // Lines 42 to 48.
    job.line(42);
    prepareKeytext(job, residentKeytext, answers);
    job.line(46);
    takeKeyfile(job, answers);
    if (!s.keyfileName.empty()) {
        job.line(48);
        openKeyfileAndSkip(job);
    }
    // Lines 50 to 54.
    job.line(50);
    takeKeyStreamOptions(job, answers);
    job.line(51);
    takeDisplay(job, answers);
    job.line(52);
    takePlotScreen(job, answers);
    job.line(53);
    takePasswords(job, values);
    job.line(54);
    takePasswordsAsKeytext(job, values);
    // Lines 55 to 62: a keystring is built when there is key material.
    bool fontstring = true;
    if (buildKeystring(job, values) == 57) {
        job.line(57);
        takeKeystring(job, values);
        if (!answers.keystringFontOnly) {
            s.keystringToKeytext = i16(1);
            fontstring = s.fontOnlyAnswer.value() != 0 || !answers.noFontstring;
        }
    } else {
        fontstring = s.fontOnlyAnswer.value() != 0 || !answers.noFontstring;
    }
    if (fontstring) {
        job.line(59);
        resetFontstring(job);
        permuteFontstring(job, values);
    }
}

void runSorvek(Job& job, const Bytes& residentKeytext, const std::string& residentKeytextFile) {
    // No job may write the setting: the next start would fail, or read
    // other key material.
    if (!residentKeytextFile.empty()) job.services.files.protectFromWriting(residentKeytextFile);
    runJobLoop(job, cipherDialogue(residentKeytext));
}

}  // namespace sorvek
