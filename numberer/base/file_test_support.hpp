// Test helpers: files in a temporary directory that is the current one.
#pragma once
#include <string>

#include "testkit/files.hpp"
#include "testkit/temp_dir.hpp"

namespace numberer::testing {

// A new directory that is the current one while the object lives.
class TempDirectory : public testkit::InTempDir {
public:
    const std::string& path() const { return dir.path(); }
    std::string FullName(const std::string& name) const { return dir.file(name); }
};

inline void WriteBytes(const std::string& path, const std::string& bytes) { testkit::writeFile(path, bytes); }
inline std::string ReadBytes(const std::string& path) { return testkit::readFile(path); }

}  // namespace numberer::testing
