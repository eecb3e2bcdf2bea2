// A new directory of its own under the system's temporary directory
// ($TMPDIR, else /tmp), removed with everything in it at the end of its
// scope. InTempDir makes it the current directory meanwhile.
#pragma once
#include <string>

namespace testkit {

class TempDir {
public:
    TempDir();
    // A new directory of its own under `under` (for a file system of its
    // own, say).
    explicit TempDir(const std::string& under);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // The path of a file in it.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes the file; gives its path.
    std::string write(const std::string& name, const std::string& bytes) const;
    // The file's bytes; "" when it cannot be read.
    std::string read(const std::string& name) const;

private:
    std::string path_;
};

class InTempDir {
public:
    InTempDir();
    ~InTempDir();
    InTempDir(const InTempDir&) = delete;
    InTempDir& operator=(const InTempDir&) = delete;

    TempDir dir;

private:
    std::string previous_;
};

}  // namespace testkit
