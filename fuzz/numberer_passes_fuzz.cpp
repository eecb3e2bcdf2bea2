// numberer's two passes on arbitrary sources: a main file and two files it
// may include, any settings. The output is well formed: lines ending in CR LF,
// each starting with its line number, a blank unless blanks are eliminated,
// and at most 255 characters of text; the numbers run from the starting
// number by the increment and stay there once the next would pass 65529;
// "65529 END" closes the output exactly when a reference was not found; and
// every label's number is the number of a line of the output. An include of
// the output stops the passes and leaves the output as it was.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.hpp"
#include "numberer/dialogue/driver.hpp"
#include "platform/script/script_backend.hpp"
#include "testkit/files.hpp"
#include "testkit/process.hpp"

namespace {

using fuzzing::workDirectory;

using testkit::readFile;
using testkit::writeFile;

std::int32_t someNumber(fuzzing::Input& in, std::int32_t usual) {
    switch (in.below(4)) {
    case 0: return usual;
    case 1: return 1 + static_cast<std::int32_t>(in.below(30));
    case 2: return 65500 + static_cast<std::int32_t>(in.below(30));  // at the top
    default: return 1 + static_cast<std::int32_t>(in.below(65529));
    }
}

struct Line {
    std::int32_t number;
    std::string text;  // after the number and its blank
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::current_path(workDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::Input in(data, size);
    numberer::JobSettings settings;
    const std::uint8_t flags = in.byte();
    settings.suppressComments = flags & 1;
    settings.eliminateBlanks = flags & 2;
    const auto digits = static_cast<unsigned>(in.bits(16));
    for (std::size_t d = 0; d < 10; ++d) settings.conditionals[d] = digits >> d & 1;
    settings.startingNumber = someNumber(in, 100);
    settings.increment = someNumber(in, 10);

    // The main file, then the files A.BAS and B.BAS that it may include,
    // separated by a byte 255. Sources name no file outside the work
    // directory: a '/' is read as '_'.
    std::string sources = in.rest();
    for (char& c : sources)
        if (c == '/') c = '_';
    std::vector<std::string> files(3);
    std::size_t part = 0;
    for (const char c : sources) {
        if (c == '\xFF' && part < 2)
            ++part;
        else
            files[part] += c;
    }
    writeFile("MAIN.BAS", files[0]);
    writeFile("A.BAS", files[1]);
    writeFile("B.BAS", files[2]);
    settings.inputName = workDirectory() + "/MAIN.BAS";
    settings.outputName = workDirectory() + "/OUT.BAS";

    pc::Machine machine(pc::ScriptBackend::fromText(""));
    numberer::Console console(machine);
    std::unique_ptr<numberer::Job> job = numberer::CreateJob(console);
    job->settings = settings;
    const std::string before = readFile("OUT.BAS");
    try {
        numberer::RunPasses(*job);
    } catch (const numberer::FileError& e) {
        // Only an include of the output stops the passes here, before
        // anything is written.
        FUZZ_CHECK(e.number == 5 && e.message.find("is the output file") != std::string::npos,
                   "the passes read and write their files", e.message);
        FUZZ_CHECK(readFile("OUT.BAS") == before, "a stopped run leaves the output as it was",
                   e.message);
        return 0;
    }
    const std::string output = readFile("OUT.BAS");
    const std::string context = "settings: start " + std::to_string(settings.startingNumber) +
                                ", step " + std::to_string(settings.increment) +
                                (settings.suppressComments ? ", no comments" : "") +
                                (settings.eliminateBlanks ? ", no blanks" : "") + "\nsource " +
                                fuzzing::escaped(sources) + "\noutput " + fuzzing::escaped(output);

    std::vector<Line> lines;
    std::size_t at = 0;
    while (at < output.size()) {
        const std::size_t end = output.find("\r\n", at);
        FUZZ_CHECK(end != std::string::npos, "every line ends with CR LF", context);
        const std::string line = output.substr(at, end - at);
        at = end + 2;
        // CR, LF and CR LF all end a source line.
        FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, "no line end within a line",
                   context);
        std::size_t i = 0;
        while (i < line.size() && line[i] >= '0' && line[i] <= '9' && i < 6) ++i;
        FUZZ_CHECK(i > 0 && i < 6 && line[0] != '0', "a line starts with its number",
                   context + "\nline " + fuzzing::escaped(line));
        lines.push_back(Line{std::stoi(line.substr(0, i)), line.substr(i)});
    }

    const bool undefined = job->state.undefinedReference;
    FUZZ_CHECK(!undefined ||
                   (!lines.empty() && lines.back().number == 65529 && lines.back().text == " END"),
               "an unresolved reference closes the output with 65529 END", context);
    if (undefined) lines.pop_back();

    for (Line& l : lines) {
        // Eliminated blanks leave one before a digit, which would join the number.
        const bool blank = !l.text.empty() && l.text[0] == ' ';
        if (blank) l.text.erase(0, 1);
        const bool needed =
            !settings.eliminateBlanks || (!l.text.empty() && l.text[0] >= '0' && l.text[0] <= '9');
        FUZZ_CHECK(blank == needed, "a blank follows the number unless blanks are eliminated",
                   context + "\nline " + std::to_string(l.number) + fuzzing::escaped(l.text));
        FUZZ_CHECK(l.text.size() <= 255, "a line's text has at most 255 characters",
                   context + "\nline " + std::to_string(l.number) + fuzzing::escaped(l.text));
    }

    std::int32_t expected = settings.startingNumber;
    for (const Line& l : lines) {
        FUZZ_CHECK(l.number == expected, "the numbers run by the increment up to 65529",
                   context + "\nexpected " + std::to_string(expected) + ", got " +
                       std::to_string(l.number));
        FUZZ_CHECK(l.number <= numberer::highestLineNumber, "no number beyond 65529", context);
        if (expected <= numberer::highestLineNumber - settings.increment)
            expected += settings.increment;
    }

    const numberer::SymbolTable& symbols = job->symbols;
    for (std::size_t s = 0; s < symbols.Count(); ++s) {
        const numberer::Symbol& symbol = symbols[s];
        bool found = false;
        for (const Line& l : lines) found = found || l.number == symbol.number;
        FUZZ_CHECK(found, "every label's number is the number of a line",
                   context + "\nlabel " + fuzzing::escaped(symbols.Name(symbol)) + " = " +
                       std::to_string(symbol.number));
    }
    return 0;
}
