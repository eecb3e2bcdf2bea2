#include "sorvek/job/run_output.hpp"

#include <string>

namespace sorvek {

namespace {

// "Plaintext file" as it reads inside a sentence.
Bytes inSentence(Bytes label) {
    if (!label.empty() && label[0] >= 'A' && label[0] <= 'Z') label[0] = char(label[0] - 'A' + 'a');
    return label;
}

// A count of bytes, every digit of it: no exponent form, however large.
Bytes count(std::int64_t n) { return " " + std::to_string(n); }

// "40 of 100000 bytes", or "40 bytes" for an input of no known size.
Bytes bytesOf(const RunRecord& run) {
    Bytes text = count(run.inputTaken);
    if (run.inputSize) text += " of" + count(*run.inputSize);
    return text + " bytes";
}

// Why the run is incomplete, in a few words.
Bytes whyIncomplete(const Job& job, bool systemTerms) {
    auto error = [&](const HandledError& e) -> Bytes {
        if (!systemTerms)
            return "Error" + numberToText(e.number) + " in line" + numberToText(e.line);
        // The cipher loop writes the output in line 5 and reads the input in
        // line 1; the key steps read the keyfile in lines 30 and 46.
        const Bytes words = systemWords(e.number, e.cause);
        // The last bytes reach the output when it is closed.
        if (e.line == 5 || job.run.outputCloseFailed)
            return words + " writing " + job.state.outFileName;
        if (e.line == 1) return words + " reading " + job.state.inFileName;
        if (e.line == 30 || e.line == 46) return words + " reading " + job.state.keyfileName;
        return words;
    };
    const RunRecord& run = job.run;
    if (run.fault) return error(*run.fault);
    if (run.keyfileChanged) return "keyfile " + job.state.keyfileName + " changed";
    if (run.generatorMoved)
        return "random keyfile characters moved the generator: this ciphertext cannot be decrypted";
    if (run.endMarker) return "a byte 26 at" + bytesOf(run);
    if (run.escaped) return "ESC";
    if (run.outputMoved) return "the output was replaced";
    // The run did not begin: out of memory took the job to its report.
    if (job.errorsHandled() != 0) return error(job.lastError());
    return "not run";
}

// What became of the output of an incomplete run.
Bytes outputFate(const Job& job) {
    const RunRecord& run = job.run;
    const auto now = FileTable::statusOf(job.state.outFileName);
    if (run.outputMoved) return "reaches another file now";
    if (now && !now->regular) return "is incomplete";
    if (run.placed) {
        // "ciphertext" or "plaintext": what the output holds.
        const Bytes label = inSentence(job.state.outLabel);
        return "holds the " + label.substr(0, label.find(' ')) + " of the first" + bytesOf(run);
    }
    return now ? "left as it was" : "not written";
}

}  // namespace

void openRunOutput(Job& job, const Bytes& name) {
    FileTable& files = job.services.files;
    job.attempt([&] {
        // The output is as private as the input.
        const unsigned permissions =
            files.isOpen(fileNumber::input) ? files.status(fileNumber::input).permissions : 0666;
        files.openOutput(fileNumber::output, name, permissions);
    });
}

void endRunFiles(Job& job, bool inputEnded, bool wholeOnly) {
    const JobState& s = job.state;
    RunRecord& run = job.run;
    FileTable& files = job.services.files;
    if (files.isOpen(fileNumber::input)) {
        job.attempt([&] {
            const FileTable::InputPlace place = files.inputPlace(fileNumber::input);
            run.inputTaken = place.taken;
            run.endMarker = inputEnded && place.atEndMarker;
            const FileStatus input = files.status(fileNumber::input);
            if (input.regular) run.inputSize = input.size;
        });
    }
    run.generatorMoved = s.generatorMoved && s.prngAnswer.value() != 0;
    run.escaped = !inputEnded && !run.broken;
    // Every byte written is the ciphertext of what was read: the input's
    // side may have ended early, nothing else went wrong.
    const bool usable = !run.broken && !run.keyfileChanged && !run.generatorMoved &&
                        (!run.fault || run.fault->line == 1);
    const bool whole = inputEnded && usable && !run.fault && !run.endMarker;
    if (files.isOpen(fileNumber::output)) {
        if (usable && (whole || !wholeOnly))
            run.outputCloseFailed =
                !job.attempt([&] { run.placed = files.placeOutput(fileNumber::output); });
        else
            job.attempt([&] { files.closeFile(fileNumber::output); });
    }
    run.complete = whole && (s.outFileName.empty() || run.placed);
}

bool confirmRunOutput(Job& job) {
    RunRecord& run = job.run;
    if (!run.complete || !run.placed || run.placed->direct) return run.complete;
    const auto now = FileTable::statusOf(job.state.outFileName);
    if (!now || now->identity != run.placed->identity || now->size != run.placed->size ||
        now->changeTime != run.placed->changeTime) {
        run.complete = false;
        run.outputMoved = true;
    }
    return run.complete;
}

std::vector<Bytes> incompleteRunLine(Job& job, bool systemTerms) {
    const JobState& s = job.state;
    FileTable& files = job.services.files;
    if (files.isOpen(fileNumber::output)) job.attempt([&] { files.closeFile(fileNumber::output); });
    std::vector<Bytes> parts = {"Run incomplete (" + whyIncomplete(job, systemTerms) + "):"};
    if (!s.inFileName.empty())
        parts.push_back(inSentence(s.inLabel) + " " + s.inFileName + " kept");
    if (!s.outFileName.empty())
        parts.push_back(inSentence(s.outLabel) + " " + s.outFileName + " " + outputFate(job));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parts[i] += i == 0 ? " " : "; ";
    return parts;
}

}  // namespace sorvek
