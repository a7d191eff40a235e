// "Capture to File": where the capture goes (folder and name), append or
// replace, the format and the stamp kind. It only collects the choices; the
// capture itself is the core's. The last choices are kept in the profile
// (section "Capture").
#pragma once

#include "terminal/capture/CCaptureSession.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;

namespace velmora::lorvex::capture {

class CCaptureDialog : public QDialog {
    Q_OBJECT
public:
    // `port` names the suggested file.
    CCaptureDialog(int port, QWidget* parent = nullptr);

    CaptureOptions Options() const;
    // Keeps the choices (all but the name) for the next capture.
    void SaveChoices() const;

    // The choices kept in the profile, with the suggested name for `port`.
    static CaptureOptions LastOptions(int port);

    void accept() override;

private:
    QLineEdit* folder_;
    QLineEdit* name_;
    QRadioButton* append_;
    QRadioButton* replace_;
    QComboBox* format_;
    QComboBox* stamps_;
    QCheckBox* sent_;
};

} // namespace velmora::lorvex::capture
