// Writes numberer's completion scripts for bash, zsh and fish into a folder,
// at the build: made from the command line's options table.
#include "numberer/command/command.hpp"

int main(int argc, char** argv) {
    return pc::completion::writeScripts(numberer::CommandLineCompletion(), argc, argv);
}
