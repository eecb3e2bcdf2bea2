// The run: the key sources made ready, the display's heading or graphics
// screen, the timed character transform; then the report and the offer to
// destroy the input file and the keyfile.
#pragma once
#include <cstdint>
#include <optional>

#include "sorvek/job/job.hpp"

namespace sorvek {

// Lines 63 and 64: the run begins (job.run); the keyfile read again from the
// point the permutations started at (unless it served the fontstring only);
// bank, keystring use and key step counter for the run; the plaintext
// heading.
int startRun(Job& job);
// Line 65: the graphics screen of a plotting display.
int selectPlotScreen(Job& job);
// Line 66's run without its last wait: the run timed; the output put in
// place or removed (see run_output.hpp), the files closed; whether the run
// is complete (job.run.complete). With `wholeOnly` the output is put in
// place only after a complete run (the command line's rule); otherwise also
// after a run that ended early on its input's side (the dialogue's).
void runTimed(Job& job, bool wholeOnly);
// Line 66: the timed run (runTimed). A key is awaited after it unless the
// plaintext was shown while the output went to a file.
int timeRun(Job& job);
// Lines 67 and 68: times, run time, counts with the check value, keyfile use.
int printReport(Job& job);
// Lines 69 and 70: the input file overwritten with blanks in place, on
// disk, and deleted, then the output file renamed to its name. Only after a
// complete run whose output's name still reaches the file it wrote, and not
// after a decryption onto the screen: after any other, one line says so,
// why, that the input is kept and what became of the output, and the job
// goes on to the rerun question.
int offerCleanup(Job& job);
// Line 71: the keyfile overwritten and deleted in the same way. Only the
// files the run used are overwritten, each once, and only regular files.
int offerKeyfileCleanup(Job& job);

// Overwrites the file `name` reaches with blanks in place and on disk, then
// deletes it: only the file the run used (`used`), at most once, and only a
// regular file. Otherwise a line says why, and the file stays as it is. True
// when the file was overwritten.
bool overwriteAndDelete(Job& job, const Bytes& name, const std::optional<FileIdentity>& used);
// A count of the report: the single as it stands, or, once it has stopped
// counting at 2^24, the whole count.
Bytes countText(Single single, std::uint64_t total);
// Seconds since midnight of a "HH:MM:SS" time of day.
Real clockSeconds(const Bytes& time);

}  // namespace sorvek
