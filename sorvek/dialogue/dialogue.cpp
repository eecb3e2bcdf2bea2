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
        {40, [values](Job& job) {
             // The first question of every job: nothing of the last one stays.
             *values = DialogueValues{};
             job.keepSecretsWith([values] {
                 wipeText(values->passwords);
                 wipeText(values->keyString);
             });
             return askMode(job);
         }},
        {41, askInputFile},
        {42, [resident](Job& job) { return restoreKeytext(job, *resident); }},
        {43, showKeytextMenu},
        {44, with(cutKeytext)},
        {45, readKeytextFile},
        {46, with(askKeyfile)},
        {47, with(addRandomCharacters)},
        {48, openKeyfile},
        {49, askOutputFile},
        {50, askOptions},
        {51, askDisplay},
        {53, with(askPasswords)},
        {55, with(buildKeystring)},
        {57, with(useKeystring)},
        {58, askFontstring},
        {59, with(buildFontstring)},
        {63, startRun},
        {65, selectPlotScreen},
        {66, timeRun},
        {67, printReport},
        {69, offerCleanup},
        {71, offerKeyfileCleanup},
    };
}

void runSorvek(Job& job, const Bytes& residentKeytext, const std::string& residentKeytextFile) {
    // No job may write the setting: the next start would fail, or read
    // other key material.
    if (!residentKeytextFile.empty()) job.services.files.protectFromWriting(residentKeytextFile);
    runJobLoop(job, cipherDialogue(residentKeytext));
}

}  // namespace sorvek
