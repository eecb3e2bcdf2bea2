// The mode and file questions that frame a job, and the conventions of the
// dialogue's number, text and file-name questions. Every operation that can
// fail runs through the job's error trap.
#pragma once
#include <optional>

#include "sorvek/job/job.hpp"

namespace sorvek {

// Number question: the prompt, "? ", a line, then the value stored in
// `field`. A value that does not fit raises 6, which asks again.
void askNumber(Job& job, const std::optional<Bytes>& prompt, Int16& field);
void askNumber(Job& job, const std::optional<Bytes>& prompt, Single& field);
// Text question: the line typed (ENTER alone gives "").
void askText(Job& job, const std::optional<Bytes>& prompt, Bytes& field, bool masked = false);
// The current directory. A listing that cannot be made (an empty directory
// among others) shows what it got and the question is asked all the same.
void listFiles(Job& job);
// File-name question: the listing, then a text question.
void askFileName(Job& job, const Bytes& prompt, Bytes& field);

// Line 40: arms the trap; "(E)ncrypt or (D)ecrypt", asked until answered.
int askMode(Job& job);
// Line 41: the input file, opened as #1; "" is typed plaintext when
// encrypting and error 49 when decrypting.
int askInputFile(Job& job);
// Line 49: the output file as #3, made beside its name, which is held for
// this job from now on (see run_output.hpp); "" shows the plaintext when
// decrypting and is error 49 when encrypting.
int askOutputFile(Job& job);

}  // namespace sorvek
