// What a shell's completion offers, asked of the shell itself: bash runs
// the completion function `complete -p` names, zsh completes on a
// pseudo-terminal after compinit on a fresh function path, fish answers
// `complete -C`.
#pragma once
#include <string>
#include <vector>

namespace testkit {

enum class Shell { bash, zsh, fish };
const char* shellName(Shell shell);
// Whether the shell is installed here.
bool hasShell(Shell shell);

// The words the shell offers for the last word of `line` ("sorvek encrypt
// -"), with the completion scripts of `program` in `folder` as the build
// writes them (PROGRAM.bash, _PROGRAM, PROGRAM.fish), run in folder `in`.
std::vector<std::string> offered(Shell shell, const std::string& folder, const std::string& program,
                                 const std::string& line, const std::string& in = ".");

}  // namespace testkit
