// sorvek's command line and its manual page: --help and --version work
// without a terminal and before the setting is read; anything else is a
// usage error.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/program_run.hpp"

namespace {

using testkit::makeTempDir;
using testkit::quote;
using testkit::readFile;
using testkit::shell;

// What one call of run() leaves behind. The status stays -1 until the shell's answer is parsed,
// and out stays empty when the caller sent standard output to a path of its own, so an empty out
// means silence only when no path was given.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// sorvek with these arguments, no terminal anywhere (input from /dev/null,
// output to files, no TERM) and a keytext setting that would stop it.
Outcome run(const std::string& arguments, const std::string& output = "") {
    const std::string dir = makeTempDir();
    // Without an output path, standard output is caught in the temporary directory. A given path
    // is handed to the shell as it is.
    const std::string out = output.empty() ? dir + "/out" : output;
    // Both of the program's streams go to files, so all the shell itself prints is the number from
    // echo. The semicolon makes echo run after a failure too. The arguments are not quoted, so the
    // shell splits them: "--help more" arrives as two arguments and '' as one empty argument.
    const std::string status =
        shell("cd " + quote(dir) + " && env -u TERM -u PCIO_KEYS SORVEK_KEYTEXT_FILE=" +
              quote(dir + "/no such keytext") + " " + quote(SORVEK_PROGRAM) + " " + arguments +
              " </dev/null >" + quote(out) + " 2>" + quote(dir + "/err") + "; echo $?");
    Outcome o;
    o.status = std::stoi(status);
    // A caller's own path is not read back: /dev/full, for one, yields zero bytes without end.
    if (output.empty()) o.out = readFile(dir + "/out");
    o.err = readFile(dir + "/err");
    // The directory goes only after both files have been copied into the strings of the outcome.
    shell("rm -rf " + quote(dir));
    return o;
}

// Help must begin with this text and a usage error must end with it, byte for byte, so a change to
// the program's usage lines has to be made here as well.
const std::string usage =
    "usage: sorvek [--help | --version]\n"
    "       sorvek encrypt|decrypt [OPTIONS] [INPUT] [-o OUTPUT]\n";

TEST(SorvekCommandLine, HelpAndVersionNeedNoTerminal) {
    for (const char* help : {"--help", "-h"}) {
        SCOPED_TRACE(help);
        const Outcome o = run(help);
        EXPECT_EQ(o.status, 0);
        EXPECT_EQ(o.err, "");
        // rfind from position 0 can match only at the very start, which makes this a prefix test.
        EXPECT_EQ(o.out.rfind(usage, 0), 0u) << o.out;
        EXPECT_NE(o.out.find("ESC"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("SORVEK_KEYTEXT_FILE"), std::string::npos) << o.out;
        EXPECT_NE(o.out.find("sorvek(1)"), std::string::npos) << o.out;
    }
    const Outcome version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.err, "");
    // The expression must match the whole output: "sorvek 2.0" and a newline pass, while "sorvek
    // 2.0.1" or a second line fails.
    EXPECT_THAT(version.out, ::testing::MatchesRegex("sorvek [0-9]+\\.[0-9]+\n"));
}

TEST(SorvekCommandLine, AnyOtherArgumentIsAUsageError) {
    // clang-format off
    const struct {
        const char* arguments;
        // The argument the message must quote. After a valid --help or --version it is the second
        // one, since neither option accepts company.
        const char* named;
    } cases[] = {
        {"--verbose", "--verbose"}, {"cipher.txt", "cipher.txt"}, {"--help more", "more"},
        {"--version --help", "--help"}, {"''", ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Outcome o = run(c.arguments);
        EXPECT_EQ(o.status, 2);
        EXPECT_EQ(o.out, "");
        EXPECT_EQ(o.err, "sorvek: unknown argument '" + std::string(c.named) + "'\n" + usage);
    }
}

TEST(SorvekCommandLine, AnOutputThatCannotBeWrittenIsNoSuccess) {
    // /dev/full opens normally and fails each write as if the disk were full, so the error may
    // first appear when buffered output is flushed.
    const Outcome o = run("--version", "/dev/full");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(o.err, "sorvek: cannot write to standard output\n");
}

// An installed program reads the keytext installed with it, in share/sorvek
// beside its bin, and no other: not the one of the tree it was built from.
TEST(SorvekInstalled, ReadsOnlyTheKeytextInstalledBesideIt) {
    const struct {
        const char* name;
        const char* installedKeytext;  // nullptr: none installed
        int status;
        const char* error;  // the start of standard error
    } cases[] = {
        {"no keytext installed", nullptr, 2, "sorvek: no resident keytext file"},
        // A keytext it cannot take shows which file was read.
        {"a bad one installed", "a\tb", 2, "sorvek: resident keytext file "},
        {"a good one installed", "An installed keytext.", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New directories for each case keep a keytext installed by one from being found by the
        // next, and HOME away from the tester's own files.
        const testkit::TempDir prefix, home;
        // The program is copied, not run where it was built, so that share/sorvek beside its bin
        // lies inside this prefix.
        shell("mkdir -p " + quote(prefix.file("bin")) + " && cp " + quote(SORVEK_PROGRAM) + " " +
              quote(prefix.file("bin/sorvek")));
        const std::string installed = prefix.file("share/sorvek/keytext");
        if (c.installedKeytext) {
            shell("mkdir -p " + quote(prefix.file("share/sorvek")));
            testkit::writeFile(installed, c.installedKeytext);
        }
        testkit::RunOptions options;
        options.keys = "{Esc}{Enter}";  // the first question abandoned, no rerun
        options.env = {{"SORVEK_KEYTEXT_FILE", ""}, {"XDG_CONFIG_HOME", ""}, {"HOME", home.path()}};
        const testkit::RunResult r = testkit::runProcess(prefix.file("bin/sorvek"), options);
        EXPECT_EQ(r.status, c.status) << r.err;
        // Only the start is compared. The empty text of the last case matches whatever was
        // printed, so there the status alone decides.
        EXPECT_EQ(r.err.substr(0, std::string(c.error).size()), c.error) << r.err;
        if (c.status != 0) {
            // A path under the prefix in the message shows that the installed place was the one
            // consulted.
            EXPECT_NE(r.err.find(prefix.path()), std::string::npos) << r.err;
        }
    }
}

TEST(SorvekCommandLine, HelpAndManualPageNameEveryOption) {
    const Outcome help = run("--help");
    // Without a successful help run the searches below would only repeat one failure for each
    // option.
    ASSERT_EQ(help.status, 0);
    const std::string page = readFile(PORT_SOURCE_DIR "/sorvek/sorvek.1");
    for (const char* option : {"--output",
                               "--cut-keytext",
                               "--add-keytext",
                               "--substitute-keytext",
                               "--no-resident-keytext",
                               "--keyfile",
                               "--keyfile-skip",
                               "--keyfile-for-fontstring-only",
                               "--checksum-feedback",
                               "--generator",
                               "--security-level",
                               "--keystring-for-fontstring-only",
                               "--no-fontstring",
                               "--permutations",
                               "--passwords-file",
                               "--passwords-fd",
                               "--no-passwords",
                               "--check-line",
                               "--print-check-line",
                               "--wipe-input",
                               "--quiet",
                               "--version"}) {
        SCOPED_TRACE(option);
        EXPECT_NE(help.out.find(option), std::string::npos);
        // The page escapes its hyphens.
        std::string escaped;
        // Each hyphen gains a backslash, so --cut-keytext is looked for as \-\-cut\-keytext.
        for (const char c : std::string(option))
            escaped += c == '-' ? std::string("\\-") : std::string(1, c);
        EXPECT_NE(page.find(escaped), std::string::npos) << escaped;
    }
    EXPECT_NE(page.find(".SH COMMAND LINE"), std::string::npos);
    EXPECT_NE(help.out.find("sorvek encrypt|decrypt [OPTIONS] [INPUT] [-o OUTPUT]"),
              std::string::npos);
}

TEST(SorvekManualPage, FormatsWithoutWarnings) {
    // command -v prints nothing when the tool is absent, and the test is then skipped instead of
    // failing.
    if (shell("command -v groff").empty()) GTEST_SKIP() << "groff is not installed";
    const std::string page = PORT_SOURCE_DIR "/sorvek/sorvek.1";
    // -z drops the formatted page and 2>&1 brings the warnings into the captured output, so an
    // empty string means there were none.
    const std::string warnings = shell("groff -man -Tutf8 -ww -z " + quote(page) + " 2>&1");
    EXPECT_EQ(warnings, "");
    // Something came out of it: the page's name line.
    const std::string text = shell("groff -man -Tascii -P-cbou " + quote(page) + " 2>/dev/null");
    // The page was formatted as ASCII with overstriking and colour escapes turned off, so the name
    // line can be found as plain text.
    EXPECT_NE(text.find("sorvek - interactive text cipher"), std::string::npos) << text;
}

}  // namespace
