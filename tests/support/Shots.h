// What the two picture-taking programs share: they show the programs'
// windows for a person to look at, they are no tests.
#pragma once

#include <QString>

class QWidget;

namespace velmora::testing {

// The folder named on the command line, created; empty (after printing the
// usage line) when there is none.
QString ShotFolder(int argc, char** argv, const char* program);
// Lets the window settle, saves it as FOLDER/NAME.png and says which file
// it wrote or failed to write.
bool SaveShot(QWidget* widget, const QString& folder, const QString& name);

} // namespace velmora::testing
