// The file dialogs of the setup files: titles, the "*.KLom_AT" filter (any
// letter case matches, as on the system the files come from), the default
// extension. Each returns the chosen path, empty when cancelled.
#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace velmora::keyloom {

inline constexpr const char* OpenSetupTitle = "Open Keyloom AT Configuration File";
inline constexpr const char* SaveSetupTitle = "Save Keyloom AT Configuration File As";

QString AskOpenSetupFile(QWidget* parent);
QString AskSaveSetupFile(QWidget* parent, const QString& currentPath);

// The dialogs as they are set up before they open (tests drive them).
void SetUpOpenDialog(QFileDialog& dialog);
void SetUpSaveDialog(QFileDialog& dialog);

} // namespace velmora::keyloom
