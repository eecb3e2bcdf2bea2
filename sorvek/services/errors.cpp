/*
 * Raises a numbered run-time error by throwing it as RuntimeError.
 */
#include "sorvek/services/errors.hpp"

namespace sorvek {

void raiseError(int number) { throw RuntimeError(number); }

}  // namespace sorvek
