/*
 * Builds completion scripts for three shells as plain strings from one Program and saves them in a
 * folder. The generators share the helpers that join spellings and quote text, and keep no state
 * between calls; only writeScripts touches the file system. They differ mainly in how the finished
 * script notices a command already typed: bash scans the words before the cursor, zsh looks at the
 * second word, and fish puts conditions on its rules. Program and command names go into the
 * scripts unquoted, so the tables must hold plain words there.
 */
#include "platform/completion/completion.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>

namespace pc::completion {

namespace {

// The program's name as part of a shell function's name.
std::string functionPart(const std::string& name) {
    // Anything but a lower-case letter or digit becomes an underscore, capitals included:
    // "my-tool2" gives "my_tool2".
    std::string part;
    for (const char c : name) part += (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ? c : '_';
    return part;
}

// Gives one or two spellings, the main name first; zshEntries relies on this when it reads the
// second element.
std::vector<std::string> spellings(const Option& o) {
    std::vector<std::string> all = {o.name};
    if (!o.otherName.empty()) all.push_back(o.otherName);
    return all;
}

// Every spelling of the options, blanks between them.
std::string words(const std::vector<Option>& options) {
    std::string text;
    for (const Option& o : options)
        for (const std::string& s : spellings(o)) text += (text.empty() ? "" : " ") + s;
    return text;
}

// The spellings of the options that take this kind of value, as a case
// pattern ("--output|-o"); "" for none.
std::string pattern(const std::vector<Option>& options, Value value) {
    // An empty result tells bashWords to leave out that branch of the case.
    std::string text;
    for (const Option& o : options)
        if (o.value == value)
            for (const std::string& s : spellings(o)) text += (text.empty() ? "" : "|") + s;
    return text;
}

// The bash lines for the word under the cursor after these options.
std::string bashWords(const std::vector<Option>& options, const std::vector<std::string>& more,
                      bool files, const std::string& indent) {
    // The emitted lines test the previous word first, because an option's value may look like
    // anything; those branches return before the tests on the current word run.
    std::string text;
    const std::string fileValues = pattern(options, Value::file);
    const std::string otherValues = pattern(options, Value::other);
    if (!fileValues.empty() || !otherValues.empty()) {
        text += indent + "case $prev in\n";
        if (!fileValues.empty())
            text += indent + fileValues + ") COMPREPLY=($(compgen -f -- \"$cur\")); return ;;\n";
        // Nothing can be guessed for such a value, so the reply is emptied rather than filled with
        // options or files.
        if (!otherValues.empty()) text += indent + otherValues + ") COMPREPLY=(); return ;;\n";
        text += indent + "esac\n";
    }
    text += indent + "if [[ $cur == -* ]]; then\n";
    text += indent + "    COMPREPLY=($(compgen -W '" + words(options) + "' -- \"$cur\"))\n";
    text += indent + "else\n";
    // Command names take precedence: when there are some, the files flag is not consulted.
    if (!more.empty()) {
        std::string commands;
        for (const std::string& m : more) commands += (commands.empty() ? "" : " ") + m;
        text += indent + "    COMPREPLY=($(compgen -W '" + commands + "' -- \"$cur\"))\n";
    } else if (files) {
        text += indent + "    COMPREPLY=($(compgen -f -- \"$cur\"))\n";
    } else {
        text += indent + "    COMPREPLY=()\n";
    }
    text += indent + "fi\n";
    return text;
}

// A text inside single quotes of the shell.
std::string quoted(const std::string& text) {
    // A single-quoted string cannot hold a single quote, so each one closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    std::string q = "'";
    for (const char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The words of a help inside an _arguments entry's brackets.
std::string zshHelp(const std::string& help) {
    // Brackets delimit the help and colons separate the fields of an entry, so they are replaced
    // by similar characters: "a file [of bytes]: read" becomes "a file (of bytes), read".
    std::string text;
    for (const char c : help) text += c == '[' ? '(' : c == ']' ? ')' : c == ':' ? ',' : c;
    return text;
}

// Makes one entry per spelling, quoted as a whole at the end. For --beta or -b with another value
// and the help "a number", the first is '(--beta -b)--beta[a number]:value: '.
std::vector<std::string> zshEntries(const std::vector<Option>& options) {
    std::vector<std::string> entries;
    for (const Option& o : options) {
        const std::vector<std::string> all = spellings(o);
        for (const std::string& s : all) {
            std::string entry;
            // The spellings of one option exclude each other.
            if (all.size() > 1) entry += "(" + all[0] + " " + all[1] + ")";
            entry += s;
            if (!o.help.empty()) entry += "[" + zshHelp(o.help) + "]";
            if (o.value == Value::file) entry += ":file:_files";
            // The lone space as the action makes zsh expect an argument and show its message
            // without offering matches.
            if (o.value == Value::other) entry += ":value: ";
            entries.push_back(quoted(entry));
        }
    }
    return entries;
}

// A call of _arguments with these entries, a line each.
std::string zshArguments(const std::vector<std::string>& entries, const std::string& indent) {
    std::string text = indent + "_arguments -s";
    // The backslash goes before each new entry, not after it, so the last line never ends in a
    // continuation.
    for (const std::string& entry : entries) text += " \\\n" + indent + "  " + entry;
    return text + "\n";
}

// Puts all spellings of an option on one rule. The dashes choose the flag and are dropped: --beta
// gives -l beta, -b gives -s b, and a longer word with one dash gives -o.
std::string fishLine(const std::string& program, const std::string& condition, const Option& o) {
    std::string line = "complete -c " + program;
    if (!condition.empty()) line += " -n " + quoted(condition);
    for (const std::string& s : spellings(o)) {
        if (s.rfind("--", 0) == 0)
            line += " -l " + s.substr(2);
        else if (s.size() == 2)
            line += " -s " + s.substr(1);
        else
            line += " -o " + s.substr(1);
    }
    // -F brings file names back for this value although fishScript turns them off for the whole
    // program; -x below requires a value and offers no files.
    if (o.value == Value::file) line += " -r -F";
    if (o.value == Value::other) line += " -x";
    if (!o.help.empty()) line += " -d " + quoted(o.help);
    return line + "\n";
}

}  // namespace

std::string bashScript(const Program& p) {
    const std::string f = "_" + functionPart(p.name);
    std::string s = "# bash completion for " + p.name + ", made from its option tables.\n";
    s += f + "() {\n";
    s += "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n";
    std::vector<std::string> names;
    for (const Command& c : p.commands) names.push_back(c.name);
    if (!p.commands.empty()) {
        std::string alternatives;
        for (const std::string& n : names) alternatives += (alternatives.empty() ? "" : "|") + n;
        s += "    local command= i\n";
        // The loop stops short of the word under the cursor, so a command still being typed is not
        // taken as chosen. In "demo --help go --a" it skips --help and settles on go.
        s += "    for ((i = 1; i < COMP_CWORD; i++)); do\n";
        s += "        case ${COMP_WORDS[i]} in\n";
        s += "        " + alternatives + ") command=${COMP_WORDS[i]}; break ;;\n";
        s += "        esac\n";
        s += "    done\n";
        s += "    case $command in\n";
        for (const Command& c : p.commands) {
            s += "    " + c.name + ")\n";
            // Each command's branch ends with a return, so the program's own options are offered
            // only while no command has been found.
            s += bashWords(c.options, {}, c.takesFiles, "        ");
            s += "        return ;;\n";
        }
        s += "    esac\n";
    }
    s += bashWords(p.options, names, p.takesFiles, "    ");
    s += "}\n";
    s += "complete -o filenames -F " + f + " " + p.name + "\n";
    return s;
}

std::string zshScript(const Program& p) {
    const std::string f = "_" + functionPart(p.name);
    // zsh's completion system reads this tag from the first line of the file, so nothing may come
    // before it.
    std::string s = "#compdef " + p.name + "\n";
    s += "# zsh completion for " + p.name + ", made from its option tables.\n";
    s += f + "() {\n";
    std::string names;
    for (const Command& c : p.commands) names += (names.empty() ? "" : " ") + c.name;
    if (!p.commands.empty()) {
        s += "  if (( CURRENT > 2 )); then\n";
        s += "    case $words[2] in\n";
        for (const Command& c : p.commands) {
            s += "    " + c.name + ")\n";
            // Dropping the program's name and lowering CURRENT together makes the command look
            // like the program to _arguments: "demo go --a" with CURRENT 3 becomes "go --a" with
            // CURRENT 2.
            s += "      shift words\n";
            s += "      (( CURRENT-- ))\n";
            std::vector<std::string> entries = zshEntries(c.options);
            if (c.takesFiles) entries.push_back("'*:file:_files'");
            s += zshArguments(entries, "      ");
            s += "      return ;;\n";
        }
        s += "    esac\n";
        s += "  fi\n";
    }
    std::vector<std::string> entries = zshEntries(p.options);
    if (!p.commands.empty()) entries.push_back(quoted("1:command:(" + names + ")"));
    if (p.takesFiles) entries.push_back("'*:file:_files'");
    s += zshArguments(entries, "  ");
    s += "}\n";
    // Loading the file on first use runs its text, which would only define the function; this call
    // makes that first completion answer too.
    s += f + " \"$@\"\n";
    return s;
}

std::string fishScript(const Program& p) {
    std::string s = "# fish completion for " + p.name + ", made from its option tables.\n";
    s += "complete -c " + p.name + " -f\n";
    std::string names;
    for (const Command& c : p.commands) names += (names.empty() ? "" : " ") + c.name;
    // Without commands the condition stays empty and fishLine omits -n, so the options apply
    // everywhere.
    const std::string top = p.commands.empty() ? "" : "not __fish_seen_subcommand_from " + names;
    for (const Command& c : p.commands)
        s += "complete -c " + p.name + " -n " + quoted(top) + " -a " + c.name + "\n";
    for (const Option& o : p.options) s += fishLine(p.name, top, o);
    if (p.takesFiles)
        s += "complete -c " + p.name + (top.empty() ? "" : " -n " + quoted(top)) + " -F\n";
    for (const Command& c : p.commands) {
        const std::string after = "__fish_seen_subcommand_from " + c.name;
        for (const Option& o : c.options) s += fishLine(p.name, after, o);
        if (c.takesFiles) s += "complete -c " + p.name + " -n " + quoted(after) + " -F\n";
    }
    return s;
}

int writeScripts(const Program& program, int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << (argc > 0 ? argv[0] : "completions") << " FOLDER\n";
        return 2;
    }
    const std::string folder = argv[1];
    // All texts are built before the first file is opened.
    const struct {
        std::string name;
        std::string text;
    } scripts[] = {
        {program.name + ".bash", bashScript(program)},
        {"_" + program.name, zshScript(program)},
        {program.name + ".fish", fishScript(program)},
    };
    for (const auto& script : scripts) {
        const std::string path = folder + "/" + script.name;
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << script.text;
        out.close();
        // Checked after close, which flushes the buffer, so a late write error counts as well as a
        // failed open. The first failure ends the loop, and scripts already written stay.
        if (!out) {
            std::cerr << "cannot write " << path << ": " << std::strerror(errno) << '\n';
            return 1;
        }
    }
    return 0;
}

}  // namespace pc::completion
