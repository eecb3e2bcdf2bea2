// The removal of half-written files on an end from outside, as the platform
// offers it.
#pragma once
#include "platform/end_requests/end_signals.hpp"

namespace numberer {

using pc::EndSignalsHeld;
using pc::ForgetRemoval;
using pc::RemoveOnEndSignal;

}  // namespace numberer
