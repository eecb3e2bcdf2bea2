#include "sorvek/command/command_line.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/end_requests/end_signals.hpp"
#include "platform/safe_output/safe_output.hpp"
#include "platform/model/dosfs.hpp"
#include "platform/model/shown_text.hpp"
#include "platform/machine.hpp"
#include "platform/script/script_backend.hpp"
#include "platform/model/charset.hpp"
#include "platform/terminal/terminal_keys.hpp"
#include "sorvek/command/output_relay.hpp"
#include "sorvek/command/progress_line.hpp"
#include "sorvek/dialogue/dialogue.hpp"
#include "sorvek/dialogue/options.hpp"
#include "sorvek/dialogue/questions.hpp"
#include "sorvek/dialogue/run.hpp"
#include "sorvek/engine/display_table.hpp"
#include "sorvek/engine/key_stream.hpp"
#include "sorvek/job/lines.hpp"
#include "sorvek/job/run_output.hpp"
#include "sorvek/services/files.hpp"
#include "sorvek/services/strings.hpp"

namespace sorvek {

const char* const commandUsage =
    "usage: sorvek [--help | --version]\n"
    "       sorvek encrypt|decrypt [OPTIONS] [INPUT] [-o OUTPUT]\n";

namespace {

constexpr int maxPasswords = 255;

// ---- The arguments ----------------------------------------------------------

bool parseCount(const std::string& text, long low, long high, long& value) {
    if (text.empty() || text.size() > 10) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

}  // namespace

// The arguments as far as they are read: what the options set, and what
// the refusals of options that contradict others need to know.
struct OptionParse {
    CommandLine& c;
    std::string option;  // the option being read, by its name
    bool passwordsGiven = false, keytextEnded = false;
    std::vector<question::Id> given;  // the questions whose answers the options gave

    void problem(const std::string& text) {
        if (c.problem.empty()) c.problem = text;
    }
    // A whole number from low to high, else the problem in words.
    bool count(const std::string& value, long low, long high, const char* what, long& n) {
        if (parseCount(value, low, high, n)) return true;
        problem(option + " needs " + what + ", not '" + value + "'");
        return false;
    }
    void keytextChange(KeytextChange change) {
        if (keytextEnded)
            problem(option +
                    " after --no-resident-keytext: the keytext menu ends there "
                    "(use --substitute-keytext)");
        c.answers.keytextChanges.push_back(std::move(change));
    }
    void passwordSource(PasswordSource source) {
        if (passwordsGiven) problem("give the passwords one way only");
        passwordsGiven = true;
        c.passwords = source;
    }
    bool gave(question::Id id) const {
        return std::find(given.begin(), given.end(), id) != given.end();
    }
};

namespace {

// Every option of encrypt and decrypt, in the order of the help: the
// parsing, the help and the completions read this table.
// clang-format off
constexpr CommandOption options[] = {
    {"--cut-keytext", "", OptionValue::number, true, question::keytextCut,
     "The keytext (applied in the order given, as the keytext menu would):",
     "keep the first N characters",
     [](OptionParse& p, const std::string& value) {
         long n = 0;
         if (p.count(value, 1, 32767, "a number of characters from 1 to 32767", n))
             p.keytextChange({KeytextChange::Kind::cut, i16(int(n)), Bytes()});
     }},
    {"--add-keytext", "", OptionValue::file, true, question::keytextFile, nullptr,
     "add FILE's bytes (255 characters in all)",
     [](OptionParse& p, const std::string& value) {
         if (value.empty()) p.problem(p.option + " needs a file name");
         p.keytextChange({KeytextChange::Kind::add, Int16(), value});
     }},
    {"--substitute-keytext", "", OptionValue::file, true, question::keytextFile, nullptr,
     "replace the keytext by FILE's bytes",
     [](OptionParse& p, const std::string& value) {
         if (value.empty()) p.problem(p.option + " needs a file name");
         p.keytextChange({KeytextChange::Kind::substitute, Int16(), value});
     }},
    {"--no-resident-keytext", "", OptionValue::none, true, question::keytextMenu, nullptr,
     "drop the keytext (ends the changes)",
     [](OptionParse& p, const std::string&) {
         p.keytextChange({KeytextChange::Kind::none, Int16(), Bytes()});
         p.keytextEnded = true;
     }},
    {"--keyfile", "", OptionValue::file, true, question::keyfile, "The keyfile:",
     "read FILE into the key, cyclically",
     [](OptionParse& p, const std::string& value) {
         if (value.empty()) p.problem("--keyfile needs a file name");
         p.c.answers.keyfileName = value;
     }},
    {"--keyfile-skip", "", OptionValue::number, true, question::skip, nullptr,
     "pass over its first N characters",
     [](OptionParse& p, const std::string& value) {
         // A single counts the characters exactly up to 2^24.
         long n = 0;
         if (p.count(value, 0, 16777216, "a number of characters from 0 to 16777216", n))
             p.c.answers.skipCount = static_cast<Single>(n);
     }},
    {"--keyfile-for-fontstring-only", "", OptionValue::none, true, question::fontOnly, nullptr,
     "let it shape the fontstring only",
     [](OptionParse& p, const std::string&) { p.c.answers.keyfileFontOnly = i16(1); }},
    // Refused with its reason: those characters are keys tapped at the screen.
    {"--random-keyfile-characters", "", OptionValue::number, false, question::addRandom, nullptr,
     "",
     [](OptionParse& p, const std::string&) {
         p.problem(std::string(questionRow(question::addRandom).noOption) +
                   ": add them in the dialogue (sorvek without arguments)");
     }},
    {"--checksum-feedback", "", OptionValue::none, true, question::autokey, "The key stream:",
     "feed the plaintext check back (autokey)",
     [](OptionParse& p, const std::string&) { p.c.answers.autokey = i16(1); }},
    {"--generator", "", OptionValue::none, true, question::generator, nullptr,
     "mix in the pseudorandom generator",
     [](OptionParse& p, const std::string&) { p.c.answers.generator = i16(1); }},
    {"--security-level", "", OptionValue::number, true, question::security, nullptr,
     "up to N key steps a symbol (1)",
     [](OptionParse& p, const std::string& value) {
         long n = 0;
         if (p.count(value, 1, 32767, "a level from 1 to 32767", n))
             p.c.answers.securityLevel = i16(int(n));
     }},
    {"--keystring-for-fontstring-only", "", OptionValue::none, true, question::keystringFontOnly,
     "The keystring and fontstring:", "let the keystring shape the\nfontstring only",
     [](OptionParse& p, const std::string&) { p.c.answers.keystringFontOnly = true; }},
    {"--no-fontstring", "", OptionValue::none, true, question::noFontstring, nullptr,
     "build no fontstring",
     [](OptionParse& p, const std::string&) { p.c.answers.noFontstring = true; }},
    {"--permutations", "", OptionValue::number, true, question::permutations, nullptr,
     "shuffle the fontstring N times (3; 0 none)",
     [](OptionParse& p, const std::string& value) {
         // 0 is none: the dialogue's 0 stands for its default, 3, and a
         // negative count performs none.
         long n = 0;
         if (p.count(value, 0, 32767, "a number from 0 to 32767", n))
             p.c.answers.permutationCount = n == 0 ? i16(-1) : i16(int(n));
     }},
    {"--passwords-file", "", OptionValue::file, true, question::passwords,
     "The passwords (never from the arguments or the environment; by default\n"
     "asked on the terminal without echo, twice when encrypting, with the\n"
     "dialogue's check line):",
     "the first line of FILE",
     [](OptionParse& p, const std::string& value) {
         p.passwordSource(PasswordSource::file);
         if (value.empty()) p.problem("--passwords-file needs a file name");
         p.c.passwordsFile = value;
     }},
    {"--passwords-fd", "", OptionValue::number, true, question::passwords, nullptr,
     "the first line read from descriptor N",
     [](OptionParse& p, const std::string& value) {
         p.passwordSource(PasswordSource::descriptor);
         long n = 0;
         if (p.count(value, 0, INT_MAX, "a descriptor number", n))
             p.c.passwordsDescriptor = int(n);
     }},
    {"--no-passwords", "", OptionValue::none, true, question::passwords, nullptr,
     "empty passwords",
     [](OptionParse& p, const std::string&) { p.passwordSource(PasswordSource::none); }},
    {"--check-line", "", OptionValue::text, true, question::count, nullptr,
     "the passwords' check line as noted (blanks\nnot significant): another one stops the\n"
     "job, nothing written, with status 4",
     [](OptionParse& p, const std::string& value) { p.c.checkLine = value; }},
    {"--print-check-line", "", OptionValue::none, true, question::count, nullptr,
     "print the check line on standard output\nand stop, for a note",
     [](OptionParse& p, const std::string&) { p.c.printCheckLine = true; }},
    {"--output", "-o", OptionValue::file, true, question::output, "Also:",
     "written beside, put in place when complete",
     [](OptionParse& p, const std::string& value) { p.c.output = value; }},
    {"--wipe-input", "", OptionValue::none, true, question::overwriteInput, nullptr,
     "after a complete run, overwrite the input\nfile with blanks in place, then delete it",
     [](OptionParse& p, const std::string&) { p.c.wipeInput = true; }},
    {"--quiet", "", OptionValue::none, true, question::count, nullptr,
     "no report, no progress line, no warning",
     [](OptionParse& p, const std::string&) { p.c.quiet = true; }},
    {"--help", "-h", OptionValue::none, true, question::count, nullptr, "this text",
     [](OptionParse& p, const std::string&) { p.c.help = true; }},
    {"--version", "-V", OptionValue::none, true, question::count, nullptr, "the version",
     [](OptionParse& p, const std::string&) { p.c.version = true; }},
};
// clang-format on

constexpr CommandOption ownOptions[] = {
    {"--help", "-h", OptionValue::none, true, question::count, nullptr, "", nullptr},
    {"--version", "-V", OptionValue::none, true, question::count, nullptr, "", nullptr},
};

}  // namespace

namespace {

// The options' part of the help: each option's spellings and value, its
// lines beside them from a column on, the headings between.
std::string optionsHelp() {
    constexpr std::size_t indent = 2, column = 31;
    std::string text;
    for (const CommandOption& o : options) {
        if (o.heading) text.append(o.heading).append("\n");
        const std::string_view help = o.help;
        if (help.empty()) continue;
        std::string shown(indent, ' ');
        if (*o.shortName) shown.append(o.shortName).append(", ");
        shown.append(o.name);
        if (o.value == OptionValue::number) shown.append(" N");
        if (o.value == OptionValue::file) shown.append(" FILE");
        if (o.value == OptionValue::text) shown.append(" TEXT");
        shown.resize(std::max(column, shown.size() + 2), ' ');
        for (std::size_t at = 0; at < help.size();) {
            const std::size_t end = std::min(help.find('\n', at), help.size());
            text.append(at == 0 ? shown : std::string(column, ' '))
                .append(help.substr(at, end - at))
                .append("\n");
            at = end + 1;
        }
    }
    return text;
}

}  // namespace

const std::string commandHelp =
    "\n"
    "encrypt and decrypt run one job without the screen, for scripts and\n"
    "pipes. INPUT and OUTPUT '-' or left out are standard input and output.\n"
    "Every option left out is the dialogue's ENTER answer, so the same\n"
    "options and passwords give the dialogue's ciphertext byte for byte.\n"
    "\n" +
    optionsHelp() +
    "\n"
    "Random keyfile characters come from keys tapped at the screen: add them\n"
    "in the dialogue.\n"
    "\n"
    "Exit status: 0 a complete run; 1 a run that did not complete (nothing\n"
    "is left under OUTPUT's name); 2 bad arguments, or no passwords; 3 a file\n"
    "that cannot be opened or created, or an output that would be the input,\n"
    "the keyfile or a keytext file; 4 passwords whose check line is not the\n"
    "one of --check-line; 5 a complete run whose input could not be wiped.\n"
    "A signal ends it with the signal's status.\n"
    "\n"
    "A decryption that holds control bytes no text holds is written all the\n"
    "same, with a warning; onto a terminal it is shown as the screen shows\n"
    "it, each byte as its glyph.\n";

std::span<const CommandOption> commandOptions() { return options; }

std::span<const CommandOption> programOptions() { return ownOptions; }

const CommandOption* findOption(std::span<const CommandOption> table, const std::string& spelling) {
    for (const CommandOption& o : table)
        if (spelling == o.name || (*o.shortName && spelling == o.shortName)) return &o;
    return nullptr;
}

pc::completion::Program commandLineCompletion() {
    auto offered = [](std::span<const CommandOption> table) {
        std::vector<pc::completion::Option> list;
        for (const CommandOption& o : table) {
            if (!o.offered) continue;
            const pc::completion::Value value =
                o.value == OptionValue::none   ? pc::completion::Value::none
                : o.value == OptionValue::file ? pc::completion::Value::file
                                               : pc::completion::Value::other;
            list.push_back({o.name, o.shortName, value, ""});
        }
        return list;
    };
    pc::completion::Program program;
    program.name = "sorvek";
    program.options = offered(ownOptions);
    for (const char* command : {"encrypt", "decrypt"})
        program.commands.push_back({command, offered(options), true});
    return program;
}

bool isCommandLineJob(const std::vector<std::string>& arguments) {
    return !arguments.empty() && (arguments[0] == "encrypt" || arguments[0] == "decrypt");
}

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine c;
    DialogueAnswers& a = c.answers;
    a.encrypt = !arguments.empty() && arguments[0] == "encrypt";
    std::vector<std::string> inputs;
    OptionParse parse{c, "", false, false, {}};
    auto problem = [&](const std::string& text) { parse.problem(text); };
    bool onlyInputs = false;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        if (onlyInputs || arg == "-" || arg.empty() || arg[0] != '-') {
            inputs.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyInputs = true;
            continue;
        }
        std::string value;
        bool hasValue = false;
        if (arg.rfind("--", 0) != 0 && arg.size() > 2) {
            // "-oFILE": a short option and its value.
            value = arg.substr(2);
            hasValue = true;
            arg = arg.substr(0, 2);
        } else if (const std::size_t eq = arg.find('=');
                   arg.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = arg.substr(eq + 1);
            hasValue = true;
            arg = arg.substr(0, eq);
        }
        const CommandOption* option = findOption(options, arg);
        if (!option) {
            problem("unknown option '" + arg + "'");
            continue;
        }
        arg = option->name;
        const bool takesValue = option->value != OptionValue::none;
        if (takesValue && !hasValue) {
            if (i + 1 >= arguments.size()) {
                problem(arg + " needs a value");
                continue;
            }
            value = arguments[++i];
        } else if (!takesValue && hasValue) {
            problem(arg + " takes no value");
            continue;
        }
        parse.option = arg;
        if (option->answers != question::count) parse.given.push_back(option->answers);
        option->set(parse, value);
    }
    if (inputs.size() > 1)
        problem("one input only, not '" + inputs[0] + "' and '" + inputs[1] + "'");
    if (!inputs.empty()) c.input = inputs[0];
    if (c.input.empty()) problem("an empty input name");
    if (c.output.empty()) problem("an empty output name");
    // An answer to a question the dialogue would not ask after the others
    // contradicts them (a keystring is taken to be built: the options for
    // it are refused alike whatever the keytext).
    const AskedFrom answered{a, true};
    if (!questionAsked(question::skip, answered) &&
        (parse.gave(question::skip) || parse.gave(question::fontOnly)))
        problem("--keyfile-skip and --keyfile-for-fontstring-only need --keyfile");
    if (parse.gave(question::noFontstring) && !questionAsked(question::noFontstring, answered))
        problem(a.keyfileFontOnly.value() != 0
                    ? "--no-fontstring with --keyfile-for-fontstring-only: the keyfile's "
                      "fontstring is always built"
                    : "--no-fontstring with --keystring-for-fontstring-only: the keystring's "
                      "fontstring is always built");
    if (parse.gave(question::permutations) && !questionAsked(question::permutations, answered))
        problem("--permutations with --no-fontstring");
    if (c.wipeInput && c.input == "-") problem("--wipe-input needs an input file");
    return c;
}

std::optional<Bytes> passwordsAsTyped(const std::string& text) {
    // No more bytes than the text: the passwords never move while they grow.
    Bytes typed;
    typed.reserve(text.size());
    auto refused = [&typed] {
        wipeText(typed);
        return std::optional<Bytes>();
    };
    const pc::Charset charset = pc::localeCharset();
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 128) {
            typed += static_cast<char>(b);
            ++i;
            continue;
        }
        char32_t cp = 0;
        if (charset == pc::Charset::utf8) {
            int more = b >= 0xf0 ? 3 : b >= 0xe0 ? 2 : b >= 0xc0 ? 1 : -1;
            if (more < 0 || i + more >= text.size() + (more > 0 ? 0 : 1)) return refused();
            cp = b & (0x3f >> more);
            for (int k = 1; k <= more; ++k) {
                if (i + k >= text.size()) return refused();
                const unsigned char c = static_cast<unsigned char>(text[i + k]);
                if ((c & 0xc0) != 0x80) return refused();
                cp = (cp << 6) | (c & 0x3f);
            }
            i += static_cast<std::size_t>(more) + 1;
        } else {
            const std::optional<char32_t> u = pc::unicodeOfByte(charset, b);
            if (!u) return refused();
            cp = *u;
            ++i;
        }
        const std::optional<std::uint8_t> byte = pc::cp437FromUnicode(cp);
        if (!byte) return refused();
        typed += static_cast<char>(*byte);
    }
    if (typed.size() > maxPasswords) return refused();
    return std::optional<Bytes>(std::move(typed));
}

namespace {

// ---- Messages -----------------------------------------------------------------

std::string shown(const std::string& name) { return "'" + name + "'"; }

// What stops a job before its run: the message and the exit status.
struct CommandStop {
    int status;
    std::string message;
    bool usage = true;  // status 2: the usage lines after the message
};

// The files the job names and what each is, for the messages.
struct NamedFile {
    std::string name;
    const char* role;
};

// Errors of the set-up stop the job with a message naming the file; errors
// of the run are the run's faults, as in the dialogue, and it goes on to its
// end, incomplete.
class CommandErrorHandler final : public ErrorHandler {
public:
    explicit CommandErrorHandler(const CommandLine& command) : command_(command) {}

    TrapOutcome handle(Job& job) override {
        const int code = job.state.errorCode.value();
        const std::int32_t where = job.state.errorLine;
        if (job.run.on) return TrapOutcome::continueAfter();
        std::string file;
        switch (const FileLine* at = fileLineAt(static_cast<int>(where));
                at ? at->role : FileRole::none) {
        case FileRole::input: file = "input " + shown(command_.input); break;
        case FileRole::keytextFile: file = "keytext file " + shown(job.state.keyfileName); break;
        case FileRole::keyfile: file = "keyfile " + shown(command_.answers.keyfileName); break;
        case FileRole::output: file = "output " + shown(command_.output); break;
        case FileRole::none: break;
        }
        if (where == line::outputFile && code == err::fileAlreadyOpen &&
            FileTable::heldElsewhere(command_.output))
            throw CommandStop{3, "another sorvek is writing " + shown(command_.output) +
                                     ": the output is left to it"};
        if (where == line::outputFile)
            if (const std::string why = job.services.files.outputInTheWay(); !why.empty())
                throw CommandStop{3, "cannot use the " + file + ": " + why};
        if (!file.empty()) {
            const std::string words = code == err::fileAlreadyOpen
                                          ? std::string("it is a file the job reads")
                                          : systemWords(code, job.lastError().cause);
            throw CommandStop{3, "cannot use the " + file + ": " + words};
        }
        throw CommandStop{1, systemWords(code, job.lastError().cause)};
    }

private:
    const CommandLine& command_;
};

// A file the job reads, checked before anything begins: it must exist, be
// readable and be no folder. The reason in words, or "".
std::string unreadable(const std::string& name) {
    const std::string path = pc::fs::resolveName(name);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::strerror(errno);
    struct stat st {};
    const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
    ::close(fd);
    return folder ? "a folder" : "";
}

// An output that cannot be made: a folder, or a name in a folder that is
// missing or may not be written. The reason in words, or "".
std::string unwritable(const std::string& name) {
    const std::string path = pc::fs::resolveName(name);
    // A descriptor open already is written in place, as a device is.
    std::string link = path;
    pc::NamedDescriptor named;
    if (pc::followLinks(link, named) == 0 && named.number >= 0) return "";
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return "a folder";
        if (!S_ISREG(st.st_mode)) return "";  // a device or a pipe, written directly
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : path.substr(0, slash);
    if (::access(folder.c_str(), W_OK | X_OK) == 0) return "";
    if (errno == ENOENT || errno == ENOTDIR) return "no such folder";
    return std::strerror(errno);
}

// Whether a keyfile gives the key nothing: empty, or a byte 26 first.
bool emptyKeyfile(const std::string& name) {
    const int fd = ::open(pc::fs::resolveName(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    unsigned char first = 0;
    ssize_t n;
    do n = ::read(fd, &first, 1);
    while (n < 0 && errno == EINTR);
    ::close(fd);
    return n == 0 || (n == 1 && first == 26);
}

// ---- Passwords ------------------------------------------------------------------

// The name of the first byte of the passwords that the dialogue's line
// editor takes as an editing key (Backspace, Enter, ESC), so that they
// cannot be typed there; nothing when there is none.
const char* editingKeyIn(const Bytes& typed) {
    for (const char c : typed) {
        switch (c) {
        case 8: return "a backspace (byte 8)";
        case 13: return "a carriage return (byte 13)";
        case 27: return "an ESC (byte 27)";
        default: break;
        }
    }
    return nullptr;
}

// The first line of descriptor fd, without its line end. Read a byte at a
// time, so that nothing after the line is taken from a pipe.
std::optional<std::string> firstLine(int fd) {
    // Room for the longest line taken, so that it never moves as it grows.
    std::string line;
    line.reserve(4098);
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            wipeText(line);
            errno = error;
            return std::nullopt;
        }
        if (n == 0 || c == '\n') break;
        line += c;
        if (line.size() > 4096) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return std::optional<std::string>(std::move(line));
}

// The terminal's settings while the passwords are typed without echo, put
// back by an end from outside as well, and by a stop (Ctrl-Z) until the
// job goes on: then the echo is off again and the prompt shown again.
struct termios savedTerminal, quietTerminal;
volatile sig_atomic_t terminalFd = -1;
const char* volatile promptShown = "";
volatile sig_atomic_t stoppedAtPrompt = 0;
// The ends from outside, and a quit: each puts the terminal back first.
constexpr std::array<int, pc::endSignals.size() + 1> echoSignals = [] {
    std::array<int, pc::endSignals.size() + 1> all{};
    for (std::size_t i = 0; i < pc::endSignals.size(); ++i) all[i] = pc::endSignals[i];
    all.back() = SIGQUIT;
    return all;
}();
struct sigaction previousEnds[echoSignals.size()], previousStop, previousContinue;
bool installedEnds[echoSignals.size()] = {};

extern "C" void restoreTerminalAndEnd(int sig) {
    if (terminalFd >= 0) ::tcsetattr(terminalFd, TCSANOW, &savedTerminal);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

extern "C" void stopAtPrompt(int);

void catchStops() {
    struct sigaction sa {};
    sa.sa_handler = stopAtPrompt;
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTSTP, &sa, nullptr);
}

// The terminal as it was while stopped; the stop itself as without this
// handler. It returns at the continue.
extern "C" void stopAtPrompt(int) {
    const int saved = errno;
    if (terminalFd >= 0) {
        ::tcsetattr(terminalFd, TCSANOW, &savedTerminal);
        // The shell's word of the stop on a line of its own.
        if (::write(terminalFd, "\n", 1) < 0) {}
    }
    stoppedAtPrompt = 1;
    ::signal(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    ::raise(SIGTSTP);
    catchStops();
    errno = saved;
}

// The echo off again, and the prompt again on a line of its own.
extern "C" void continueAtPrompt(int) {
    const int saved = errno;
    const int fd = terminalFd;
    if (fd >= 0) {
        ::tcsetattr(fd, TCSANOW, &quietTerminal);
        // After a stop of its own the shell has begun a line already.
        if (!stoppedAtPrompt && ::write(fd, "\n", 1) < 0) {}
        stoppedAtPrompt = 0;
        const char* prompt = promptShown;
        if (::write(fd, prompt, std::strlen(prompt)) < 0) {}
    }
    errno = saved;
}

class EchoOff {
public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd, &savedTerminal) != 0) return;
        quietTerminal = savedTerminal;
        quietTerminal.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
        quietTerminal.c_lflag |= ICANON;
        terminalFd = fd;
        struct sigaction sa {};
        sa.sa_handler = restoreTerminalAndEnd;
        sigfillset(&sa.sa_mask);
        for (std::size_t i = 0; i < echoSignals.size(); ++i)
            installedEnds[i] = pc::takeEndSignal(echoSignals[i], sa, previousEnds[i]);
        ::sigaction(SIGTSTP, nullptr, &previousStop);
        catchStops();
        struct sigaction cont {};
        cont.sa_handler = continueAtPrompt;
        sigfillset(&cont.sa_mask);
        cont.sa_flags = SA_RESTART;
        ::sigaction(SIGCONT, &cont, &previousContinue);
        ::tcsetattr(fd, TCSAFLUSH, &quietTerminal);
    }
    ~EchoOff() {
        if (terminalFd < 0) return;
        ::tcsetattr(fd_, TCSANOW, &savedTerminal);
        terminalFd = -1;
        for (std::size_t i = 0; i < echoSignals.size(); ++i)
            if (installedEnds[i]) ::sigaction(echoSignals[i], &previousEnds[i], nullptr);
        ::sigaction(SIGTSTP, &previousStop, nullptr);
        ::sigaction(SIGCONT, &previousContinue, nullptr);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    int fd_;
};

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// A line typed at the terminal, without its line end; nothing at the end
// of input (Ctrl-D) or a read error.
std::optional<std::string> typedLine(int fd) {
    std::string line;
    for (;;) {
        char c;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            wipeText(line);
            return std::nullopt;
        }
        if (c == '\n') break;
        line += c;
        if (line.size() > 4096) break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The passwords typed at the terminal, with the check line shown after each
// entry; asked twice when encrypting, and again (three times in all) when
// the two entries differ.
Bytes passwordsFromTerminal(bool encrypting) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        throw CommandStop{2,
                          "no terminal to ask the passwords on: give --passwords-file FILE, "
                          "--passwords-fd N or --no-passwords"};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{tty};
    // Echo off before the first prompt: what is typed after it is never
    // shown, however soon it comes; and on until the last entry, so that
    // nothing typed ahead is lost.
    std::optional<EchoOff> echoOff;
    echoOff.emplace(tty);
    auto ask = [&](const char* prompt) {
        promptShown = prompt;
        writeAll(tty, prompt);
        std::optional<std::string> line = typedLine(tty);
        writeAll(tty, "\n");
        if (!line) {
            echoOff.reset();
            throw CommandStop{2, "the end of input at the passwords prompt: no job", false};
        }
        std::optional<Bytes> typed = passwordsAsTyped(*line);
        wipeText(*line);
        if (!typed) {
            echoOff.reset();
            throw CommandStop{2,
                              "the passwords hold a character the dialogue cannot type, or "
                              "more than 255"};
        }
        if (!typed->empty()) {
            const Bytes check = checkLineText(passwordSums(*typed));
            // Code page 437 bytes to the terminal as the locale shows them:
            // the check characters are printable ASCII.
            writeAll(tty, check + "\n");
        }
        Bytes entry = std::move(*typed);
        return entry;
    };
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        Bytes first = ask("Passwords? ");
        if (!encrypting) return first;
        Bytes again = ask("Passwords again? ");
        const bool same = again == first;
        wipeText(again);
        if (same) return first;
        wipeText(first);
        if (attempt == attempts) {
            echoOff.reset();
            throw CommandStop{2,
                              "the two entries of the passwords differ, " +
                                  std::to_string(attempts) + " times: no job",
                              false};
        }
        writeAll(tty, "The two entries differ: type them again.\n");
    }
}

Bytes readPasswords(const CommandLine& c) {
    std::optional<std::string> line;
    switch (c.passwords) {
    case PasswordSource::none: return {};
    case PasswordSource::terminal: return passwordsFromTerminal(c.answers.encrypt);
    case PasswordSource::file: {
        if (const std::string why = unreadable(c.passwordsFile); !why.empty())
            throw CommandStop{
                3, "cannot read the passwords file " + shown(c.passwordsFile) + ": " + why};
        const int fd = ::open(pc::fs::resolveName(c.passwordsFile).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            throw CommandStop{3, "cannot read the passwords file " + shown(c.passwordsFile) + ": " +
                                     std::strerror(errno)};
        line = firstLine(fd);
        ::close(fd);
        if (!line) throw CommandStop{3, "cannot read the passwords file " + shown(c.passwordsFile)};
        break;
    }
    case PasswordSource::descriptor:
        line = firstLine(c.passwordsDescriptor);
        if (!line)
            throw CommandStop{3, "cannot read the passwords from descriptor " +
                                     std::to_string(c.passwordsDescriptor) + ": " +
                                     std::strerror(errno)};
        break;
    }
    const std::string from = c.passwords == PasswordSource::file
                                 ? "the passwords file " + shown(c.passwordsFile)
                                 : "descriptor " + std::to_string(c.passwordsDescriptor);
    if (line->empty())
        throw CommandStop{2, "no passwords in " + from +
                                 " (an empty first line): give --no-passwords for a job "
                                 "without passwords"};
    std::optional<Bytes> typed = passwordsAsTyped(*line);
    wipeText(*line);
    if (!typed)
        throw CommandStop{2,
                          "the passwords hold a character the dialogue cannot type, or more "
                          "than 255"};
    if (const char* key = editingKeyIn(*typed)) {
        wipeText(*typed);
        throw CommandStop{2, "the passwords in " + from + " hold " + key +
                                 ", which the dialogue's line editor takes as an editing key: "
                                 "no passwords typed there give this key"};
    }
    Bytes passwords = std::move(*typed);
    return passwords;
}

// ---- The report -----------------------------------------------------------------------

// The dialogue's report, its items run together as the screen shows them.
std::string reportText(const JobState& s) {
    std::string r;
    r += "Began" + s.verb + "ion " + s.startTime + "\n";
    r += "Ended" + s.verb + "ion " + s.endTime + "\n";
    const Real seconds = s.runSeconds < 0 ? Real(s.runSeconds) + 86400 : Real(s.runSeconds);
    r += "Run time:" + formatNumber(seconds) + "seconds\n\n";
    const Int16 check = i16(32) + s.plainCheck;
    r += countText(s.plainCount, s.plainTotal) + "plaintext chrs; check:" + formatNumber(check) +
         Bytes(1, static_cast<char>(check.value())) + "\n";
    r += countText(s.cipherCount, s.cipherTotal) + "ciphertext chrs\n";
    if (s.keyfileCycle.value() != 0) {
        r += "\nKeyfile " + s.keyfileName + " used to chr" + formatNumber(s.keyfilePos) +
             "on cycle" + formatNumber(s.keyfileCycle) + "\n";
        if (s.keyfileCycle.value() > 1)
            r += "Keyfile size:" + formatNumber(s.keyfileSize) + "chrs\n";
        else
            r += "Keyfile not reused\n";
    }
    return r;
}

// A complete run, its output in place, whose input was not wiped.
constexpr int statusNotWiped = 5;

}  // namespace

namespace {

// The check line without its blanks, which carry no part of it.
std::string withoutBlanks(const std::string& line) {
    std::string kept;
    for (const char ch : line)
        if (ch != ' ' && ch != '\t') kept += ch;
    return kept;
}

// Whether descriptors a and b are the same terminal.
bool sameTerminal(int a, int b) {
    struct stat sa {
    }, sb{};
    return ::isatty(a) == 1 && ::isatty(b) == 1 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
           sa.st_rdev == sb.st_rdev;
}

// The control bytes no text holds in the file `name`; nothing when it cannot
// be read.
std::optional<std::uint64_t> controlBytesIn(const std::string& name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::uint64_t controls = 0;
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) controls += notInText(buffer[i]);
    }
    ::close(fd);
    return controls;
}

}  // namespace

int runCommandLine(const CommandLine& c, const Bytes& residentKeytext,
                   const std::string& residentKeytextFile, std::ostream& out, std::ostream& err) {
    const DialogueAnswers& a = c.answers;
    // Names are given by the shell: the name given, never another file
    // that matches it in another case.
    pc::fs::takeNamesAsGiven();
    // A message shows the names in it with their control bytes escaped.
    auto say = [&](const std::string& message) { err << pc::shown("sorvek: " + message) << '\n'; };
    auto fail = [&](int status, const std::string& message, bool usage = true) {
        say(message);
        if (status == 2 && usage) err << commandUsage;
        err.flush();
        return status;
    };
    if (!c.problem.empty()) return fail(2, c.problem);
    // The input is the only copy: wiped only once its output stands whole on
    // disk under a name, never for a terminal or a pipe that may lose it.
    if (c.wipeInput) {
        const std::optional<FileStatus> out =
            c.output == "-" ? std::nullopt : FileTable::statusOf(c.output);
        if (c.output == "-")
            return fail(2, "--wipe-input needs an output file (-o FILE), not standard output");
        if (out && !out->regular)
            return fail(2, "--wipe-input needs an output file: " + shown(c.output) +
                               " is not a regular file");
        // A name of an open descriptor is written through it in place, never
        // put whole under a name of its own.
        std::string link = pc::fs::resolveName(c.output);
        pc::NamedDescriptor named;
        if (pc::followLinks(link, named) == 0 && named.number >= 0)
            return fail(2, "--wipe-input needs an output file: " + shown(c.output) +
                               " names an open descriptor, written in place");
        // Nor when the key depends on it: its ciphertext could never be
        // decrypted again. By identity, whatever name or link reaches it.
        std::vector<NamedFile> key;
        for (const KeytextChange& change : a.keytextChanges)
            if (!change.file.empty()) key.push_back({change.file, "keytext file"});
        if (!a.keyfileName.empty()) key.push_back({a.keyfileName, "keyfile"});
        if (!residentKeytextFile.empty())
            key.push_back({residentKeytextFile, "resident keytext file"});
        if (c.passwords == PasswordSource::file) key.push_back({c.passwordsFile, "passwords file"});
        const std::optional<FileStatus> in = FileTable::statusOf(c.input);
        for (const NamedFile& f : key) {
            const std::optional<FileStatus> other = FileTable::statusOf(f.name);
            if (in && other && in->identity == other->identity)
                return fail(3, "--wipe-input: the input " + shown(c.input) + " is the " + f.role +
                                   " " + shown(f.name) +
                                   ": wiping it would leave a ciphertext no one can decrypt");
        }
        struct stat given {};
        if (in && c.passwords == PasswordSource::descriptor &&
            ::fstat(c.passwordsDescriptor, &given) == 0 && given.st_dev == in->identity.device &&
            given.st_ino == in->identity.inode)
            return fail(3, "--wipe-input: the input " + shown(c.input) +
                               " is the file of descriptor " +
                               std::to_string(c.passwordsDescriptor) +
                               ", the passwords: wiping it would leave a ciphertext no one can "
                               "decrypt");
    }
    // A standard stream closed at the start stands on /dev/null: it neither
    // gives nor takes what the user meant.
    if (c.input == "-" && pc::closedAtStart(0))
        return fail(3, "cannot use the input '-': the standard input is closed");
    if (c.output == "-" && pc::closedAtStart(1))
        return fail(3, "cannot use the output '-': the standard output is closed");
    if (c.passwords == PasswordSource::descriptor && pc::closedAtStart(c.passwordsDescriptor))
        return fail(3, "cannot read the passwords from descriptor " +
                           std::to_string(c.passwordsDescriptor) + ": it is closed");

    if (c.printCheckLine) {
        Bytes passwords;
        try {
            passwords = readPasswords(c);
        } catch (const CommandStop& stop) {
            return fail(stop.status, stop.message, stop.usage);
        }
        Bytes line = checkLineText(passwordSums(passwords));
        wipeText(passwords);
        out << line << '\n';
        wipeText(line);
        if (out.flush()) return 0;
        return fail(1, "cannot write to standard output");
    }

    // Every file the job reads, before anything is asked or written.
    std::vector<NamedFile> read;
    if (c.input != "-") read.push_back({c.input, "input"});
    for (const KeytextChange& change : a.keytextChanges)
        if (!change.file.empty()) read.push_back({change.file, "keytext file"});
    if (!a.keyfileName.empty()) read.push_back({a.keyfileName, "keyfile"});
    for (const NamedFile& f : read)
        if (const std::string why = unreadable(f.name); !why.empty())
            return fail(
                3, std::string("cannot read the ") + f.role + " " + shown(f.name) + ": " + why);
    if (!a.keyfileName.empty() && emptyKeyfile(a.keyfileName))
        return fail(3, "the keyfile " + shown(a.keyfileName) +
                           " is empty (or begins with a byte 26): it gives the key nothing");
    if (!a.keyfileName.empty() && skipPastLastCycle(a.keyfileName, a.skipCount)) {
        const std::int64_t length =
            keyfileLengthUpTo(a.keyfileName, skipPasses(a.skipCount)).value_or(0);
        return fail(2, "--keyfile-skip " + std::to_string(skipPasses(a.skipCount)) +
                           " takes the keyfile " + shown(a.keyfileName) + " (" +
                           std::to_string(length) + " characters a cycle) past " +
                           std::to_string(lastKeyfileCycle) + " cycles: skip at most " +
                           std::to_string(length * lastKeyfileCycle));
    }
    if (c.output != "-") {
        // Where the output goes is known before the passwords are asked.
        if (const std::string why = unwritable(c.output); !why.empty())
            return fail(3, "cannot use the output " + shown(c.output) + ": " + why);
        const std::optional<FileStatus> out = FileTable::statusOf(c.output);
        std::vector<NamedFile> kept = read;
        if (!residentKeytextFile.empty())
            kept.push_back({residentKeytextFile, "resident keytext file"});
        if (c.passwords == PasswordSource::file)
            kept.push_back({c.passwordsFile, "passwords file"});
        for (const NamedFile& f : kept) {
            const std::optional<FileStatus> other = FileTable::statusOf(f.name);
            if (out && other && out->identity == other->identity && out->regular)
                return fail(3, "the output " + shown(c.output) + " is the " + f.role + " " +
                                   shown(f.name) + ": it would be lost");
        }
        struct stat given {};
        if (out && out->regular && c.passwords == PasswordSource::descriptor &&
            ::fstat(c.passwordsDescriptor, &given) == 0 && given.st_dev == out->identity.device &&
            given.st_ino == out->identity.inode)
            return fail(3, "the output " + shown(c.output) + " is the file of descriptor " +
                               std::to_string(c.passwordsDescriptor) +
                               ", the passwords: it would be lost");
    }

    Bytes passwords;
    try {
        passwords = readPasswords(c);
    } catch (const CommandStop& stop) {
        return fail(stop.status, stop.message, stop.usage);
    }
    if (c.passwords == PasswordSource::terminal && passwords.empty() && !c.quiet)
        say("warning: empty passwords: only the keytext and the keyfile protect the "
            "ciphertext");
    if (c.checkLine) {
        // Nothing is opened for writing before the passwords are known to
        // be the ones of the note.
        const Bytes line = checkLineText(passwordSums(passwords));
        if (withoutBlanks(line) != withoutBlanks(*c.checkLine)) {
            wipeText(passwords);
            return fail(4, "the passwords' check line is '" + line + "', not '" + *c.checkLine +
                               "': wrong passwords; nothing written");
        }
    }

    // Standard output through a relay where its bytes must be seen: onto a
    // terminal as glyphs, and a decryption's control bytes counted.
    const bool outputOnTerminal = c.output == "-" && ::isatty(1) == 1;
    std::optional<OutputRelay> relay;
    if (c.output == "-" && (outputOnTerminal || !a.encrypt)) {
        relay.emplace(1, outputOnTerminal, pc::localeCharset());
        if (relay->input() < 0) relay.reset();
    }

    // The job on a machine that shows nothing and takes no key; its polls
    // draw the progress line.
    struct Watch {
        Job* job = nullptr;
        std::optional<ProgressLine> progress;
    };
    auto watch = std::make_shared<Watch>();
    pc::ScriptOptions options;
    options.systemClock = true;
    options.keepSnapshots = false;
    // Without a progress line the polls cost what the dialogue's do.
    // Nor over a text on the same terminal.
    const bool progressShown =
        !c.quiet && ::isatty(2) == 1 && !(outputOnTerminal && sameTerminal(1, 2));
    if (progressShown)
        options.onPoll = [watch] {
            if (!watch->job || !watch->progress || !watch->job->run.on) return;
            const JobState& s = watch->job->state;
            watch->progress->update(s.encryptMode.value() != 0 ? s.plainTotal : s.cipherTotal);
        };
    pc::Machine machine(
        std::make_unique<pc::ScriptBackend>(std::vector<pc::ScriptItem>{}, options));
    Services services(machine);
    CommandErrorHandler handler(c);
    Job job(services, handler);
    if (!residentKeytextFile.empty()) services.files.protectFromWriting(residentKeytextFile);
    DialogueValues values;
    values.answers = a;
    // Moved, not copied: the job holds the one copy the set-up takes from.
    values.answers.passwords = std::move(passwords);
    values.answers.inFileName = c.input == "-" ? "-" : c.input;
    values.answers.outFileName = c.output == "-" ? "-" : c.output;
    // No screen to show: the blank display, the quickest.
    values.answers.displayMode = i16(display::blank);
    JobState& s = job.state;
    // However the job ends, its key material is wiped from memory.
    job.keepSecretsWith([&values, &passwords] {
        wipeText(values.passwords);
        wipeText(values.keyString);
        wipeText(values.answers.passwords);
        wipeText(passwords);
    });
    struct ForgetSecrets {
        Job& job;
        ~ForgetSecrets() { job.forgetSecrets(); }
    } forgetSecrets{job};
    // The output's name goes free at the end, and an output not put in place
    // is removed.
    struct ReleaseOutputs {
        FileTable& files;
        ~ReleaseOutputs() { files.releaseOutputs(); }
    } releaseOutputs{services.files};
    // However the job ends, the progress line goes.
    struct ClearProgress {
        Watch& watch;
        ~ClearProgress() {
            if (watch.progress) watch.progress->clear();
        }
    } clearProgress{*watch};

    try {
        job.line(line::mode);
        beginJob(job);
        takeMode(job, values.answers);
        job.line(line::inputFile);
        if (c.input == "-") {
            s.inFileName = "-";
            job.attempt([&] {
                services.files.openDescriptor(fileNumber::input, 0, "-", FileMode::forInput);
            });
        } else {
            openInputFile(job, values.answers);
        }
        setUpKey(job, values, residentKeytext);
        job.line(line::outputFile);
        if (c.output == "-") {
            s.outFileName = "-";
            job.attempt([&] {
                services.files.openDescriptor(fileNumber::output, relay ? relay->input() : 1, "-",
                                              FileMode::forOutput);
            });
            // The file table writes to a copy of its own.
            if (relay) relay->closeInput();
        } else {
            openOutputFile(job, values.answers);
        }
        std::int64_t total = 0;
        if (c.input != "-") {
            if (const auto in = FileTable::statusOf(c.input); in && in->regular) total = in->size;
        } else {
            struct stat st {};
            if (::fstat(0, &st) == 0 && S_ISREG(st.st_mode)) total = st.st_size;
        }
        if (progressShown)
            watch->progress.emplace(total, [](const std::string& text) { writeAll(2, text); });
        watch->job = &job;
        startRun(job);
        selectPlotScreen(job);
        runTimed(job, true);
        // Nothing is left under the name unless it is the file written.
        if (c.output != "-") confirmRunOutput(job);
    } catch (const CommandStop& stop) {
        return fail(stop.status, stop.message, stop.usage);
    } catch (const ResumeAtLine&) {
        return fail(1, "the job could not be set up");
    }
    watch->job = nullptr;
    if (watch->progress) watch->progress->clear();
    std::optional<std::uint64_t> controls;
    if (relay) {
        if (services.files.isOpen(fileNumber::output))
            job.attempt([&] { services.files.closeFile(fileNumber::output); });
        relay->finish();
        controls = relay->controlBytes();
        // What follows begins on a line of its own.
        if (outputOnTerminal && !relay->endsWithLine() && ::isatty(2) == 1) err << '\n';
    }

    if (!c.quiet) {
        // The keyfile's name in it, too, with its control bytes escaped.
        const std::string report = reportText(s);
        for (std::size_t at = 0; at < report.size();) {
            const std::size_t end = std::min(report.find('\n', at), report.size());
            err << pc::shown(report.substr(at, end - at)) << '\n';
            at = end + 1;
        }
    }
    if (relay && relay->error() != 0) {
        say("cannot write to standard output: " + std::string(std::strerror(relay->error())) +
            "; standard output is incomplete");
        err.flush();
        return 1;
    }
    if (!job.run.complete) {
        // The dialogue's line, its parts run together.
        std::string line;
        try {
            for (const Bytes& part : incompleteRunLine(job, true)) line += part;
        } catch (const CommandStop&) {
            line = "Run incomplete";
        }
        if (c.output == "-")
            line += (c.input == "-" ? "" : "; ") + std::string("standard output is incomplete");
        say(line);
        err.flush();
        return 1;
    }
    if (!a.encrypt && (!c.quiet || c.wipeInput)) {
        if (!relay && c.output != "-") controls = controlBytesIn(c.output);
        if (controls && *controls != 0 && !c.quiet)
            say("warning: the plaintext does not look like text (" + std::to_string(*controls) +
                " control bytes): are the passwords, the keyfile and the options those of "
                "the encryption?");
    }
    if (c.wipeInput) {
        const std::optional<FileStatus> now = FileTable::statusOf(c.input);
        std::string why;
        // A plaintext that is no text comes most often of a wrong key: the
        // ciphertext may be the only way back to the real one.
        if (!a.encrypt && (!controls || *controls != 0))
            why = controls ? "the plaintext does not look like text (" + std::to_string(*controls) +
                                 " control bytes): the passwords, the keyfile or the options may "
                                 "not be those of the encryption (--check-line tells)"
                           : "the plaintext could not be read back to see that it is text";
        else if (!job.run.placed || job.run.placed->direct)
            why = "the output " + shown(c.output) + " was written in place, not put in place whole";
        else if (!now)
            why = "it is gone";
        else if (!job.run.inputFile || now->identity != *job.run.inputFile)
            why = "it is not the file the run read";
        else if (!now->regular)
            why = "it is not a regular file";
        else if (!job.run.inputAtStart || now->size != job.run.inputAtStart->size ||
                 now->changeTime != job.run.inputAtStart->changeTime)
            why = "it changed during the run: the change is in no ciphertext";
        else
            try {
                // The dialogue's overwrite: blanks in place, synced, then
                // the delete.
                job.line(line::inputOverwritten);
                if (!overwriteAndDelete(job, c.input, job.run.inputFile))
                    why = "it was not overwritten";
            } catch (const CommandStop& stop) {
                why = stop.message;
            }
        if (!why.empty()) {
            say("input " + shown(c.input) + " not wiped: " + why);
            err.flush();
            return statusNotWiped;
        }
    }
    err.flush();
    return 0;
}

}  // namespace sorvek
