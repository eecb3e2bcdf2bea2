// The mode and file questions that frame a job, and the conventions of the
// dialogue's number, text and file-name questions. Every operation that can
// fail runs through the job's error trap.
#pragma once
#include <optional>

#include "sorvek/dialogue/dialogue_values.hpp"
#include "sorvek/dialogue/question_table.hpp"
#include "sorvek/job/job.hpp"

namespace sorvek {

// Number question: the prompt, "? ", a line, then the value stored in
// `field`. A value that does not fit raises 6, which asks again.
void askNumber(Job& job, const std::optional<Bytes>& prompt, Int16& field);
void askNumber(Job& job, const std::optional<Bytes>& prompt, Single& field);
// The same for a number question of the table, with its prompt.
void askNumber(Job& job, question::Id id, Int16& field);
void askNumber(Job& job, question::Id id, Single& field);
// Text question: the line typed (ENTER alone gives "").
void askText(Job& job, const std::optional<Bytes>& prompt, Bytes& field, bool masked = false);
// The current directory. A listing that cannot be made (an empty directory
// among others) shows what it got and the question is asked all the same.
void listFiles(Job& job);
// File-name question: the listing, then a text question.
void askFileName(Job& job, const Bytes& prompt, Bytes& field);
// The same for a file question of the table, with its prompt.
void askFileName(Job& job, question::Id id, Bytes& field);

// The first work of every job, before its first question: the trap armed,
// the alphabet and the labels of an encryption.
void beginJob(Job& job);
// The direction of the answers: encryptMode, verb and the labels.
void takeMode(Job& job, const DialogueAnswers& answers);
// The input file of the answers opened as #1; "" is typed plaintext when
// encrypting and error 49 when decrypting.
void openInputFile(Job& job, const DialogueAnswers& answers);
// The output file of the answers as #3, made beside its name, which is held
// for this job from now on (see run_output.hpp); "" shows the plaintext
// when decrypting and is error 49 when encrypting.
void openOutputFile(Job& job, const DialogueAnswers& answers);

// Line 40: arms the trap; "(E)ncrypt or (D)ecrypt", asked until answered.
int askMode(Job& job, DialogueValues& values);
// Line 41: the input file question.
int askInputFile(Job& job, DialogueValues& values);
// Line 49: the output file question.
int askOutputFile(Job& job, DialogueValues& values);

}  // namespace sorvek
