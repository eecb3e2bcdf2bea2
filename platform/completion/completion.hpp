// Shell completion for a program's command line, made from its option
// tables: the scripts of bash, zsh and fish, written at the build and
// installed beside the manual pages. A program describes its options here
// once; an option added to its table is offered by every shell.
#pragma once
#include <string>
#include <vector>

namespace pc::completion {

// What an option takes after it.
enum class Value { none, file, other };

struct Option {
    std::string name;       // "--output" or "-o"
    std::string otherName;  // another spelling, or ""
    Value value = Value::none;
    std::string help;  // a few words, or ""
};

// A word that begins a way to call the program ("encrypt"), with the
// options that follow it.
struct Command {
    std::string name;
    std::vector<Option> options;
    bool takesFiles = true;  // names of files after it
};

struct Program {
    std::string name;
    std::vector<Option> options;  // before any command
    std::vector<Command> commands;
    bool takesFiles = false;  // names of files without a command
};

// The scripts: for bash's completion folder (the file named as the
// program), zsh's function path (_NAME) and fish's completion folder
// (NAME.fish).
std::string bashScript(const Program& program);
std::string zshScript(const Program& program);
std::string fishScript(const Program& program);

// The three scripts into folder arguments[1] as NAME.bash, _NAME and
// NAME.fish, for a program of the build: the exit status, with a message
// on standard error when it cannot.
int writeScripts(const Program& program, int argc, char** argv);

}  // namespace pc::completion
