// The setup utility's document data: the current blocks the pages edit, the
// copy last read from or written to the device and the copy last saved to or
// opened from a setup file, with the comparisons against both. The window's
// document class derives from this and adds path, title and modified flag.
#pragma once

#include "wedge_setup/core/DeviceBlocks.h"

#include <cstdint>

namespace velmora::keyloom {

class CKeyloom_AT_SetupDocData {
public:
    virtual ~CKeyloom_AT_SetupDocData() = default;

    ParameterBlock& Parameters() { return Current.Parameters; }
    ParsingBlock& Parsing(int group) { return Current.Parsing.at(static_cast<size_t>(group)); }

    // Current blocks to factory defaults; copies and states untouched.
    void SetFactoryDefaults() { Current = SetupBlocks::FactoryDefaults(); }
    void MarkDeviceCopy()
    {
        DeviceCopy = Current;
        DeviceCompareState = -1;
    }
    void MarkSavedCopy()
    {
        SavedCopy = Current;
        SavedCompareState = -1;
    }
    // 1 when any byte of the four blocks differs, reserved bytes included.
    int DiffersFromDevice()
    {
        DeviceCompareState = Current == DeviceCopy ? 0 : 1;
        return DeviceCompareState;
    }
    int DiffersFromSaved()
    {
        SavedCompareState = Current == SavedCopy ? 0 : 1;
        return SavedCompareState;
    }

    SetupBlocks Current = SetupBlocks::FactoryDefaults();
    SetupBlocks DeviceCopy;
    SetupBlocks SavedCopy;
    int32_t DeviceCompareState = 0;
    int32_t SavedCompareState = 0;
    int OpenedFromFile = 0;
};

} // namespace velmora::keyloom
