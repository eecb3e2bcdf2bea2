/*
 * Reads and writes whole files as bytes and ties temporary folders to a scope. TempDir makes a
 * folder with a unique name and removes it with its contents at the end; InTempDir also moves the
 * process into one and back. The working directory belongs to the whole process, so the move
 * changes relative paths for all its threads.
 */
#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace testkit {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

namespace {
const char* temporaryDirectory() {
    const char* base = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    return base && *base ? base : "/tmp";
}
}  // namespace

TempDir::TempDir() : TempDir(temporaryDirectory()) {}

TempDir::TempDir(const std::string& under) {
    std::string pattern = under + "/pcport-XXXXXX";
    // mkdtemp replaces the X's in the string itself, so the path is taken from it only afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code remove_all reports a failure there rather than by an exception, which
    // must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
    writeFile(file(name), bytes);
    return file(name);
}

std::string TempDir::read(const std::string& name) const { return readFile(file(name)); }

InTempDir::InTempDir() : previous_(std::filesystem::current_path().string()) {
    if (::chdir(dir.path().c_str()) != 0) throw std::runtime_error("chdir failed");
}

InTempDir::~InTempDir() {
    // A destructor cannot report the failure, and going on in the wrong folder would mislead
    // whatever runs next.
    if (::chdir(previous_.c_str()) != 0) std::abort();
}

}  // namespace testkit
