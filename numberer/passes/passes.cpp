#include "numberer/passes/passes.hpp"

#include "numberer/passes/classifier.hpp"
#include "numberer/base/filenames.hpp"
#include "numberer/passes/input_stack.hpp"
#include "numberer/record/job.hpp"
#include "numberer/passes/output.hpp"

namespace numberer {

namespace {

void RunPass(Job& job, std::uint8_t pass) {
    PassState& state = job.state;
    ProgressScreen& screen = job.screen;
    Console* console = screen.console();

    // The fields drawn at the frame rate, and as they are when the pass ends.
    const ProgressScreen::Hold hold(screen);
    state.pass = pass;
    screen.ShowNumber(passField, pass);
    state.undefinedReference = false;
    state.currentLine = job.settings.startingNumber;
    state.sourceLineCount = 0;
    state.filesOpened = 0;
    job.input.Abandon();
    if (pass == 2) BeginRepeatingErrors(job);

    // A refused main file leaves the pass without lines.
    const JobSettings& settings = job.settings;
    job.passFiles = FindPassFiles(settings);
    struct Forget {
        PassFiles& files;
        ~Forget() { files.found = false; }
    } forget{job.passFiles};
    if (settings.inputDescriptor >= 0)
        OpenKeptInput(job);
    else
        OpenInputFile(job, settings.inputName, settings.inputShown);
    if (pass == 2) {
        if (settings.outputDescriptor >= 0)
            job.output.CreateCopiedTo(settings.outputDescriptor, settings.outputShown);
        else
            job.output.Create(settings.outputName, settings.outputShown);
        screen.ShowText(outputNameField, FileNamePart(settings.outputName));
    }
    while (!InputExhausted(job)) {
        if (console) console->DrainKeyboard();
        ++state.sourceLineCount;
        screen.ShowNumber(lineCountField, state.sourceLineCount);
        ClassifyLine(job);
        screen.Tick();
        if (console) console->Touch();
    }
    if (pass == 2) SettleErrorLine(job);
}

}  // namespace

bool RunPasses(Job& job, bool place) {
    job.symbols.Clear();
    job.sourceFiles.clear();
    ForgetErrors(job);
    try {
        RunPass(job, 1);
        RunPass(job, 2);
        if (job.state.undefinedReference) WriteEndLine(job);
        // A program with errors must not pass for a good one that is up to
        // date: unless asked for, it takes the place of nothing.
        if (!job.settings.writeDespiteErrors && CountErrors(job) > 0) {
            job.output.Abandon();
            return false;
        }
        if (place) job.output.Commit();
        return true;
    } catch (...) {
        job.input.Abandon();
        job.output.Abandon();
        throw;
    }
}

}  // namespace numberer
