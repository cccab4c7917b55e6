// Error numbers of the machine services and the control-flow signals that never return.
//
// A failing service raises its error through Machine::raise. When the running program has an
// error handler set (and is not already inside it) the service throws MachineError, which the
// program catches with the try block that stands for its handler. Otherwise the machine prints
// the standard notice and ends the program with ProgramExit.
//
// The control-flow signals deliberately do not derive from std::exception, so that a
// `catch (const std::exception&)` in program code can never swallow a hand-off or a stop.
#pragma once

#include <string>
#include <string_view>

namespace pc {

enum ErrorCode : int {
    kIllegalFunctionCall = 5,
    kOverflow = 6,
    kOutOfMemory = 7,
    kSubscriptOutOfRange = 9,
    kDivisionByZero = 11,
    kOutOfStringSpace = 14,
    kBadFileNumber = 52,
    kFileNotFound = 53,
    kBadFileMode = 54,
    kFileAlreadyOpen = 55,
    kDeviceIoError = 57,
    kFileAlreadyExists = 58,
    kDiskFull = 61,
    kInputPastEnd = 62,
    kBadRecordNumber = 63,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kDiskWriteProtect = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
};

// The text of an error number, word for word as the notices show it ("File not found").
// Numbers the machine never raises read "Unprintable error".
std::string_view errorText(int number);

// An error delivered to the program's handler. `line` is the program's line number of the
// failing step (see Machine::setLine).
struct MachineError {
    int number = 0;
    int line = 0;
};

// The running program has ended: 0 for a normal end, 1 for a stop or an unhandled error.
struct ProgramExit {
    int status = 0;
};

// The running program hands the machine over to another program of the system.
struct HandOff {
    std::string program;
};

// The machine is switched off: the window was closed or the automation script has ended.
// `exitStatus` is what the process returns (3 when an automation check failed).
struct PowerOff {
    int exitStatus = 0;
};

}  // namespace pc
