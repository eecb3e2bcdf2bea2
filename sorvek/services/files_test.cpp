#include "sorvek/services/files.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "sorvek/services/console.hpp"
#include "sorvek/services/error_test.hpp"
#include "platform/machine.hpp"
#include "platform/script/script_backend.hpp"
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace {

namespace fsys = std::filesystem;
using sorvek::Bytes;
using sorvek::FileMode;
using sorvek::FileTable;
using sorvek::Int16;

// Runs the body with the error it raises, or -1 when it raises none.
template <class F>
int errorOf(F&& body) {
    // The body runs once, here, so whatever it changes in the table before raising stays for the
    // checks that follow. Only RuntimeError becomes a number; another exception passes through and
    // fails the test.
    try {
        body();
    } catch (const sorvek::RuntimeError& e) {
        return e.number();
    }
    return -1;
}

// Each test works in a fresh directory of its own, which is current while it
// runs: names are relative to the current directory.
class FileTest : public ::testing::Test {
protected:
    static void put(const std::string& name, const Bytes& bytes) {
        testkit::writeFile(name, bytes);
    }
    static Bytes get(const std::string& name) { return testkit::readFile(name); }

    testkit::InTempDir here_;
    const fsys::path dir_ = here_.dir.path();
};

TEST_F(FileTest, ReadsByteByByteUntilTheEndOrAnEndMarker) {
    const Bytes longWithMarker = Bytes(200, 'x') + '\x1a' + Bytes(100, 'y');
    struct Case {
        Bytes contents, expected;
    } cases[] = {
        {Bytes("AB\r\nC"), Bytes("AB\r\nC")},  // line ends are plain bytes
        {Bytes("ABC\x1a"
               "DEF"),
         Bytes("ABC")},
        {Bytes(), Bytes()},
        {Bytes("A\0B", 3), Bytes("A\0B", 3)},
        {longWithMarker, Bytes(200, 'x')},  // the marker past the first buffer
        {Bytes(300, 'z'), Bytes(300, 'z')},
    };
    for (const auto& c : cases) {
        put("IN", c.contents);
        FileTable files;
        files.openFile(1, "IN", FileMode::forInput);
        Bytes got;
        while (files.atEndOfFile(1) == Int16(0)) got += files.readBytes(1, 1);
        EXPECT_EQ(got, c.expected);
        // At the end, reading fails and leaves the end where it is.
        EXPECT_EQ(errorOf([&] { files.readBytes(1, 1); }), 62);
        EXPECT_EQ(files.atEndOfFile(1), Int16(-1));
        EXPECT_EQ(errorOf([&] { files.readByte(1); }), 62);
    }
}

TEST_F(FileTest, ByteReadsAgreeWithStringReads) {
    // The Z behind the marker must not come out. It is no hex digit, so this literal needs no
    // split.
    put("IN", "AB\r\nC\x1aZ");
    FileTable files;
    files.openFile(1, "IN", FileMode::forInput);
    Bytes got;
    while (files.atEndOfFile(1) == Int16(0)) got += char(files.readByte(1));
    EXPECT_EQ(got, "AB\r\nC");
}

TEST_F(FileTest, AFailedReadOfManyBytesLeavesThemUnread) {
    // There are 250 bytes before the marker. The first read takes 100, so 50 a's and 100 b's are
    // left when 200 are asked for.
    const Bytes contents = Bytes(150, 'a') + Bytes(100, 'b') + '\x1a' + "tail";
    put("IN", contents);
    FileTable files;
    files.openFile(1, "IN", FileMode::forInput);
    EXPECT_EQ(files.readBytes(1, 100), Bytes(100, 'a'));
    EXPECT_EQ(errorOf([&] { files.readBytes(1, 200); }), 62);  // only 150 before the marker
    // Gets all 150 remaining bytes, which shows that the failed read gave back what it had already
    // passed.
    EXPECT_EQ(files.readBytes(1, 150), Bytes(50, 'a') + Bytes(100, 'b'));
    EXPECT_EQ(files.atEndOfFile(1), Int16(-1));
    // At the marker, a count of 0 still succeeds and a negative count raises 5 rather than 62: the
    // end matters only when at least one byte is wanted.
    EXPECT_EQ(files.readBytes(1, 0), "");
    EXPECT_EQ(errorOf([&] { files.readBytes(1, -1); }), 5);
}

TEST_F(FileTest, AppendGoesOnAtAnEndMarkerNearTheEndOrAtTheEnd) {
    const Bytes early = Bytes("A\x1a") + Bytes(300, 'b');
    struct Case {
        const char* what;
        std::optional<Bytes> contents;
        Bytes expected;
    } cases[] = {
        {"marker at the end", Bytes("ABC\x1a"), "ABCXY"},
        {"no marker", Bytes("ABC"), "ABCXY"},
        {"missing file", std::nullopt, "XY"},
        {"bytes after the marker are cut",
         Bytes("ABC\x1a"
               "DEFGH"),
         "ABCXY"},
        {"first of two markers",
         Bytes("AB\x1a"
               "C\x1a"),
         "ABXY"},
        {"marker before the last 256 bytes", early, early + "XY"},
    };
    for (const auto& c : cases) {
        fsys::remove("KEY");
        if (c.contents) put("KEY", *c.contents);
        FileTable files;
        files.openFile(2, "KEY", FileMode::forAppend);
        files.writeText(2, "XY");
        files.closeFile(2);
        EXPECT_EQ(get("KEY"), c.expected) << c.what;
    }
}

TEST_F(FileTest, OutputEmptiesAnExistingFile) {
    put("OLD", Bytes(1000, 'q'));
    FileTable files;
    files.openFile(3, "OLD", FileMode::forOutput);
    files.closeFile(3);
    // file_size throws for a missing file, so this also shows that the file is still there, which
    // comparing with an empty get would not.
    EXPECT_EQ(fsys::file_size("OLD"), 0u);
}

TEST_F(FileTest, WritesAreExactAndOnDiskOnceClosedOrTheTableIsGone) {
    // All 256 byte values, among them 0, 10, 13 and 26, to show that writing translates none of
    // them and that 26 has no meaning on output.
    Bytes all;
    for (int b = 0; b < 256; ++b) all += char(b);
    {
        FileTable files;
        files.openFile(3, "OUT", FileMode::forOutput);
        files.writeText(3, all);
        // With the 256 bytes before them these make 40256, more than twice the 16384 the table
        // holds back, so the buffer fills and is written out in the middle of the run.
        for (int i = 0; i < 40000; ++i) files.writeByte(3, static_cast<unsigned char>(i));
        files.writeText(3, "");
        files.writeText(3, Bytes(20000, 'w'));  // larger than any buffer
        // Only one file at a time may hold unwritten bytes, so those of number 3 have to go out
        // before number 1 can hold any. Neither is closed here; the end of the block destroys the
        // table, which must do it.
        files.openFile(1, "OTHER", FileMode::forOutput);
        files.writeText(1, "other");
    }
    Bytes expected = all;
    for (int i = 0; i < 40000; ++i) expected += char(static_cast<unsigned char>(i));
    expected += Bytes(20000, 'w');
    EXPECT_EQ(get("OUT"), expected);
    EXPECT_EQ(get("OTHER"), "other");
}

TEST_F(FileTest, AFileOpenUnderAnotherNumberMayOnlyBeReadThroughBoth) {
    struct Case {
        FileMode first, second;
        int error;
    } cases[] = {
        {FileMode::forInput, FileMode::forInput, -1},
        {FileMode::forInput, FileMode::forOutput, sorvek::err::fileAlreadyOpen},
        {FileMode::forInput, FileMode::forAppend, sorvek::err::fileAlreadyOpen},
        {FileMode::forOutput, FileMode::forInput, sorvek::err::fileAlreadyOpen},
        {FileMode::forAppend, FileMode::forOutput, sorvek::err::fileAlreadyOpen},
    };
    // An expected error of -1 means that the second open succeeds, which is why isOpen(3) is
    // compared with c.error < 0. The file is put again in each round because opening it for output
    // empties it.
    for (const auto& c : cases) {
        put("KEY.TXT", "secret");
        {
            FileTable files;
            files.openFile(1, "KEY.TXT", c.first);
            // Another spelling of the name reaches the same file.
            EXPECT_EQ(errorOf([&] { files.openFile(3, "key.txt", c.second); }), c.error);
            EXPECT_EQ(files.isOpen(3), c.error < 0);
        }
        // A refused open for output must fail before it empties the file. Where the first open was
        // for output, that open has emptied it, so the contents would say nothing.
        if (c.first == FileMode::forInput) {
            EXPECT_EQ(get("KEY.TXT"), "secret");
        }
    }
}

TEST_F(FileTest, NameNumberAndModeErrorsLeaveTheTableAsItWas) {
    put("IN", "data");
    FileTable files;
    files.openFile(1, "IN", FileMode::forInput);
    files.openFile(3, "OUT", FileMode::forOutput);
    // Number 1 stays open for input, 3 for output and 2 free through all the cases. They share one
    // table, so a failed open that left 2 in use would also upset the later cases that expect 52.
    struct Case {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"question mark", [&] { files.openFile(2, "A?.TXT", FileMode::forInput); }, 64},
        {"star", [&] { files.openFile(2, "*.TXT", FileMode::forOutput); }, 64},
        {"empty name", [&] { files.openFile(2, "", FileMode::forAppend); }, 64},
        {"number open", [&] { files.openFile(1, "OUT2", FileMode::forOutput); }, 55},
        {"missing input", [&] { files.openFile(2, "NOPE", FileMode::forInput); }, 53},
        {"missing folder", [&] { files.openFile(2, "NO/PE", FileMode::forOutput); }, 76},
        {"under a file", [&] { files.openFile(2, "IN/X", FileMode::forOutput); }, 76},
        {"a directory", [&] { files.openFile(2, ".", FileMode::forInput); }, 75},
        {"read not open", [&] { files.readBytes(2, 1); }, 52},
        {"end not open", [&] { files.atEndOfFile(2); }, 52},
        {"write not open", [&] { files.writeText(2, "x"); }, 52},
        {"read output", [&] { files.readBytes(3, 1); }, 54},
        {"end of output", [&] { files.atEndOfFile(3); }, 54},
        {"write input", [&] { files.writeText(1, "x"); }, 54},
        {"byte to input", [&] { files.writeByte(1, 'x'); }, 54},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.error) << c.what;
    EXPECT_FALSE(files.isOpen(2));
    // The number is checked before the file is created, so the refused open leaves no empty OUT2
    // behind.
    EXPECT_FALSE(fsys::exists("OUT2"));
    EXPECT_EQ(files.readBytes(1, 4), "data");  // the open file untouched
    files.closeFile(2);                        // not open: nothing happens
    files.closeAllFiles();
    EXPECT_FALSE(files.isOpen(1));
    EXPECT_FALSE(files.isOpen(3));
}

TEST_F(FileTest, NamesReachTheSameFileWhateverTheCase) {
    put("KEY.TXT", "secret");
    FileTable files;
    files.openFile(1, "key.txt", FileMode::forInput);
    EXPECT_EQ(files.readBytes(1, 6), "secret");
    // Needed before the append: a file that is open under another number may not be opened for
    // writing.
    files.closeFile(1);

    files.openFile(3, "Key.Txt", FileMode::forAppend);
    files.writeText(3, "!");
    files.closeFile(3);
    // Asked for by its exact spelling, so this shows that the append went to the existing file and
    // did not create a second one called Key.Txt.
    EXPECT_EQ(get("KEY.TXT"), "secret!");

    // A new file keeps the name as typed.
    files.openFile(3, "new.Txt", FileMode::forOutput);
    files.closeFile(3);
    EXPECT_TRUE(fsys::exists("new.Txt"));

    files.renameFile("key.txt", "Moved.txt");
    EXPECT_FALSE(fsys::exists("KEY.TXT"));
    EXPECT_EQ(get("Moved.txt"), "secret!");
    files.deleteFile("MOVED.TXT");
    EXPECT_FALSE(fsys::exists("Moved.txt"));
}

TEST_F(FileTest, NamesAndNumbersTellWhichFileTheyReach) {
    put("KEY.TXT", "secret");
    // A second directory entry for the same inode. Identity compares device and inode, so both
    // names must give equal values although their spellings have nothing in common.
    fsys::create_hard_link("KEY.TXT", "link.txt");
    FileTable files;
    const auto key = FileTable::statusOf("key.txt");
    // A fatal check, because key is dereferenced from here on.
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->regular);
    EXPECT_EQ(key->size, 6);
    EXPECT_EQ(FileTable::statusOf("LINK.TXT")->identity, key->identity);
    files.openFile(1, "Key.txt", FileMode::forInput);
    EXPECT_EQ(files.status(1).identity, key->identity);
    EXPECT_EQ(errorOf([&] { files.status(2); }), 52);
    EXPECT_FALSE(FileTable::statusOf("missing.txt"));
    // An empty name gives no status instead of an error, while a directory does give one, only not
    // marked as regular.
    EXPECT_FALSE(FileTable::statusOf(""));
    EXPECT_FALSE(FileTable::statusOf(".")->regular);
}

TEST_F(FileTest, OverwriteWritesBlanksOverTheWholeFileInPlace) {
    const Bytes text(100000, 'p');
    put("plain.txt", text);
    // A second name keeps the file's data readable after the first is gone.
    fsys::create_hard_link("plain.txt", "kept.txt");
    const auto before = FileTable::statusOf("plain.txt");
    FileTable files;
    files.overwriteWithBlanks("PLAIN.TXT", before->identity);
    // Had the blanks gone into a new file that then took over the name, kept.txt would still show
    // the old text.
    EXPECT_EQ(get("kept.txt"), Bytes(text.size(), ' '));
    EXPECT_EQ(FileTable::statusOf("plain.txt")->identity, before->identity);
}

TEST_F(FileTest, OverwriteLeavesAnyOtherFileAsItWas) {
    put("plain.txt", "secret");
    put("other.txt", "other");
    ::mkfifo("fifo", 0600);
    fsys::create_directory("sub");
    const auto plain = FileTable::statusOf("plain.txt")->identity;
    struct Case {
        const char* name;
        sorvek::FileIdentity expected;
        int error;
    };
    const Case cases[] = {
        {"other.txt", plain, 75},                             // not the file expected
        {"fifo", FileTable::statusOf("fifo")->identity, 75},  // no reader: not even opened
        {"sub", FileTable::statusOf("sub")->identity, 75},
        {"missing.txt", plain, 53},
        {"", plain, 5},
        {"pl*n.txt", plain, 64},
    };
    FileTable files;
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { files.overwriteWithBlanks(c.name, c.expected); }), c.error)
            << c.name;
    EXPECT_EQ(get("plain.txt"), "secret");
    EXPECT_EQ(get("other.txt"), "other");
}

TEST_F(FileTest, AProtectedFileIsNeverOpenedForWriting) {
    put("keytext.txt", "resident");
    fsys::create_hard_link("keytext.txt", "link.txt");
    FileTable files;
    // Protected under one path, then tried in other letters and through a hard link: the refusal
    // has to follow the file, not the text of its name.
    files.protectFromWriting(fsys::absolute("keytext.txt"));
    for (const char* name : {"keytext.txt", "KEYTEXT.TXT", "link.txt"}) {
        for (const FileMode mode : {FileMode::forOutput, FileMode::forAppend}) {
            EXPECT_EQ(errorOf([&] { files.openFile(3, name, mode); }), 55) << name;
            EXPECT_FALSE(files.isOpen(3));
        }
    }
    files.openFile(1, "KeyText.txt", FileMode::forInput);
    EXPECT_EQ(files.readBytes(1, 8), "resident");
    files.closeFile(1);
    // Still complete after the refused opens for output, so the protection is checked before the
    // file is emptied.
    EXPECT_EQ(get("keytext.txt"), "resident");
}

TEST_F(FileTest, SyncAtCloseIsForOpenOutputs) {
    put("in.txt", "abc");
    FileTable files;
    EXPECT_EQ(errorOf([&] { files.syncAtClose(3); }), 52);
    files.openFile(1, "in.txt", FileMode::forInput);
    EXPECT_EQ(errorOf([&] { files.syncAtClose(1); }), 54);
    files.openFile(3, "out.txt", FileMode::forOutput);
    files.writeText(3, "written");
    // Marked after the write here and before it for the device below. The mark takes effect at the
    // close, so either order has to work.
    files.syncAtClose(3);
    files.closeAllFiles();
    EXPECT_EQ(get("out.txt"), "written");
    // A device cannot be synced; its close does not try.
    files.openFile(3, "/dev/null", FileMode::forOutput);
    files.syncAtClose(3);
    files.writeText(3, "gone");
    files.closeFile(3);
}

TEST_F(FileTest, RenameAndDeleteErrors) {
    put("A.TXT", "first");
    put("B.TXT", "second");
    FileTable files;
    struct Case {
        const char* what;
        std::function<void()> call;
        int error;
    } cases[] = {
        {"onto an existing name", [&] { files.renameFile("A.TXT", "B.TXT"); }, 58},
        {"onto it in other letters", [&] { files.renameFile("A.TXT", "b.txt"); }, 58},
        {"missing", [&] { files.renameFile("C.TXT", "D.TXT"); }, 53},
        {"wildcard old", [&] { files.renameFile("A.T?T", "D.TXT"); }, 64},
        {"wildcard new", [&] { files.renameFile("A.TXT", "*.TXT"); }, 64},
        {"too long", [&] { files.renameFile("A.TXT", Bytes(128, 'n')); }, 64},
        {"no such folder", [&] { files.renameFile("A.TXT", "NO/D.TXT"); }, 76},
        {"delete empty", [&] { files.deleteFile(""); }, 5},
        {"delete missing", [&] { files.deleteFile("C.TXT"); }, 53},
        {"delete in a missing folder", [&] { files.deleteFile("NO/C.TXT"); }, 76},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.error) << c.what;
    EXPECT_EQ(get("A.TXT"), "first");
    EXPECT_EQ(get("B.TXT"), "second");
    // One byte less than the 128 refused above, which fixes the limit from both sides. It needs
    // A.TXT untouched by the failed renames, as just checked.
    files.renameFile("A.TXT", Bytes(127, 'n'));  // 127 bytes is still a name
    EXPECT_EQ(get(Bytes(127, 'n')), "first");
}

TEST_F(FileTest, AFullDeviceIsReportedAsDiskFullAndTheNumberFreed) {
    FileTable files;
    // On Linux, writes to this device fail as if the disk were full.
    files.openFile(3, "/dev/full", FileMode::forOutput);
    int error = errorOf([&] { files.writeText(3, "x"); });
    // A single byte may be held back, so the failure may show only at the close. That close frees
    // the number even though it raises, and the same number is opened again below.
    if (error == -1) error = errorOf([&] { files.closeFile(3); });
    EXPECT_EQ(error, 61);
    EXPECT_FALSE(files.isOpen(3));

    // A write larger than the buffer fails at once.
    files.openFile(3, "/dev/full", FileMode::forOutput);
    EXPECT_EQ(errorOf([&] { files.writeText(3, Bytes(70000, 'x')); }), 61);
    // Stands outside errorOf, so it must not raise: the failure has been reported once and the
    // lost text is not tried again.
    files.closeFile(3);

    // Found while flushing for another file: reported at this file's next write.
    files.openFile(3, "/dev/full", FileMode::forOutput);
    files.writeByte(3, 'x');
    // The byte held for 3 goes out here and fails. The error belongs to 3, so this open must
    // succeed and the error is kept for later.
    files.openFile(1, "OTHER", FileMode::forOutput);
    EXPECT_EQ(errorOf([&] { files.writeByte(3, 'y'); }), 61);
    files.writeByte(3, 'z');  // the next write tries again
    // The z was held back and fails only now. The error must not stop the closing halfway: both
    // numbers have to be free afterwards.
    EXPECT_EQ(errorOf([&] { files.closeAllFiles(); }), 61);
    EXPECT_FALSE(files.isOpen(1));
    EXPECT_FALSE(files.isOpen(3));
}

// The quick forms see what the byte reads see and change only what they
// would: a regular file in one block, a pipe 128 bytes at a time.
TEST_F(FileTest, QuickFormsGiveWhatTheByteReadsAndWritesWould) {
    const Bytes contents = Bytes(1000, 'a') + '\x1a' + "tail";
    put("IN", contents);
    FileTable files;
    files.openFile(1, "IN", FileMode::forInput);
    EXPECT_TRUE(files.bufferedInput(1).empty());  // nothing read yet
    EXPECT_EQ(files.readByte(1), 'a');
    const auto buffered = files.bufferedInput(1);
    ASSERT_EQ(buffered.size(), contents.size() - 1);  // the whole small file
    EXPECT_EQ(Bytes(buffered.begin(), buffered.end()), contents.substr(1));
    files.takeBufferedInput(1, 998);
    EXPECT_EQ(files.readByte(1), 'a');
    EXPECT_EQ(files.atEndOfFile(1), Int16(-1));  // the marker is next

    ASSERT_EQ(::mkfifo("PIPE", 0600), 0);
    // The writer is there before the reads: the open waits for none.
    const int writing = ::open("PIPE", O_RDWR | O_CLOEXEC);
    ASSERT_GE(writing, 0);
    files.openFile(2, "PIPE", FileMode::forInput);
    std::thread writer([writing] {
        const Bytes bytes(300, 'p');
        EXPECT_EQ(::write(writing, bytes.data(), bytes.size()), 300);
        ::close(writing);
    });
    EXPECT_EQ(files.readByte(2), 'p');
    EXPECT_LE(files.bufferedInput(2).size(), 127u);
    Bytes piped = "p";
    while (files.atEndOfFile(2) == Int16(0)) piped += char(files.readByte(2));
    writer.join();
    EXPECT_EQ(piped, Bytes(300, 'p'));

    // Not open, or open for writing: nothing buffered, no room.
    EXPECT_TRUE(files.bufferedInput(5).empty());
    EXPECT_TRUE(files.outputRoom(1).empty());
    files.openFile(3, "OUT", FileMode::forOutput);
    files.openFile(4, "OTHER", FileMode::forOutput);
    EXPECT_TRUE(files.bufferedInput(3).empty());
    auto room = files.outputRoom(3);
    ASSERT_GE(room.size(), 2u);
    room[0] = 'x';
    room[1] = 'y';
    files.addToOutput(3, 2);
    // Bytes held back for 3: 4 has to write them out first, so no room.
    EXPECT_TRUE(files.outputRoom(4).empty());
    files.writeByte(4, '4');
    files.writeByte(3, 'z');
    files.closeAllFiles();
    EXPECT_EQ(get("OUT"), "xyz");
    EXPECT_EQ(get("OTHER"), "4");
}

TEST_F(FileTest, ARewindReadsTheSameFileAgainAndRefusesAnyOther) {
    put("KEY", "abc");
    FileTable files;
    files.openFile(2, "KEY", FileMode::forInput);
    EXPECT_EQ(files.readByte(2), 'a');
    EXPECT_TRUE(files.rewindInput(2, "key"));  // the same file whatever the case
    EXPECT_EQ(files.readByte(2), 'a');
    // Changed in place: read again from its new first byte, as an open would.
    put("KEY", "xyz");
    // The b and c of the old contents may still be in the buffer, so a rewind has to drop them and
    // not merely go back to the start of it.
    EXPECT_TRUE(files.rewindInput(2, "KEY"));
    EXPECT_EQ(files.readByte(2), 'x');

    // Replaced, gone, a bad name, not open: only closing and opening again
    // can tell what comes.
    put("NEW", "new");
    // KEY now names another inode, while number 2 still reaches the old file through its open
    // descriptor.
    fsys::rename("NEW", "KEY");
    EXPECT_FALSE(files.rewindInput(2, "KEY"));
    // The second byte of xyz: a refused rewind moves neither the position nor the file.
    EXPECT_EQ(files.readByte(2), 'y');  // unchanged
    files.closeFile(2);
    files.openFile(2, "KEY", FileMode::forInput);
    fsys::remove("KEY");
    EXPECT_FALSE(files.rewindInput(2, "KEY"));
    EXPECT_FALSE(files.rewindInput(2, "K?Y"));
    // A number that is not open gives false here, not error 52, and so does one open for output
    // below.
    EXPECT_FALSE(files.rewindInput(1, "KEY"));
    files.openFile(3, "OUT", FileMode::forOutput);
    EXPECT_FALSE(files.rewindInput(3, "OUT"));
}

TEST_F(FileTest, AFileHeldWholeIsReadAgainFromMemory) {
    // Held when asked for and it fits: to its first byte 26, or to its end.
    struct Case {
        const char* bytes;
        bool hold;
        const char* held;
    };
    const Case cases[] = {{"abc", true, "abc"},
                          {"ab\x1a"
                           "cd",
                           true, "ab"},
                          {"\x1a"
                           "abc",
                           true, ""},
                          {"", true, ""},
                          {"abc", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        put("KEY", c.bytes);
        FileTable files;
        files.openFile(2, "KEY", FileMode::forInput);
        if (c.hold) files.holdWhole(2);
        files.atEndOfFile(2);  // the first read
        const std::span<const unsigned char> held = files.heldInput(2);
        EXPECT_EQ(std::string(held.begin(), held.end()), c.held);
    }
    // Read on, then from its first byte again with no read of the file:
    // changed in place meanwhile, it still gives what it held.
    put("KEY", "xyz");
    FileTable files;
    files.openFile(2, "KEY", FileMode::forInput);
    files.holdWhole(2);
    EXPECT_EQ(files.readByte(2), 'x');
    EXPECT_EQ(files.readByte(2), 'y');
    put("KEY", "XYZ");
    files.rewindHeldInput(2);
    EXPECT_EQ(files.readByte(2), 'x');
    // A file bigger than its buffer is never held whole.
    put("BIG", std::string(200000, 'b'));
    files.openFile(3, "BIG", FileMode::forInput);
    files.holdWhole(3);
    EXPECT_EQ(files.readByte(3), 'b');
    EXPECT_TRUE(files.heldInput(3).empty());
}

class FileListing : public FileTest {
protected:
    void SetUp() override {
        // Names in byte order and taken byte for byte, whatever the locale
        // the tests run in (read once, at the first listing).
        ::setenv("LC_ALL", "C", 1);
        FileTest::SetUp();
    }
    // The text of a row of the display, 0-based.
    std::string row(int r) const {
        std::string s;
        for (int c = 0; c < machine_.display().columns(); ++c)
            s += char(machine_.display().cell(r, c).ch);
        return s;
    }

    // Declared before the console, which is built on it; members are made in this order and
    // destroyed in reverse.
    pc::Machine machine_{pc::ScriptBackend::fromText("")};
    sorvek::Console console_{machine_};
};

TEST_F(FileListing, ShowsCellsOfEighteenCharactersAndTheFreeSpace) {
    put("KEY.TXT", "k");
    fsys::create_directory("OLD");
    put(".hidden", "h");
    FileTable files;
    files.listDirectory(console_);
    // Two cells of 18: eight for the name, four for the dot and extension, six blanks; a directory
    // has <DIR> from the thirteenth character. Both orders are accepted because a directory has no
    // fixed order of entries.
    const std::string cells = row(1).substr(0, 36);
    EXPECT_TRUE(cells == "KEY     .TXT      OLD         <DIR> " ||
                cells == "OLD         <DIR> KEY     .TXT      ")
        << cells;
    // The rest of the row is blank, so .hidden got no cell.
    EXPECT_EQ(row(1).find_first_not_of(' ', 36), std::string::npos);
    const std::string free = row(2);
    EXPECT_EQ(free[0], ' ');
    const auto bytes = free.find(" Bytes free");
    ASSERT_NE(bytes, std::string::npos) << free;
    // The first character after the leading blank that is no digit must be where the text starts.
    // The amount itself depends on the disk and is not compared.
    EXPECT_EQ(free.find_first_not_of("0123456789", 1), bytes);
    EXPECT_EQ(console_.cursorRow(), 4);
    EXPECT_EQ(console_.cursorColumn(), 1);
}

TEST_F(FileListing, NamesOf83KeepTheirCellLongerOnesAreWholeInJoinedCellsSorted) {
    // Sorted by name (byte order here: upper case first), four cells of 18
    // to a row; a name longer than a row starts a row and ends on a cell
    // boundary of the next.
    // clang-format off
    const std::vector<std::string> names = {
        "archive.tar.gz", "LONGFILENAME.TEXT", "NOEXT", "A.B", "ENDDOT.",
        "twelve-chars", "a-name-of-exactly-thirty-chars", std::string(85, 'z')};
    // clang-format on
    for (const auto& n : names) put(n, "");
    FileTable files;
    files.listDirectory(console_);
    auto cell = [](const std::string& text, std::size_t cells) {
        return text + std::string(18 * cells - text.size(), ' ');
    };
    EXPECT_EQ(row(1), cell("A       .B", 1) + cell("ENDDOT  .", 1) + cell("LONGFILENAME.TEXT", 2) +
                          std::string(8, ' '));
    // Two joined cells do not fit after three: a new row.
    EXPECT_EQ(row(2),
              cell("NOEXT", 1) + cell("a-name-of-exactly-thirty-chars", 2) + std::string(26, ' '));
    EXPECT_EQ(row(3), cell("archive.tar.gz", 2) + cell("twelve-chars", 1) + std::string(26, ' '));
    EXPECT_EQ(row(4), std::string(80, 'z'));
    EXPECT_EQ(row(5).substr(0, 18), cell("zzzzz", 1));
    EXPECT_NE(row(6).find("Bytes free"), std::string::npos) << row(6);
}

TEST_F(FileListing, NamesAreShownAsGlyphsWhateverTheirBytes) {
    // Bytes that the printing rules take as a clear, a move of the cursor
    // or a line end; none of them may act.
    const std::string hostile[] = {"\x0c", "\x0b", "\x0d", "\x0a", "\x1c", "\x1d",
                                   "\x1e", "\x1f", "\x07", "\x09", "\x1b"};
    for (const std::string& b : hostile) put(b + "x", "");
    std::vector<std::string> sorted(std::begin(hostile), std::end(hostile));
    std::sort(sorted.begin(), sorted.end());
    FileTable files;
    console_.printText("kept");
    files.listDirectory(console_);
    EXPECT_EQ(row(0).substr(0, 4), "kept");
    std::string shown;
    for (int r = 1; r <= 3; ++r) shown += row(r);
    for (std::size_t k = 0; k < sorted.size(); ++k) {
        const std::size_t at = (k / 4) * 80 + (k % 4) * 18;
        EXPECT_EQ(shown.substr(at, 2), sorted[k] + "x") << k;
    }
}

TEST_F(FileListing, AnEmptyDirectoryIsFileNotFoundAfterTheLineEnd) {
    FileTable files;
    EXPECT_EQ(errorOf([&] { files.listDirectory(console_); }), 53);
    // One line has been ended before the error is raised, so the cursor is on the second.
    EXPECT_EQ(console_.cursorRow(), 2);
}

}  // namespace

namespace outputs {

// The names in the current directory, hidden ones too.
std::vector<std::string> names() {
    std::vector<std::string> found;
    for (const auto& entry : fsys::directory_iterator("."))
        found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace outputs

TEST_F(FileTest, AnOutputTakesItsNameOnlyWhenPlaced) {
    using outputs::names;
    const mode_t umaskBefore = ::umask(022);
    {
        // Beside the name until placed: the old file stays meanwhile.
        put("OUT", "old");
        FileTable files;
        files.openOutput(3, "OUT", 0640);
        files.writeText(3, "new bytes");
        EXPECT_EQ(get("OUT"), "old");
        const FileTable::PlacedOutput placed = files.placeOutput(3);
        EXPECT_FALSE(files.isOpen(3));
        EXPECT_EQ(get("OUT"), "new bytes");
        EXPECT_EQ(placed.size, 9);
        EXPECT_EQ(FileTable::statusOf("OUT")->identity, placed.identity);
        // Never looser than the file it replaced (0644), nor than asked.
        EXPECT_EQ(FileTable::statusOf("OUT")->permissions, 0640u);
        files.releaseOutputs();
        EXPECT_EQ(names(), (std::vector<std::string>{"OUT"}));
    }
    {
        // Closed, released or dropped without being placed: nothing changes.
        FileTable files;
        files.openOutput(3, "OUT", 0666);
        files.writeText(3, "lost");
        files.closeFile(3);
        files.openOutput(3, "NEW", 0666);
        files.writeText(3, "lost too");
        files.releaseOutputs();
        EXPECT_FALSE(files.isOpen(3));
        EXPECT_EQ(get("OUT"), "new bytes");
        EXPECT_EQ(names(), (std::vector<std::string>{"OUT"}));
    }
    {
        // A name another table holds is refused until it is released,
        // whatever the case of its letters; a rename onto it too.
        FileTable first, second;
        first.openOutput(3, "fresh", 0600);
        sorvek::testing::expectError(
            55, [&] { second.openOutput(3, "FRESH", 0666); }, "held");
        put("OTHER", "x");
        sorvek::testing::expectError(
            55, [&] { second.renameFile("OTHER", "fresh"); }, "rename");
        EXPECT_TRUE(FileTable::heldElsewhere("fresh"));
        first.writeText(3, "abc");
        first.placeOutput(3);
        // Held across the rename, up to the release.
        sorvek::testing::expectError(
            55, [&] { second.openOutput(3, "fresh", 0666); }, "placed");
        first.releaseOutputs();
        EXPECT_FALSE(FileTable::heldElsewhere("fresh"));
        second.openOutput(3, "fresh", 0666);
        second.releaseOutputs();
        EXPECT_EQ(FileTable::statusOf("fresh")->permissions, 0600u);
        fsys::remove("OTHER");
        fsys::remove("fresh");
    }
    {
        // A name that reaches another file by the time of the placing
        // keeps it: 58, and the new file is gone.
        FileTable files;
        files.openOutput(3, "LATE", 0666);
        files.writeText(3, "mine");
        put("LATE", "someone else's");
        sorvek::testing::expectError(
            58, [&] { files.placeOutput(3); }, "appeared");
        EXPECT_EQ(get("LATE"), "someone else's");
        files.openOutput(3, "OUT", 0666);
        fsys::remove("OUT");
        put("OUT", "replaced meanwhile");
        sorvek::testing::expectError(
            58, [&] { files.placeOutput(3); }, "replaced");
        EXPECT_EQ(get("OUT"), "replaced meanwhile");
        files.releaseOutputs();
        EXPECT_EQ(names(), (std::vector<std::string>{"LATE", "OUT"}));
        fsys::remove("LATE");
    }
    {
        // A link keeps pointing: the new file goes beside its target, also
        // a missing one. A device is written directly.
        fsys::create_directory("real");
        fsys::create_symlink("real/target", "link");
        FileTable files;
        files.openOutput(3, "link", 0666);
        files.writeText(3, "through the link");
        files.placeOutput(3);
        EXPECT_TRUE(fsys::is_symlink("link"));
        EXPECT_EQ(get("real/target"), "through the link");
        files.openOutput(3, "/dev/null", 0666);
        files.writeText(3, "gone");
        EXPECT_TRUE(files.placeOutput(3).direct);
        files.releaseOutputs();
        // Refusals at the open, before anything is made.
        sorvek::testing::expectError(
            75, [&] { files.openOutput(3, "real", 0666); }, "folder");
        sorvek::testing::expectError(
            76, [&] { files.openOutput(3, "none/x", 0666); }, "no folder");
        sorvek::testing::expectError(
            64, [&] { files.openOutput(3, Bytes(255, 'n'), 0666); }, "long");
        EXPECT_EQ(names(), (std::vector<std::string>{"OUT", "link", "real"}));
    }
    ::umask(umaskBefore);
}
