// Writes sorvek's completion scripts for bash, zsh and fish into a folder,
// at the build: made from the command line's option tables.
#include "sorvek/command/command_line.hpp"

int main(int argc, char** argv) {
    return pc::completion::writeScripts(sorvek::commandLineCompletion(), argc, argv);
}
