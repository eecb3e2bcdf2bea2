// For the tests of the engine and the frame: a job on the script back end,
// what its screen shows, and files in a temporary directory.
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "sorvek/dialogue/frame.hpp"
#include "platform/script_backend.hpp"

namespace sorvek::testing {

struct TestJob {
    explicit TestJob(const std::string& keys = "")
        : backend(pc::ScriptBackend::fromText(keys).release()),
          machine(std::unique_ptr<pc::Backend>(backend)),
          services(machine),
          job(services) {}

    pc::ScriptBackend* backend;  // owned by the machine
    pc::Machine machine;
    Services services;
    Job job;

    // Row 1..25 of the text grid, trailing blanks cut.
    std::string row(int r) const {
        std::string text;
        const pc::Display& d = machine.display();
        for (int c = 0; c < d.columns(); ++c) text += static_cast<char>(d.cell(r - 1, c).ch);
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    // Every row up to the last one that is not blank.
    std::vector<std::string> rows() const {
        std::vector<std::string> all;
        for (int r = 1; r <= machine.display().rows(); ++r) all.push_back(row(r));
        while (!all.empty() && all.back().empty()) all.pop_back();
        return all;
    }
    bool shows(const std::string& line) const {
        for (const std::string& r : rows())
            if (r == line) return true;
        return false;
    }
    int countShown(const std::string& line) const {
        int n = 0;
        for (const std::string& r : rows()) n += r == line;
        return n;
    }
};

// A directory of its own, removed at the end of the test.
struct TempDir {
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "sorvek-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
        return file(name);
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::string path;
};

// The 95 printable characters in code order.
inline std::string printableCharacters() {
    std::string s;
    for (int c = 32; c <= 126; ++c) s += static_cast<char>(c);
    return s;
}

}  // namespace sorvek::testing
