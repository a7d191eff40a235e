// The margin left of the communications screen's text that shows each
// line's stamp (the arrival time of its first byte) on the line's first
// row. It paints only the rows in view, follows the screen's scrolling by a
// blit as the text does, and repaints only the rows that new lines took.
#pragma once

#include "terminal/capture/CaptureStamps.h"

#include <QByteArray>
#include <QFont>
#include <QRegion>
#include <QRawFont>
#include <QWidget>

#include <vector>

namespace velmora::lorvex {

class CVideoScreen;

class CStampMargin : public QWidget {
    Q_OBJECT
public:
    explicit CStampMargin(CVideoScreen* screen);

    void SetFormat(capture::StampFormat format);
    capture::StampFormat Format() const { return formatter_.Format(); }
    // The moment "since the port opened" counts from.
    void SetOpened(const serial::ArrivalTime& opened) { formatter_.SetOpened(opened); }
    // Shows the margin beside the text (the text area narrows) or hides it.
    void SetShown(bool shown);
    bool Shown() const { return shown_; }
    // The stamp shown on a row of the text (empty: none), as painted.
    QString RowStamp(long long row);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the screen after text came or it scrolled: blits, and paints
    // the rows whose stamps may be new.
    void Sync();
    void Place();
    int WidthFor() const;
    // Glyphs of the screen's font looked up once: a paint needs no shaping.
    void UpdateGlyphs();

    // Rows of the backing store: the stamp each shows (empty: background),
    // so that a new stamp paints only the characters where it differs
    // from the old (in a flood, rows differ in their last digits).
    // Forgotten whenever the store may hold something else (a blit, a
    // paint not asked for here, another size).
    void ForgetDrawn() { drawnRows_.clear(); }
    // Asks for rows to be painted; what was asked is known to be this
    // margin's own paint.
    void Request(const QRect& rows);

    CVideoScreen* screen_;
    std::vector<QByteArray> drawnRows_;
    QSize storeSize_;
    QRegion requested_;
    capture::StampFormatter formatter_;
    bool shown_ = false;
    long long drawnTop_ = -1;
    long long drawnTotal_ = 0;
    long long drawnFirst_ = -1;
    int drawnHeight_ = 0;
    QFont glyphsOf_;
    QRawFont rawFont_;
    std::vector<quint32> glyphs_;  // of the ASCII codes
};

} // namespace velmora::lorvex
