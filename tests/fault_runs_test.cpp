// Whole programs under faults: the built programs run on random key scripts
// and on real job scripts with keys dropped, doubled, swapped or replaced.
// Every key is offered to polls as well, so that runs and spins take keys
// too. Each run must end by itself (no hang), with no sanitizer report and
// nothing on standard error but "key script ended" and numberer's list of
// source errors, and no input file may change unless the script named it as
// an output, added random characters to it as a keyfile, or answered the
// question that overwrites it. The runs are the same every time;
// FAULT_RUNS=N asks for more (or fewer) of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/script/script_backend.hpp"
#include "testkit/answers.hpp"
#include "tests/program_run.hpp"

namespace {

using Random = std::mt19937;

constexpr int timeLimitSeconds = 60;  // per run: a run that takes longer hangs

int runCount() {
    const char* n = std::getenv("FAULT_RUNS");
    return n && *n ? std::max(0, std::atoi(n)) : 40;
}

// The script as items, every key behind a poll item that lets it reach a
// poll after a few empty ones (a blocking read takes it at once regardless).
std::string offeredToPolls(const std::vector<pc::ScriptItem>& items, Random& random) {
    std::vector<pc::ScriptItem> out;
    for (const pc::ScriptItem& item : items) {
        if (item.kind == pc::ScriptItem::Kind::key) {
            pc::ScriptItem poll;
            poll.kind = pc::ScriptItem::Kind::poll;
            poll.polls = static_cast<long>(random() % 60);
            out.push_back(poll);
        }
        out.push_back(item);
    }
    return pc::printKeyScript(out);
}

std::string pick(const std::vector<std::string>& words, Random& random) {
    return words[random() % words.size()];
}

// A random script from the words the dialogue understands, names of the
// files that are there and of some that are not, editing keys and odd bytes.
std::string randomScript(const std::vector<std::string>& words, Random& random) {
    static const std::vector<pc::ScriptItem> keys = pc::parseKeyScript(
        "{Esc}{Backspace}{Left}{Right}{Home}{End}{Del}{Ins}{Tab}{F1}{Up}{Down}{CtrlLeft}"
        "{x00}{x1A}{xFF}{x0A} {time 23:59:59.50}");
    std::string script;
    const int length = 10 + static_cast<int>(random() % 120);
    for (int i = 0; i < length; ++i) {
        const unsigned r = random() % 16;
        if (r < 5) {
            script += "{Enter}";
        } else if (r < 12) {
            script += pick(words, random);
        } else if (r < 15) {
            script += pc::printKeyScript({keys[random() % keys.size()]});
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "{x%02X}", static_cast<unsigned>(random() % 256));
            script += hex;
        }
    }
    return script;
}

// A job script with a few faults: keys dropped, doubled, swapped, replaced
// by or joined with random ones, or the rest cut off.
std::vector<pc::ScriptItem> mutated(const std::string& script,
                                    const std::vector<std::string>& words, Random& random) {
    std::vector<pc::ScriptItem> items = pc::parseKeyScript(script);
    const int faults = 1 + static_cast<int>(random() % 4);
    for (int f = 0; f < faults && !items.empty(); ++f) {
        const std::size_t at = random() % items.size();
        const auto extra = pc::parseKeyScript(random() % 3 == 0 ? "{Enter}" : pick(words, random));
        switch (random() % 6) {
        case 0: items.erase(items.begin() + static_cast<std::ptrdiff_t>(at)); break;
        case 1: items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), items[at]); break;
        case 2:
            if (at + 1 < items.size()) std::swap(items[at], items[at + 1]);
            break;
        case 3:
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(at));
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(),
                         extra.end());
            break;
        case 4:
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), extra.begin(),
                         extra.end());
            break;
        default: items.resize(at); break;
        }
    }
    return items;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> screenLines(const std::string& screens) {
    std::vector<std::string> lines;
    std::istringstream in(screens);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The last word of a line: the name a numberer question shows.
std::string lastWord(const std::string& line) {
    const std::string text = trimmed(line);
    return text.substr(text.find_last_of(' ') + 1);
}

// Whether a line shows the file named as the answer after `prompt`.
bool answers(const std::string& line, const std::string& prompt, const std::string& file) {
    const std::size_t at = line.find(prompt);
    return at != std::string::npos &&
           lower(trimmed(line.substr(at + prompt.size()))) == lower(file);
}

// Whether a letter question on the line was answered with one of `yes`.
bool answered(const std::string& line, const std::string& yes) {
    std::string shown = line;
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown.size() >= 3 && shown.compare(shown.size() - 3, 2, "? ") == 0 &&
           yes.find(shown.back()) != std::string::npos;
}

// Standard error holds nothing but the end of the key script and numberer's
// list of the errors and warnings in the source.
bool onlyExpectedMessages(const std::string& err) {
    // FILE:LINE: error: MESSAGE, or FILE:LINE: error: MESSAGE: NAME, or
    // FILE:LINE: warning: MESSAGE.
    auto listed = [](const std::string& line, const std::string& kind,
                     const std::vector<std::string>& messages) {
        for (const std::string& message : messages) {
            const std::string said = ": " + kind + ": " + message;
            const std::size_t at = line.find(said);
            if (at == std::string::npos || at == 0) continue;
            const std::size_t rest = at + said.size();
            if (rest != line.size() && (kind == "warning" || line.compare(rest, 2, ": ") != 0))
                continue;
            const std::size_t colon = line.rfind(':', at - 1);
            if (colon == std::string::npos || colon == 0 || colon + 1 == at) continue;
            if (line.find_first_not_of("0123456789", colon + 1) == at) return true;
        }
        return false;
    };
    auto sourceError = [&](const std::string& line) {
        return listed(line, "error",
                      {"Number Exceeds65529", "Symbol Table Overflow", "Duplicate Symbol",
                       "Include File Ignored", "Undefined Symbol"}) ||
               listed(line, "warning",
                      {"line cut at 255 characters", "TAB in a string becomes a blank"});
    };
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);) {
        // Never a control byte: the list shows them escaped.
        for (const char c : line)
            if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
        if (line != "key script ended" && !sourceError(line)) return false;
    }
    return true;
}

using Files = std::map<std::string, std::string>;

Files readFiles(const std::string& directory, const Files& names) {
    Files now;
    for (const auto& [name, bytes] : names) {
        const std::string path = directory + "/" + name;
        now[name] =
            std::filesystem::exists(path) ? testkit::readFile(path) : std::string("\x01gone");
    }
    return now;
}

struct Program {
    const char* path;
    Files files;  // what the directory holds before a run
    std::vector<std::string> words;
    std::vector<std::string> jobs;  // whole job scripts to put faults into
    std::map<std::string, std::string> env;
    // Whether the screens allow the file to have changed as it did.
    bool (*mayChange)(const std::string& file, const std::string& before, const std::string& after,
                      const std::vector<std::string>& screens);
};

bool sorvekMayChange(const std::string& file, const std::string& before, const std::string& after,
                     const std::vector<std::string>& screens) {
    for (const std::string& line : screens) {
        if (answers(line, "Plaintext file? ", file) || answers(line, "Ciphertext file? ", file))
            return true;  // named as the output
        if (line.rfind("(O)verwrite ", 0) == 0 && answered(line, "oOyY") &&
            lower(line).find(" " + lower(file) + "?") != std::string::npos)
            return true;  // overwriting it was asked for
        if (line.rfind("   (R)ename ", 0) == 0 && answered(line, "rRyY") &&
            lower(line).find(" as " + lower(file) + "?") != std::string::npos)
            return true;  // the output took its name
        if (answers(line, "Keyfile? ", file) && after.compare(0, before.size(), before) == 0)
            return true;  // random characters added to the keyfile
    }
    return false;
}

bool numbererMayChange(const std::string& file, const std::string&, const std::string&,
                       const std::vector<std::string>& screens) {
    // The last answers stand on the screen: only the output may change.
    std::string input, output;
    for (const std::string& line : screens) {
        if (line.find("Enter Input  File ") != std::string::npos) input = lastWord(line);
        if (line.find("Enter Output File ") != std::string::npos) output = lastWord(line);
    }
    auto names = [&](const std::string& full) {
        return lower(full.substr(full.rfind('/') + 1)) == lower(file);
    };
    return names(output) && !names(input);
}

void runUnderFaults(const Program& program, bool random, unsigned seedBase) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    const int runs = runCount();
    for (int run = 0; run < runs && std::chrono::steady_clock::now() < deadline; ++run) {
        Random rng(seedBase + static_cast<unsigned>(run));
        const std::vector<pc::ScriptItem> items =
            random ? pc::parseKeyScript(randomScript(program.words, rng))
                   : mutated(program.jobs[rng() % program.jobs.size()], program.words, rng);
        testkit::RunOptions options;
        options.keys = offeredToPolls(items, rng);
        options.directory = testkit::makeTempDir();
        options.env = program.env;
        options.timeoutSeconds = timeLimitSeconds;
        for (const auto& [name, bytes] : program.files)
            testkit::writeFile(options.directory + "/" + name, bytes);

        const auto result = testkit::runProcess(program.path, options);
        SCOPED_TRACE("run " + std::to_string(run) + " in " + options.directory + ", key script:\n" +
                     options.keys);
        EXPECT_FALSE(result.timedOut) << "no end within " << timeLimitSeconds << " s";
        EXPECT_LT(result.status, 128) << "ended by a signal";
        EXPECT_TRUE(onlyExpectedMessages(result.err)) << result.err;
        const Files after = readFiles(options.directory, program.files);
        const std::vector<std::string> screens = screenLines(result.screens);
        for (const auto& [name, bytes] : program.files) {
            if (after.at(name) != bytes) {
                EXPECT_TRUE(program.mayChange(name, bytes, after.at(name), screens))
                    << name << " changed";
            }
        }
        if (::testing::Test::HasFailure()) return;  // keep the directory to look at
        std::error_code ignored;
        std::filesystem::remove_all(options.directory, ignored);
    }
}

Program sorvek() {
    Program p;
    p.path = SORVEK_PROGRAM;
    std::string binary;
    for (int b = 0; b < 256; ++b)
        if (b != 26) binary += static_cast<char>(b);
    p.files = {{"plain.txt", "Meet me at the old mill at noon.\r\nBring the map.\n" + binary},
               {"cipher.txt", "K3v!x~ q[8>@ab CD"},
               {"key.bin", "0123456789abcdefghijklmnopqrstuvwxyz\x01\xff"},
               {"kt.txt", "a keytext from a file\r\n"}};
    p.words = {"e",           "d",
               "E",           "D",
               "o",           "O",
               "y",           "n",
               "N",           "r",
               "R",           "c",
               "C",           "a",
               "A",           "s",
               "S",           "u",
               "U",           "f",
               "F",           "b",
               "B",           "k",
               "K",           "t",
               "T",           "p",
               "P",           "=",
               "x",           "0",
               "1",           "2",
               "3",           "7",
               "12",          "-1",
               "-7",          "32767",
               "99999",       "1e9",
               "plain.txt",   "cipher.txt",
               "key.bin",     "kt.txt",
               "new.txt",     "PLAIN.TXT",
               "missing.txt", "no/such/dir.txt",
               "pw",          "Open Sesame 42"};
    using Answers = testkit::SorvekAnswers;
    auto job = [](auto change) {
        Answers a;
        change(a);
        return a.script();
    };
    // Every key source, for both directions.
    auto everySource = [](Answers& a) {
        a.withKeyfile("key.bin", "5");
        a.autokey = "N";
        a.generator = "u";
        a.security = "3{Enter}";
        a.passwords = "Open Sesame 42{Enter}";
        a.overwriteKeyfile = "{Enter}";
    };
    // Decrypting onto the screen.
    auto ontoTheScreen = [](Answers& a) {
        a = Answers::decrypt("cipher.txt", "");
        a.afterRun = "{Enter}";
        a.overwriteInput.reset();
        a.extra = "{Enter}{Enter}";
    };
    p.jobs = {
        // The resident keytext alone, file to file.
        job([](Answers& a) { a.output = "new.txt{Enter}"; }),
        // Every key source, then the same keys to decrypt it.
        job([&](Answers& a) {
            a.output = "c1.txt{Enter}";
            everySource(a);
            a.rerun = "r";
        }) + job([&](Answers& a) {
            a = Answers::decrypt("c1.txt", "back.txt");
            everySource(a);
        }),
        // The keytext menu: cut, add and substitute from a file.
        job([](Answers& a) {
            a.keytextMenu = "C10{Enter}Akt.txt{Enter}Skt.txt{Enter}{Enter}";
            a.output = "new.txt{Enter}";
        }),
        // Random characters added to the keyfile.
        job([](Answers& a) {
            a.withKeyfile("key.bin");
            a.addRandom = "3{Enter}";
            a.taps = "xabc{Esc}";
            a.output = "new.txt{Enter}";
            a.afterRun = "{Enter}";
            a.overwriteInput = "O";
            a.rename = "{Enter}";
        }),
        // Typed plaintext.
        job([](Answers& a) {
            a.input = "{Enter}";
            a.output = "typed.txt{Enter}";
            a.display.reset();
            a.noFontstring = "n";
            a.permutations.reset();
            a.typed = "Hello{Enter}world{Esc}";
            a.overwriteInput.reset();
        }),
        // Decrypting onto the screen, with the out-in plot and the key display.
        job([&](Answers& a) {
            ontoTheScreen(a);
            a.withDisplay('O');
            a.screen = "1{Enter}";
        }),
        job([&](Answers& a) {
            ontoTheScreen(a);
            a.withDisplay('K');
            a.screen = "2{Enter}";
        }),
        // Overwriting the input and renaming the output.
        job([](Answers& a) {
            a.output = "new.txt{Enter}";
            a.overwriteInput = "o";
            a.rename = "R";
        }),
    };
    p.env = {{"SORVEK_KEYTEXT_FILE", PORT_SOURCE_DIR "/share/sorvek/keytext"}};
    p.mayChange = sorvekMayChange;
    return p;
}

Program numberer() {
    Program p;
    p.path = NUMBERER_PROGRAM;
    p.files = {{"MAIN.BAS",
                "' demo\r\n[START] CLS\r\n= 1, 2, 3\r\n1PRINT 1\r\n%INC.BAS\r\n"
                "IF X>2 THEN GOTO [ start ]\r\n[FINISH]\r\nGOSUB [NOWHERE]\r\n!PRINT [kept]\r\n"},
               {"INC.BAS", "[SUB] PRINT \"[SUB]\"\r\n%MAIN.BAS\r\nRETURN\r\n"}};
    p.words = {"MAIN.BAS", "main.bas", "INC.BAS", "OUT.BAS", "out.bas", "../x",       "a/b",
               ".",        "y",        "Y",       "n",       "N",       "0",          "1",
               "3",        "9",        "-5",      "65529",   "70000",   "2147483648", "x"};
    testkit::NumbererAnswers defaults, refused, escaped;
    defaults.yesNo("yn");
    refused.refusedOutputs = {"MAIN.BAS", "main.bas"};
    refused.start = "65519";
    refused.step = "5";
    refused.yesNo("NY").conditionals = "13";
    escaped.before = "{Esc}";
    escaped.start = "0";
    escaped.step = "-5";
    escaped.yesNo("yy").conditionals = "0";
    escaped.end = "{Esc}";
    p.jobs = {defaults.script(), refused.script(), escaped.script()};
    p.mayChange = numbererMayChange;
    return p;
}

TEST(FaultRuns, SorvekOnRandomKeyScripts) { runUnderFaults(sorvek(), true, 1000); }
TEST(FaultRuns, SorvekOnJobScriptsWithFaults) { runUnderFaults(sorvek(), false, 2000); }
TEST(FaultRuns, NumbererOnRandomKeyScripts) { runUnderFaults(numberer(), true, 3000); }
TEST(FaultRuns, NumbererOnJobScriptsWithFaults) { runUnderFaults(numberer(), false, 4000); }

}  // namespace
