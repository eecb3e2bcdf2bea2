// The way back on arbitrary line-numbered programs. Every message names the
// file and a line. A label form given with
// no error numbers without a source error, whatever it holds. Numbered
// again from the start and step of that output, the label form of the
// output gives the output back byte for byte (unless a label had to stand
// on a line of its own, which moves the numbers after it); and on the way
// the output's own label form has no error but a line made too long. (A
// program with a reference to a missing line is taken no further than the
// first numbering: the number it keeps may be a line of the output.)
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "numberer/dialogue/driver.hpp"
#include "numberer/labels/labels.hpp"
#include "platform/script/script_backend.hpp"
#include "testkit/files.hpp"
#include "testkit/process.hpp"

namespace {

using testkit::readFile;
using testkit::writeFile;

using fuzzing::workDirectory;

bool has(const numberer::LabelForm& form, std::string_view words) {
    for (const std::string& message : form.messages)
        if (message.find(words) != std::string::npos) return true;
    return false;
}

// The label form numbered from 10 in steps of 10; the source errors listed.
std::string numbered(const std::string& labelForm, std::string& errors) {
    writeFile("MAIN.SRC", labelForm);
    pc::Machine machine(pc::ScriptBackend::fromText(""));
    numberer::Console console(machine);
    std::unique_ptr<numberer::Job> job = numberer::CreateJob(console);
    job->settings.inputName = workDirectory() + "/MAIN.SRC";
    job->settings.outputName = workDirectory() + "/OUT.BAS";
    job->settings.startingNumber = 10;
    job->settings.increment = 10;
    numberer::RunPasses(*job);
    errors.clear();
    for (const std::string& error : numberer::ErrorList(*job)) errors += error + "\n";
    return readFile("OUT.BAS");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::filesystem::current_path(workDirectory());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;  // at most about 800 lines: all numbers stay below 65529
    const std::string program(reinterpret_cast<const char*>(data), size);
    const numberer::LabelForm first = numberer::ToLabelForm(program, "P.BAS");
    // Every message names the file and a line.
    for (const std::string& message : first.messages) {
        std::size_t digits = 6;
        while (digits < message.size() && message[digits] >= '0' && message[digits] <= '9')
            ++digits;
        FUZZ_CHECK(
            message.rfind("P.BAS:", 0) == 0 && digits > 6 &&
                (message.compare(digits, 11, ": warning: ") == 0 ||
                 message.compare(digits, 9, ": error: ") == 0),
            "a message is FILE:LINE: warning: or FILE:LINE: error:", fuzzing::escaped(message));
    }
    if (first.numberedLines == 0 || first.errors > 0) return 0;
    const std::string context =
        "program:\n" + fuzzing::escaped(program) + "\nlabel form:\n" + fuzzing::escaped(first.text);
    std::string errors;
    const std::string output = numbered(first.text, errors);
    FUZZ_CHECK(errors.empty(), "a label form given without errors numbers without errors",
               context + "\nerrors:\n" + errors);

    // A reference to a missing line keeps its number, which may be a line
    // of the output.
    if (has(first, ": warning: no line ")) return 0;
    const numberer::LabelForm again = numberer::ToLabelForm(output, "OUT.BAS");
    FUZZ_CHECK(again.errors == 0 || has(again, "longer than 255"),
               "the label form of an output has no error but a line made too long",
               context + "\noutput:\n" + fuzzing::escaped(output) + "\nits label form:\n" +
                   fuzzing::escaped(again.text));
    if (again.errors > 0 || has(again, "stands on a line of its own")) return 0;
    const std::string back = numbered(again.text, errors);
    FUZZ_CHECK(errors.empty() && back == output,
               "an output comes back byte for byte through its label form",
               context + "\noutput:\n" + fuzzing::escaped(output) + "\nits label form:\n" +
                   fuzzing::escaped(again.text) + "\nnumbered again:\n" + fuzzing::escaped(back) +
                   "\nerrors:\n" + errors);
    return 0;
}
