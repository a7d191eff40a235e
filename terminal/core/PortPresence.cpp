/*
 * Fills a PortPresence for a COM number from the port map's target and a single stat() of it.
 */
#include "terminal/core/PortPresence.h"

#include "common/serial/PortMap.h"

#include <sys/stat.h>

namespace velmora::lorvex {

PortPresence ProbePort(int portNumber)
{
    PortPresence result;
    result.path = serial::PortMap().DevicePath(portNumber);
    struct stat info {};
    // An unmapped number or a failed stat() returns with present false and only the path set.
    if (result.path.empty() || stat(result.path.c_str(), &info) != 0)
        return result;
    result.present = true;
    result.device = info.st_dev;
    result.inode = info.st_ino;
    result.rdev = info.st_rdev;
    return result;
}

} // namespace velmora::lorvex
