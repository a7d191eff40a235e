/*
 * Builds a modal, read-only box that lists the device's reported identity as "label = value" rows,
 * with a single Close button. Each value label carries the object name of its control id, and
 * Value finds it again by that name to read what the box shows. The box is sized and placed when
 * shown.
 */
#include "wedge_setup/ui/CInfo_Dlg.h"

#include "wedge_setup/ui/ControlIds.h"

#include "common/ui/DialogPlacement.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::keyloom {

CInfo_Dlg::CInfo_Dlg(const DeviceIdentity& identity, QWidget* parent) : QDialog(parent)
{
    setObjectName(IdName(IDD_INFO));
    setWindowTitle(QStringLiteral("Keyloom Information"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Each row pairs its caption with the value label's control id and the identity text.
    const std::pair<const char*, std::pair<int, QString>> rows[] = {
        {"Product description", {IDC_INFO_PRODUCT, identity.Product}},
        {"Model number", {IDC_INFO_MODEL, identity.Model}},
        {"Firmware version", {IDC_INFO_FIRMWARE_VERSION, identity.FirmwareVersion}},
        {"Firmware date", {IDC_INFO_FIRMWARE_DATE, identity.FirmwareDate}},
        {"Serial number", {IDC_INFO_SERIAL_NUMBER, identity.SerialNumber}},
    };
    int row = 0;
    for (const auto& [label, value] : rows) {
        grid->addWidget(new QLabel(QString::fromLatin1(label), this), row, 0);
        auto* equals = new QLabel(QStringLiteral("="), this);
        equals->setAlignment(Qt::AlignCenter);
        grid->addWidget(equals, row, 1);
        auto* text = new QLabel(value.second, this);
        text->setObjectName(IdName(value.first));
        // Plain text keeps device-supplied strings from being read as markup, and mouse selection
        // lets a value such as the serial number be copied.
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(text, row, 2);
        ++row;
    }
    grid->setColumnMinimumWidth(1, 24);
    // Only the value column stretches; the "=" column keeps at least 24 pixels.
    grid->setColumnStretch(2, 1);
    layout->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(IdName(IDCANCEL));
    close->setDefault(true);
    // The only button rejects, so closing the box never reports acceptance.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    buttons->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(480);
}

QString CInfo_Dlg::Value(int id) const
{
    const auto* label = findChild<QLabel*>(IdName(id));
    // An id with no matching label gives an empty string.
    return label ? label->text() : QString();
}

void CInfo_Dlg::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The box is sized after the base show and before PlaceDialog, so it is placed at its final
    // size.
    adjustSize();
    ui::PlaceDialog(this);
}

} // namespace velmora::keyloom
