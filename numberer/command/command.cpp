#include "numberer/command/command.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <optional>

#include "numberer/base/diagnostics.hpp"
#include "numberer/base/filenames.hpp"
#include "numberer/base/scratch.hpp"
#include "numberer/record/job.hpp"
#include "numberer/labels/labels.hpp"
#include "numberer/passes/passes.hpp"
#include "platform/safe_output/safe_output.hpp"

#ifndef NUMBERER_VERSION
#define NUMBERER_VERSION "1.0"
#endif

namespace numberer {

namespace {

constexpr int statusSourceErrors = 1;
constexpr int statusBadArguments = 2;
constexpr int statusFileFailure = 3;

constexpr std::string_view standardStream = "-";

// A whole number from 1 to 2147483647, digits only.
std::optional<std::int32_t> PositiveNumber(const std::string& text) {
    if (text.empty() || text.size() > 10) return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value < 1 || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// A first number beyond the highest gives every line a number no program can
// have. Any step can number a one-line program; a longer one that does not
// fit is an error of its source.
std::string SetNumber(std::int32_t& number, std::int32_t highest, const std::string& option,
                      const std::string& value) {
    const auto given = PositiveNumber(value);
    if (!given || *given > highest)
        return option + " takes a whole number from 1 to " + std::to_string(highest) + ", not '" +
               value + "'";
    number = *given;
    return {};
}

std::string SetName(std::string& name, const std::string& option, const std::string& value) {
    name = value;
    return value.empty() ? option + " needs a file name" : std::string();
}

// Every option: its spellings, its value, its lines in the help, and what it
// sets. The parsing, the usage and the help all read this table.
struct Option {
    std::string_view name, otherName;
    std::string_view value;  // the value's name in the usage and help; empty: none
    bool numbering;          // a numbering option, refused with --labels
    bool inUsage;
    // The help's lines ('\n' between them); options without any are listed
    // together on the last line.
    std::string_view help;
    // Sets what the option asks for; a problem in words, or empty. Null:
    // no option, a line of the help only.
    std::string (*set)(CommandLine& line, const std::string& option, const std::string& value);
};

constexpr Option options[] = {
    {"--start", "", "N", true, true, "the first line number, 1 to 65529 (default 100)",
     [](CommandLine& line, const std::string& option, const std::string& value) {
         return SetNumber(line.settings.startingNumber, highestLineNumber, option, value);
     }},
    {"--step", "", "N", true, true, "the increment (default 10)",
     [](CommandLine& line, const std::string& option, const std::string& value) {
         return SetNumber(line.settings.increment, INT32_MAX, option, value);
     }},
    {"--no-comments", "", "", true, true, "drop comment lines and comments after statements",
     [](CommandLine& line, const std::string&, const std::string&) {
         line.settings.suppressComments = true;
         return std::string();
     }},
    {"--squeeze", "", "", true, true, "remove the blanks outside strings",
     [](CommandLine& line, const std::string&, const std::string&) {
         line.settings.eliminateBlanks = true;
         return std::string();
     }},
    {"--on", "", "DIGITS", true, true, "the conditional digits switched on (default 0)",
     [](CommandLine& line, const std::string&, const std::string& value) {
         if (value.find_first_not_of("0123456789") != std::string::npos)
             return "--on takes conditional digits 0 to 9, not '" + value + "'";
         line.settings.conditionals.fill(false);
         for (const char digit : value)
             line.settings.conditionals[static_cast<std::size_t>(digit - '0')] = true;
         return std::string();
     }},
    {"--map", "", "FILE", true, true, "write the labels: LABEL, TAB, NUMBER, TAB, FILE:LINE",
     [](CommandLine& line, const std::string&, const std::string& value) {
         return SetName(line.map, "--map", value);
     }},
    {"--keep-going", "", "", true, true, "write the output even when the source has errors",
     [](CommandLine& line, const std::string&, const std::string&) {
         line.settings.writeDespiteErrors = true;
         return std::string();
     }},
    {"-o", "--output", "OUTPUT", false, true, "the numbered program (default: INPUT with .bas)",
     [](CommandLine& line, const std::string& option, const std::string& value) {
         return SetName(line.output, option, value);
     }},
    {"-", "", "", false, false,
     "as INPUT the standard input, as OUTPUT or the map's\n"
     "FILE the standard output (a file named - is ./-)",
     nullptr},
    {"--labels", "", "", false, false,
     "the way back: PROGRAM, a line-numbered program, in the\n"
     "label form (default OUTPUT: PROGRAM with .src, not\n"
     "replaced unless named); a reference to a missing\n"
     "line is a warning; what numbering could not take\n"
     "back is an error, and nothing is written",
     [](CommandLine& line, const std::string&, const std::string&) {
         line.labels = true;
         return std::string();
     }},
    {"--help", "-h", "", false, false, "",
     [](CommandLine& line, const std::string&, const std::string&) {
         line.help = true;
         return std::string();
     }},
    {"--version", "-V", "", false, false, "",
     [](CommandLine& line, const std::string&, const std::string&) {
         line.version = true;
         return std::string();
     }},
};

const Option* FindOption(const std::string& spelling) {
    for (const Option& option : options)
        if (option.set != nullptr && (spelling == option.name || spelling == option.otherName))
            return &option;
    return nullptr;
}

// "--start N", as the usage and the help show an option.
std::string Shown(const Option& option) {
    std::string shown(option.name);
    if (!option.value.empty()) shown.append(" ").append(option.value);
    return shown;
}

// The options in brackets after the program's name, in lines of at most 80
// columns, then the other ways to call it.
std::string Usage() {
    constexpr std::string_view start = "usage: numberer ";
    constexpr std::size_t width = 80;
    std::string text(start), line;
    for (const Option& option : options) {
        if (!option.inUsage) continue;
        const std::string item = "[" + Shown(option) + "]";
        if (!line.empty() && start.size() + line.size() + 1 + item.size() > width) {
            text.append(line).append("\n").append(start.size(), ' ');
            line.clear();
        }
        line.append(line.empty() ? "" : " ").append(item);
    }
    text.append(line).append(" INPUT\n");
    text.append(
        "       numberer --labels [-o OUTPUT] PROGRAM\n"
        "       numberer            (no arguments: the questions on the screen)\n");
    return text;
}

std::string Help() {
    constexpr std::size_t indent = 2, column = 19;
    std::string text = "Puts line numbers on a BASIC program written with labels.\n\n";
    std::string undescribed;
    for (const Option& option : options) {
        if (option.help.empty()) {
            undescribed.append(undescribed.empty() ? "" : ", ").append(Shown(option));
            continue;
        }
        std::string shown = std::string(indent, ' ') + Shown(option);
        shown.resize(column, ' ');
        text.append(shown);
        for (std::size_t at = 0; at < option.help.size();) {
            const std::size_t end = std::min(option.help.find('\n', at), option.help.size());
            if (at > 0) text.append(column, ' ');
            text.append(option.help.substr(at, end - at)).append("\n");
            at = end + 1;
        }
    }
    text.append(indent, ' ').append(undescribed).append("\n");
    text.append(
        "\n"
        "Errors in the source go to standard error as FILE:LINE: error: message,\n"
        "changes numbering makes as FILE:LINE: warning: message.\n"
        "Exit status: 0 done (warnings too); 1 errors in the source: an existing\n"
        "output is left as it was and none is made, unless --keep-going (with\n"
        "--labels: warnings, or errors and nothing written); 2 bad arguments;\n"
        "3 a file could not be read or written (the output is left as it was).\n"
        "See numberer(1).\n");
    return text;
}

constexpr std::string_view standardInputShown = "<stdin>";
constexpr std::string_view standardOutputShown = "the standard output";

// A message on standard error; its names may hold any byte.
void Say(std::ostream& err, const std::string& message) {
    WriteShownLine(err, "numberer: " + message);
}

int BadArguments(std::ostream& err, const std::string& problem) {
    Say(err, problem);
    err << Usage() << "Try 'numberer --help' for more.\n";
    return statusBadArguments;
}

// The full name of a name given on the command line, or a problem.
std::optional<std::string> FullName(const std::string& name, std::string& problem) {
    const ExpandedName expanded = ExpandFileName(name);
    if (!expanded.valid) {
        problem = "'" + name + "' names no file";
        return std::nullopt;
    }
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
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "cannot open " + shown + ": " + std::strerror(errno);
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0;
    const int err = errno;
    ::close(fd);
    if (!ok) return "cannot open " + shown + ": " + std::strerror(err);
    if (!S_ISREG(info.st_mode)) return "cannot read " + shown + ": not a regular file";
    return {};
}

// The whole file. Throws FileError.
void ReadWhole(const std::string& fullName, const std::string& shown, std::string& bytes) {
    const std::string path = PathOf(fullName);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) ThrowFileError(FileOperation::open, errno, fullName, shown);
    // Room for the whole file at once: grown piece by piece, a large file
    // would take half as much again while it moves.
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
        try {
            bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
        } catch (const std::bad_alloc&) {
            ::close(fd);
            ThrowFileError(FileOperation::read, ENOMEM, fullName, shown);
        } catch (const std::length_error&) {
            ::close(fd);
            ThrowFileError(FileOperation::read, ENOMEM, fullName, shown);
        }
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            ThrowFileError(FileOperation::read, error, fullName, shown);
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(fd);
}

// One line per label, in the order defined: LABEL, TAB, NUMBER, TAB,
// FILE:LINE.
std::string MapText(const Job& job) {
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

// The standard input, whole, in an unnamed file of its own, so that the
// second pass reads it again; -1 and a problem when it cannot be kept.
int KeepStandardInput(std::string& problem) {
    // Where it is kept, for the messages: TMPDIR names it.
    const std::string where = "cannot keep the standard input in " + ScratchFolder() + ": ";
    const int fd = OpenScratchFile();
    if (fd < 0) {
        problem = where + std::strerror(errno);
        return -1;
    }
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            problem = std::string("cannot read the standard input: ") + std::strerror(errno);
            ::close(fd);
            return -1;
        }
        if (got == 0) return fd;
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = ::write(fd, chunk + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                problem = where + std::strerror(wrote < 0 ? errno : ENOSPC) +
                          " (TMPDIR names the folder for it)";
                ::close(fd);
                return -1;
            }
            done += wrote;
        }
    }
}

// The device and inode of the standard input when it is a file.
FileIdentity StandardInputIdentity() {
    FileIdentity identity;
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        identity.exists = true;
        identity.device = info.st_dev;
        identity.inode = info.st_ino;
    }
    return identity;
}

bool Reaches(const FileIdentity& identity, const std::string& fullName) {
    const FileIdentity other = IdentityOf(fullName);
    return identity.exists && other.exists && identity.device == other.device &&
           identity.inode == other.inode;
}

// Numbers the source the command line names (the dialogue's job, without
// its screen); gives the exit status.
int NumberSource(const CommandLine& line, std::ostream& err) {
    JobSettings settings = line.settings;
    std::string problem;
    const bool inputIsStream = line.input == standardStream;
    // A filter by default: the standard input numbered onto the standard
    // output.
    const std::string outputShown = !line.output.empty() ? line.output
                                    : inputIsStream      ? std::string(standardStream)
                                                         : DefaultOutputName(line.input);
    const bool outputIsStream = outputShown == standardStream;
    const bool mapIsStream = line.map == standardStream;
    if (outputIsStream && mapIsStream)
        return BadArguments(err, "the output and the label map cannot both be the standard output");

    // A standard stream closed at the start stands on /dev/null: it neither
    // gives nor takes what the user meant.
    if (inputIsStream && pc::closedAtStart(STDIN_FILENO)) {
        Say(err, "cannot read the standard input: it is closed");
        return statusFileFailure;
    }
    if ((outputIsStream || mapIsStream) && pc::closedAtStart(STDOUT_FILENO)) {
        Say(err, "cannot write the standard output: it is closed");
        return statusFileFailure;
    }

    std::optional<std::string> input, output, map;
    if (!inputIsStream && !(input = FullName(line.input, problem)))
        return BadArguments(err, problem);
    if (!outputIsStream) {
        if (!(output = FullName(outputShown, problem))) return BadArguments(err, problem);
        if (input && SameFile(*output, *input))
            return BadArguments(err, "the output " + outputShown + " is the input file");
    }
    if (!line.map.empty() && !mapIsStream) {
        if (!(map = FullName(line.map, problem))) return BadArguments(err, problem);
        if ((input && SameFile(*map, *input)) || (output && SameFile(*map, *output)))
            return BadArguments(err,
                                "the label map " + line.map + " is the input or the output file");
    }
    if (inputIsStream) {
        // Read whole before anything is written: an output that is the file
        // the standard input comes from would be read back half replaced.
        settings.inputIdentity = StandardInputIdentity();
        if (output && Reaches(settings.inputIdentity, *output))
            return BadArguments(err, "the output " + outputShown + " is the standard input's file");
        if (map && Reaches(settings.inputIdentity, *map))
            return BadArguments(err, "the label map " + line.map + " is the standard input's file");
    } else if (const std::string why = InputProblem(*input, line.input); !why.empty()) {
        Say(err, why);
        return statusFileFailure;
    }

    if (inputIsStream) {
        settings.inputShown = standardInputShown;
    } else {
        settings.inputName = *input;
        settings.inputShown = line.input;
    }
    if (outputIsStream) {
        settings.outputShown = standardOutputShown;
        settings.outputDescriptor = STDOUT_FILENO;
    } else {
        settings.outputName = *output;
        settings.outputShown = outputShown;
    }
    if (map) {
        settings.mapName = *map;
        settings.mapShown = line.map;
    }
    const std::unique_ptr<Job> job = CreateJob();
    if (!job) {
        err << "numberer: not enough memory\n";
        return statusFileFailure;
    }
    struct Kept {
        int fd = -1;
        ~Kept() {
            if (fd >= 0) ::close(fd);
        }
    } keptInput;
    if (inputIsStream) {
        keptInput.fd = KeepStandardInput(problem);
        if (keptInput.fd < 0) {
            Say(err, problem);
            return statusFileFailure;
        }
        settings.inputDescriptor = keptInput.fd;
    }
    job->settings = settings;
    // The map is started first, so that a map that cannot be created stops
    // the run before the output is touched.
    std::unique_ptr<unsigned char[]> mapBuffer;
    OutputFile mapFile;
    std::optional<FileError> failure;
    const bool withMap = map || mapIsStream;
    try {
        if (withMap) {
            mapBuffer.reset(new unsigned char[fileBufferSize]);
            mapFile.Attach(mapBuffer.get());
            if (mapIsStream)
                mapFile.CreateCopiedTo(STDOUT_FILENO, standardOutputShown);
            else
                mapFile.Create(settings.mapName, settings.mapShown);
        }
        // A map on the standard output goes first: once it could not be
        // written, the output file stays as it was.
        const bool written = RunPasses(*job, !mapIsStream);
        if (withMap && written) {
            mapFile.Write(MapText(*job));
            mapFile.Commit();
        }
        if (written && mapIsStream) job->output.Commit();
        mapFile.Abandon();
    } catch (const FileError& error) {
        mapFile.Abandon();
        job->output.Abandon();
        failure = error;
    }
    // In large pieces: a standard error without a buffer would take a write
    // for every part of every line.
    WriteErrorList(*job, err);
    if (failure) {
        Say(err, failure->words);
        return statusFileFailure;
    }
    return CountErrors(*job) == 0 ? 0 : statusSourceErrors;
}

// The standard input, whole; false with errno when it cannot be read.
bool ReadStandardInput(std::string& bytes) {
    char chunk[65536];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) return true;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

// The way back (--labels): writes the label form of a line-numbered program;
// gives the exit status.
int WriteLabelForm(const CommandLine& line, std::ostream& err) {
    std::string problem;
    // "-" is the standard streams here too; from the standard input the
    // label form goes to the standard output unless named.
    const bool inputIsStream = line.input == standardStream;
    const std::string outputShown = !line.output.empty() ? line.output
                                    : inputIsStream      ? std::string(standardStream)
                                                         : DefaultOutputName(line.input, ".src");
    const bool outputIsStream = outputShown == standardStream;
    std::optional<std::string> input, output;
    if (!inputIsStream && !(input = FullName(line.input, problem)))
        return BadArguments(err, problem);
    if (!outputIsStream) {
        if (!(output = FullName(outputShown, problem))) return BadArguments(err, problem);
        if (input && SameFile(*output, *input))
            return BadArguments(err, "the output " + outputShown + " is the input file");
        if (inputIsStream && Reaches(StandardInputIdentity(), *output))
            return BadArguments(err, "the output " + outputShown + " is the standard input's file");
        // A label form of that name is likely the one the program was
        // numbered from, with the names its author chose: replaced only when
        // named.
        if (line.output.empty() && FileExists(*output))
            return BadArguments(err, "the label form " + outputShown +
                                         " exists already: name it with -o to replace it");
    }
    if (input) {
        if (const std::string why = InputProblem(*input, line.input); !why.empty()) {
            Say(err, why);
            return statusFileFailure;
        }
    }
    const std::string inputShown = inputIsStream ? std::string(standardInputShown) : line.input;

    std::string program;
    const std::unique_ptr<unsigned char[]> buffer(new unsigned char[fileBufferSize]);
    OutputFile labelForm;
    labelForm.Attach(buffer.get());
    try {
        if (input) {
            ReadWhole(*input, line.input, program);
        } else if (!ReadStandardInput(program)) {
            Say(err, std::string("cannot read the standard input: ") + std::strerror(errno));
            return statusFileFailure;
        }
        if (IsTokenisedProgram(program)) {
            Say(err, inputShown + " is a tokenised program: save it as text (SAVE \"" +
                         (input ? FileNamePart(*input) : std::string("PROGRAM")) +
                         "\",A) and try again");
            return statusFileFailure;
        }
        const LabelForm form = ToLabelForm(program, inputShown);
        if (form.numberedLines == 0) {
            Say(err, inputShown + " has no numbered lines: nothing to turn back");
            return statusFileFailure;
        }
        // A label form that numbering could not take back is not written.
        if (form.errors == 0) {
            if (output)
                labelForm.Create(*output, outputShown);
            else
                labelForm.CreateCopiedTo(STDOUT_FILENO, standardOutputShown);
            labelForm.Write(form.text);
            labelForm.Commit();
        }
        for (const std::string& message : form.messages) WriteShownLine(err, message);
        return form.messages.empty() ? 0 : statusSourceErrors;
    } catch (const FileError& failure) {
        labelForm.Abandon();
        Say(err, failure.words);
        return statusFileFailure;
    } catch (const std::bad_alloc&) {
        labelForm.Abandon();
        Say(err, "not enough memory to turn " + line.input + " back");
        return statusFileFailure;
    }
}

}  // namespace

pc::completion::Program CommandLineCompletion() {
    pc::completion::Program program;
    program.name = "numberer";
    program.takesFiles = true;
    for (const Option& option : options) {
        if (option.set == nullptr) continue;
        const pc::completion::Value value = option.value.empty() ? pc::completion::Value::none
                                            : option.value == "FILE" || option.value == "OUTPUT"
                                                ? pc::completion::Value::file
                                                : pc::completion::Value::other;
        std::string help(option.help);
        for (char& c : help)
            if (c == '\n') c = ' ';
        program.options.push_back(
            {std::string(option.name), std::string(option.otherName), value, help});
    }
    return program;
}

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    std::vector<std::string> names;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size() && line.problem.empty(); ++i) {
        const std::string& argument = arguments[i];
        // A lone "-" is a name: the standard input or output.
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
        std::optional<std::string> attached;
        if (argument.rfind("--", 0) == 0) {
            const std::size_t equals = argument.find('=');
            if (equals != std::string::npos) {
                option = argument.substr(0, equals);
                attached = argument.substr(equals + 1);
            }
        } else if (argument.size() > 2) {
            option = argument.substr(0, 2);
            attached = argument.substr(2);
        }
        const Option* const known = FindOption(option);
        std::string value;
        if (known != nullptr && !known->value.empty()) {
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                value = arguments[++i];
            } else {
                line.problem = "option " + option + " needs a value";
                break;
            }
        } else if (attached) {
            line.problem = "option " + option + " takes no value";
            break;
        }
        if (known == nullptr) {
            line.problem = "unknown option " + option;
            break;
        }
        line.numberingOptions = line.numberingOptions || known->numbering;
        line.problem = known->set(line, option, value);
    }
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
    const std::size_t dot = input.rfind('.');
    // A dot that starts the name (".profile") begins no extension.
    if (dot != std::string::npos && dot > nameStart) return input.substr(0, dot) + extension;
    return input + extension;
}

int RunCommandLine(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
    const CommandLine line = ParseCommandLine(arguments);
    if (!line.problem.empty()) return BadArguments(err, line.problem);
    if (line.help) {
        out << Usage() << '\n' << Help();
        return 0;
    }
    if (line.version) {
        out << "numberer " NUMBERER_VERSION "\n";
        return 0;
    }
    if (line.labels) {
        if (line.numberingOptions)
            return BadArguments(err, "--labels takes no numbering options, only -o");
        return WriteLabelForm(line, err);
    }
    return NumberSource(line, err);
}

}  // namespace numberer
