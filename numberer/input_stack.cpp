#include "numberer/input_stack.hpp"

#include "numberer/filenames.hpp"
#include "numberer/job.hpp"

namespace numberer {

bool OpenInputFile(Job& job, std::string_view name) {
    InputStack& input = job.input;
    if (input.depth() >= inputLevels)
        return false;
    // The output file is never read: neither under its own name nor under
    // any other name that reaches it, since pass 2 replaces it.
    const std::string& outputName = job.settings.outputName;
    if (name == outputName || (!outputName.empty() && SameFile(name, outputName)))
        return false;
    for (int level = 1; level <= input.depth(); ++level)
        if (name == input.name(level))
            return false;
    if (!FileExists(name))
        return false;
    input.Push(name);
    job.screen.ShowText(InputLevelField(input.depth()), FileNamePart(name));
    return true;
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
