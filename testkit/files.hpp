// Whole files as bytes, for tests and benchmarks.
#pragma once
#include <string>

namespace testkit {

// The bytes of the file; "" when it cannot be read.
std::string readFile(const std::string& path);
// The file holds the bytes (created or replaced).
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace testkit
