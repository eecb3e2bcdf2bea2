/*
 * Asks an installed shell for its completions and turns what it prints into a list of words. Bash
 * gets a script that fills the completion variables and calls the registered function, fish is
 * queried directly, and zsh is driven on a pseudo-terminal and leaves its matches in a scratch
 * file. For bash and fish the error output is read along with the offers, so a broken completion
 * script shows up as unexpected words.
 */
#include "testkit/completion.hpp"

#include <sstream>

#include "testkit/files.hpp"
#include "testkit/process.hpp"
#include "testkit/temp_dir.hpp"

namespace testkit {

namespace {

// Empty lines are dropped, which matters for bash: its printf writes one empty line when COMPREPLY
// is empty, and that must count as no offer.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// The line's words (split at blanks); an empty last word when it ends in
// a blank.
std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line) {
        if (c == ' ') {
            words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    words.push_back(word);
    std::vector<std::string> kept;
    // Runs of blanks leave empty words, which are dropped except at the end: "sorvek  encrypt "
    // gives "sorvek", "encrypt" and "". The last one stands for a word about to be typed, for
    // which everything may be offered.
    for (std::size_t i = 0; i < words.size(); ++i)
        if (!words[i].empty() || i + 1 == words.size()) kept.push_back(words[i]);
    return kept;
}

}  // namespace

const char* shellName(Shell shell) {
    return shell == Shell::bash ? "bash" : shell == Shell::zsh ? "zsh" : "fish";
}

bool hasShell(Shell shell) {
    // The command prints a name or path when it finds the shell and nothing otherwise. The text is
    // tested because shell() does not give the exit status.
    return !testkit::shell(std::string("command -v ") + shellName(shell)).empty();
}

std::vector<std::string> offered(Shell which, const std::string& folder, const std::string& program,
                                 const std::string& line, const std::string& in) {
    const std::string cd = "cd " + quote(in) + " && ";
    if (which == Shell::bash) {
        // The function that complete -p names, called as bash calls it.
        const std::vector<std::string> words = wordsOf(line);
        std::string array;
        for (const std::string& w : words) array += " " + quote(w);
        // The sed call takes the function's name from behind -F in the registration. COMP_CWORD
        // counts from zero, so three words give 2, and the function gets the program, the current
        // word and the word before it as its arguments. It runs in the same bash as the printf,
        // which could not see COMPREPLY otherwise.
        const std::string script =
            "source " + quote(folder + "/" + program + ".bash") + "; f=$(complete -p " + program +
            " | sed -n 's/.* -F \\([^ ]*\\) .*/\\1/p'); COMP_WORDS=(" + array +
            "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; COMP_LINE=" + quote(line) +
            "; COMP_POINT=" + std::to_string(line.size()) + "; \"$f\" " + quote(program) +
            " \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"; "
            "printf '%s\\n' \"${COMPREPLY[@]}\"";
        return lines(shell(cd + "bash --norc --noprofile -c " + quote(script) + " 2>&1"));
    }
    if (which == Shell::fish) {
        const std::string script =
            "source " + quote(folder + "/" + program + ".fish") + "; complete -C " + quote(line);
        std::vector<std::string> out;
        // Fish puts a tab and a description behind an offer; only the part before the tab is kept,
        // or the whole line when there is none.
        for (const std::string& l : lines(shell(cd + "fish -N -c " + quote(script) + " 2>&1")))
            out.push_back(l.substr(0, l.find('\t')));
        return out;
    }
    // zsh: the line typed with a TAB on a pseudo-terminal, every match that
    // completion adds written to a file by a compadd wrapper.
    const TempDir scratch;
    // In the wrapper the first compadd, with -O, only collects the matches for this file; the
    // second adds them as usual, so completion goes on undisturbed. The __done line is typed last:
    // once it is in the file, the inner shell has worked through its input and can be ended. That
    // wait is at most 100 times 0.05, so 5 seconds plus the time of the checks.
    const std::string got = scratch.file("offered");
    // After the TAB, the line is dropped (Ctrl-U, never run) once the
    // completion has offered something, or after 3 seconds.
    writeFile(scratch.file("complete.zsh"),
              "zmodload zsh/zpty\n"
              "zpty -b z zsh -f -i\n"
              "zpty -w z \"PS1=''; fpath=(" +
                  folder +
                  " \\$fpath); autoload -Uz compinit; compinit -D -u\"\n"
                  "zpty -w z \"compadd() { builtin compadd -O __got \\\"\\$@\\\"; print -rl -- "
                  "\\$__got >> " +
                  got +
                  "; builtin compadd \\\"\\$@\\\" }\"\n"
                  "zpty -w z \"zstyle ':completion:*' menu no\"\n"
                  "zpty -w -n z \"$1\"$'\\t'\n"
                  "for i in {1..60}; do [[ -s " +
                  got +
                  " ]] && break; sleep 0.05; done\n"
                  "sleep 0.2\n"
                  "zpty -w -n z $'\\x15'\n"
                  "zpty -w z 'print -r -- __done >> " +
                  got +
                  "'\n"
                  "for i in {1..100}; do grep -qs __done " +
                  got +
                  " && break; sleep 0.05; done\n"
                  "zpty -d z\n");
    // The line to complete goes in as $1, so it needs no escaping inside the script's text. The
    // terminal's output is thrown away because the matches come back through the file.
    shell(cd + "zsh -f " + quote(scratch.file("complete.zsh")) + " " + quote(line) +
          " >/dev/null 2>&1");
    std::vector<std::string> out;
    // A file that was never written reads as "" and gives no offers.
    for (const std::string& l : lines(readFile(got)))
        if (l != "__done") out.push_back(l);
    return out;
}

}  // namespace testkit
