/*
 * Turns an error number into its fixed notice text with one stateless switch, raising nothing
 * itself.
 */
#include "services/errors.h"

namespace pc {

// Every return is a string literal, so the view stays valid for the whole run; text built in a
// local string here would dangle.
std::string_view errorText(int number) {
    switch (number) {
        case kIllegalFunctionCall: return "Illegal function call";
        case kOverflow: return "Overflow";
        case kOutOfMemory: return "Out of memory";
        case kSubscriptOutOfRange: return "Subscript out of range";
        case kDivisionByZero: return "Division by zero";
        case kOutOfStringSpace: return "Out of string space";
        case kBadFileNumber: return "Bad file number";
        case kFileNotFound: return "File not found";
        case kBadFileMode: return "Bad file mode";
        case kFileAlreadyOpen: return "File already open";
        case kDeviceIoError: return "Device I/O Error";
        case kFileAlreadyExists: return "File already exists";
        case kDiskFull: return "Disk full";
        case kInputPastEnd: return "Input past end";
        case kBadRecordNumber: return "Bad record number";
        case kBadFileName: return "Bad file name";
        case kTooManyFiles: return "Too many files";
        case kDiskWriteProtect: return "Disk Write Protect";
        case kDiskNotReady: return "Disk not Ready";
        case kDiskMediaError: return "Disk Media Error";
        // Gaps between the codes land here: 8 and 56 have no case, nor does 0, which the file
        // services return for success.
        default: return "Unprintable error";
    }
}

}  // namespace pc
