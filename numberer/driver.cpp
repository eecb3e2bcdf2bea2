/*
 * Holds the main program, the progress screen and the setup of a job. RunNumberer creates the job,
 * fills its settings through the questions and runs two passes over the same input, with the
 * symbols kept from the first to the second and the output file created in the second. RunPass
 * drives a pass line by line and shows its progress in fields drawn over the template. A FileError
 * thrown anywhere in the passes ends in RunNumberer, which closes the files and returns the error
 * number.
 */
#include "numberer/driver.hpp"

#include <algorithm>
#include <charconv>
#include <new>

#include "numberer/classifier.hpp"
#include "numberer/filenames.hpp"
#include "numberer/prompts.hpp"

namespace numberer {

namespace {

constexpr std::size_t memoryReserve = 40960;
// One buffer for the output file and one for each level of nested input.
constexpr std::size_t fileSlots = 1 + inputLevels;

constexpr char boxH = '\xCD', boxV = '\xBA', shade = '\xB0';

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// All rows are 39 columns wide, for example 1+12+1+11+1+12+1 in the second. ShowNumber and
// ShowText write over these cells at fixed ScreenField positions, so a change of widths here has
// to go together with the fields. The row with idleMessage keeps its width when that text has 24
// characters.
std::array<std::string, 8> TemplateRows() {
    const std::string bar12 = Repeat(boxH, 12), shade12 = Repeat(shade, 12);
    const std::string shade5 = Repeat(shade, 5), blank12 = Repeat(' ', 12);
    const std::string v(1, boxV);
    return {
        "\xC9" + bar12 + "\xCB" + Repeat(boxH, 11) + "\xCB" + bar12 + "\xBB",
        v + shade12 + v + "Pass :" + shade5 + v + "Symbol:" + shade5 + v,
        "\xCC" + bar12 + "\xB9" + "Line :" + shade5 + v + shade12 + v,
        v + shade12 + "\xCC" + Repeat(boxH, 11) + "\xCA" + bar12 + "\xB9",
        v + blank12 + v + "Error:" + shade5 + " " + shade12 + v,
        v + blank12 + v + Repeat(' ', 24) + v,
        v + blank12 + v + std::string(idleMessage) + v,
        "\xC8" + bar12 + "\xCA" + Repeat(boxH, 24) + "\xBC",
    };
}

const TitleLines titleLines{"Program to put Line Numbers", "on a", "BASIC Program Without Numbers",
                            "", "80x87 CoProcessor not Required", "", "Labels in, line numbers out",
                            "", "", ""};

// Expects the symbols to be cleared before pass 1 and left alone before pass 2. The rest of the
// per-pass state is reset here, so both passes count lines and numbers from the same start.
void RunPass(Job& job, std::uint8_t pass) {
    PassState& state = job.state;
    ProgressScreen& screen = job.screen;
    Console& console = screen.console();

    state.pass = pass;
    screen.ShowNumber(passField, pass);
    state.undefinedReference = false;
    state.currentLine = job.settings.startingNumber;
    state.sourceLineCount = 0;
    // Closes whatever is still open, so that the main file goes in at the bottom of an empty
    // stack.
    job.input.Abandon();

    // A refused main file leaves the pass without lines.
    OpenInputFile(job, job.settings.inputName);
    // Creating the output empties an existing file. Waiting until pass 2 leaves that file
    // untouched if pass 1 throws.
    if (pass == 2) {
        job.output.Create(job.settings.outputName);
        screen.ShowText(outputNameField, FileNamePart(job.settings.outputName));
    }
    while (!InputExhausted(job)) {
        // Keys typed during a pass are discarded before each line.
        console.DrainKeyboard();
        // Counted before the line is classified, so the count on the screen already includes the
        // line being worked on.
        ++state.sourceLineCount;
        screen.ShowNumber(lineCountField, state.sourceLineCount);
        ClassifyLine(job);
        console.Touch();
    }
}

}  // namespace

void ProgressScreen::DrawTemplate() {
    console_.NormalVideo();
    const std::array<std::string, 8> rows = TemplateRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        console_.GotoXY(1, static_cast<int>(i) + 1);
        console_.WriteClipped(rows[i]);
    }
    console_.Touch();
}

// Writes the number right-aligned: 42 in a field of width 5 becomes three spaces and 42. A number
// longer than the field is not cut, so 123456 takes six cells and runs over the cell to the right.
// The longest 32-bit value has 11 characters and fits the digit array.
void ProgressScreen::ShowNumber(ScreenField field, std::int32_t number) {
    std::array<char, 16> digits;
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    const std::size_t length = static_cast<std::size_t>(end - digits.data());
    std::array<char, 32> cells;
    const std::size_t width = std::max(length, std::min<std::size_t>(static_cast<std::size_t>(field.width), cells.size()));
    std::fill_n(cells.begin(), width - length, ' ');
    std::copy_n(digits.begin(), length, cells.begin() + static_cast<std::ptrdiff_t>(width - length));
    console_.NormalVideo();
    console_.GotoXY(field.column, field.row);
    console_.WriteClipped({cells.data(), width});
}

// Writes the text left-aligned, cut to the field or padded with spaces. The padding wipes the rest
// of a longer earlier text: NOWHERE in a field of width 12 is followed by five spaces.
void ProgressScreen::ShowText(ScreenField field, std::string_view text) {
    std::array<char, 80> cells;
    const std::size_t width = std::min<std::size_t>(static_cast<std::size_t>(field.width), cells.size());
    const std::size_t shown = std::min(text.size(), width);
    std::copy_n(text.begin(), shown, cells.begin());
    std::fill(cells.begin() + static_cast<std::ptrdiff_t>(shown),
              cells.begin() + static_cast<std::ptrdiff_t>(width), ' ');
    console_.NormalVideo();
    console_.GotoXY(field.column, field.row);
    console_.WriteClipped({cells.data(), width});
}

Job::Job(Console& console, std::unique_ptr<unsigned char[]> buffers)
    : screen(console), buffers_(std::move(buffers)) {
    // The first block belongs to the output and the following ones to the input levels. The
    // parameter was moved from in the initializer list, so the member must be used here.
    output.Attach(buffers_.get());
    input.Attach(buffers_.get() + fileBufferSize);
    // Reserving the full text length up front spares these strings from growing while lines are
    // processed.
    for (std::string* work : {&line, &label, &text, &rewritten, &reference})
        work->reserve(maxTextLength + 1);
}

// Returns null if any of the three allocations fails. The reserve is just a probe and is freed
// again on return, so its memory is available to the run.
std::unique_ptr<Job> CreateJob(Console& console) {
    // Beyond the five buffers, a block of the reserve must still be free.
    const std::unique_ptr<unsigned char[]> reserve(new (std::nothrow) unsigned char[memoryReserve + 1]);
    std::unique_ptr<unsigned char[]> buffers(new (std::nothrow) unsigned char[fileSlots * fileBufferSize]);
    if (!reserve || !buffers)
        return nullptr;
    return std::unique_ptr<Job>(new (std::nothrow) Job(console, std::move(buffers)));
}

void ReportError(Job& job, std::int32_t number, std::string_view name, std::string_view message) {
    job.screen.ShowNumber(errorNumberField, number);
    job.screen.ShowText(errorNameField, name);
    job.screen.ShowText(errorMessageField, message);
}

void SelectConditionals(Console& console, std::array<bool, 10>& flags) {
    WritePrompt(console, "Enter Conditionals");
    const int column = console.WhereX();
    const int row = console.WhereY();
    for (;;) {
        console.GotoXY(column, row);
        for (std::size_t digit = 0; digit < flags.size(); ++digit) {
            if (flags[digit])
                console.ReverseVideo();
            else
                console.NormalVideo();
            // The cell has no terminating zero, so its length is passed along with it.
            const char cell[3] = {' ', static_cast<char>('0' + digit), ' '};
            console.Write({cell, 3});
        }
        console.NormalVideo();
        console.Touch();
        const pc::KeyEvent key = console.ReadKey();
        if (key.ascii == keyEnter || key.ascii == keyEsc)
            break;
        // Digit 0 can be added to other digits, but any other digit key clears it. The keys 1, 3
        // leave 1 and 3 set; the keys 3, 0 leave 0 and 3.
        if (key.ascii == '0') {
            flags[0] = !flags[0];
        } else if (key.ascii >= '1' && key.ascii <= '9') {
            const std::size_t digit = static_cast<std::size_t>(key.ascii - '0');
            flags[digit] = !flags[digit];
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
    Console& console = job.screen.console();
    JobSettings& settings = job.settings;
    settings.inputName.clear();
    settings.outputName.clear();
    AskFileName(console, "Enter Input  File", true, settings.inputName);
    // The position after the input question is where the output question begins; a retry
    // overwrites the refused answer there.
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
    // A typed zero or negative number falls back to the same defaults that the questions offer.
    if (settings.startingNumber <= 0)
        settings.startingNumber = 100;
    if (settings.increment <= 0)
        settings.increment = 10;
}

void RunPasses(Job& job) {
    // Cleared once for both passes, because pass 2 needs the symbols gathered in pass 1.
    job.symbols.Clear();
    RunPass(job, 1);
    RunPass(job, 2);
    // RunPass resets this flag at its start, so it tells about pass 2 alone. The end line has to
    // be written before the output is closed.
    if (job.state.undefinedReference)
        WriteEndLine(job);
    job.output.Close();
}

int RunNumberer(pc::Machine& machine) {
    Console console(machine);
    ConsoleSession session(console);
    std::unique_ptr<Job> job = CreateJob(console);
    // The check must come before the first use of job, which is null after a failed allocation.
    console.Assert(job != nullptr, "Insufficient Memory to Run Program");

    console.DrawTitleBox(titleLines);
    console.TimedPause(1.0);
    console.ResetScreen();
    job->screen.DrawTemplate();
    console.GotoXY(1, 12);
    AskQuestions(*job);

    try {
        RunPasses(*job);
    } catch (const FileError& error) {
        // What was written so far stays in the output file.
        job->input.Abandon();
        // Still tries to write the buffered bytes, but a second file error is swallowed, so the
        // first one is what gets reported.
        job->output.Abandon();
        console.NormalVideo();
        console.GotoXY(1, 24);
        console.WriteClipped(error.message);
        // After an error the cursor goes below the message; a run without one ends on row 24.
        console.GotoXY(1, 25);
        console.Beep();
        console.Touch();
        return error.number;
    }
    console.GotoXY(1, 24);
    console.Beep();
    console.Touch();
    return 0;
}

}  // namespace numberer
