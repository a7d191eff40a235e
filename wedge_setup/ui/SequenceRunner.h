// Device sequences sleep and wait on the calling thread (a factory reset
// takes seconds). The runner moves each sequence to a worker thread, one at a
// time, and keeps the GUI thread turning meanwhile: the window repaints, the
// wait cursor shows, and user input to the windows is dropped as a modal
// operation would, except for a modal box the sequence itself opens (its
// messages). Calls the sequence makes into the window are carried to the GUI
// thread with OnGuiThread and waited for, so the sequence sees their effect.
#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace velmora::keyloom {

class SequenceRunner : public QObject {
    Q_OBJECT
public:
    explicit SequenceRunner(QObject* parent = nullptr);
    ~SequenceRunner() override;

    // Runs `work` on a worker thread and returns once it has finished.
    // Returns false at once, without running it, while another sequence runs.
    bool Run(const std::function<void()>& work);
    bool Busy() const { return busy_; }

    // Runs `call` on the GUI thread and waits for it (directly when called
    // there already).
    void OnGuiThread(const std::function<void()>& call);

signals:
    void BusyChanged(bool busy);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Input to this widget goes through: it belongs to the modal box open now.
    static bool InsideActiveModal(const QWidget* widget);

    bool busy_ = false;
};

} // namespace velmora::keyloom
