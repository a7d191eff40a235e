// The two versions of each kind of file that the crash test's writer saves
// in turn. They differ all through the file, so any mix of the two, or any
// cut, is neither.
#pragma once

#include "terminal/core/CConfigRecord.h"
#include "wedge_setup/core/DeviceBlocks.h"

#include <QByteArray>

namespace velmora::reliability {

// `which` is 0 or 1.
velmora::lorvex::CConfigRecord ConfigVersion(int which);
velmora::keyloom::SetupBlocks SetupVersion(int which);

// The bytes of the files holding them.
QByteArray ConfigFileBytes(int which);
QByteArray SetupFileBytes(int which);

} // namespace velmora::reliability
