// Why opening a port failed, and the one line that tells the user what to do
// when the usual "not installed or already in use" would mislead: a device
// that exists but that the user may not open.
#pragma once

#include <string>

namespace velmora::serial {

enum class OpenError {
    None,          // the last open succeeded (or none was tried)
    NotInstalled,  // no such port, or the device behind it is gone
    InUse,         // another program holds the port
    AccessDenied,  // the device exists but the user may not open it
    Other,
};

// The kind of failure an errno value of a failed open stands for.
OpenError OpenErrorFromErrno(int error);

// A line naming the cause and its remedy for failures the usual message does
// not explain (AccessDenied: the device, the group that may use it and how
// to join it; a network port: refused, host not found, timed out, held for
// another client); empty for the others.
std::string OpenFailureHint(OpenError error, int portNumber);

} // namespace velmora::serial
