/*
 * Leads the user through one run: title box, questions, both passes, then the final cursor
 * position and a beep. The answers are stored in the job's settings, so AskQuestions has to finish
 * before RunPasses starts. A FileError from the passes becomes a message on row 24 and the exit
 * status. The job goes to the caller in that case too, so the source errors it holds can still be
 * listed once the screen is given back.
 */
#include "numberer/dialogue/driver.hpp"

#include "numberer/base/filenames.hpp"
#include "numberer/screen/prompts.hpp"

namespace numberer {

namespace {

// clang-format off
const TitleLines titleLines{"Program to put Line Numbers", "on a", "BASIC Program Without Numbers",
                            "", "80x87 CoProcessor not Required", "", "Labels in, line numbers out",
                            "", "", ""};
// clang-format on

}  // namespace

void SelectConditionals(Console& console, std::array<bool, 10>& flags) {
    WritePrompt(console, "Enter Conditionals");
    const int column = console.WhereX();
    const int row = console.WhereY();
    for (;;) {
        // Going back to the saved position repaints the ten cells in place after each key.
        console.GotoXY(column, row);
        for (std::size_t digit = 0; digit < flags.size(); ++digit) {
            if (flags[digit])
                console.ReverseVideo();
            else
                console.NormalVideo();
            const char cell[3] = {' ', static_cast<char>('0' + digit), ' '};
            console.Write({cell, 3});
        }
        console.NormalVideo();
        console.Touch();
        const pc::KeyEvent key = console.ReadKey();
        if (key.ascii == keyEnter || key.ascii == keyEsc) break;
        if (key.ascii == '0') {
            flags[0] = !flags[0];
        } else if (key.ascii >= '1' && key.ascii <= '9') {
            const std::size_t digit = static_cast<std::size_t>(key.ascii - '0');
            flags[digit] = !flags[digit];
            // Switching a digit off clears the plain variant as well, so all ten flags can end up
            // false. Key 0 clears no digit: starting with just flag 0 set, the keys 3 and 0 leave
            // 0 and 3 set.
            flags[0] = false;
        } else if (key.ascii != 0) {
            // An extended key (code 0) arrives with its second code and is
            // ignored; anything else is a mistake.
            console.Beep();
        }
    }
    console.WriteLine();
    console.Touch();
}

void AskQuestions(Job& job) {
    Console& console = *job.screen.console();
    JobSettings& settings = job.settings;
    settings.inputName.clear();
    settings.outputName.clear();
    AskFileName(console, "Enter Input  File", true, settings.inputName);
    // Taken between the two file questions, so that a refused output name is asked again on its
    // own row.
    const int outputColumn = console.WhereX();
    const int outputRow = console.WhereY();
    AskFileName(console, "Enter Output File", false, settings.outputName);
    // Creating the output would destroy the input: ask again.
    while (SameFile(settings.outputName, settings.inputName)) {
        console.Beep();
        console.GotoXY(outputColumn, outputRow);
        AskFileName(console, "Enter Output File", false, settings.outputName);
    }
    settings.startingNumber = AskNumber(console, "Starting Line", 100);
    settings.increment = AskNumber(console, "Line Increment", 10);
    settings.suppressComments = AskYesNo(console, "Suppress Comments ?");
    settings.eliminateBlanks = AskYesNo(console, "Eliminate Blanks ?");
    SelectConditionals(console, settings.conditionals);
    if (settings.startingNumber <= 0) settings.startingNumber = 100;
    if (settings.increment <= 0) settings.increment = 10;
}

int RunNumberer(pc::Machine& machine, std::string& errorList) {
    std::unique_ptr<Job> finished;
    // An exception passes straight through here and leaves errorList untouched.
    const int status = RunNumberer(machine, finished);
    if (finished) AppendErrorList(*finished, errorList);
    return status;
}

int RunNumberer(pc::Machine& machine, std::unique_ptr<Job>& finished) {
    Console console(machine);
    // Declared after console and therefore destroyed before it, on a normal return as well as on
    // an exception.
    ConsoleSession session(console);
    std::unique_ptr<Job> job = CreateJob(console);
    console.Assert(job != nullptr, "Insufficient Memory to Run Program");

    console.DrawTitleBox(titleLines);
    console.TimedPause(1.0);
    console.ResetScreen();
    job->screen.DrawTemplate();
    console.GotoXY(1, 12);
    AskQuestions(*job);

    int status = 0;
    // Just FileError turns into a status. Any other exception leaves the function before finished
    // is assigned.
    try {
        RunPasses(*job);
        console.GotoXY(1, 24);
    } catch (const FileError& error) {
        // The output file is as it was before the run.
        console.NormalVideo();
        console.GotoXY(1, 24);
        console.WriteClipped(error.message);
        // The cursor ends on row 24, as after a run without a file error,
        // never on the last row.
        console.GotoXY(1, 24);
        status = error.number;
    }
    console.Beep();
    console.Touch();
    finished = std::move(job);
    return status;
}

}  // namespace numberer
