// The character set list (control 1167): all 256 byte values with their
// names, decimal and hexadecimal codes, so the user can send any byte
// without knowing how to type it. A double-click or the space bar asks for
// the selected character to be sent; the owner decides where it goes.
#pragma once

#include <QListWidget>

class QLabel;

namespace velmora::lorvex {

class CCharSet : public QListWidget {
    Q_OBJECT
public:
    static constexpr int RowCount = 256;
    static constexpr int MaxRowLength = 50;
    // Tab stops in dialog units (a quarter of the average character width).
    static constexpr int DecimalTabStop = 34;
    static constexpr int HexTabStop = 60;

    explicit CCharSet(QWidget* parent = nullptr);

    // "name\tdecimal\t\xhh": the bare display name (empty for 127-255),
    // the code in decimal and as an escape.
    static QString RowText(int code);

    // Empties the list, adds the 256 rows and selects the first.
    void Fill();
    // Pixel offsets of the decimal and hex columns from the text's start.
    int DecimalColumn() const;
    int HexColumn() const;
    // Places the three headings over the columns they name.
    void AlignHeadings(QLabel* charHeading, QLabel* decimalHeading, QLabel* hexHeading) const;

signals:
    // A double-click or the space bar on the selected row.
    void SendRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int TextStart() const;
};

} // namespace velmora::lorvex
