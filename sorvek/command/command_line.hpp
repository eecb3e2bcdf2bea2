// sorvek on the command line: `sorvek encrypt|decrypt [OPTIONS] [INPUT]
// [-o OUTPUT]`, for scripts and pipes. No screen: the options fill the
// dialogue's record of answers (their defaults are its ENTER answers), and
// the job is set up and run from that record by the dialogue's own steps.
#pragma once
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/completion/completion.hpp"
#include "sorvek/dialogue/answers.hpp"
#include "sorvek/dialogue/question_table.hpp"

namespace sorvek {

// Where the passwords come from; never the arguments or the environment.
enum class PasswordSource { terminal, file, descriptor, none };

// What the arguments ask for. problem is empty when they are good.
struct CommandLine {
    bool help = false, version = false;
    DialogueAnswers answers;                // encrypt and every answer that shapes the key
    std::string input = "-", output = "-";  // "-": standard input or output
    PasswordSource passwords = PasswordSource::terminal;
    std::string passwordsFile;
    int passwordsDescriptor = -1;
    bool quiet = false;
    bool wipeInput = false;
    // The passwords' check line the job must find, as the dialogue shows it
    // (blanks not significant); or only that line shown, and no job.
    std::optional<std::string> checkLine;
    bool printCheckLine = false;
    std::string problem;
};

// What an option of encrypt and decrypt takes after it.
enum class OptionValue { none, file, number, text };
// The arguments as far as they are read (command_line.cpp).
struct OptionParse;
// One option: its spellings, its value, the question of the dialogue whose
// answer it gives, its lines in the help and what it sets. The parsing, the
// help and the completions read the table of them.
struct CommandOption {
    const char* name;       // "--output"
    const char* shortName;  // "-o", or ""
    OptionValue value;
    bool offered;  // listed by the completions (false: refused with a reason)
    // The question whose answer it gives (question::count: none).
    question::Id answers = question::count;
    const char* heading = nullptr;  // a heading of the help before it
    const char* help = "";          // its lines in the help ('\n' between); "": none
    // Sets what it asks for, or says what is wrong with it (OptionParse).
    void (*set)(OptionParse& parse, const std::string& value) = nullptr;
};
// Every option, in the order of the help.
std::span<const CommandOption> commandOptions();
// The options of sorvek without a command: --help and --version.
std::span<const CommandOption> programOptions();
// The option of either table that `spelling` names, or nothing.
const CommandOption* findOption(std::span<const CommandOption> table, const std::string& spelling);

// The command line as the shells' completion offers it.
pc::completion::Program commandLineCompletion();

// Whether the arguments (without the program's name) are a command line
// job: they begin with "encrypt" or "decrypt".
bool isCommandLineJob(const std::vector<std::string>& arguments);

// Reads the arguments (without the program's name; the first is "encrypt"
// or "decrypt").
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// The usage lines and the options, for --help (the options from their
// table).
extern const char* const commandUsage;
extern const std::string commandHelp;

// The passwords as the dialogue's line editor takes them when they are
// typed: the locale's characters as code page 437 bytes. Nothing when a
// character has no such byte, or the line is longer than 255 bytes.
std::optional<Bytes> passwordsAsTyped(const std::string& text);

// Runs the job; every message to err (the check line of --print-check-line
// to out). Gives the exit status: 0 a complete run, 1 a run that did not
// complete, 2 bad arguments, 3 a file that cannot be opened or created, or
// an output that would be one of the job's inputs, 4 passwords whose check
// line is not the one given, 5 a complete run whose input could not be
// wiped. An end from outside unwinds as pc::ProgramExit
// (128 + the signal).
int runCommandLine(const CommandLine& command, const Bytes& residentKeytext,
                   const std::string& residentKeytextFile, std::ostream& out, std::ostream& err);

}  // namespace sorvek
