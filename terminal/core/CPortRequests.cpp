/*
 * Maps a port request to closing, reopening or nothing. A release closes an open port and records
 * which request kind did it and for which port; a take-back reopens only a still-closed port
 * released by the matching kind, then clears the record so a repeated take-back does nothing.
 */
#include "terminal/core/CPortRequests.h"

#include "common/ipc/PortRequest.h"

namespace velmora::lorvex {

CPortRequests::Action CPortRequests::Handle(int code, int lParam, bool portOpen, int port)
{
    switch (code) {
    case ipc::PortRequestReleasePort:
    case ipc::PortRequestRelease:
        if (code == ipc::PortRequestReleasePort && !NamesPort(lParam, port))
            return Action::None;
        if (!portOpen)
            return Action::None;  // nothing released: nothing to take back later
        released_ = code;
        releasedPort_ = port;
        return Action::Close;
    case ipc::PortRequestTakeBackPort:
    case ipc::PortRequestTakeBack: {
        // Each take-back kind answers only its own release kind.
        const int releasedBy = code == ipc::PortRequestTakeBackPort ? ipc::PortRequestReleasePort : ipc::PortRequestRelease;
        if (code == ipc::PortRequestTakeBackPort && !NamesPort(lParam, port))
            return Action::None;
        if (released_ != releasedBy || releasedPort_ != port || portOpen)
            return Action::None;
        released_ = 0;
        return Action::Reopen;
    }
    default:
        return Action::None;
    }
}

} // namespace velmora::lorvex
