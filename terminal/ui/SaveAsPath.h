// Save As: where a configuration goes. The file dialog asks for a name; a
// name that exists is replaced only when the user says so, and a new file
// is created only when the user says so too (the configuration's Save As
// asks both ways). No answers the question by going back to the dialog.
#pragma once

#include <QString>

class QWidget;

namespace velmora::lorvex {

// Runs the Save As dialog (starting at `start`) until the user confirms a
// name in an existing folder; empty when the dialog is cancelled.
QString AskSaveAsPath(QWidget* parent, const QString& start);

// The two questions, for a file that exists or not.
QString OverwriteQuestion(const QString& path);
QString CreateQuestion(const QString& path);

} // namespace velmora::lorvex
