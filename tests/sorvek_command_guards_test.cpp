// What guards a user of the command line: the check line of the passwords
// against a job of the wrong ones, the warning on a decryption that is no
// text, a terminal never fed raw bytes, names taken as given, messages in
// the system's words; -h and -V at every level of both programs.
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/sorvek_command_terminal.hpp"

namespace {

using sorvek_command::command;
using sorvek_command::JobDir;
using sorvek_command::shellIn;
using sorvek_command::Streams;
using sorvek_command::TerminalRun;
using testkit::quote;

// 33 bytes with its line end. Encrypted without passwords it makes 34, the size that several tests
// below expect.
const std::string note = "Meet me at the old mill at noon.\n";
// The dialogue's check line of "open sesame".
const std::string openSesameCheck = " 11 chrs; chk: 1104  7733 [F";

// The input gone.txt does not exist, so status 0 shows that the check line is worked out from the
// passwords alone, before the input is opened or the output made.
TEST(SorvekCommandGuards, PrintCheckLineShowsTheLineForANoteAndStops) {
    const JobDir dir;
    dir.write("pw", "open sesame\n");
    const testkit::RunResult r = command(dir, {"encrypt", "--passwords-file", "pw",
                                               "--print-check-line", "-o", "out.cip", "gone.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, openSesameCheck + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(dir.has("out.cip"));
}

// The two password files differ in the case of one letter and have the same length, 11 characters.
// The count in the check line is therefore the same for both, and the rest of the line has to tell
// them apart.
TEST(SorvekCommandGuards, ACheckLineOfOtherPasswordsStopsTheJobWithNothingWritten) {
    const JobDir dir;
    dir.write("note.txt", note);
    dir.write("pw", "open sesame\n");
    dir.write("other", "open sesamE\n");
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "note.cip", "note.txt"}).status,
        0);
    // The result of a job without a check line. The first row must give the same bytes, so a check
    // line that agrees changes nothing in the ciphertext.
    const std::string ciphertext = dir.read("note.cip");
    struct Row {
        const char* name;
        const char* direction;
        const char* passwords;
        std::string checkLine;
        // 0 when the job is done, 4 when the passwords do not give the check line.
        int status;
    };
    const Row rows[] = {
        {"encrypt, the line as noted", "encrypt", "pw", openSesameCheck, 0},
        // Blanks carry nothing.
        {"decrypt, its blanks left out", "decrypt", "pw", "11 chrs;chk:1104 7733[F", 0},
        {"encrypt, other passwords", "encrypt", "other", openSesameCheck, 4},
        {"decrypt, other passwords", "decrypt", "other", openSesameCheck, 4},
        {"decrypt, a line mistyped", "decrypt", "pw", " 11 chrs; chk: 1104  7733 [G", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool encrypt = std::string(row.direction) == "encrypt";
        // Put back before each row, since a row that succeeds replaces it. A refused row must
        // leave exactly this text.
        dir.write("out", "an existing output\n");
        const testkit::RunResult r =
            command(dir, {row.direction, "--passwords-file", row.passwords, "--check-line",
                          row.checkLine, "-o", "out", encrypt ? "note.txt" : "note.cip"});
        EXPECT_EQ(r.status, row.status) << r.err;
        // A job let through must give the true result in the place of the old file: the reference
        // ciphertext when encrypting, the note when decrypting.
        if (row.status == 0) {
            EXPECT_EQ(dir.read("out"), encrypt ? ciphertext : note);
            continue;
        }
        EXPECT_EQ(dir.read("out"), "an existing output\n");
        // Both lines in the message.
        EXPECT_NE(r.err.find("'" + row.checkLine + "'"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(" chrs; chk: "), std::string::npos) << r.err;
        // The report of a run opens with "Began", so its absence shows that the refusal came
        // before the job started.
        EXPECT_EQ(r.err.find("Began"), std::string::npos) << r.err;
    }
}

TEST(SorvekCommandGuards, ADecryptionThatIsNoTextIsWrittenWithAWarning) {
    const JobDir dir;
    dir.write("note.txt", note);
    dir.write("pw", "open sesame\n");
    dir.write("other", "open sesamE\n");
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "note.cip", "note.txt"}).status,
        0);
    // A longer one, that the wrong passwords make control bytes of for sure.
    std::string text;
    // 200 times 33 bytes, 6600 in all.
    for (int i = 0; i < 200; ++i) text += note;
    dir.write("long.txt", text);
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "long.cip", "long.txt"}).status,
        0);
    const char* warning = "does not look like text";
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        bool warned;
    };
    // Each row but the quiet one that uses wrong passwords or a wrong input must warn. The first
    // row guards against a warning on a good decryption, the last against --quiet letting one
    // through.
    const Row rows[] = {
        {"the right passwords",
         {"decrypt", "--passwords-file", "pw", "-o", "back", "long.cip"},
         false},
        {"other passwords",
         {"decrypt", "--passwords-file", "other", "-o", "back", "long.cip"},
         true},
        {"other passwords, to standard output",
         {"decrypt", "--passwords-file", "other", "long.cip"},
         true},
        {"a plaintext taken for a ciphertext",
         {"decrypt", "--passwords-file", "pw", "-o", "back", "long.txt"},
         true},
        {"other passwords, quiet",
         {"decrypt", "--quiet", "--passwords-file", "other", "-o", "back", "long.cip"},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testkit::RunResult r = command(dir, row.arguments);
        // Any bytes may be a plaintext: the job is done all the same.
        EXPECT_EQ(r.status, 0) << r.err;
        // Compared as two truth values, so a warning that should not be there fails the row just
        // as a missing one does.
        EXPECT_EQ(r.err.find(warning) != std::string::npos, row.warned) << r.err;
        if (row.warned) {
            EXPECT_NE(r.err.find("are the passwords, the keyfile and the options those of the "
                                 "encryption?"),
                      std::string::npos)
                << r.err;
        }
    }
    // Stricter than the quiet row above: standard error must be empty altogether, not just free of
    // this warning.
    EXPECT_EQ(
        command(dir, {"decrypt", "--quiet", "--passwords-file", "other", "-o", "back", "long.cip"})
            .err,
        "");
}

// Whether `text` is well-formed UTF-8.
bool wellFormed(const std::string& text) {
    // Each turn starts at the first byte of a character and steps over the whole of it. An empty
    // text is well formed.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // The number of bytes that must follow this one: none for ASCII, one from 0xc2, two from
        // 0xe0, three from 0xf0. The values 0x80 to 0xc1 cannot begin a character and give -1.
        const int more = c < 0x80 ? 0 : c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : c >= 0xc2 ? 1 : -1;
        // The test for -1 comes first, as adding it to the unsigned index would wrap. The rest
        // finds a character cut off by the end: for the two bytes e2 98, i is 0 and more is 2, and
        // 2 >= 2 fails; with the third byte there, 2 >= 3 does not hold. For ASCII the added 1
        // keeps the comparison from ever holding.
        if (more < 0 || i + more >= text.size() + (more == 0)) return false;
        for (int k = 1; k <= more; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80) return false;
        // The first byte and those that follow it: a three-byte character moves i on by 3.
        i += static_cast<std::size_t>(more) + 1;
    }
    return true;
}

// Decrypts the same garbage three times: to a file for the raw bytes, onto a terminal where they
// must become glyphs, and through a pipe where they must stay as they are. The file is the
// reference for the other two.
TEST(SorvekCommandGuards, ADecryptionOntoATerminalIsShownAsGlyphsNeverRaw) {
    const JobDir dir;
    // Garbage: a long ciphertext decrypted with other answers than its own
    // holds every byte value.
    std::mt19937 random(30);
    std::string ciphertext;
    // Printable ASCII, 32 to 126. The generator has a fixed seed and its sequence is set by the
    // C++ standard, so each run of the test has the same ciphertext.
    for (int i = 0; i < 60000; ++i) ciphertext += static_cast<char>(32 + random() % 95);
    dir.write("garbage.cip", ciphertext);
    ASSERT_EQ(
        command(dir, {"decrypt", "--quiet", "--no-passwords", "-o", "file.txt", "garbage.cip"})
            .status,
        0);
    const std::string bytes = dir.read("file.txt");
    // The premise of the test: unless all 256 byte values occur, the checks below could pass
    // without having met a control byte.
    ASSERT_EQ(std::set<char>(bytes.begin(), bytes.end()).size(), 256u);

    // Standard output is the terminal here, while standard error goes to the file err. The locale
    // is a UTF-8 one because the glyphs are looked for as UTF-8.
    TerminalRun run(dir, {"decrypt", "--no-passwords", "garbage.cip"}, {.output = true},
                    {{"LC_ALL", "C.UTF-8"}});
    const int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << dir.read("err");
    const std::string& shown = run.shown();
    // The terminal's own line ends (LF as CR LF) and nothing else below 32.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        // Without the cast, bytes from 128 up would be negative where char is signed, and the
        // comparison with 32 would take the glyphs for control bytes.
        const auto c = static_cast<unsigned char>(shown[i]);
        // A CR is let through just before an LF, as the terminal writes it. A lone CR falls to the
        // check below and fails.
        if (c == '\r' && i + 1 < shown.size() && shown[i + 1] == '\n') continue;
        ASSERT_FALSE(c < 32 && c != '\n') << "a control byte " << int(c) << " at " << i;
        ASSERT_NE(c, 127) << i;
    }
    EXPECT_TRUE(wellFormed(shown));
    // The glyphs of the PC: the faces of 1 and 2, the arrow of ESC, the
    // house of DEL, the block of 219.
    for (const char* glyph : {"\u263a", "\u263b", "\u2190", "\u2302", "\u2588"})
        EXPECT_NE(shown.find(glyph), std::string::npos) << glyph;
    // Lines kept: as many as the decryption has line ends (CR LF once).
    std::size_t lines = 0;
    // A CR counts as a line end, and an LF counts unless a CR stands before it. So "a\r\nb\rc\n"
    // has three: the CR of the pair, the lone CR and the last LF.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        lines += bytes[i] == '\n' ? !(i > 0 && bytes[i - 1] == '\r') : bytes[i] == '\r';
    std::size_t shownLines = 0;
    for (const char c : shown) shownLines += c == '\n';
    // A lone CR or LF in the decryption must each have become one line end on the terminal, or the
    // counts differ.
    EXPECT_EQ(shownLines, lines);
    // Through a pipe it is the bytes themselves.
    EXPECT_EQ(shellIn(dir, quote(SORVEK_PROGRAM) +
                               " decrypt --quiet --no-passwords garbage.cip | cat > piped.txt; "
                               "cmp piped.txt file.txt && echo same"),
              "same\n");
}

// Ciphertext and report share one terminal here, so the report could be glued to the end of the
// ciphertext. The test looks at the two characters just before its first word.
TEST(SorvekCommandGuards, TheReportBeginsOnAFreshLineAfterACiphertextOnTheSameTerminal) {
    const JobDir dir;
    dir.write("note.txt", note);
    TerminalRun run(dir, {"encrypt", "--no-passwords", "note.txt"},
                    {.output = true, .error = true});
    const int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::size_t began = run.shown().find("Began encryption");
    ASSERT_NE(began, std::string::npos) << run.shown();
    // Keeps began - 2 below from wrapping around, as it is unsigned.
    ASSERT_GE(began, 2u);
    EXPECT_EQ(run.shown().substr(began - 2, 2), "\r\n") << run.shown();
    // The report comes after the ciphertext: more than its 34 bytes are on the screen before it.
    EXPECT_GT(began, 34u) << run.shown();
}

// First names that differ in case alone, then one file under several names. The test needs a file
// system that tells case apart, otherwise OUT.CIP would be out.cip itself.
TEST(SorvekCommandGuards, NamesAreTheNamesGivenAndTheOutputNeverAFileTheJobReads) {
    const JobDir dir;
    dir.write("note.txt", note);
    dir.write("out.cip", "an existing file\n");
    // Another case is another name: a new file, the old one kept.
    const testkit::RunResult r =
        command(dir, {"encrypt", "--no-passwords", "-o", "OUT.CIP", "note.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.read("out.cip"), "an existing file\n");
    // The full length of the encrypted note, so the job under the new name ran to its end.
    EXPECT_EQ(dir.read("OUT.CIP").size(), 34u);
    // An input named in another case is a file that is not there.
    EXPECT_EQ(command(dir, {"encrypt", "--no-passwords", "-o", "x.cip", "NOTE.TXT"}).status, 3);
    // A job refused for its input leaves no output behind, not even an empty one.
    EXPECT_FALSE(dir.has("x.cip"));
    // The input under any other spelling is the input.
    std::filesystem::create_hard_link(dir.file("note.txt"), dir.file("hard.txt"));
    // The target is relative and is looked up from the link's own directory, so it means the note
    // beside it.
    std::filesystem::create_symlink("note.txt", dir.file("soft.txt"));
    // A comparison of the names as text would miss all three: one has a path before it, one is a
    // second name of the same file, one is a link to it.
    for (const char* spelling : {"./note.txt", "hard.txt", "soft.txt"}) {
        SCOPED_TRACE(spelling);
        const testkit::RunResult same =
            command(dir, {"encrypt", "--no-passwords", "-o", spelling, "note.txt"});
        EXPECT_EQ(same.status, 3) << same.err;
        EXPECT_NE(same.err.find("is the input 'note.txt'"), std::string::npos) << same.err;
        // Opening the output for writing would have emptied the note, so the refusal has to come
        // before that.
        EXPECT_EQ(dir.read("note.txt"), note);
    }
}

// Each row runs into a different failure and compares the end of the message word for word, so a
// change in the wording of the program has to be made here too.
TEST(SorvekCommandGuards, MessagesSayWhatHappenedInTheSystemsWords) {
    const JobDir dir;
    dir.write("note.txt", note);
    dir.write("big.txt", std::string(100000, 'b'));
    // A byte 26 early in 20 000 000 bytes: the run stops at once.
    dir.write("marked.txt", "0123456789\x1a" + std::string(20000000 - 11, 'm'));
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        // 1 for a run that began and could not be completed, 3 for one whose input could not be
        // opened.
        int status;
        const char* message;
    };
    // On Linux /dev/full can be opened, but a write to it fails for want of space, which gives the
    // first message. In marked.txt the ten digits take places 0 to 9, so the byte 26 is at 10;
    // these 11 bytes and the 19999989 letters after them make the 20000000 of the second message.
    const Row rows[] = {
        {"a full device",
         {"encrypt", "--no-passwords", "-o", "/dev/full", "big.txt"},
         1,
         "sorvek: Run incomplete (No space left on device writing /dev/full): plaintext file "
         "big.txt kept; ciphertext file /dev/full is incomplete\n"},
        {"a count past ten million",
         {"encrypt", "--quiet", "--no-passwords", "-o", "out.cip", "marked.txt"},
         1,
         "sorvek: Run incomplete (a byte 26 at 10 of 20000000 bytes): plaintext file marked.txt "
         "kept; ciphertext file out.cip not written\n"},
        {"a name with a control byte",
         {"encrypt", "--no-passwords", "-o", "out.cip", "bad\x1b[31mname"},
         3,
         "sorvek: cannot read the input 'bad\\x1b[31mname': No such file or directory\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const testkit::RunResult r = command(dir, row.arguments);
        EXPECT_EQ(r.status, row.status) << r.err;
        // The end alone is compared, since a run without --quiet may have written its report
        // before the message.
        EXPECT_THAT(r.err, ::testing::EndsWith(row.message));
        // The name holds a real ESC, and a terminal would obey it. The message has to spell it as
        // the four characters \x1b instead.
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    }
}

// A sorvek writing out.cip from the pipe "slow" of `dir`, waiting for its
// input: the output is held once the new file beside the name is there
// (made after the name is held), until `finish` ends the input.
struct FirstWriter {
    // Starts the program and returns with it holding out.cip. The caller must check that writer is
    // not negative before going on, and must call finish to let the program end.
    explicit FirstWriter(const JobDir& dir) {
        options.directory = dir.path;
        options.env["SORVEK_KEYTEXT_FILE"] = dir.file("keytext.txt");
        options.env.erase("TERM");
        options.arguments = {"encrypt", "--quiet", "--no-passwords", "-o", "out.cip", "slow"};
        options.asCommand = true;
        options.timeoutSeconds = 60;
        process = testkit::startProcess(SORVEK_PROGRAM, options);
        // Opening a pipe for writing blocks until someone opens it for reading, so the process has
        // to be started first. When this returns, sorvek has its input open.
        writer = ::open(dir.file("slow").c_str(), O_WRONLY);
        if (writer < 0) return;
        // Looks up to 200 times with 20 ms between, about 4 seconds. If the file does not show up,
        // the constructor returns all the same and the test's own checks have to tell.
        for (int i = 0; i < 200; ++i) {
            bool beside = false;
            for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
                const std::string name = entry.path().filename().string();
                // Matches names such as .out.cip.X.part, whatever stands in the middle. The
                // beginning is tested first and is longer than five characters, so the subtraction
                // below it cannot wrap.
                beside = beside || (name.rfind(".out.cip.", 0) == 0 && name.size() > 5 &&
                                    name.substr(name.size() - 5) == ".part");
            }
            if (beside) break;
            ::usleep(20000);
        }
    }
    // The pipe is closed first, because sorvek sees the end of its input only then; waiting for it
    // before that would run into the time limit. Nothing was written to the pipe, so its plaintext
    // is empty.
    testkit::RunResult finish() {
        ::close(writer);
        return testkit::finishProcess(process, options);
    }
    // Kept from the start to the end of the process, as finishProcess is given the same options.
    testkit::RunOptions options;
    pid_t process = -1;
    // The writing end of the pipe, which holds sorvek back while it is open. It stays -1 if the
    // opening failed.
    int writer = -1;
};

// The second run is started and ended while the first still has its pipe open, so the two overlap
// for certain and not by luck of timing.
TEST(SorvekCommandGuards, ASecondSorvekWritingTheSameOutputIsNamedSo) {
    const JobDir dir;
    dir.write("note.txt", note);
    ASSERT_EQ(::mkfifo(dir.file("slow").c_str(), 0600), 0);
    // The first holds out.cip while it waits for its input.
    FirstWriter first(dir);
    ASSERT_GE(first.writer, 0);
    const testkit::RunResult second =
        command(dir, {"encrypt", "--no-passwords", "-o", "out.cip", "note.txt"});
    // Ended before the checks, so that the first program is not left waiting if one of them fails.
    // It must succeed in spite of the second having tried for its name.
    const testkit::RunResult firstResult = first.finish();
    EXPECT_EQ(second.status, 3);
    EXPECT_THAT(second.err, ::testing::HasSubstr("another sorvek is writing 'out.cip'"));
    EXPECT_EQ(firstResult.status, 0) << firstResult.err;
}

// Help and version go to standard output with status 0 and leave standard error empty. They are
// answered wherever they stand among the arguments: in.cip does not exist, and the row that names
// it still gets the version.
TEST(SorvekCommandGuards, HelpAndVersionAtEveryLevelOfBothPrograms) {
    const JobDir dir;
    struct Row {
        const char* program;
        std::vector<std::string> arguments;
        const char* begins;
    };
    const std::string sorvek = SORVEK_PROGRAM, numberer = NUMBERER_PROGRAM;
    const Row rows[] = {
        {"sorvek", {"-h"}, "usage: sorvek"},
        {"sorvek", {"-V"}, "sorvek 1."},
        {"sorvek", {"--version"}, "sorvek 1."},
        {"sorvek", {"encrypt", "-h"}, "usage: sorvek"},
        {"sorvek", {"decrypt", "--help"}, "usage: sorvek"},
        {"sorvek", {"encrypt", "-V"}, "sorvek 1."},
        {"sorvek", {"decrypt", "--version"}, "sorvek 1."},
        {"sorvek", {"decrypt", "--no-passwords", "-V", "in.cip"}, "sorvek 1."},
        {"numberer", {"-h"}, "usage: numberer"},
        {"numberer", {"--help"}, "usage: numberer"},
        {"numberer", {"-V"}, "numberer 1."},
        {"numberer", {"--version"}, "numberer 1."},
        {"numberer", {"--labels", "-V"}, "numberer 1."},
        {"numberer", {"--labels", "-h"}, "usage: numberer"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.program) + " " + ::testing::PrintToString(row.arguments));
        const bool isSorvek = std::string(row.program) == "sorvek";
        const testkit::RunResult r =
            command(dir, row.arguments, isSorvek ? sorvek.c_str() : numberer.c_str());
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        // A search from the end that may match at place 0 alone, so this asks whether the output
        // begins with the text. The rest of the version number is left open.
        EXPECT_EQ(r.out.rfind(row.begins, 0), 0u) << r.out;
    }
}

// A single dash is tried as output, as input and as both. The form written to a named file is the
// reference, and no file may appear whose name is made from the dash.
TEST(NumbererCommandLabels, DashIsTheStandardStreamsBothWays) {
    const JobDir dir;
    dir.write("uni.bas", "10 PRINT \"HI\"\n20 GOTO 10\n");
    // Quoted because it becomes part of a shell command, where a path with a blank would fall
    // apart.
    const std::string numberer = quote(NUMBERER_PROGRAM);
    // What it writes to a file.
    ASSERT_EQ(shellIn(dir, numberer + " --labels -o file.src uni.bas; echo $?"), "0\n");
    // The later runs print the status right after the output, so comparing with this text and
    // "0\n" checks in one go that nothing was added and that the run succeeded.
    const std::string labelForm = dir.read("file.src");
    ASSERT_NE(labelForm.find("GOTO [L10]"), std::string::npos) << labelForm;
    // To the standard output: no file named "-".
    EXPECT_EQ(shellIn(dir, numberer + " --labels -o - uni.bas; echo $?"), labelForm + "0\n");
    EXPECT_FALSE(dir.has("-"));
    // From the standard input, to the standard output unless named.
    EXPECT_EQ(shellIn(dir, "cat uni.bas | " + numberer + " --labels -; echo $?"),
              labelForm + "0\n");
    EXPECT_EQ(shellIn(dir, "cat uni.bas | " + numberer + " --labels -o back.src - ; echo $?"),
              "0\n");
    EXPECT_EQ(dir.read("back.src"), labelForm);
    EXPECT_FALSE(dir.has("-"));
    // The name that would come of treating the dash as a file name and giving it an ending.
    EXPECT_FALSE(dir.has("-.src"));
    // Its messages name the standard input.
    EXPECT_EQ(shellIn(dir, "printf 'PRINT 1\\n' | " + numberer + " --labels - 2>&1; echo $?"),
              "numberer: <stdin> has no numbered lines: nothing to turn back\n3\n");
}

}  // namespace

namespace {

// sorvek under a small job control shell on a new terminal: in a process
// group of its own, the terminal's foreground, so that a stop from the
// terminal (Ctrl-Z) stops it as under a shell. The shell ends with its
// status.
class UnderAShell {
public:
    // Three processes take part: the test, the small shell that runs this lambda on the new
    // terminal, and the program it forks. The shell ignores SIGTTOU because, once the job has the
    // foreground, its own calls on the terminal come from the background and could stop it.
    UnderAShell(const JobDir& dir, const std::vector<std::string>& arguments)
        : run_(dir, [&] {
              const int null = ::open("/dev/null", O_RDWR);
              // The name is relative, so it lands in the job's directory, where the tests read it
              // as err.
              const int err = ::open("err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
              ::signal(SIGTTOU, SIG_IGN);
              // Parent and child both set the process group and the foreground. Either may run
              // first, and this way the group is in place before one of them relies on it.
              const pid_t job = ::fork();
              // The terminal is handed over while descriptor 0 still is the terminal, before it
              // becomes /dev/null. SIGTTOU goes back to its default since an ignored signal stays
              // ignored in the program that is started.
              if (job == 0) {
                  ::setpgid(0, 0);
                  ::tcsetpgrp(0, ::getpgrp());
                  ::signal(SIGTTOU, SIG_DFL);
                  ::dup2(null, 0);
                  ::dup2(null, 1);
                  ::dup2(err, 2);
                  ::setenv("SORVEK_KEYTEXT_FILE", "keytext.txt", 1);
                  // With its standard streams on /dev/null and a file, the program can reach the
                  // user through its controlling terminal only, so a prompt that shows up was
                  // written there.
                  TerminalRun::execProgram(SORVEK_PROGRAM, arguments);
              }
              ::setpgid(job, job);
              ::tcsetpgrp(0, job);
              for (;;) {
                  int status = 0;
                  // WUNTRACED makes the wait return on a stop too, not just at the end. 125 marks
                  // a failure of this shell, not of the program.
                  if (::waitpid(job, &status, WUNTRACED) != job) ::_exit(125);
                  // The shell does not take the foreground back on a stop. The job's group keeps
                  // it, so a SIGCONT is enough to go on and job() still gives the same group.
                  if (WIFSTOPPED(status)) {
                      // As a shell, it tells of the stop.
                      const char stopped[] = "\r\n[1]+  Stopped\r\n";
                      // The size less one leaves out the closing zero byte.
                      if (::write(1, stopped, sizeof stopped - 1) < 0) ::_exit(125);
                      continue;
                  }
                  ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
              }
          }) {}

    const std::string& shown() const { return run_.shown(); }
    // The program's process group: the terminal's foreground.
    pid_t job() const { return ::tcgetpgrp(run_.master()); }
    bool waitFor(const std::string& text, std::size_t from = 0) { return run_.waitFor(text, from); }
    void type(const std::string& keys) { run_.type(keys); }
    bool echoing() const { return run_.echoing(); }
    // The shell's exit status, or -1 after 10 seconds.
    int status() {
        const int status = run_.wait();
        // A shell that was killed by a signal gives -1 as well. A program killed by one gives 128
        // and the signal's number, from the shell's exit.
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    TerminalRun run_;
};

}  // namespace

// Each row types its lines at the prompts and compares the output with a file made without a
// dialogue. Equal bytes show that typed passwords count the same as those from a file.
TEST(SorvekCommandPasswords, TypedAtTheTerminal) {
    const JobDir dir;
    dir.write("note.txt", note);
    dir.write("pw", "open sesame\n");
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "file.cip", "note.txt"}).status,
        0);
    // Serves twice: as what empty passwords must produce when encrypting, and as the input of the
    // row that decrypts.
    ASSERT_EQ(command(dir, {"encrypt", "--no-passwords", "-o", "none.cip", "note.txt"}).status, 0);
    const char* emptyWarning = "only the keytext and the keyfile protect the ciphertext";
    struct Row {
        const char* name;
        const char* direction;
        std::vector<std::string> lines;  // typed, each at its prompt; "\x04" is Ctrl-D
        int status;
        const char* output;   // the file the output must equal, or "" none written
        const char* message;  // a part of standard error
        int prompts;          // "Passwords? " shown so many times
    };
    // Encrypting asks twice and begins again at the first prompt if the entries differ, so the
    // first row takes four lines and shows "Passwords? " two times. Decrypting asks once.
    const Row rows[] = {
        {"entries that differ, then agree",
         "encrypt",
         {"open sesame", "open sesamX", "open sesame", "open sesame"},
         0,
         "file.cip",
         "",
         2},
        {"empty, at both prompts", "encrypt", {"", ""}, 0, "none.cip", emptyWarning, 1},
        {"empty, decrypting", "decrypt", {""}, 0, "note.txt", emptyWarning, 1},
        {"the end of input", "encrypt", {"\x04"}, 2, "", "the end of input", 1},
        {"the end of input at the second prompt",
         "encrypt",
         {"open sesame", "\x04"},
         2,
         "",
         "the end of input",
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The output of the row before is removed below, or a row that must write nothing would
        // find it.
        const bool encrypt = std::string(row.direction) == "encrypt";
        ::unlink(dir.file("out").c_str());
        TerminalRun run(dir, {row.direction, "-o", "out", encrypt ? "note.txt" : "none.cip"}, {});
        for (std::size_t i = 0; i < row.lines.size(); ++i) {
            // Lines at even places answer the first prompt and those at odd places the second,
            // which exists for encrypting alone.
            const bool first = i % 2 == 0 || !encrypt;
            ASSERT_TRUE(
                run.waitFor(first ? "Passwords? " : "Passwords again? ", run.shown().size()) ||
                i == 0)
                << run.shown();
            // Ctrl-D goes without a line end, since on an empty line it ends the input by itself.
            // The other lines need the Enter.
            run.type(row.lines[i] == "\x04" ? row.lines[i] : row.lines[i] + "\n");
        }
        const int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        const std::string err = dir.read("err");
        EXPECT_EQ(WEXITSTATUS(status), row.status) << err;
        EXPECT_NE(err.find(row.message), std::string::npos) << err;
        // A stop at the prompt is no usage error.
        EXPECT_EQ(err.find("usage:"), std::string::npos) << err;
        if (*row.output)
            EXPECT_EQ(dir.read("out"), dir.read(row.output));
        else
            EXPECT_FALSE(dir.has("out"));
        // "Passwords again? " does not contain the text looked for, so just the first prompts are
        // counted.
        std::size_t prompts = 0;
        for (std::size_t at = 0; (at = run.shown().find("Passwords? ", at)) != std::string::npos;
             ++at)
            ++prompts;
        EXPECT_EQ(prompts, std::size_t(row.prompts)) << run.shown();
        // The common part of the right and the mistyped entry: neither may show on the screen.
        EXPECT_EQ(run.shown().find("sesam"), std::string::npos) << run.shown();
        // Holds for the rows that end early too: the echo must be back however the program left
        // the prompt.
        EXPECT_TRUE(run.echoing());
    }
}

// Follows the echo through a stop and a continuation: off at the prompt, on while stopped, off
// again at the new prompt, on at the end. The finished job must still give the reference
// ciphertext.
TEST(SorvekCommandPasswords, AStopAtThePromptGivesTheEchoBackUntilTheJobGoesOn) {
    const JobDir dir;
    dir.write("note.txt", note);
    dir.write("pw", "open sesame\n");
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "file.cip", "note.txt"}).status,
        0);
    UnderAShell shell(dir, {"encrypt", "-o", "out.cip", "note.txt"});
    ASSERT_TRUE(shell.waitFor("Passwords? ")) << shell.shown();
    EXPECT_FALSE(shell.echoing());
    // The number of the process group. Its negative, given to kill further down, reaches the whole
    // group as a shell's fg does.
    const pid_t job = shell.job();
    ASSERT_GT(job, 0);
    shell.type("\x1a");  // Ctrl-Z
    // The shell writes this after waitpid has reported the stop, so the echo is looked at when the
    // program has really stopped and not while it is still on its way.
    ASSERT_TRUE(shell.waitFor("Stopped")) << shell.shown();
    // Stopped, the shell's terminal echoes again.
    EXPECT_TRUE(shell.echoing());
    // The later waits search from here on. Otherwise the prompt from before the stop would match
    // at once, and the typing could begin before the echo is off again.
    const std::size_t stopped = shell.shown().size();
    ::kill(-job, SIGCONT);  // fg
    // The echo off again, and the prompt again.
    ASSERT_TRUE(shell.waitFor("Passwords? ", stopped)) << shell.shown();
    EXPECT_FALSE(shell.echoing());
    shell.type("open sesame\n");
    ASSERT_TRUE(shell.waitFor("Passwords again? ", stopped)) << shell.shown();
    shell.type("open sesame\n");
    EXPECT_EQ(shell.status(), 0) << dir.read("err");
    EXPECT_EQ(shell.shown().find("sesam"), std::string::npos) << shell.shown();
    EXPECT_EQ(dir.read("out.cip"), dir.read("file.cip"));
    EXPECT_TRUE(shell.echoing());
}

// The program has to restore the terminal and then still die of the signal, so that its parent
// sees SIGQUIT and not an ordinary exit.
TEST(SorvekCommandPasswords, SigquitAtThePromptGivesTheTerminalItsEchoBack) {
    const JobDir dir;
    dir.write("note.txt", note);
    TerminalRun run(dir, {"encrypt", "-o", "out.cip", "note.txt"}, {});
    ASSERT_TRUE(run.waitFor("Passwords? ")) << run.shown();
    EXPECT_FALSE(run.echoing());
    ::kill(run.pid(), SIGQUIT);
    const int status = run.wait();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGQUIT) << status;
    EXPECT_TRUE(run.echoing());
    EXPECT_FALSE(dir.has("out.cip"));
}

TEST(SorvekCommandPasswords, UnderNohupAHangupAtThePromptIsIgnored) {
    const JobDir dir;
    dir.write("note.txt", note);
    dir.write("pw", "open sesame\n");
    ASSERT_EQ(
        command(dir, {"encrypt", "--passwords-file", "pw", "-o", "file.cip", "note.txt"}).status,
        0);
    // Started with SIGHUP ignored, as nohup starts a program.
    struct sigaction ignore {
    }, before{};
    // An ignored signal stays ignored across fork and exec, unlike a handler. The setting
    // therefore has to be in force when the run starts, and it is undone right after so that the
    // test process itself answers to SIGHUP as before.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGHUP, &ignore, &before);
    TerminalRun run(dir, {"encrypt", "-o", "out.cip", "note.txt"}, {});
    ::sigaction(SIGHUP, &before, nullptr);
    ASSERT_TRUE(run.waitFor("Passwords? ")) << run.shown();
    ::kill(run.pid(), SIGHUP);
    // The dialogue goes on after the hangup and must end in the same ciphertext as the run with
    // the password file.
    run.type("open sesame\n");
    ASSERT_TRUE(run.waitFor("Passwords again? ")) << run.shown();
    run.type("open sesame\n");
    const int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << dir.read("err");
    EXPECT_EQ(dir.read("out.cip"), dir.read("file.cip"));
}

// The counterpart of the test with two writers of one name: here the second must finish while the
// first is held at its pipe. It too needs a file system that tells case apart.
TEST(SorvekCommandGuards, OutputsNamedInAnotherCaseAreWrittenSideBySide) {
    const JobDir dir;
    dir.write("note.txt", note);
    ASSERT_EQ(::mkfifo(dir.file("slow").c_str(), 0600), 0);
    // The first writes out.cip while it waits for its input.
    FirstWriter first(dir);
    ASSERT_GE(first.writer, 0);
    // Another file, though the same letters: no other sorvek writes it.
    const testkit::RunResult second =
        command(dir, {"encrypt", "--quiet", "--no-passwords", "-o", "OUT.CIP", "note.txt"});
    const testkit::RunResult firstResult = first.finish();
    EXPECT_EQ(second.status, 0) << second.err;
    // The length of the encrypted note, so this file is the second program's and not the result of
    // the first one's empty input.
    EXPECT_EQ(dir.read("OUT.CIP").size(), 34u);
    EXPECT_EQ(firstResult.status, 0) << firstResult.err;
    EXPECT_TRUE(dir.has("out.cip"));
}
