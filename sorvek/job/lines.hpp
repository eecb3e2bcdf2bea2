// The program's lines by name. A job runs line after line; the number of
// the line running is the program's own text (an error shows "in line 49")
// and says where an error is recovered, so every layer names a line from
// here and none writes its number.
#pragma once

namespace sorvek::line {

// The frame of every job.
constexpr int start = 0;  // screen, clearing, banner

// The cipher loop, a character at a time.
constexpr int readInput = 1;          // the next input byte
constexpr int symbolOfByte = 2;       // its index; bank and residue
constexpr int bankOrSymbol = 3;       // the symbol, or a bank code before it
constexpr int keySteps = 4;           // the steps of the key for one symbol
constexpr int writeOutput = 5;        // the output byte written
constexpr int nextBank = 6;           // after a bank code, the symbol itself
constexpr int pairStatistics = 7;     // the pair of symbols counted
constexpr int plaintextCount = 8;     // the check value, the poll, the display
constexpr int stringsAndKeyPlot = 9;  // the strings display and the key plot
constexpr int outInPlot = 10;         // the out-in plot and its correlation
constexpr int timeKeyPlot = 11;       // the time-key plot
constexpr int displayKey = 12;        // a key polled during the run
constexpr int displayCleared = 13;    // the screen of a display cleared
constexpr int displayLabels = 14;     // the labels of the strings and out-in displays
constexpr int countLabels = 15;       // the labels under the count of characters

// One step of the key.
constexpr int autokeyStep = 20;      // the plaintext's check value added
constexpr int generatorStep = 21;    // the generator's draw added
constexpr int keyfileAtEnd = 22;     // the keyfile read again at its end
constexpr int keyfileStep = 23;      // a keyfile byte added
constexpr int keystringStep = 24;    // the keystring's characters added
constexpr int fontstringStep = 25;   // a fontstring character moved
constexpr int keyStepEnd = 26;       // the key masked; the step counted
constexpr int keyfileReopened = 30;  // the keyfile opened again from its start
constexpr int keyfileSkipTest = 90;  // the skip's loop test
constexpr int keyfileSkipRead = 91;  // a byte of the skip read and counted

// The dialogue of a job.
constexpr int mode = 40;                // "(E)ncrypt or (D)ecrypt"
constexpr int inputFile = 41;           // the input file
constexpr int keytextRestored = 42;     // the keytext starts as the resident one
constexpr int keytextMenu = 43;         // the keytext and its menu
constexpr int keytextCut = 44;          // the cut length
constexpr int keytextFile = 45;         // a keytext file added or substituted
constexpr int keyfile = 46;             // the keyfile and its questions
constexpr int randomCharacters = 47;    // random characters appended to the keyfile
constexpr int keyfileOpened = 48;       // the keyfile opened and skipped
constexpr int outputFile = 49;          // the output file
constexpr int keyStreamOptions = 50;    // autokey, generator, security level
constexpr int display = 51;             // the display of the run
constexpr int plotScreen = 52;          // the screen of a plotting display
constexpr int passwords = 53;           // the passwords and their check line
constexpr int passwordsAsKeytext = 54;  // the passwords as the keytext when it is empty
constexpr int keystringLength = 55;     // the keystring's length
constexpr int keystring = 56;           // the keystring built
constexpr int keystringUsed = 57;       // the keystring as the keytext; "(F)or fontstring only"
constexpr int fontstringQuestion = 58;  // "(N)o fontstring"
constexpr int fontstring = 59;          // the fontstring and its permutations asked
constexpr int permutation = 60;         // one permutation begins
constexpr int permutationStep = 61;     // one step of it
constexpr int permutationRuns = 62;     // its runs statistic
constexpr int runStart = 63;            // the run begins; the keyfile read again
constexpr int runHeading = 64;          // the bank, the keystring's use, the heading
constexpr int runScreen = 65;           // the screen of a plotting display shown
constexpr int timedRun = 66;            // the run
constexpr int report = 67;              // times, run time, counts
constexpr int keyfileReport = 68;       // the keyfile's use
constexpr int inputOverwrite = 69;      // "(O)verwrite" the input
constexpr int inputOverwritten = 70;    // the input overwritten, deleted; "(R)ename" the output
constexpr int keyfileOverwrite = 71;    // "(O)verwrite keyfile"
constexpr int rerun = 72;               // "(R)erun"
constexpr int letterPrompt = 80;        // a letter prompt's key
constexpr int errorMessage = 100;       // the error handler: the message
constexpr int errorRecovery = 101;      // the error handler: where the job goes on

}  // namespace sorvek::line
