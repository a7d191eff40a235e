// The raw pacing the user chose last, kept in the profile (section
// "Transfer"): Send File's Raw and long sends from the local commands window
// both use it.
#pragma once

#include "terminal/transfer/core/RawSender.h"

namespace velmora::lorvex::transfer {

RawPacing LoadPacing();
void SavePacing(const RawPacing& pacing);

} // namespace velmora::lorvex::transfer
