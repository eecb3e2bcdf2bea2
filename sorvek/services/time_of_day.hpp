// The time of day as the run's report shows it.
#pragma once
#include "platform/machine.hpp"
#include "sorvek/services/numbers.hpp"

namespace sorvek {

// "HH:MM:SS", rounded to the nearest second (hundredths >= 50 count up).
Bytes timeOfDay(pc::Machine& machine);

}  // namespace sorvek
