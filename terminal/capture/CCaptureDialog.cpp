/*
 * Dialog that collects the options for capturing port traffic to a file. LastOptions reads the
 * "Capture" group of a named QSettings profile, and the constructor fills the widgets from it.
 * Options() reads the widgets back. accept() checks the folder and name, then SaveChoices writes
 * them before the dialog closes. Formats are stored as keys from FormatKeys, whose order is also
 * the CaptureFormat value order and the combo's item order.
 */
#include "terminal/capture/CCaptureDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStandardPaths>

namespace velmora::lorvex::capture {

namespace {

QSettings Profile()
{
    // Naming the organization and application explicitly makes this profile the same regardless of
    // the application names set on QCoreApplication.
    return QSettings(QStringLiteral("Velmora Systems"), QStringLiteral("Lorvex"));
}

// Indexed by CaptureFormat value: LastOptions casts the index i to the enum, and SaveChoices
// indexes this array by the enum. The three entries must stay in that order.
const char* const FormatKeys[] = { "raw", "text", "hex" };

} // namespace

CaptureOptions CCaptureDialog::LastOptions(int port)
{
    QSettings s = Profile();
    s.beginGroup(QStringLiteral("Capture"));
    CaptureOptions o;
    // With nothing stored, the default is the user's Documents folder.
    const QString folder =
        s.value(QStringLiteral("Folder"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).toString();
    // Only the folder is remembered. The file name is made fresh on each call from the port and
    // the current time.
    o.path = QDir(folder).filePath(DefaultCaptureName(port, QDateTime::currentDateTime()));
    o.append = s.value(QStringLiteral("Append"), true).toBool();
    const QString format = s.value(QStringLiteral("Format"), QStringLiteral("text")).toString();
    // An unknown or missing key leaves Text in place. The loop bound 3 matches the size of
    // FormatKeys.
    o.format = CaptureFormat::Text;
    for (int i = 0; i < 3; ++i) {
        if (format == QLatin1String(FormatKeys[i]))
            o.format = static_cast<CaptureFormat>(i);
    }
    o.stamps = StampFormatFromKey(s.value(QStringLiteral("Stamps")).toString());
    o.sentToSecondFile = s.value(QStringLiteral("SentFile"), false).toBool();
    return o;
}

CCaptureDialog::CCaptureDialog(int port, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("CaptureDialog"));
    setWindowTitle(QStringLiteral("Capture to File"));
    const CaptureOptions last = LastOptions(port);
    // The full path is split back into the folder field and the name field.
    const QFileInfo where(last.path);

    folder_ = new QLineEdit(where.absolutePath(), this);
    folder_->setObjectName(QStringLiteral("CaptureFolder"));
    auto* browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("CaptureBrowse"));
    name_ = new QLineEdit(where.fileName(), this);
    name_->setObjectName(QStringLiteral("CaptureName"));
    append_ = new QRadioButton(QStringLiteral("&Append to the file"), this);
    append_->setObjectName(QStringLiteral("CaptureAppend"));
    replace_ = new QRadioButton(QStringLiteral("&Replace the file"), this);
    replace_->setObjectName(QStringLiteral("CaptureReplace"));
    (last.append ? append_ : replace_)->setChecked(true);
    format_ = new QComboBox(this);
    format_->setObjectName(QStringLiteral("CaptureFormat"));
    format_->addItems({ QStringLiteral("Raw: the received bytes as they came"),
                        QStringLiteral("Text: lines with time stamps, as the screen shows them"),
                        QStringLiteral("Hex dump: 16 bytes a row, per direction") });
    // The combo index equals the CaptureFormat value, because the items follow FormatKeys order.
    format_->setCurrentIndex(static_cast<int>(last.format));
    stamps_ = new QComboBox(this);
    stamps_->setObjectName(QStringLiteral("CaptureStamps"));
    stamps_->addItems(StampFormatNames());
    // Options casts this index straight back to StampFormat, so StampFormatNames must list the
    // names in enum order.
    stamps_->setCurrentIndex(static_cast<int>(last.stamps));
    sent_ = new QCheckBox(QStringLiteral("Write the &sent bytes to a second file"), this);
    sent_->setObjectName(QStringLiteral("CaptureSentFile"));
    sent_->setChecked(last.sentToSecondFile);

    auto* grid = new QGridLayout;
    // Setting the buddy lets the label's & shortcut move focus to its field.
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("&Folder:"), folder_), 0, 0);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(browse);
    grid->addLayout(folderRow, 0, 1);
    grid->addWidget(label(QStringLiteral("&Name:"), name_), 1, 0);
    grid->addWidget(name_, 1, 1);
    grid->addWidget(append_, 2, 1);
    grid->addWidget(replace_, 3, 1);
    grid->addWidget(label(QStringLiteral("F&ormat:"), format_), 4, 0);
    grid->addWidget(format_, 4, 1);
    grid->addWidget(label(QStringLiteral("&Time stamps:"), stamps_), 5, 0);
    grid->addWidget(stamps_, 5, 1);
    grid->addWidget(sent_, 6, 1);
    grid->setColumnStretch(1, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Start Capture"));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // Stamps belong to the text format, the second file to the raw one.
    auto follow = [this] {
        // Hex disables both widgets. Options() still reads a disabled widget's value, so those
        // values are returned unchanged.
        stamps_->setEnabled(format_->currentIndex() == static_cast<int>(CaptureFormat::Text));
        sent_->setEnabled(format_->currentIndex() == static_cast<int>(CaptureFormat::Raw));
    };
    connect(format_, &QComboBox::currentIndexChanged, this, follow);
    // Run once so the enabled state matches the loaded format before any change.
    follow();
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Capture Folder"), folder_->text());
        // Cancelling the folder picker returns an empty string and leaves the field as it was.
        if (!dir.isEmpty())
            folder_->setText(dir);
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CaptureOptions CCaptureDialog::Options() const
{
    CaptureOptions o;
    // Both fields are trimmed before joining: "/tmp " and "a.log" give "/tmp/a.log".
    o.path = QDir(folder_->text().trimmed()).filePath(name_->text().trimmed());
    o.append = append_->isChecked();
    o.format = static_cast<CaptureFormat>(format_->currentIndex());
    o.stamps = static_cast<StampFormat>(stamps_->currentIndex());
    o.sentToSecondFile = sent_->isChecked();
    return o;
}

void CCaptureDialog::SaveChoices() const
{
    QSettings s = Profile();
    s.beginGroup(QStringLiteral("Capture"));
    const CaptureOptions o = Options();
    // The trimmed folder is stored, not the full path, which matches LastOptions remembering only
    // the folder.
    s.setValue(QStringLiteral("Folder"), folder_->text().trimmed());
    s.setValue(QStringLiteral("Append"), o.append);
    // The format is stored as its key string, which LastOptions maps back to the enum.
    s.setValue(QStringLiteral("Format"), QString::fromLatin1(FormatKeys[static_cast<int>(o.format)]));
    s.setValue(QStringLiteral("Stamps"), StampFormatKey(o.stamps));
    s.setValue(QStringLiteral("SentFile"), o.sentToSecondFile);
}

void CCaptureDialog::accept()
{
    // An empty name, or a folder that is not an existing directory (an empty folder included),
    // keeps the dialog open. Nothing is saved in that case.
    if (name_->text().trimmed().isEmpty() || !QFileInfo(folder_->text().trimmed()).isDir()) {
        QMessageBox::warning(this, QStringLiteral("Lorvex"),
                             QStringLiteral("Choose an existing folder and a file name for the capture."));
        return;
    }
    // Choices are stored only after they pass the check, and before the dialog reports acceptance.
    SaveChoices();
    QDialog::accept();
}

} // namespace velmora::lorvex::capture
