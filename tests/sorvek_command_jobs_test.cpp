// sorvek encrypt|decrypt against the dialogue: over random jobs the command
// line's ciphertext and decryption are the dialogue's, byte for byte, for
// the same answers; standard input and output through pipes; the passwords
// from a file, a descriptor and a terminal that does not show them; the exit
// statuses.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <optional>
#include <vector>

#include "testkit/answers.hpp"
#include "sorvek/dialogue/question_table.hpp"
#include "tests/program_run.hpp"

namespace {

namespace fsys = std::filesystem;
using testkit::quote;
using testkit::readFile;
using testkit::shell;
using testkit::writeFile;

// A directory with a resident keytext of its own, removed at the end.
struct JobDir : testing_support::SorvekJobDir {
    // The base is constructed before the members of JobDir, so the keytext handed to it has to be
    // static: an ordinary member would not exist yet at this point.
    JobDir() : SorvekJobDir(resident) {}
    static inline const std::string resident =
        "A resident keytext for the command line's tests, and nothing more than that.";
};

// The common ground of both kinds of run. The dialogue and the command line start from these same
// options, so they work in the same directory, where the plain file names of a job resolve, and
// with the same resident keytext. Without that their ciphertexts could not be compared.
testkit::RunOptions in(const JobDir& dir) {
    testkit::RunOptions o;
    o.directory = dir.path();
    o.env["SORVEK_KEYTEXT_FILE"] = dir.file("keytext.txt");
    o.env.erase("TERM");
    return o;
}

// The command line: these arguments in `dir`, no terminal, standard input
// from /dev/null.
testkit::RunResult command(const JobDir& dir, std::vector<std::string> arguments,
                           std::function<void()> beforeStart = nullptr) {
    // Starts from in() and adds what makes the run a command. `beforeStart` is for tests that must
    // put something on a descriptor first, such as a passwords file on 5 or /dev/null on 3.
    testkit::RunOptions o = in(dir);
    o.arguments = std::move(arguments);
    o.asCommand = true;
    o.beforeStart = std::move(beforeStart);
    o.timeoutSeconds = 60;
    return testkit::runProcess(SORVEK_PROGRAM, o);
}

// ---- The answers of a job, named -------------------------------------------

struct KeytextStep {
    // The kind decides which of the other two fields counts: `cut` for 'c', `file` for 'a' and
    // 's', neither for 'n'.
    char kind;  // 'c' cut, 'a' add, 's' substitute, 'n' none
    int cut = 0;
    std::string file;
};

// One set of choices that can be put in two forms: dialogue() gives the keys to type, options()
// the arguments to pass. Both ask asked() about the questions that depend on earlier answers. A
// field added here has to go into both forms, or the two runs no longer do the same job.
struct Answers {
    bool encrypt = true;
    // The tests change these two names between runs and leave the other answers alone, so that the
    // results stand side by side in one directory and can be compared.
    std::string input = "plain.bin", output = "cipher.txt";
    std::vector<KeytextStep> keytext;
    std::string keyfile;  // "" none
    // Counted in bytes, and it may be greater than the keyfile is long. 0 stands for no skip and
    // is left out of the options.
    int skip = 0;
    std::string keyfileFontOnly;  // the key at "(F)or fontstring only", "" ENTER
    // "N" and "n" are different keys in the dialogue but the same option, --checksum-feedback, on
    // the command line.
    std::string autokey;          // "N", "n" or "" (ENTER)
    bool generator = false;
    int level = 0;        // 0: ENTER
    std::string display;  // "", "b" or "s": no screen shows on the command line
    std::string passwords;
    bool keystringFontOnly = false, noFontstring = false;
    // The command line says "none" differently: -1 here is typed as -1 in the dialogue but passed
    // as --permutations 0.
    int permutations = 0;  // 0 ENTER (three), -1 none, else that many

    // Looks at the last step alone, so an 'n' has to come last in the list, which is where
    // randomJob() puts it. The steps c, a, n give true.
    bool keytextEmpty() const { return !keytext.empty() && keytext.back().kind == 'n'; }
    // False in one case: the resident keytext was dropped with 'n' and no passwords were given.
    // Some of the later questions depend on this.
    bool keystringBuilt() const { return !keytextEmpty() || !passwords.empty(); }
    // Whether the dialogue asks the question after these answers, by the
    // table's rule.
    bool asked(sorvek::question::Id id) const {
        // Fills in the program's own record of answers and lets its question table decide, so that
        // the rule is not written a second time here. The fields copied are the ones this helper
        // supplies to the rule. If the table comes to depend on another answer, that answer has to
        // be copied here as well.
        sorvek::DialogueAnswers given;
        given.encrypt = encrypt;
        given.inFileName = input;
        given.keyfileName = keyfile;
        given.keyfileFontOnly = sorvek::i16(keyfileFontOnly.empty() ? 0 : 1);
        // Finds the display mode by its letter. Clearing bit 0x20 turns a small letter into its
        // capital, 'b' (0x62) into 'B' (0x42) and 's' into 'S', for the comparison with the table.
        // With no display letter the mode keeps its default.
        for (int code = 0; code < sorvek::display::count; ++code)
            if (!display.empty() && sorvek::displayKinds[code].letter == (display[0] & ~0x20))
                given.displayMode = sorvek::i16(code);
        given.passwords = passwords;
        given.keystringFontOnly = keystringFontOnly;
        given.noFontstring = noFontstring;
        // Whether a keystring gets built is not one of the typed answers, so it is worked out here
        // and passed beside them.
        return sorvek::questionAsked(id, {given, keystringBuilt()});
    }

    // The dialogue's answers, named, up to the rerun question answered
    // with ENTER.
    testkit::SorvekAnswers dialogue() const {
        // Starts from a ready set of answers and replaces those the job decides. The fields for
        // questions that may not come up are optional: reset() takes an answer out of the script.
        const std::string enter = "{Enter}";
        testkit::SorvekAnswers d =
            encrypt ? testkit::SorvekAnswers() : testkit::SorvekAnswers::decrypt(input, output);
        // Set for both directions, so a decryption too takes the names the test has put in `input`
        // and `output` last.
        d.input = input + enter;
        d.output = output + enter;
        // Collects the keys of the keytext menu in the order of the steps. A cut of 12 followed by
        // adding keytext1.bin gives "c12{Enter}akeytext1.bin{Enter}", and the ENTER that leaves
        // the menu comes after it.
        std::string menu;
        for (const KeytextStep& step : keytext) {
            menu += step.kind;
            if (step.kind == 'c') menu += std::to_string(step.cut) + enter;
            if (step.kind == 'a' || step.kind == 's') menu += step.file + enter;
        }
        // A menu that ended with 'n' gets no closing ENTER. One typed there would be taken as the
        // answer to whatever is asked next.
        d.keytextMenu = menu + (keytextEmpty() ? "" : enter);
        if (!keyfile.empty()) {
            // A skip of 0 is passed as an empty answer, in step with options(), which then leaves
            // out --keyfile-skip.
            d.withKeyfile(keyfile, skip ? std::to_string(skip) : "");
            if (!keyfileFontOnly.empty()) d.fontOnly = keyfileFontOnly;
        }
        if (!autokey.empty()) d.autokey = autokey;
        if (generator) d.generator = "U";
        if (level) d.security = std::to_string(level) + enter;
        d.withDisplay(display.empty() ? 'P' : display[0]);
        // Makes the optional hold an empty string first, since the loop and the ENTER after it
        // append to it. Without passwords the answer is then a bare ENTER.
        d.passwords.emplace();
        // A brace opens a key name in the script, as in {Enter}, so a brace that belongs to the
        // passwords is given by its code. The passwords a{b become a{x7B}b and then {Enter}.
        for (char c : passwords)
            *d.passwords += c == '{' ? std::string("{x7B}") : std::string(1, c);
        *d.passwords += enter;
        using sorvek::question::Id;
        // From here on an answer stays in the script if the table says its question is asked. The
        // keys are typed one after another, so one answer too many would shift those behind it to
        // the wrong questions.
        if (!asked(Id::redo)) d.redo.reset();
        d.keystringFontOnly.reset();
        if (asked(Id::keystringFontOnly)) d.keystringFontOnly = keystringFontOnly ? "f" : enter;
        d.noFontstring.reset();
        if (asked(Id::noFontstring)) d.noFontstring = noFontstring ? "n" : enter;
        d.permutations.reset();
        // Typed as "-1" for none, as a bare ENTER for 0, and otherwise as the number: 5 gives 5
        // and ENTER.
        if (asked(Id::permutations))
            d.permutations = (permutations < 0 ? "-1"
                              : permutations   ? std::to_string(permutations)
                                               : "") +
                             enter;
        if (!display.empty()) d.afterRun = "x";
        // The overwrite question is answered when the keyfile went into more than the fontstring.
        // The keyfile has to survive this ENTER, because the later runs of the same job read it
        // again.
        if (!keyfile.empty() && keyfileFontOnly.empty()) d.overwriteKeyfile = enter;
        return d;
    }

    // The same answers as options, the passwords from `passwordsFile` (or
    // none when it is "").
    std::vector<std::string> options(const std::string& passwordsFile) const {
        // The direction is the first argument. The keytext options then follow in the order of the
        // steps, the same order in which the menu gets them.
        std::vector<std::string> o = {encrypt ? "encrypt" : "decrypt"};
        for (const KeytextStep& step : keytext) {
            if (step.kind == 'c') o.insert(o.end(), {"--cut-keytext", std::to_string(step.cut)});
            if (step.kind == 'a') o.insert(o.end(), {"--add-keytext", step.file});
            // Written with "=" in one argument, while the other options here pass their value as a
            // separate one, so both spellings are put to use.
            if (step.kind == 's') o.insert(o.end(), {"--substitute-keytext=" + step.file});
            if (step.kind == 'n') o.push_back("--no-resident-keytext");
        }
        if (!keyfile.empty()) {
            o.insert(o.end(), {"--keyfile", keyfile});
            if (skip) o.insert(o.end(), {"--keyfile-skip", std::to_string(skip)});
            // The four letters F, f, Y and y all mean yes to this question, so whichever was drawn
            // becomes the same option.
            if (!keyfileFontOnly.empty()) o.push_back("--keyfile-for-fontstring-only");
        }
        if (!autokey.empty()) o.push_back("--checksum-feedback");
        if (generator) o.push_back("--generator");
        if (level) o.insert(o.end(), {"--security-level", std::to_string(level)});
        if (keystringFontOnly) o.push_back("--keystring-for-fontstring-only");
        // A random job sets this flag without looking at its other answers. Where the dialogue
        // would not ask, the option is held back, as dialogue() holds back the key.
        if (noFontstring && asked(sorvek::question::noFontstring)) o.push_back("--no-fontstring");
        // 0 stands for ENTER and gives no option, so the program's own default applies. For -1 the
        // max() gives "--permutations 0", and 5 gives "--permutations 5".
        if (asked(sorvek::question::permutations) && permutations)
            o.insert(o.end(), {"--permutations", std::to_string(std::max(0, permutations))});
        // The choice follows the file name, not `passwords`: the caller has to pass "" when the
        // job has none.
        if (passwordsFile.empty())
            o.push_back("--no-passwords");
        else
            o.insert(o.end(), {"--passwords-file", passwordsFile});
        // The input comes last, as the one argument that belongs to no option.
        o.insert(o.end(), {"-o", output, input});
        return o;
    }
};

// Gives exactly `n` bytes. Without `withEnd` a drawn 26 is thrown away and another byte drawn, so
// the length still holds. A 26 inside a plaintext would stop the run early with status 1, as the
// exit status test shows.
std::string randomBytes(std::mt19937& random, std::size_t n, bool withEnd) {
    std::string bytes;
    while (bytes.size() < n) {
        const char c = static_cast<char>(random() % 256);
        if (c != 26 || withEnd) bytes += c;
    }
    return bytes;
}

// Characters 32 to 126, blank to tilde. That leaves out ESC, backspace and carriage return, which
// the command line refuses in passwords, but takes in the brace that dialogue() has to spell by
// its code.
std::string printable(std::mt19937& random, std::size_t n) {
    std::string text;
    while (text.size() < n) text += static_cast<char>(32 + random() % 95);
    return text;
}

// A random job in `dir`: its files written, its answers.
Answers randomJob(std::mt19937& random, const JobDir& dir) {
    // True for `percent` of the 100 values 0 to 99. Each call takes a number from the generator,
    // so adding, dropping or moving a call changes everything drawn after it, in this job and in
    // the later ones.
    auto chance = [&](int percent) { return int(random() % 100) < percent; };
    Answers a;
    // From 0 to 2999 bytes. The empty plaintext is meant to be possible: the test checks that its
    // ciphertext is empty too.
    writeFile(dir.file("plain.bin"), randomBytes(random, random() % 3000, false));
    // Up to three steps. The files are named by the step's index, keytext0.bin to keytext2.bin, so
    // two steps of one job do not overwrite each other's file.
    const int steps = int(random() % 4);
    for (int i = 0; i < steps; ++i) {
        const int kind = int(random() % 3);
        if (kind == 0) {
            a.keytext.push_back({'c', 1 + int(random() % 300), ""});
        } else {
            const std::string name = "keytext" + std::to_string(i) + ".bin";
            // A byte 26 would end the file before the bytes after it.
            writeFile(dir.file(name), randomBytes(random, 1 + random() % 300, false));
            a.keytext.push_back({kind == 1 ? 'a' : 's', 0, name});
        }
    }
    // Must stay after the loop: keytextEmpty() looks at the last step, and the menu is over once
    // 'n' has been typed.
    if (chance(20)) a.keytext.push_back({'n', 0, ""});
    if (chance(50)) {
        a.keyfile = "key.bin";
        // Bytes 26 inside wrap the keyfile early; never at its start.
        writeFile(dir.file("key.bin"), "k" + randomBytes(random, random() % 400, true));
        // Up to 599 while the keyfile has at most 400 bytes, so some skips run past its end and go
        // round it again.
        if (chance(50)) a.skip = int(random() % 600);
        if (chance(30)) a.keyfileFontOnly = std::string(1, "FfYy"[random() % 4]);
    }
    if (chance(40)) a.autokey = chance(50) ? "N" : "n";
    a.generator = chance(40);
    a.level = chance(30) ? 0 : 1 + int(random() % 9);
    const char* displays[] = {"", "b", "s"};
    a.display = displays[random() % 3];
    // One job in five or so is left without passwords. Together with the 'n' step this reaches the
    // case where no keystring is built.
    if (chance(80)) a.passwords = printable(random, 1 + random() % 70);
    a.keystringFontOnly = chance(25);
    a.noFontstring = chance(25);
    const int counts[] = {0, -1, 1, 2, 5};
    a.permutations = counts[random() % 5];
    return a;
}

// What to show when a dialogue run goes wrong: its last screen tells which question the typed keys
// got stuck at, which the status alone does not.
std::string failure(const testkit::RunResult& r) {
    std::ostringstream text;
    text << "status " << r.status << "\n" << r.err << testkit::lastScreen(r.screens);
    return text.str();
}

}  // namespace

// Each job is run four times: encrypted by the dialogue and by the command line, then decrypted by
// both. A difference in how the two read any one answer shows up as different bytes. The fixed
// seed gives the same 40 jobs each time, so a failing job number can be run again.
TEST(SorvekCommandJobs, GiveTheDialoguesCiphertextAndPlaintextForTheSameAnswers) {
    std::mt19937 random(20270103);
    for (int n = 0; n < 40; ++n) {
        const JobDir dir;
        Answers a = randomJob(random, dir);
        SCOPED_TRACE("job " + std::to_string(n) + ": " + a.dialogue().script());
        // Written even when the job has no passwords. In that case the name passed on is "" and
        // the file is not used.
        writeFile(dir.file("pw"), a.passwords + "\n");
        // Empty passwords are --no-passwords: an empty file is refused.
        const std::string passwordsFile = a.passwords.empty() ? "" : "pw";
        const std::string plaintext = readFile(dir.file("plain.bin"));

        testkit::RunOptions o = in(dir);
        o.timeoutSeconds = 60;
        // Set before the script is made, since dialogue() copies the output name into the keys.
        // The same holds for each later change of `a` and the call that follows it.
        a.output = "dialogue.cip";
        o.keys = a.dialogue().script();
        const testkit::RunResult dialogue = testkit::runProcess(SORVEK_PROGRAM, o);
        // Stops the test here, as without this ciphertext the comparisons that follow would have
        // nothing to work on.
        ASSERT_EQ(dialogue.status, 0) << failure(dialogue);
        a.output = "command.cip";
        const testkit::RunResult cmd = command(dir, a.options(passwordsFile));
        ASSERT_EQ(cmd.status, 0) << cmd.err;
        const std::string ciphertext = readFile(dir.file("dialogue.cip"));
        EXPECT_EQ(readFile(dir.file("command.cip")), ciphertext);
        // Neither may be empty alone. This keeps two empty files from passing as equal ciphertexts
        // of a plaintext that has bytes.
        EXPECT_EQ(ciphertext.empty(), plaintext.empty());

        // Back, both ways, from the command line's ciphertext.
        a.encrypt = false;
        // Both decryptions read the file the command line wrote. The dialogue getting the
        // plaintext back from it shows that the two can take over each other's work.
        a.input = "command.cip";
        a.output = "dialogue.txt";
        // The script is made anew because the direction has changed, and with it the questions
        // that are asked.
        o.keys = a.dialogue().script();
        const testkit::RunResult back = testkit::runProcess(SORVEK_PROGRAM, o);
        ASSERT_EQ(back.status, 0) << failure(back);
        a.output = "command.txt";
        const testkit::RunResult cmdBack = command(dir, a.options(passwordsFile));
        ASSERT_EQ(cmdBack.status, 0) << cmdBack.err;
        EXPECT_EQ(readFile(dir.file("dialogue.txt")), plaintext);
        EXPECT_EQ(readFile(dir.file("command.txt")), plaintext);
        // The report is the dialogue's: its check value.
        const std::size_t check = cmdBack.err.find("plaintext chrs; check:");
        ASSERT_NE(check, std::string::npos) << cmdBack.err;
        // Cuts from the words found to the end of that line. The count in front of them is left
        // out, and what is compared is the check value itself.
        const std::string line = cmdBack.err.substr(check, cmdBack.err.find('\n', check) - check);
        EXPECT_NE(back.screens.find(line), std::string::npos) << line;
    }
}

// The answers are the ready set with just the two names and the passwords filled in. If a default
// of the command line drifts from what ENTER means in the dialogue, the two ciphertexts part here.
TEST(SorvekCommandJobs, EnterEverywhereIsNoOptionAtAll) {
    const JobDir dir;
    writeFile(dir.file("note.txt"), "Meet me at the old mill at noon.\n");
    writeFile(dir.file("pw"), "open sesame\n");
    testkit::RunOptions o = in(dir);
    testkit::SorvekAnswers enter;
    enter.input = "note.txt{Enter}";
    enter.output = "dialogue.cip{Enter}";
    enter.passwords = "open sesame{Enter}";
    o.keys = enter.script();
    ASSERT_EQ(testkit::runProcess(SORVEK_PROGRAM, o).status, 0);
    const testkit::RunResult r =
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "note.cip", "note.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(dir.file("note.cip")), readFile(dir.file("dialogue.cip")));
    // One character more than the 33 of the plaintext, in line with the counts in the report
    // below.
    EXPECT_EQ(readFile(dir.file("note.cip")).size(), 34u);
    // The dialogue's report on standard error.
    EXPECT_NE(r.err.find("Began encryption "), std::string::npos) << r.err;
    // Pins the wording, spacing and line breaks of the report as well as its numbers.
    EXPECT_NE(r.err.find(" 33 plaintext chrs; check: 100 d\n 34 ciphertext chrs\n"),
              std::string::npos)
        << r.err;
    // --quiet may change the report and nothing else: standard error is empty and the ciphertext
    // is the same as without it.
    const testkit::RunResult quiet =
        command(dir, {"encrypt", "--quiet", "--passwords-file", "pw", "-o", "q.cip", "note.txt"});
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(readFile(dir.file("q.cip")), readFile(dir.file("note.cip")));
}

TEST(SorvekCommandJobs, StandardInputAndOutputGoThroughPipesBothWays) {
    const JobDir dir;
    std::mt19937 random(7);
    // 200000 bytes are more than a Linux pipe holds by default (65536), so the program has to cope
    // with reads and writes that pass on a part at a time. There is no byte 26 among them, which
    // would end the plaintext early.
    const std::string plaintext = randomBytes(random, 200000, false);
    writeFile(dir.file("plain.bin"), plaintext);
    writeFile(dir.file("pw"), "pipe dream\n");
    writeFile(dir.file("key.bin"), randomBytes(random, 333, false));
    // shell() takes a command line and no run options, so this prefix does there what in() does
    // for the other runs.
    const std::string env =
        "cd " + quote(dir.path()) +
        " && unset TERM && export SORVEK_KEYTEXT_FILE=" + quote(dir.file("keytext.txt")) + " && ";
    const std::string sorvek = quote(SORVEK_PROGRAM);
    const std::string opts = " --quiet --passwords-file pw --keyfile key.bin --security-level 3 ";
    // The reference made with named files. The echo adds the program's status to the text that
    // comes back, so "0\n" also means that nothing else was printed.
    ASSERT_EQ(shell(env + sorvek + " encrypt" + opts + "-o file.cip plain.bin; echo $?"), "0\n");
    // Through pipes: standard input to standard output, both directions, and
    // "-" for either.
    shell(env + "cat plain.bin | " + sorvek + " encrypt" + opts + "| cat > pipe.cip");
    // The pipeline above ends in cat and its status would be cat's, so the file is what tells
    // whether the run was right.
    EXPECT_EQ(readFile(dir.file("pipe.cip")), readFile(dir.file("file.cip")));
    shell(env + "cat pipe.cip | " + sorvek + " decrypt" + opts + "- -o - | cat > back.bin");
    EXPECT_EQ(readFile(dir.file("back.bin")), plaintext);
    // The status of a complete run through pipes is 0.
    EXPECT_EQ(shell(env + sorvek + " decrypt" + opts + "< file.cip > back2.bin; echo $?"), "0\n");
    EXPECT_EQ(readFile(dir.file("back2.bin")), plaintext);
    // An output appended to keeps what it held.
    writeFile(dir.file("log"), "kept\n");
    // The shell opens the log for appending. The ciphertext has to come after the line already
    // there, so the program may not cut the file short or write from its start.
    EXPECT_EQ(shell(env + sorvek + " encrypt" + opts + "plain.bin >> log; echo $?"), "0\n");
    EXPECT_EQ(readFile(dir.file("log")), "kept\n" + readFile(dir.file("file.cip")));
}

TEST(SorvekCommandJobs, PasswordsComeFromAFileOrADescriptor) {
    const JobDir dir;
    writeFile(dir.file("note.txt"), "Meet me at the old mill at noon.\n");
    // Its first line, without the line end (CR LF too).
    writeFile(dir.file("pw"), "open sesame\r\nsecond line\n");
    // The same first line as in "pw" but with no line end at all. Its ciphertext has to match the
    // one from the file that ends the line with CR LF.
    writeFile(dir.file("pw1"), "open sesame");
    const testkit::RunResult file =
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "file.cip", "note.txt"});
    ASSERT_EQ(file.status, 0) << file.err;
    const testkit::RunResult noEnd =
        command(dir, {"encrypt", "--passwords-file", "pw1", "-o", "noend.cip", "note.txt"});
    ASSERT_EQ(noEnd.status, 0) << noEnd.err;
    EXPECT_EQ(readFile(dir.file("noend.cip")), readFile(dir.file("file.cip")));
    const std::string pw = dir.file("pw");
    // The path is copied into the function, which opens the file itself and puts it on 5. A
    // descriptor made by dup2 does not carry the close-on-exec flag, so it stays open when the
    // program is started.
    const testkit::RunResult fd =
        command(dir, {"encrypt", "--passwords-fd", "5", "-o", "fd.cip", "note.txt"}, [pw] {
            const int f = ::open(pw.c_str(), O_RDONLY);
            ::dup2(f, 5);
        });
    ASSERT_EQ(fd.status, 0) << fd.err;
    EXPECT_EQ(readFile(dir.file("fd.cip")), readFile(dir.file("file.cip")));
    // And a pipe on the descriptor.
    const std::string env =
        "cd " + quote(dir.path()) +
        " && unset TERM && export SORVEK_KEYTEXT_FILE=" + quote(dir.file("keytext.txt")) + " && ";
    // The plaintext has a name here, which leaves standard input free for the passwords. With 2>&1
    // a message on standard error would also spoil the expected "0\n".
    EXPECT_EQ(shell(env + "printf 'open sesame\\n' | " + quote(SORVEK_PROGRAM) +
                    " encrypt --quiet --passwords-fd 0 -o pipe.cip note.txt 2>&1; echo $?"),
              "0\n");
    EXPECT_EQ(readFile(dir.file("pipe.cip")), readFile(dir.file("file.cip")));
    // Other passwords, another ciphertext; none, another again.
    writeFile(dir.file("other"), "open sesamE\n");
    // One letter differs, in its case alone. The passwords are therefore taken as they stand, with
    // no folding of capitals.
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "other", "-o", "o.cip", "note.txt"}).status,
        0);
    EXPECT_NE(readFile(dir.file("o.cip")), readFile(dir.file("file.cip")));
    ASSERT_EQ(command(dir, {"encrypt", "--no-passwords", "-o", "n.cip", "note.txt"}).status, 0);
    EXPECT_NE(readFile(dir.file("n.cip")), readFile(dir.file("file.cip")));
}

// Passwords no typing in the dialogue gives, and a keyfile skip past the
// last cycle the count holds, are refused before anything is read or
// written (status 2); the skip allowed is counted, not read cycle by cycle.
TEST(SorvekCommandJobs, PasswordsTheDialogueCannotTypeAndSkipsPastTheLastCycleAreRefused) {
    const JobDir dir;
    writeFile(dir.file("note.txt"), "Meet me at the old mill at noon.\n");
    // Two ways to have no passwords in a file: no bytes at all, or a line end with nothing before
    // it. The program asks for --no-passwords instead of going on without.
    writeFile(dir.file("empty"), "");
    writeFile(dir.file("cr-only"), "\r\n");
    // A hex escape in C++ takes in as many hex digits as follow it. The "s" after it is none, so
    // this is byte 27 and then "sesame"; a word beginning with a to f would have to be split off.
    writeFile(dir.file("esc"), "open\x1bsesame\n");
    writeFile(dir.file("backspace"), "open\bsesame\n");
    // A carriage return before the line feed is dropped as part of the line end. Here it stands
    // inside the line, and that is refused.
    writeFile(dir.file("cr-inside"), "open\rsesame\n");
    // The limit is counted in cycles, so the skip allowed grows with the keyfile: 32767 x 1 =
    // 32767 bytes for this one and 32767 x 28 = 917476 for the one of 28 bytes. The messages
    // expected below carry these two numbers, so the lengths cannot change without them.
    writeFile(dir.file("one.key"), "k");
    writeFile(dir.file("short.key"), std::string(28, 'q'));
    // Reading /dev/null gives the end at once, so the program finds a descriptor that is open but
    // holds no passwords.
    auto nullOn3 = [] {
        const int f = ::open("/dev/null", O_RDONLY);
        ::dup2(f, 3);
    };
    // `message` is a part of the expected standard error. Status 2 alone would not tell one
    // refusal from another.
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::function<void()> beforeStart;
        std::string message;
    };
    const std::vector<std::string> job = {"-o", "out.cip", "note.txt"};
    // Gives the rows the same output and input after their own options. The loop can then look for
    // one name, out.cip, to see that nothing was written.
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), job.begin(), job.end());
        return head;
    };
    const Row rows[] = {
        {"a descriptor at its end", with({"encrypt", "--passwords-fd", "3"}), nullOn3,
         "give --no-passwords"},
        {"an empty passwords file", with({"encrypt", "--passwords-file", "empty"}), nullptr,
         "give --no-passwords"},
        {"a passwords file of a line end only", with({"decrypt", "--passwords-file", "cr-only"}),
         nullptr, "give --no-passwords"},
        {"an ESC in the passwords", with({"encrypt", "--passwords-file", "esc"}), nullptr,
         "hold an ESC (byte 27), which the dialogue's line editor takes as an editing key"},
        {"a backspace in the passwords", with({"encrypt", "--passwords-file", "backspace"}),
         nullptr, "hold a backspace (byte 8)"},
        {"a carriage return inside the passwords",
         with({"encrypt", "--passwords-file", "cr-inside"}), nullptr,
         "hold a carriage return (byte 13)"},
        {"a skip past the last cycle of a one-byte keyfile",
         with({"encrypt", "--no-passwords", "--keyfile", "one.key", "--keyfile-skip", "32768"}),
         nullptr, "past 32767 cycles: skip at most 32767"},
        {"a skip past the last cycle of a 28-byte keyfile",
         with(
             {"encrypt", "--no-passwords", "--keyfile", "short.key", "--keyfile-skip", "16777216"}),
         nullptr, "past 32767 cycles: skip at most 917476"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testkit::RunResult r = command(dir, row.arguments, row.beforeStart);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        EXPECT_FALSE(fsys::exists(dir.file("out.cip")));
    }
    // The last skip allowed, and one of 32142 whole cycles and a part.
    for (const char* skip : {"32767", "900000"}) {
        SCOPED_TRACE(skip);
        // 32767 is exactly the limit for the one-byte key. 900000 goes with 28 bytes: 32142 cycles
        // are 899976, and 24 bytes are left over.
        const std::string key = std::string(skip) == "32767" ? "one.key" : "short.key";
        const testkit::RunResult r =
            command(dir, {"encrypt", "--no-passwords", "--keyfile", key, "--keyfile-skip", skip,
                          "-o", "out.cip", "note.txt"});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fsys::exists(dir.file("out.cip")));
        // Taken away so that the next skip has to write its own output to pass the check above.
        fsys::remove(dir.file("out.cip"));
    }
}

// Read from a file and kept for the job, a long password stands in memory
// as often as the job holds it (the answers and the dialogue's value, at
// most), and the keystring built from it once (the keytext it became),
// while the run waits for its input: the line as read and the passwords
// as typed, grown in place, leave no copy behind, nor does the keystring
// built a character at a time.
TEST(SorvekCommandJobs, APasswordAndItsKeystringStandOnlyInTheirLiveCopiesDuringTheRun) {
    const JobDir dir;
    std::mt19937 draw(250);
    std::string password;
    // Characters 33 to 126, so no blanks. A brace can be among them and is spelled by its code
    // further down, where the dialogue gets the same password.
    for (int i = 0; i < 250; ++i) password += static_cast<char>('!' + draw() % 94);
    writeFile(dir.file("pw"), password + "\n");
    int feed[2];
    // Close-on-exec keeps the started program from holding the writing end too. If it did, it
    // would not see the end of its input when the test closes its own copy. The dup2 onto 0 drops
    // the flag for the one end the program needs.
    ASSERT_EQ(::pipe2(feed, O_CLOEXEC), 0);
    testkit::RunOptions o = in(dir);
    // No input is named, so the program reads standard input. It has its passwords by then and
    // stays waiting on the empty pipe, which gives the time to look at its memory.
    o.arguments = {"encrypt", "--quiet", "--no-fontstring", "--passwords-file",
                   "pw",      "-o",      "out.cip"};
    o.asCommand = true;
    o.timeoutSeconds = 60;
    const int source = feed[0];
    o.beforeStart = [source] { ::dup2(source, 0); };
    const pid_t pid = testkit::startProcess(SORVEK_PROGRAM, o);
    ::close(feed[0]);
    // The run has begun when the program waits in a read (of its input:
    // nothing else it reads can keep it waiting).
    const std::string syscall = "/proc/" + std::to_string(pid) + "/syscall";
    bool waiting = false;
    for (int i = 0; i < 500 && !waiting; ++i) {
        // The file shows the number of the system call a process is blocked in, then its arguments
        // in hex. "0 0x" at the start is call 0, which is read on x86-64. Where read has another
        // number this does not match, and the test is skipped.
        waiting = readFile(syscall).rfind("0 0x", 0) == 0;
        if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Characters 100 to 139 out of 250. A piece from the middle is still found in a copy whose
    // beginning has been overwritten.
    const std::string passwordPiece = password.substr(100, 40);
    const std::optional<int> passwords = testkit::copiesInMemory(pid, passwordPiece);
    // Stays without a value unless the keystring has really been looked for, which the assertion
    // near the end relies on.
    std::optional<int> keystrings;
    const std::string ciphertextOfNothing;
    if (waiting && passwords) {
        // The keystring as the dialogue builds it, for the same passwords
        // and resident keytext.
        testkit::SorvekAnswers a;
        // ENTER for the input means plaintext typed at the keyboard. This second run is there just
        // to show the keystring on its screen, and the ESC ends its typing with no plaintext.
        a.input = "{Enter}";
        a.display.reset();  // not asked for typed plaintext
        a.passwords = "";
        for (const char c : password)
            *a.passwords += c == '{' ? std::string("{x7B}") : std::string(1, c);
        *a.passwords += "{Enter}";
        // Matches the --no-fontstring of the waiting run, so that both go the same way from the
        // passwords to the keystring.
        a.noFontstring = "n";
        a.typed = "{Esc}";
        a.afterRun = "{Enter}";
        a.overwriteInput.reset();
        testkit::RunOptions d = in(dir);
        d.keys = a.script();
        const testkit::RunResult shown = testkit::runProcess(SORVEK_PROGRAM, d);
        const std::size_t title = shown.screens.find("\nKeystring:\n");
        ASSERT_NE(title, std::string::npos) << shown.screens;
        // The title with its two line ends is 12 characters long. Another 24 are passed over, so
        // the piece is characters 24 to 63 of the keystring as shown.
        const std::string keystringPiece = shown.screens.substr(title + 12 + 24, 40);
        // Counted in the first process, which is still waiting for its input, not in the dialogue
        // run that has just ended.
        keystrings = testkit::copiesInMemory(pid, keystringPiece);
    }
    // Lets the waiting run go on: these 14 bytes are its plaintext, and closing the pipe after
    // them is its end.
    const ssize_t wrote = ::write(feed[1], "Meet at noon.\n", 14);
    ::close(feed[1]);
    const testkit::RunResult r = testkit::finishProcess(pid, o);
    EXPECT_EQ(wrote, 14);
    EXPECT_EQ(r.status, 0) << r.err;
    // The two skips come after the process has been fed and has finished, so that a system that
    // shows no such details is not left with a program waiting for good.
    if (!waiting) GTEST_SKIP() << "no sign here of the run waiting for its input";
    if (!passwords) GTEST_SKIP() << "the program's memory cannot be read here";
    EXPECT_LE(*passwords, 2);
    ASSERT_TRUE(keystrings);
    EXPECT_LE(*keystrings, 1);
}

namespace {

// Reads what the terminal shows until `text` has come (or 10 seconds).
bool readUntil(int master, std::string& shown, const std::string& text) {
    // `shown` is kept from one call to the next and is searched from its beginning, so a text that
    // has come before is found at once, without reading.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (shown.find(text) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        struct pollfd p = {master, POLLIN, 0};
        // Waits a tenth of a second at most, so that the deadline is looked at again even when the
        // terminal stays silent.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(master, buf, sizeof buf);
        // EIO while no one has the terminal open: the program has not
        // opened it yet.
        if (n < 0 && errno == EIO) {
            ::usleep(10000);
            continue;
        }
        // An end or another error gives false at once, not after the full 10 seconds.
        if (n <= 0) return false;
        shown.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

// sorvek with these arguments in `dir`, a new pseudo-terminal its
// controlling terminal only: standard input and output on /dev/null,
// standard error to the file "err". Gives its process and the terminal's
// master side.
pid_t onTerminal(const JobDir& dir, const std::vector<std::string>& arguments, int& master) {
    // forkpty makes the new terminal the controlling one and also puts it on descriptors 0 to 2 of
    // the child. The dup2 calls replace those three, so the program has to open its controlling
    // terminal to ask for anything.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
        // Comes before the opens, since "err" and the keytext file are named relative to the job's
        // directory. The child leaves with _exit, so that it does not run the test program's own
        // clean-up a second time.
        if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_RDWR);
        const int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(err, 2);
        ::setenv("SORVEK_KEYTEXT_FILE", "keytext.txt", 1);
        // The pointers lead into `arguments`, which stays alive until execv replaces the process.
        // execv wants a list of non-const pointers closed by a null one, hence the casts and the
        // last push.
        std::vector<char*> argv = {const_cast<char*>(SORVEK_PROGRAM)};
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(SORVEK_PROGRAM, argv.data());
        ::_exit(127);
    }
    // Negative if no process could be made, which the callers check before they use the terminal.
    return pid;
}

// On Linux the master side shows the settings of the terminal itself, so the test can ask while
// the program has it open and also after the program has ended. If the query fails the answer is
// false.
bool echoing(int master) {
    struct termios t {};
    return ::tcgetattr(master, &t) == 0 && (t.c_lflag & ECHO) != 0;
}

}  // namespace

TEST(SorvekCommandJobs, AnEndAtThePasswordPromptGivesTheTerminalItsEchoBack) {
    const JobDir dir;
    writeFile(dir.file("note.txt"), "Meet me at the old mill at noon.\n");
    // Three signals that end a program by default, each tried on a new process and a new terminal.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        int master = -1;
        const pid_t pid = onTerminal(dir, {"encrypt", "-o", "tty.cip", "note.txt"}, master);
        ASSERT_GE(pid, 0);
        ASSERT_TRUE(echoing(master));
        std::string shown;
        ASSERT_TRUE(readUntil(master, shown, "Passwords? ")) << shown;
        // Looked at as soon as the prompt has come: the echo has to be off before the question is
        // shown, or keys typed at once would appear on the screen.
        EXPECT_FALSE(echoing(master));
        ::kill(pid, sig);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The program has to end by the signal itself. An ordinary exit, even with a failure
        // status, would hide from whoever started it that it was interrupted.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        // The process is gone by now, so this is the state it left the terminal in. With the echo
        // still off, the user's next typing would be invisible.
        EXPECT_TRUE(echoing(master));
        ::close(master);
        EXPECT_FALSE(fsys::exists(dir.file("tty.cip")));
        EXPECT_EQ(readFile(dir.file("note.txt")), "Meet me at the old mill at noon.\n");
    }
}

TEST(SorvekCommandJobs, PasswordsTypedAtTheTerminalAreNotShownAndAskedTwiceWhenEncrypting) {
    const JobDir dir;
    writeFile(dir.file("note.txt"), "Meet me at the old mill at noon.\n");
    writeFile(dir.file("pw"), "open sesame\n");
    // The ciphertext the typed passwords have to give, and also the input of the decryption case.
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "file.cip", "note.txt"}).status,
        0);
    // The check line the dialogue shows for these passwords.
    testkit::SorvekAnswers answers;
    answers.input = "note.txt{Enter}";
    answers.output = "dialogue.cip{Enter}";
    answers.passwords = "open sesame{Enter}";
    testkit::RunOptions o = in(dir);
    o.keys = answers.script();
    const testkit::RunResult dialogue = testkit::runProcess(SORVEK_PROGRAM, o);
    const std::size_t redo = dialogue.screens.find(" (R)edo?");
    ASSERT_NE(redo, std::string::npos) << failure(dialogue);
    // Goes back from the question to the start of its line. If no line end comes before it, rfind
    // gives npos, and adding 1 makes that 0, the start of the text.
    const std::size_t lineStart = dialogue.screens.rfind('\n', redo) + 1;
    const std::string checkLine = dialogue.screens.substr(lineStart, redo - lineStart);
    // "open sesame" has 11 characters. This makes sure the line cut out is the check line before
    // the cases below rely on it.
    ASSERT_EQ(checkLine.rfind(" 11 chrs; chk:", 0), 0u) << checkLine;

    // `entries` are the lines typed in order. Encrypting asks twice, so they go in pairs, and six
    // of them are three attempts; decrypting asks once.
    struct Case {
        const char* direction;
        std::vector<std::string> entries;
        int status;
    };
    const Case cases[] = {
        {"encrypt", {"open sesame", "open sesame"}, 0},
        // Entries that differ are asked again, three times in all.
        {"encrypt",
         {"open sesame", "open sesamE", "open sesame", "open sesamE", "open sesame", "open sesamE"},
         2},
        {"decrypt", {"open sesame"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.direction) + " " + c.entries.back());
        // Inside this loop the name hides the helper in() above.
        const std::string in = std::string(c.direction) == "encrypt" ? "note.txt" : "file.cip";
        const std::string out = std::string(c.direction) == "encrypt" ? "tty.cip" : "tty.txt";
        ::unlink(dir.file(out).c_str());
        // The unlink just above matters to the second case: it ends without an output, and tty.cip
        // would otherwise still be there from the first.
        int master = -1;
        const pid_t pid = onTerminal(dir, {c.direction, "-o", out, in}, master);
        ASSERT_GE(pid, 0);
        std::string shown;
        ASSERT_TRUE(readUntil(master, shown, "Passwords? ")) << shown << readFile(dir.file("err"));
        for (std::size_t i = 0; i < c.entries.size(); ++i) {
            if (i > 0) {
                // The second entry may be typed once its own prompt has come.
                ASSERT_TRUE(readUntil(master, shown, "Passwords again? ")) << shown;
            }
            const std::string line = c.entries[i] + "\n";
            ASSERT_EQ(::write(master, line.data(), line.size()), ssize_t(line.size()));
            // The check line the dialogue shows for these passwords.
            ASSERT_TRUE(readUntil(master, shown, " chrs; chk:")) << shown;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // What is left to read once it has ended.
        for (;;) {
            char buf[512];
            struct pollfd p = {master, POLLIN, 0};
            // Ends when nothing more comes for 50 ms. On Linux a read on the master fails once the
            // last user of the terminal is gone and its output is used up, and that ends the loop
            // too.
            if (::poll(&p, 1, 50) <= 0) break;
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            shown.append(buf, static_cast<std::size_t>(n));
        }
        ::close(master);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status) << readFile(dir.file("err"));
        // Never echoed; the check line is the one of 11 characters.
        EXPECT_EQ(shown.find("sesam"), std::string::npos) << shown;
        // The terminal turns the program's line feed into CR LF. Asking for both right behind the
        // check line shows that the line ends there, with nothing of the dialogue's (R)edo
        // question after it.
        EXPECT_NE(shown.find(checkLine + "\r\n"), std::string::npos) << shown << "\n" << checkLine;
        if (c.status == 0) {
            if (std::string(c.direction) == "encrypt")
                EXPECT_EQ(readFile(dir.file(out)), readFile(dir.file("file.cip")));
            else
                EXPECT_EQ(readFile(dir.file(out)), readFile(dir.file("note.txt")));
        } else {
            // Passwords that did not agree three times leave no output behind.
            EXPECT_FALSE(fsys::exists(dir.file(out)));
        }
    }
}

// In these rows 0 is a complete run, 1 a run that began and could not finish, 2 a command line
// that is refused, and 3 a file or folder that cannot be used. A part of the message is checked
// with the status, so that a row cannot pass for another row's reason.
TEST(SorvekCommandJobs, ExitStatuses) {
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* message;  // a part of standard error
    };
    const std::vector<Row> rows = {
        {"complete", {"encrypt", "--no-passwords", "-o", "out.cip", "note.txt"}, 0, ""},
        {"unknown option", {"encrypt", "--fast", "note.txt"}, 2, "unknown option '--fast'"},
        {"two inputs", {"encrypt", "--no-passwords", "a", "b"}, 2, "one input only"},
        {"random keyfile characters",
         {"encrypt", "--keyfile", "key.bin", "--random-keyfile-characters", "4", "note.txt"},
         2,
         "dialogue"},
        {"no terminal for the passwords",
         {"encrypt", "-o", "out.cip", "note.txt"},
         2,
         "no terminal to ask the passwords on"},
        {"missing input",
         {"encrypt", "--no-passwords", "-o", "out.cip", "gone.txt"},
         3,
         "cannot read the input 'gone.txt': No such file or directory"},
        {"missing keyfile",
         {"encrypt", "--no-passwords", "--keyfile", "gone.bin", "-o", "out.cip", "note.txt"},
         3,
         "cannot read the keyfile 'gone.bin'"},
        {"empty keyfile",
         {"encrypt", "--no-passwords", "--keyfile", "empty.bin", "-o", "out.cip", "note.txt"},
         3,
         "is empty"},
        {"missing keytext file",
         {"encrypt", "--no-passwords", "--add-keytext", "gone.txt", "-o", "out.cip", "note.txt"},
         3,
         "cannot read the keytext file 'gone.txt'"},
        {"missing passwords file",
         {"encrypt", "--passwords-file", "gone", "-o", "out.cip", "note.txt"},
         3,
         "passwords file 'gone'"},
        {"input is a folder",
         {"encrypt", "--no-passwords", "-o", "out.cip", "folder"},
         3,
         "a folder"},
        {"output is the input",
         {"encrypt", "--no-passwords", "-o", "./note.txt", "note.txt"},
         3,
         "is the input 'note.txt'"},
        {"output is the keyfile",
         {"encrypt", "--no-passwords", "--keyfile", "key.bin", "-o", "key.bin", "note.txt"},
         3,
         "is the keyfile"},
        {"output is the keytext file",
         {"encrypt", "--no-passwords", "--add-keytext", "extra.txt", "-o", "extra.txt", "note.txt"},
         3,
         "is the keytext file"},
        {"output is the resident keytext file",
         {"encrypt", "--no-passwords", "-o", "keytext.txt", "note.txt"},
         3,
         "is the resident keytext file"},
        {"output in a missing folder",
         {"encrypt", "--no-passwords", "-o", "nowhere/out.cip", "note.txt"},
         3,
         "cannot use the output 'nowhere/out.cip': no such folder"},
        {"output is a folder",
         {"encrypt", "--no-passwords", "-o", "folder", "note.txt"},
         3,
         "a folder"},
        // Found before the passwords are asked for.
        {"output in a missing folder, before the passwords",
         {"encrypt", "-o", "nowhere/out.cip", "note.txt"},
         3,
         "cannot use the output 'nowhere/out.cip': no such folder"},
        {"a byte 26 before the input's end",
         {"encrypt", "--no-passwords", "-o", "out.cip", "marked.txt"},
         1,
         "Run incomplete (a byte 26 at 4 of 10 bytes): plaintext file marked.txt kept; "
         "ciphertext file out.cip not written"},
        {"full device",
         {"encrypt", "--no-passwords", "-o", "/dev/full", "big.txt"},
         1,
         "Run incomplete (No space left on device writing /dev/full): plaintext file big.txt "
         "kept; ciphertext file /dev/full is incomplete"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new directory for each row, so that an output or a changed file of one row cannot
        // affect the next.
        const JobDir dir;
        writeFile(dir.file("note.txt"), "Meet me at the old mill at noon.\n");
        // Goes with the row that writes to /dev/full, a device on Linux that fails each write with
        // "No space left on device".
        writeFile(dir.file("big.txt"), std::string(100000, 'b'));
        // Four letters, the byte 26, then a blank and "more": 10 bytes with the 26 at offset 4,
        // the numbers in the expected message.
        writeFile(dir.file("marked.txt"), "text\x1a more");
        writeFile(dir.file("key.bin"), "a keyfile");
        writeFile(dir.file("empty.bin"), "");
        writeFile(dir.file("extra.txt"), "more keytext");
        fsys::create_directory(dir.file("folder"));
        // Taken before the run, because one row names the resident keytext file as its output and
        // the contents have to be the same afterwards.
        const std::string keytext = readFile(dir.file("keytext.txt"));
        const testkit::RunResult r = command(dir, row.arguments);
        EXPECT_EQ(r.status, row.status) << r.err;
        EXPECT_NE(r.err.find(row.message), std::string::npos) << r.err;
        // A refused command line is answered with the usage as well as the message.
        if (row.status == 2) {
            EXPECT_NE(r.err.find("usage: sorvek"), std::string::npos) << r.err;
        }
        // Nothing a failed job names is touched.
        EXPECT_EQ(readFile(dir.file("note.txt")), "Meet me at the old mill at noon.\n");
        EXPECT_EQ(readFile(dir.file("key.bin")), "a keyfile");
        EXPECT_EQ(readFile(dir.file("extra.txt")), "more keytext");
        EXPECT_EQ(readFile(dir.file("keytext.txt")), keytext);
        // Holds for the rows with status 1 too: the run cut short by a byte 26 had begun, and
        // still no out.cip may be left.
        if (row.status != 0) {
            EXPECT_FALSE(fsys::exists(dir.file("out.cip")));
        }
        // No file is left beside an output.
        for (const auto& entry : fsys::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().find(".sorvek"), std::string::npos)
                << entry.path();
    }
}

TEST(SorvekCommandJobs, WipeInputOverwritesAndDeletesOnlyAfterACompleteRun) {
    const JobDir dir;
    const std::string plaintext = "Meet me at the old mill at noon.\n";
    writeFile(dir.file("note.txt"), plaintext);
    // A second name for the same file, not a copy. It stays when note.txt is deleted and shows
    // what was written over the contents before that.
    fsys::create_hard_link(dir.file("note.txt"), dir.file("kept.txt"));
    const testkit::RunResult r =
        command(dir, {"encrypt", "--no-passwords", "--wipe-input", "-o", "note.cip", "note.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(fsys::exists(dir.file("note.txt")));
    // Blanks over the file itself: the other name sees them.
    EXPECT_EQ(readFile(dir.file("kept.txt")), std::string(plaintext.size(), ' '));
    // The plaintext now exists nowhere but in the ciphertext, so getting it back shows that the
    // wipe cost nothing.
    const testkit::RunResult back =
        command(dir, {"decrypt", "--no-passwords", "-o", "back.txt", "note.cip"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(readFile(dir.file("back.txt")), plaintext);

    // After a run that did not complete (a byte 26 before the end) the
    // input stays; with an output that is no file, no run is made.
    const std::string big = std::string(50000, 'b') + '\x1a' + std::string(50000, 'b');
    writeFile(dir.file("big.txt"), big);
    const testkit::RunResult cut =
        command(dir, {"encrypt", "--no-passwords", "--wipe-input", "-o", "big.cip", "big.txt"});
    EXPECT_EQ(cut.status, 1) << cut.err;
    // Neither blanked nor deleted, down to the bytes after the 26 that the run did not encrypt.
    EXPECT_EQ(readFile(dir.file("big.txt")), big);
    const testkit::RunResult full =
        command(dir, {"encrypt", "--no-passwords", "--wipe-input", "-o", "/dev/full", "big.txt"});
    // Status 2, where the same device without --wipe-input gives 1 in the exit status test: with
    // the wipe asked for, the command is refused before a run begins.
    EXPECT_EQ(full.status, 2) << full.err;
    EXPECT_EQ(readFile(dir.file("big.txt")), big);
}
