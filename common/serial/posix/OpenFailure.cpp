#include "common/serial/OpenFailure.h"

#include "common/serial/PortMap.h"
#include "common/serial/net/NetDevice.h"
#include "common/serial/net/NetUrl.h"

#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora::serial {

namespace {

// The group whose members may use the device: its owning group, unless that
// is root's (then the usual serial group is the better advice).
std::string DeviceGroup(const std::string& path)
{
    struct stat st {};
    if (!path.empty() && stat(path.c_str(), &st) == 0 && st.st_gid != 0) {
        if (const group* g = getgrgid(st.st_gid))
            return g->gr_name;
    }
    return "dialout";
}

std::string UserName()
{
    if (const passwd* p = getpwuid(geteuid()))
        return p->pw_name;
    return "$USER";
}

} // namespace

OpenError OpenErrorFromErrno(int error)
{
    switch (error) {
    case 0: return OpenError::Other;
    case EACCES:
    case EPERM: return OpenError::AccessDenied;
    case EBUSY:
    case EWOULDBLOCK: return OpenError::InUse;
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTTY: return OpenError::NotInstalled;
    default: return OpenError::Other;
    }
}

std::string OpenFailureHint(OpenError error, int portNumber)
{
    if (error != OpenError::AccessDenied) {
        // A port on a serial server: the cause its connection met.
        const std::string target = PortMap().DevicePath(portNumber);
        return net::IsNetworkUrl(target) ? net::NetworkFailure(target) : std::string();
    }
    std::string path = PortMap().DevicePath(portNumber);
    const std::string group = DeviceGroup(path);
    if (path.empty())
        path = "COM" + std::to_string(portNumber);
    return "Permission denied: your user account may not use " + path + ". Add it to the group \"" + group +
           "\" (sudo usermod -a -G " + group + " " + UserName() + "), then log out and in again.";
}

} // namespace velmora::serial
