// The margin left of the communications screen's text that shows each
// line's stamp (the arrival time of its first byte) on the line's first
// row. It paints only the rows in view, follows the screen's scrolling by a
// blit as the text does, and repaints only the rows that new lines took.
#pragma once

#include "terminal/capture/CaptureStamps.h"

#include <QFont>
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

    CVideoScreen* screen_;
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
