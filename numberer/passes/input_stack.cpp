#include "numberer/passes/input_stack.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "numberer/base/filenames.hpp"
#include "numberer/record/job.hpp"

namespace numberer {

namespace {

// The name of a file that is open (at path, of that status) reaches a file
// the run writes: under that name as stored, or under any other name of the
// same file.
bool Reaches(std::string_view name, const std::string& path, const struct stat& info,
             const std::string& written, const FileIdentity& identity) {
    return !written.empty() && (name == written || SameFile(identity, path, info));
}

[[noreturn]] void StopBeforeWriting(const Job& job, std::string_view shown, std::string_view what,
                                    std::string_view written) {
    const char* source = job.input.depth() > 0 ? "include" : "input";
    const std::string writtenPart = FileNamePart(written);
    FileError stop;
    stop.number = 5;  // access denied: the source may not be written over
    stop.message = std::string(job.input.depth() > 0 ? "Include " : "Input ") + std::string(shown) +
                   " is the " + std::string(what) + " " + writtenPart + ": nothing written";
    stop.words = std::string("the ") + source + " " + std::string(shown) + " is the " +
                 std::string(what) + " " + std::string(written) + "; nothing was written";
    if (job.input.depth() > 0) stop.words = PlaceText(job, CurrentPlace(job)) + ": " + stop.words;
    throw stop;
}

const std::string& ShownName(const std::string& shown, const std::string& fullName) {
    return shown.empty() ? fullName : shown;
}

}  // namespace

PassFiles FindPassFiles(const JobSettings& settings) {
    PassFiles files;
    files.found = true;
    files.directory = CurrentDirectory();
    if (!settings.outputName.empty()) files.output = IdentityOf(settings.outputName);
    if (!settings.mapName.empty()) files.map = IdentityOf(settings.mapName);
    return files;
}

bool OpenInputFile(Job& job, std::string_view name, std::string_view shown) {
    if (shown.empty()) shown = name;
    InputStack& input = job.input;
    const JobSettings& settings = job.settings;
    // Only a regular file that can be read is ever pushed, and the
    // descriptor that finds it is the one read.
    PassFiles found;
    if (!job.passFiles.found) found = FindPassFiles(settings);
    const PassFiles& files = job.passFiles.found ? job.passFiles : found;
    std::string path;
    struct stat info {};
    const int fd = OpenRegularFile(name, files.directory, path, info);
    if (fd < 0) return false;
    // Reading a file that pass 2 then replaces would destroy that source.
    const bool isOutput = Reaches(name, path, info, settings.outputName, files.output);
    const bool isMap = !isOutput && Reaches(name, path, info, settings.mapName, files.map);
    // A file open already is refused under any of its names, so that no
    // include brings back the file that includes it.
    bool refused = isOutput || isMap || input.depth() >= inputLevels ||
                   input.Holds(info.st_dev, info.st_ino) ||
                   (settings.inputIdentity.exists && settings.inputIdentity.device == info.st_dev &&
                    settings.inputIdentity.inode == info.st_ino);
    for (int level = 1; !refused && level <= input.depth(); ++level)
        refused = name == input.name(level);
    if (refused) ::close(fd);
    if (isOutput)
        StopBeforeWriting(job, shown, "output file",
                          ShownName(settings.outputShown, settings.outputName));
    if (isMap)
        StopBeforeWriting(job, shown, "label map", ShownName(settings.mapShown, settings.mapName));
    if (refused) return false;
    // Both passes open the files in the same order, so an index names a file
    // in either pass.
    const int source = job.state.filesOpened++;
    if (static_cast<std::size_t>(source) >= job.sourceFiles.size())
        job.sourceFiles.emplace_back(shown);
    input.Push(fd, name, shown, source, info.st_dev, info.st_ino);
    job.screen.ShowText(InputLevelField(input.depth()), FileNamePart(name));
    return true;
}

void OpenKeptInput(Job& job) {
    const JobSettings& settings = job.settings;
    struct stat info {};
    const int fd = ::fcntl(settings.inputDescriptor, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) ThrowFileError(FileOperation::open, errno, settings.inputShown);
    if (::fstat(fd, &info) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) {
        const int err = errno;
        ::close(fd);
        ThrowFileError(FileOperation::read, err, settings.inputShown);
    }
    const int source = job.state.filesOpened++;
    if (static_cast<std::size_t>(source) >= job.sourceFiles.size())
        job.sourceFiles.emplace_back(settings.inputShown);
    job.input.Push(fd, settings.inputShown, settings.inputShown, source, info.st_dev, info.st_ino);
    job.screen.ShowText(InputLevelField(job.input.depth()), settings.inputShown);
}

bool InputExhausted(Job& job) {
    InputStack& input = job.input;
    while (input.depth() > 0 && !input.top().HasMoreLines()) {
        const int level = input.depth();
        input.Pop();
        job.screen.ShowText(InputLevelField(level), {});
    }
    return input.depth() == 0;
}

}  // namespace numberer
