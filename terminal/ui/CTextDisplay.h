// Writes text onto a painter's device in thousandths of an inch measured
// from margins, so a page looks the same at any printer resolution. Keeps
// the current face, size and style; a line's format word says where it
// goes and how it looks (see PrintFormat).
#pragma once

#include "terminal/core/PrintFormat.h"

#include <QFont>
#include <QSizeF>
#include <QString>

#include <cstdint>

class QPainter;

namespace velmora::lorvex {

class CTextDisplay {
public:
    enum Mode {
        DeviceUnits = 0,
        Thousandths = 1,            // from the margins
        ThousandthsNoMargins = 2,
    };
    static constexpr double Margin = 125;     // thousandths of an inch, each side
    static constexpr double BodyTop = 900;    // body text starts this far below the top margin

    struct FontMetrics {
        double averageCharWidth = 0;
        double lineHeight = 0;  // height plus external leading
    };

    // Works on `painter`, which must be active on its device.
    CTextDisplay(QPainter& painter, Mode mode = Thousandths);
    // Puts the painter's previous font back.
    virtual ~CTextDisplay();
    CTextDisplay(const CTextDisplay&) = delete;
    CTextDisplay& operator=(const CTextDisplay&) = delete;

    // Selects face (0 fixed pitch, 1 sans serif, 2 serif, 3+ "Arial") at
    // `points` with the current style; returns the average character width
    // and the line height (thousandths in modes 1 and 2, else device units).
    FontMetrics SetPrintFont(int face, int points);
    // Style flags for the next SetPrintFont: 0x100 plain, 0x200 bold, 0x400
    // italic, 0x800 underline.
    void SetStyle(int style) { style_ = style; }
    int Style() const { return style_; }

    // One line of text at (x, y) as `format` directs; returns its width and
    // height in the mode's units.
    QSizeF PrintText(double x, double y, const QString& text, uint32_t format);
    // The body: lines built from `text` into the area from BodyTop below the
    // top margin down to the body limit. Returns the lines printed.
    int PrintTextBlock(const QString& text);

    double PageWidth() const { return pageWidth_; }
    double PageHeight() const { return pageHeight_; }
    // Thousandths from the top of the printable area (margin included) at
    // which the body stops.
    double BodyLimit() const { return bodyLimit_; }
    double LineHeight() const { return lineHeight_; }
    const QFont& Font() const { return font_; }

protected:
    void SetBodyLimit(double limit) { bodyLimit_ = limit; }
    // Thousandths (mode units) to device pixels and back.
    double ToDeviceX(double x) const;
    double ToDeviceY(double y) const;
    double ToDeviceWidth(double w) const;
    double ToDeviceHeight(double h) const;
    double FromDeviceWidth(double w) const;
    double FromDeviceHeight(double h) const;

    QPainter& painter_;

private:
    void SelectFont();

    Mode mode_;
    double pageWidth_ = 0;
    double pageHeight_ = 0;
    double bodyLimit_ = 0;
    double pixelsPerThousandthX_ = 1;
    double pixelsPerThousandthY_ = 1;
    int face_ = 3;
    int points_ = 9;
    int style_ = PrintFormat::StylePlain;
    double lineHeight_ = 0;
    QFont font_;
    QFont previousFont_;
};

} // namespace velmora::lorvex
