// What both programs' main windows build their commands and file handling
// from: a command action found by its id's name, the recent-file entries of
// the File menu, a file dropped on the window, bringing the window forward
// when another program asks.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QDragEnterEvent;
class QDropEvent;
class QMenu;
class QWidget;

namespace velmora::ui {

// An action owned by and added to `frame` (so its keys work in the whole
// window), named `name` for lookups. `prompt` reads "status text\ntool tip".
QAction* AddFrameCommand(QWidget* frame, const QString& name, const QString& text, const QString& prompt);

// The File menu's numbered recent-file entries and the separator after
// them, hidden while there are no files.
class RecentFileEntries {
public:
    // Adds `entries` to `menu`, then the separator; choosing an entry calls
    // `open` with its file.
    void Build(QMenu* menu, const QList<QAction*>& entries, std::function<void(const QString&)> open);
    // "&1 name.ext" for each file, newest first; the rest hidden.
    void Update(const QStringList& files);

private:
    QList<QAction*> entries_;
    QAction* separator_ = nullptr;
};

// Drags that carry files are welcome.
void AcceptFileDrag(QDragEnterEvent* event);
// The local file a drop carries (the first), the drop accepted; empty when
// it carries none.
QString TakeDroppedFile(QDropEvent* event);

// Restores `window` if minimised and brings it to the front.
void BringToFront(QWidget* window);

} // namespace velmora::ui
