// The "Registry Description" of an installed port on this system: the
// device its map entry points to, given by its /dev/serial/by-id name when
// it has one, so that two adapters of the same kind can be told apart.
#pragma once

#include <string>

namespace velmora::lorvex {

// `devicePath` is what the map entry points to; `byIdDir` the folder of
// persistent names. An entry that points into `byIdDir` already is shown as
// it is; one that points at a device node is shown by the persistent name
// that leads to the same node, or by its own path when there is none.
std::string PortDescription(const std::string& devicePath, const std::string& byIdDir);

} // namespace velmora::lorvex
