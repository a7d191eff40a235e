// Setup files (extension "KLom_AT"): a 32-byte header and the four blocks,
// 496 bytes in all, numbers little-endian.
#pragma once

#include "wedge_setup/core/SetupDocData.h"

#include <QByteArray>
#include <QString>

namespace velmora::keyloom {

inline constexpr int SetupFileVersion = 1;
inline constexpr int SetupFileHeaderSize = 32;
inline constexpr int SetupFileSize = SetupFileHeaderSize + SetupBlocks::Size;  // 496
inline constexpr const char* SetupFileExtension = "KLom_AT";
inline constexpr const char* SetupFileFilter = "Keyloom At Setup Files (*.KLom_AT)";

inline constexpr const char* ReadFailedMessage = "Unable to read the Keyloom AT configuration file:\n\n";
inline constexpr const char* BadLengthMessage = "Invalid Keyloom AT configuration file, the file length is not correct.\n\n";
inline constexpr const char* BadVersionMessage = "Unsupport Keyloom AT configuration file version.\n\n";
inline constexpr const char* SaveFailedMessage = "Unable to save the Keyloom AT configuration file:\n\n";

// The file image of a set of blocks.
QByteArray EncodeSetupFile(const SetupBlocks& blocks);

// Decodes a file image; on failure returns false and sets `message` to the
// text to show before the path. `blocks` is written only on success.
bool DecodeSetupFile(const QByteArray& image, SetupBlocks& blocks, QString& message);

// Reads a setup file into the document's current blocks, then records them as
// saved (MarkSavedCopy) and sets OpenedFromFile. On failure the document is
// untouched and `error` holds the whole message, path included.
bool ReadSetupFile(const QString& path, CKeyloom_AT_SetupDocData& doc, QString& error);

// Writes the current blocks whole or not at all (temporary file, then
// rename), then records them as saved. On failure the saved copy is
// untouched and `error` holds the whole message, path included.
bool WriteSetupFile(const QString& path, CKeyloom_AT_SetupDocData& doc, QString& error);

} // namespace velmora::keyloom
