/*
 * Steps the state modulo 2^32 and scales its upper 31 bits below 1.
 */
#include "sorvek/services/random_generator.hpp"

namespace sorvek {

Real RandomGenerator::next() {
    state_ = 134775813u * state_ + 1u;
    return static_cast<Real>(state_ >> 1) / 2147483648.0L;
}

}  // namespace sorvek
