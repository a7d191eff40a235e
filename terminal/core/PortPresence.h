// Whether the device behind a COM number is there, and which device node it
// is. After a device was lost the terminal looks at this a few times a
// second instead of trying to open the port: a look is one stat().
#pragma once

#include <string>

#include <sys/types.h>

namespace velmora::lorvex {

struct PortPresence {
    bool present = false;
    std::string path;  // the port map's target for the COM number
    dev_t device = 0;  // the node found there
    ino_t inode = 0;
    dev_t rdev = 0;

    // The same node at the same path: a device node that outlived its
    // device is not a device that came back.
    bool SameNode(const PortPresence& other) const
    {
        return present && other.present && path == other.path && device == other.device && inode == other.inode &&
               rdev == other.rdev;
    }
};

// Looks up COMn in the port map and stat()s its target, following links
// (a by-id name leads to the adapter's node).
PortPresence ProbePort(int portNumber);

} // namespace velmora::lorvex
