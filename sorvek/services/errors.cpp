/*
 * Puts run-time error numbers into the system's words and holds the throw that the services'
 * checks share.
 */
#include "sorvek/services/errors.hpp"

#include <cerrno>
#include <cstring>

namespace sorvek {

std::string systemWords(int number, int known) {
    if (known != 0) return std::strerror(known);
    // Stays 0 for a number outside the table; no errno constant is 0, so it can mark that case.
    int cause = 0;
    switch (number) {
    case err::fileNotFound:
    case err::pathNotFound: cause = ENOENT; break;
    case err::permissionDenied:
    case err::pathFileAccessError: cause = EACCES; break;
    case err::diskFull: cause = ENOSPC; break;
    case err::deviceIoError:
    case err::diskMediaError: cause = EIO; break;
    case err::tooManyFiles: cause = EMFILE; break;
    case err::deviceUnavailable: cause = ENXIO; break;
    case err::diskNotReady: cause = ENODEV; break;
    case err::fileAlreadyExists: cause = EEXIST; break;
    case err::renameAcrossDisks: cause = EXDEV; break;
    case err::badFileName: cause = EINVAL; break;
    case err::outOfMemory: cause = ENOMEM; break;
    case err::fileAlreadyOpen: cause = EBUSY; break;
    default: break;
    }
    // An illegal function call, for instance, gives "error 5".
    if (cause == 0) return "error " + std::to_string(number);
    return std::strerror(cause);
}

// Leaves cause() at 0, so code holding an errno throws RuntimeError itself to keep it.
void raiseError(int number) { throw RuntimeError(number); }

}  // namespace sorvek
