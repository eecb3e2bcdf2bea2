// The output side of numberer: the numbered file written through a fixed
// buffer, and the rewrite of label references into line numbers.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "numberer/input_stack.hpp"

namespace numberer {

// A file created for writing through a buffer it does not own. Bytes go out
// exactly as given.
class OutputFile {
public:
    void Attach(unsigned char* buffer) { buffer_ = buffer; }
    // Creates the named file, replacing any file of that name (found whatever
    // the case of its letters). Throws FileError.
    void Create(std::string_view name);
    bool IsOpen() const { return fd_ >= 0; }
    // Throws FileError when the buffer cannot be written out.
    void Write(std::string_view bytes);
    // Writes out the buffer and closes. Throws FileError.
    void Close();
    // Writes out what it can and closes without reporting anything.
    void Abandon();

private:
    void Flush();

    unsigned char* buffer_ = nullptr;
    int fd_ = -1;
    std::size_t filled_ = 0;
    std::string name_;
};

struct Job;

// Rewrites a statement text: references in brackets become line numbers,
// blanks outside strings are collapsed or removed, a comment is kept or cut.
// An unknown reference becomes 65529, sets the undefined-reference flag and
// is reported as "Undefined Symbol".
void SubstituteReferences(Job& job, std::string& text);
// The number, a blank unless blanks are eliminated (kept before a text that
// begins with a digit), the text, CR LF.
void WriteNumberedLine(Job& job, std::int32_t number, std::string_view text);
// The number, a blank unless blanks are eliminated, "'", the label unless
// comments are suppressed, CR LF.
void WriteLabelLine(Job& job, std::int32_t number, std::string_view label);
// "65529 END" and CR LF, whatever the blank setting.
void WriteEndLine(Job& job);

}  // namespace numberer
