/*
 * Helpers the main windows share for named command actions, recent-file menu entries, dropped
 * files and raising the window. Build must run once before Update: it adds the entries and the
 * separator to the menu, all hidden, and Update then shows one entry per file.
 */
#include "common/ui/FrameCommands.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace velmora::ui {

QAction* AddFrameCommand(QWidget* frame, const QString& name, const QString& text, const QString& prompt)
{
    auto* action = new QAction(text, frame);
    action->setObjectName(name);
    // The prompt is split at its first newline: "Open a file\nOpen" gives the status text "Open a
    // file" and the tool tip "Open". A trailing newline leaves no tool tip.
    const qsizetype split = prompt.indexOf(QLatin1Char('\n'));
    action->setStatusTip(split >= 0 ? prompt.left(split) : prompt);
    if (split >= 0 && split + 1 < prompt.size())
        action->setToolTip(prompt.mid(split + 1));
    frame->addAction(action);
    return action;
}

void RecentFileEntries::Build(QMenu* menu, const QList<QAction*>& entries, std::function<void(const QString&)> open)
{
    entries_ = entries;
    for (QAction* entry : entries_) {
        entry->setVisible(false);
        menu->addAction(entry);
        // The entry's data is read when it is triggered, so it opens whichever file Update last
        // stored there. Using the menu as context ends the connection when the menu is destroyed.
        QObject::connect(entry, &QAction::triggered, menu, [entry, open] { open(entry->data().toString()); });
    }
    separator_ = menu->addSeparator();
    separator_->setVisible(false);
}

void RecentFileEntries::Update(const QStringList& files)
{
    for (int i = 0; i < entries_.size(); ++i) {
        QAction* entry = entries_[i];
        if (i < files.size()) {
            // Files beyond the number of entries are not shown; with two files and four entries,
            // the entries read "&1 a.txt" and "&2 b.txt" and the other two are hidden.
            entry->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
            entry->setData(files[i]);
            entry->setVisible(true);
        } else {
            entry->setVisible(false);
        }
    }
    if (separator_)
        separator_->setVisible(!files.isEmpty());
}

void AcceptFileDrag(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

QString TakeDroppedFile(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first URL counts; if it is not a local file, the drop is left unaccepted.
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return {};
    event->acceptProposedAction();
    return urls.first().toLocalFile();
}

void BringToFront(QWidget* window)
{
    // The window is restored first, since raising it does not undo minimising.
    if (window->isMinimized())
        window->showNormal();
    window->raise();
    window->activateWindow();
}

} // namespace velmora::ui
