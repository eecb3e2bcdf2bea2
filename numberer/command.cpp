/*
 * Turns a list of arguments into one run of the program and its exit status. RunCommandLine parses
 * the arguments into a CommandLine; a problem text in it ends the run with the usage, help and
 * version are answered at once, and the rest goes to WriteLabelForm or NumberSource. Both of these
 * settle all names and look at the input before they create a file, so a wrong argument leaves the
 * disk as it was. File failures reach them as FileError; they abandon what they had begun and
 * report it in words.
 */
#include "numberer/command.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "numberer/filenames.hpp"
#include "numberer/job.hpp"
#include "numberer/labels.hpp"
#include "numberer/passes.hpp"

#ifndef NUMBERER_VERSION
// A build that sets this must give a string literal, since RunCommandLine joins it to the literals
// beside it.
#define NUMBERER_VERSION "1.0"
#endif

namespace numberer {

namespace {

// The help text states these values, so the two change together.
constexpr int statusSourceErrors = 1;
constexpr int statusBadArguments = 2;
constexpr int statusFileFailure = 3;

// Printed after a bad argument and also ahead of the help, which therefore does not repeat it.
constexpr std::string_view usage =
    "usage: numberer [--start N] [--step N] [--no-comments] [--squeeze] [--on DIGITS]\n"
    "                [--map FILE] [-o OUTPUT] INPUT\n"
    "       numberer --labels [-o OUTPUT] PROGRAM\n"
    "       numberer            (no arguments: the questions on the screen)\n";

constexpr std::string_view help =
    "Puts line numbers on a BASIC program written with labels.\n"
    "\n"
    "  --start N        the first line number (default 100)\n"
    "  --step N         the increment (default 10)\n"
    "  --no-comments    drop comment lines and comments after statements\n"
    "  --squeeze        remove the blanks outside strings\n"
    "  --on DIGITS      the conditional digits switched on (default 0)\n"
    "  --map FILE       write the labels: LABEL, TAB, NUMBER, TAB, FILE:LINE\n"
    "  -o OUTPUT        the numbered program (default: INPUT with .bas)\n"
    "  --labels         the way back: PROGRAM, a line-numbered program, in the\n"
    "                   label form (default OUTPUT: PROGRAM with .src, not\n"
    "                   replaced unless named); a reference to a missing\n"
    "                   line is a warning; what numbering could not take\n"
    "                   back is an error, and nothing is written\n"
    "  --help, --version\n"
    "\n"
    "Errors in the source go to standard error as FILE:LINE: message.\n"
    "Exit status: 0 done, 1 errors or warnings (the output is written),\n"
    "2 bad arguments, 3 a file could not be read or written (the output\n"
    "is left as it was).\n"
    "See numberer(1).\n";

// A whole number from 1 to 2147483647, digits only.
std::optional<std::int32_t> PositiveNumber(const std::string& text) {
    // Ten digits is the length of 2147483647, so the sum below stays under 10000000000 and cannot
    // overflow 64 bits. Leading zeros count: 0000000100 gives 100, one zero more is refused.
    if (text.empty() || text.size() > 10)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Ten digits can still be too many: 2147483648 gets this far and is refused here, as is 0.
    if (value < 1 || value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Gives the status back so that a caller can report and leave in one statement.
int BadArguments(std::ostream& err, const std::string& problem) {
    err << "numberer: " << problem << '\n' << usage << "Try 'numberer --help' for more.\n";
    return statusBadArguments;
}

// The full name of a name given on the command line, or a problem.
std::optional<std::string> FullName(const std::string& name, std::string& problem) {
    const ExpandedName expanded = ExpandFileName(name);
    if (!expanded.valid) {
        problem = "'" + name + "' names no file";
        return std::nullopt;
    }
    // A name of exactly maxFileNameLength characters is already too long, which is why the message
    // names one less.
    if (expanded.fullName.size() >= maxFileNameLength) {
        problem = "the full name of '" + name + "' is longer than " +
                  std::to_string(maxFileNameLength - 1) + " characters";
        return std::nullopt;
    }
    return expanded.fullName;
}

// Why the input cannot be numbered, in words; empty when it can. Both passes
// read it from its start, so it must be a regular file.
std::string InputProblem(const std::string& fullName, const std::string& shown) {
    const std::string path = PathOf(fullName);
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait here for one; with it
    // the open returns and the test for a regular file refuses the pipe.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return "cannot open " + shown + ": " + std::strerror(errno);
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0;
    // Saved before the close, which may set errno itself.
    const int err = errno;
    ::close(fd);
    if (!ok)
        return "cannot open " + shown + ": " + std::strerror(err);
    // The test is made on the opened file, so a symbolic link to a regular file passes.
    if (!S_ISREG(info.st_mode))
        return "cannot read " + shown + ": not a regular file";
    return {};
}

// The whole file. Throws FileError.
void ReadWhole(const std::string& fullName, const std::string& shown, std::string& bytes) {
    // The bytes are added to what the string already holds, so the caller hands over an empty one.
    const std::string path = PathOf(fullName);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        ThrowFileError(FileOperation::open, errno, fullName, shown);
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        // A signal came before any byte was read: nothing is lost, and the read is tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // No object owns the descriptor, so it must be closed before the throw, and the error
            // number kept from before that close.
            const int error = errno;
            ::close(fd);
            ThrowFileError(FileOperation::read, error, fullName, shown);
        }
        // Only zero means the end; a read shorter than the chunk is simply added and the loop goes
        // on.
        if (got == 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
}

// One line per label, in the order defined: LABEL, TAB, NUMBER, TAB,
// FILE:LINE.
std::string MapText(const Job& job) {
    // NumberSource calls this after RunPasses. A label LOOP with the number 120 gives LOOP, TAB,
    // 120, TAB and the place of its definition.
    std::string text;
    for (std::size_t i = 0; i < job.symbols.Count(); ++i) {
        const Symbol& symbol = job.symbols[i];
        text.append(job.symbols.Name(symbol));
        text += '\t';
        text += std::to_string(symbol.number);
        text += '\t';
        text += PlaceText(job, symbol.place);
        text += '\n';
    }
    return text;
}

// Numbers the source the command line names (the dialogue's job, without
// its screen); gives the exit status.
int NumberSource(const CommandLine& line, std::ostream& err) {
    JobSettings settings;
    std::string problem;
    const auto input = FullName(line.input, problem);
    if (!input)
        return BadArguments(err, problem);
    // Built from the name as it was typed, so messages show the user's own form; FullName expands
    // it afterwards.
    const std::string outputShown =
        line.output.empty() ? DefaultOutputName(line.input) : line.output;
    const auto output = FullName(outputShown, problem);
    if (!output)
        return BadArguments(err, problem);
    // This also catches a default name: an input game.bas without -o would give game.bas again and
    // be overwritten.
    if (SameFile(*output, *input))
        return BadArguments(err, "the output " + outputShown + " is the input file");
    // Stays without a value when no map is asked for; the later steps test it to know whether
    // there is one.
    std::optional<std::string> map;
    if (!line.map.empty()) {
        map = FullName(line.map, problem);
        if (!map)
            return BadArguments(err, problem);
        if (SameFile(*map, *input) || SameFile(*map, *output))
            return BadArguments(err,
                                "the label map " + line.map + " is the input or the output file");
    }
    // Looked at after the names, so an unusable name gives status 2 even when the input could not
    // be opened either.
    if (const std::string why = InputProblem(*input, line.input); !why.empty()) {
        err << "numberer: " << why << '\n';
        return statusFileFailure;
    }

    // The full names serve the file operations, the shown ones the messages.
    settings.inputName = *input;
    settings.inputShown = line.input;
    settings.outputName = *output;
    settings.outputShown = outputShown;
    if (map) {
        settings.mapName = *map;
        settings.mapShown = line.map;
    }
    settings.startingNumber = line.start;
    settings.increment = line.step;
    settings.suppressComments = line.noComments;
    settings.eliminateBlanks = line.squeeze;
    // Each digit is its own index: 13 switches on conditionals 1 and 3. ParseCommandLine has let
    // only 0 to 9 through, which keeps the index within ten, and a repeated digit changes nothing.
    settings.conditionals.fill(false);
    for (const char digit : line.digitsOn)
        settings.conditionals[static_cast<std::size_t>(digit - '0')] = true;

    const std::unique_ptr<Job> job = CreateJob();
    if (!job) {
        err << "numberer: not enough memory\n";
        return statusFileFailure;
    }
    // RunPasses is given only the job, so the settings must be in it before the passes start.
    job->settings = settings;
    // The map is started first, so that a map that cannot be created stops
    // the run before the output is touched.
    std::unique_ptr<unsigned char[]> mapBuffer;
    // Declared after its buffer and so destroyed before it: the file holds only a bare pointer to
    // that memory.
    OutputFile mapFile;
    // Kept until after the catch, so that the source errors found before the failure are still
    // listed, ahead of its message.
    std::optional<FileError> failure;
    try {
        if (map) {
            mapBuffer.reset(new unsigned char[fileBufferSize]);
            mapFile.Attach(mapBuffer.get());
            mapFile.Create(settings.mapName, settings.mapShown);
        }
        // When a pass throws, the lines below are skipped and the map is abandoned instead of
        // committed.
        RunPasses(*job);
        if (map) {
            mapFile.Write(MapText(*job));
            mapFile.Commit();
        }
    } catch (const FileError& error) {
        // Also reached when no map was asked for and nothing was attached or created.
        mapFile.Abandon();
        failure = error;
    }
    // In large pieces: a standard error without a buffer would take a write
    // for every part of every line.
    WriteErrorList(*job, err);
    // A file failure outranks errors in the source: the status is 3 even when the list has
    // entries.
    if (failure) {
        err << "numberer: " << failure->words << '\n';
        return statusFileFailure;
    }
    return job->errors.empty() ? 0 : statusSourceErrors;
}

// The way back (--labels): writes the label form of a line-numbered program;
// gives the exit status.
int WriteLabelForm(const CommandLine& line, std::ostream& err) {
    std::string problem;
    const auto input = FullName(line.input, problem);
    if (!input)
        return BadArguments(err, problem);
    // An input game.bas gives game.src here.
    const std::string outputShown =
        line.output.empty() ? DefaultOutputName(line.input, ".src") : line.output;
    const auto output = FullName(outputShown, problem);
    if (!output)
        return BadArguments(err, problem);
    if (SameFile(*output, *input))
        return BadArguments(err, "the output " + outputShown + " is the input file");
    // A label form of that name is likely the one the program was numbered
    // from, with the names its author chose: replaced only when named.
    if (line.output.empty() && FileExists(*output))
        return BadArguments(err, "the label form " + outputShown +
                                     " exists already: name it with -o to replace it");
    if (const std::string why = InputProblem(*input, line.input); !why.empty()) {
        err << "numberer: " << why << '\n';
        return statusFileFailure;
    }

    std::string program;
    // Must outlive labelForm, which writes through it; the order of the declarations sees to that.
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[fileBufferSize]);
    OutputFile labelForm;
    labelForm.Attach(buffer.get());
    try {
        // The program is in memory as a whole before the output is created, and the two refusals
        // that follow return while no output exists.
        ReadWhole(*input, line.input, program);
        if (IsTokenisedProgram(program)) {
            err << "numberer: " << line.input << " is a tokenised program: save it as text (SAVE \""
                << FileNamePart(*input) << "\",A) and try again\n";
            return statusFileFailure;
        }
        const LabelForm form = ToLabelForm(program, line.input);
        if (form.numberedLines == 0) {
            err << "numberer: " << line.input << " has no numbered lines: nothing to turn back\n";
            return statusFileFailure;
        }
        // A label form that numbering could not take back is not written.
        if (form.errors == 0) {
            // The text is complete by now, so the file is open only for the writing itself.
            labelForm.Create(*output, outputShown);
            labelForm.Write(form.text);
            labelForm.Commit();
        }
        // Comes after the commit: if the writing fails, the catch reports that failure and these
        // messages are not shown.
        for (const std::string& message : form.messages)
            err << message << '\n';
        // A warning is enough for status 1, even though the label form has been written.
        return form.messages.empty() ? 0 : statusSourceErrors;
    } catch (const FileError& failure) {
        labelForm.Abandon();
        err << "numberer: " << failure.words << '\n';
        return statusFileFailure;
    }
}

}  // namespace

// Reports nothing itself: a mistake becomes the problem text, and the caller must test that before
// it uses the other fields.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> names;
    bool optionsEnd = false;
    // Stops at the first problem, so the user hears of the earliest mistake.
    for (std::size_t i = 0; i < arguments.size() && line.problem.empty(); ++i) {
        const std::string& argument = arguments[i];
        // An empty argument and a lone "-" count as names, as does everything after "--".
        if (optionsEnd || argument.size() < 2 || argument[0] != '-') {
            names.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnd = true;
            continue;
        }
        // "--name value", "--name=value", "-o value" and "-ovalue".
        std::string option = argument;
        // Tells an empty value from none: "--map=" has one, which is refused below, while "--map"
        // takes the next argument.
        std::optional<std::string> attached;
        if (argument.rfind("--", 0) == 0) {
            // The first equals sign divides, so "--map=a=b" names the file a=b.
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                option = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            // All that follows the letter is the value, an equals sign included: "-o=x" names the
            // file =x.
            option = argument.substr(0, 2);
            attached = argument.substr(2);
        }
        // A new option that takes a value must be listed here as well as in the chain below, or
        // its value is never fetched.
        const bool takesValue = option == "--start" || option == "--step" || option == "--on" ||
                                option == "--map" || option == "-o" || option == "--output";
        std::string value;
        if (takesValue) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                // Taken whatever it looks like, so "--map --squeeze" names a file --squeeze.
                // Moving i on keeps the value from being read again as an argument.
                value = arguments[++i];
            } else {
                line.problem = "option " + option + " needs a value";
                break;
            }
        } else if (attached) {
            line.problem = "option " + option + " takes no value";
            break;
        }

        // Records that the option was given, not what it changed: "--start 100" counts although
        // 100 is the default. RunCommandLine needs this to refuse such options beside --labels.
        if (option == "--start" || option == "--step" || option == "--no-comments" ||
            option == "--squeeze" || option == "--on" || option == "--map")
            line.numberingOptions = true;
        if (option == "--help" || option == "-h") {
            line.help = true;
        } else if (option == "--version") {
            line.version = true;
        } else if (option == "--labels") {
            line.labels = true;
        } else if (option == "--no-comments") {
            line.noComments = true;
        } else if (option == "--squeeze") {
            line.squeeze = true;
        } else if (option == "--start" || option == "--step") {
            // Both options share the check; the conditional expression below yields the field
            // itself, so one assignment serves either.
            const auto number = PositiveNumber(value);
            if (!number)
                line.problem =
                    option + " takes a whole number from 1 to 2147483647, not '" + value + "'";
            else
                (option == "--start" ? line.start : line.step) = *number;
        } else if (option == "--on") {
            // An empty value passes, so "--on=" is accepted with no digits. A second --on replaces
            // the digits of the first.
            if (value.find_first_not_of("0123456789") != std::string::npos)
                line.problem = "--on takes conditional digits 0 to 9, not '" + value + "'";
            else
                line.digitsOn = value;
        } else if (option == "--map") {
            line.map = value;
            if (value.empty())
                line.problem = "--map needs a file name";
        } else if (option == "-o" || option == "--output") {
            line.output = value;
            if (value.empty())
                line.problem = option + " needs a file name";
        } else {
            line.problem = "unknown option " + option;
        }
    }
    // Help and version need no input. The names are judged only here because options may stand
    // before, between or after them.
    if (line.problem.empty() && !line.help && !line.version) {
        if (names.empty())
            line.problem = "no input file";
        else if (names.size() > 1)
            line.problem = "one input file only, not '" + names[0] + "' and '" + names[1] + "'";
        else
            line.input = names[0];
    }
    return line;
}

std::string DefaultOutputName(const std::string& input, const std::string& extension) {
    const std::size_t slash = input.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // The last dot of the whole path may belong to a folder. In v1.2/game the dot is at 2 and the
    // name starts at 5, so the extension is added; a.b.src loses only .src.
    const std::size_t dot = input.rfind('.');
    // A dot that starts the name (".profile") begins no extension.
    if (dot != std::string::npos && dot > nameStart)
        return input.substr(0, dot) + extension;
    return input + extension;
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    const CommandLine line = ParseCommandLine(arguments);
    // Tested before help, so a wrong option beside --help is still reported as a mistake.
    if (!line.problem.empty())
        return BadArguments(err, line.problem);
    // Help wins when --version is given too.
    if (line.help) {
        out << usage << '\n' << help;
        return 0;
    }
    if (line.version) {
        out << "numberer " NUMBERER_VERSION "\n";
        return 0;
    }
    if (line.labels) {
        // Refused rather than ignored, since WriteLabelForm reads none of those settings.
        if (line.numberingOptions)
            return BadArguments(err, "--labels takes no numbering options, only -o");
        return WriteLabelForm(line, err);
    }
    return NumberSource(line, err);
}

}  // namespace numberer
