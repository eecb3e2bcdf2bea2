// The Debian package that ./run package built (the test package.Builds),
// unpacked with dpkg-deb -x into a scratch root and used from there as an
// installed copy is: the README's first job on the command line, the
// resident keytext found under the root's /usr/share/sorvek and nowhere in
// the source tree, the man pages through man -l, the bash completion, the
// version.
#include <sys/wait.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/files.hpp"
#include "testkit/process.hpp"
#include "testkit/temp_dir.hpp"

namespace {

namespace fsys = std::filesystem;
using testing::HasSubstr;
using testing::Not;
using testkit::quote;
using testkit::readFile;
using testkit::writeFile;

struct Shell {
    int status = -1;
    std::string out;  // standard output and error
};

// A command through the shell, its standard error with its output.
Shell sh(const std::string& command) {
    Shell r;
    FILE* p = ::popen(("(" + command + ") 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// The package of the version debian/changelog names, unpacked into a
// scratch root of its own; `why` says why there is none.
class DebianPackage : public testing::Test {
protected:
    void SetUp() override {
        const Shell version = sh("dpkg-parsechangelog -l " +
                                 quote(PORT_SOURCE_DIR "/debian/changelog") + " -S Version");
        const Shell arch = sh("dpkg --print-architecture");
        if (version.status != 0 || arch.status != 0)
            GTEST_SKIP() << "no dpkg-parsechangelog here (./run tests installs dpkg-dev)";
        this->version = firstLine(version.out);
        deb = std::string(PACKAGE_DIR) + "/sorvek_" + this->version + "_" + firstLine(arch.out) +
              ".deb";
        if (!fsys::exists(deb))
            GTEST_SKIP() << "no package " << deb
                         << " (package.Builds skipped: no dpkg-buildpackage here?)";
        root = scratch.path() + "/root";
        const Shell unpacked = sh("dpkg-deb -x " + quote(deb) + " " + quote(root));
        ASSERT_EQ(unpacked.status, 0) << unpacked.out;
        home = scratch.path() + "/home";
        work = scratch.path() + "/work";
        fsys::create_directories(home);
        fsys::create_directories(work);
        // As a user's session runs them: no keytext named, an empty home.
        ::setenv("HOME", home.c_str(), 1);
        ::unsetenv("XDG_CONFIG_HOME");
        ::unsetenv("SORVEK_KEYTEXT_FILE");
    }

    // The program of the package (or `program`) run in the work folder.
    testkit::RunResult run(const std::vector<std::string>& arguments,
                           const std::string& program = "sorvek",
                           const std::map<std::string, std::string>& env = {}) const {
        testkit::RunOptions o;
        o.asCommand = true;
        o.directory = work;
        o.arguments = arguments;
        o.env = env;
        o.timeoutSeconds = 60;
        return testkit::runProcess(program.front() == '/' ? program : root + "/usr/bin/" + program,
                                   o);
    }

    testkit::TempDir scratch;
    std::string version, deb, root, home, work;
};

TEST_F(DebianPackage, LintianFindsNoErrorNorWarning) {
    const std::string report = readFile(PACKAGE_DIR "/lintian.txt");
    for (const char* tag : {"\nE: ", "\nW: "}) EXPECT_THAT("\n" + report, Not(HasSubstr(tag)));
    // The info tags that stay, for the log.
    std::printf("%s", sh("grep -E '^[EWIPX]: ' " + quote(PACKAGE_DIR "/lintian.txt")).out.c_str());
}

TEST_F(DebianPackage, HoldsBothProgramsStrippedTheirPagesTheKeytextAndTheDocs) {
    for (const char* file :
         {"usr/bin/sorvek", "usr/bin/numberer", "usr/share/man/man1/sorvek.1.gz",
          "usr/share/man/man1/numberer.1.gz", "usr/share/doc/sorvek/copyright",
          "usr/share/doc/sorvek/changelog.gz", "usr/share/doc/sorvek/README.md.gz"})
        EXPECT_TRUE(fsys::is_regular_file(root + "/" + file)) << file;
    EXPECT_EQ(readFile(root + "/usr/share/sorvek/keytext"),
              readFile(PORT_SOURCE_DIR "/share/sorvek/keytext"));
    EXPECT_EQ(sh("zcat " + quote(root + "/usr/share/doc/sorvek/README.md.gz")).out,
              readFile(PORT_SOURCE_DIR "/README.md"));
    // Dependencies from the binaries; the debug symbols in a package of
    // their own, one file for each program's build id.
    EXPECT_THAT(sh("dpkg-deb -f " + quote(deb) + " Depends").out, HasSubstr("libc6 (>= "));
    const std::string dbgsym = std::string(PACKAGE_DIR) + "/sorvek-dbgsym_" + version + "_" +
                               firstLine(sh("dpkg --print-architecture").out) + ".deb";
    const std::string debugFiles = sh("dpkg-deb -c " + quote(dbgsym)).out;
    for (const char* program : {"sorvek", "numberer"}) {
        SCOPED_TRACE(program);
        const std::string binary = root + "/usr/bin/" + program;
        EXPECT_THAT(sh("readelf -S " + quote(binary)).out, Not(HasSubstr(".debug_info")));
        const std::string id =
            firstLine(sh("readelf -n " + quote(binary) + " | sed -n 's/.*Build ID: *//p'").out);
        ASSERT_GT(id.size(), 2u);
        EXPECT_THAT(debugFiles, HasSubstr(id.substr(0, 2) + "/" + id.substr(2) + ".debug"));
        // Nothing of the folder it was built in.
        EXPECT_EQ(sh("grep -c " + quote(PACKAGE_DIR) + " " + quote(binary)).out, "0\n");
    }
}

TEST_F(DebianPackage, TheProgramsPrintThePackagesVersion) {
    const std::string packaged = firstLine(sh("dpkg-deb -f " + quote(deb) + " Version").out);
    EXPECT_EQ(packaged, version);
    for (const std::string program : {"sorvek", "numberer"}) {
        const testkit::RunResult r = run({"--version"}, program);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, program + " " + packaged + "\n");
    }
}

TEST_F(DebianPackage, TheReadmesFirstJobRunsWithTheInstalledKeytext) {
    const std::string note = "Meet me at the old mill at noon.\n";
    writeFile(work + "/note.txt", note);
    writeFile(work + "/pw.txt", "open sesame\n");
    const testkit::RunResult encrypted =
        run({"encrypt", "--passwords-file", "pw.txt", "-o", "note.cip", "note.txt"});
    ASSERT_EQ(encrypted.status, 0) << encrypted.err;
    EXPECT_THAT(encrypted.err, HasSubstr("33 plaintext chrs; check: 100 d"));
    const testkit::RunResult decrypted =
        run({"decrypt", "--passwords-file", "pw.txt", "-o", "back.txt", "note.cip"});
    ASSERT_EQ(decrypted.status, 0) << decrypted.err;
    EXPECT_EQ(readFile(work + "/back.txt"), note);

    // The ciphertext of the keytext in the clone, as the program built here
    // makes it.
    const std::string ciphertext = readFile(work + "/note.cip");
    auto builtWith = [&](const std::string& keytext) {
        const testkit::RunResult r =
            run({"encrypt", "--passwords-file", "pw.txt", "-o", "built.cip", "note.txt"},
                SORVEK_BUILT_PROGRAM, {{"SORVEK_KEYTEXT_FILE", keytext}});
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(work + "/built.cip");
    };
    EXPECT_EQ(ciphertext, builtWith(PORT_SOURCE_DIR "/share/sorvek/keytext"));

    // The user's keytext comes first, SORVEK_KEYTEXT_FILE before it.
    fsys::create_directories(home + "/.config/sorvek");
    writeFile(home + "/.config/sorvek/keytext", "A keytext of the user's own.\n");
    auto encryptedWith = [&](const std::map<std::string, std::string>& env) {
        const testkit::RunResult r =
            run({"encrypt", "--passwords-file", "pw.txt", "-o", "again.cip", "note.txt"}, "sorvek",
                env);
        EXPECT_EQ(r.status, 0) << r.err;
        return readFile(work + "/again.cip");
    };
    const std::string users = encryptedWith({});
    EXPECT_NE(users, ciphertext);
    EXPECT_EQ(users, builtWith(home + "/.config/sorvek/keytext"));
    EXPECT_EQ(encryptedWith({{"SORVEK_KEYTEXT_FILE", PORT_SOURCE_DIR "/share/sorvek/keytext"}}),
              ciphertext);

    // Without the installed one it looked in the root's /usr/share/sorvek
    // only.
    fsys::remove_all(home + "/.config");
    fsys::remove(root + "/usr/share/sorvek/keytext");
    const testkit::RunResult none =
        run({"encrypt", "--passwords-file", "pw.txt", "-o", "none.cip", "note.txt"});
    EXPECT_NE(none.status, 0);
    EXPECT_THAT(none.err, HasSubstr("looked in " + root + "/usr/bin/../share/sorvek/keytext)"));
    EXPECT_THAT(none.err, Not(HasSubstr(PORT_SOURCE_DIR)));
}

TEST_F(DebianPackage, ManReadsBothPagesWithoutAWarning) {
    for (const std::string program : {"sorvek", "numberer"}) {
        SCOPED_TRACE(program);
        const std::string page = root + "/usr/share/man/man1/" + program + ".1.gz";
        const Shell shown = sh("MANWIDTH=80 MANPAGER=cat LANG=C.UTF-8 man --warnings -l " +
                               quote(page) + " 2>" + quote(work + "/" + program + ".warnings"));
        EXPECT_EQ(shown.status, 0);
        EXPECT_EQ(readFile(work + "/" + program + ".warnings"), "");
        EXPECT_THAT(shown.out, HasSubstr("NAME\n       " + program + " - "));
        // The page's version is the package's.
        EXPECT_THAT(shown.out, HasSubstr(program + " " + version));
    }
}

TEST_F(DebianPackage, BashCompletesTheCommandLinesFromTheInstalledScripts) {
    const std::string completions = root + "/usr/share/bash-completion/completions/";
    if (!fsys::exists(completions + "sorvek"))
        GTEST_SKIP() << "the package holds no bash completion (cmake --install installs none)";
    const std::string framework = "/usr/share/bash-completion/bash_completion";
    if (!fsys::exists(framework))
        GTEST_SKIP() << "no " << framework << " here (./run tests installs bash-completion)";
    // The other shells' scripts beside it.
    for (const char* script :
         {"usr/share/zsh/vendor-completions/_sorvek", "usr/share/zsh/vendor-completions/_numberer",
          "usr/share/fish/vendor_completions.d/sorvek.fish",
          "usr/share/fish/vendor_completions.d/numberer.fish"})
        EXPECT_TRUE(fsys::is_regular_file(root + "/" + script)) << script;
    writeFile(work + "/note.txt", "");
    // What bash offers for the last word of `line` (empty after a blank),
    // from the function the program's script names with complete -F.
    auto offered = [&](const std::string& program, const std::string& line) {
        const std::string script =
            ". " + quote(framework) + " && . " + quote(completions + program) +
            " && COMP_LINE=" + quote(line) +
            " && COMP_POINT=${#COMP_LINE} && read -ra COMP_WORDS <<<\"$COMP_LINE\"" +
            " && { [[ $COMP_LINE != *' ' ]] || COMP_WORDS+=(''); }" +
            " && COMP_CWORD=$((${#COMP_WORDS[@]} - 1))" + " && f=$(complete -p " + program +
            " | sed -n 's/.*-F \\([^ ]*\\).*/\\1/p')" + " && \"$f\" " + program +
            " \"${COMP_WORDS[COMP_CWORD]}\" \"${COMP_WORDS[COMP_CWORD-1]}\"" +
            " && printf '%s\\n' \"${COMPREPLY[@]}\"";
        const Shell r = sh("cd " + quote(work) + " && bash --norc -c " + quote(script));
        EXPECT_EQ(r.status, 0) << line << "\n" << r.out;
        return r.out;
    };
    EXPECT_EQ(offered("sorvek", "sorvek en"), "encrypt\n");
    const std::string options = offered("sorvek", "sorvek decrypt --keyf");
    EXPECT_THAT(options, HasSubstr("--keyfile\n"));
    EXPECT_THAT(options, HasSubstr("--keyfile-skip\n"));
    EXPECT_THAT(options, Not(HasSubstr("--quiet")));
    EXPECT_EQ(offered("sorvek", "sorvek encrypt --keyfile no"), "note.txt\n");
    if (!fsys::exists(completions + "numberer")) {
        ADD_FAILURE() << "no bash completion for numberer beside sorvek's";
        return;
    }
    EXPECT_THAT(offered("numberer", "numberer --st"), HasSubstr("--start\n"));
}

}  // namespace
