// What keyloom-at tells its caller: lines on standard output, or with --json
// one JSON object at the end; trouble always on standard error, in the setup
// utility's words, and in the JSON object as "error".
#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace velmora::keyloom::cli {

// A failed step: its exit code and what to say, the setup utility's messages
// first, then lines of our own (which block, which port and why).
struct Failure {
    int code = 0;
    QStringList messages;
    bool Failed() const { return code != 0; }
};

class Report {
public:
    explicit Report(bool json) : json_(json) {}

    bool Json() const { return json_; }
    // A line of the text output (nothing with --json).
    void Line(const QString& text) const;
    // The JSON object's members.
    QJsonObject& Data() { return data_; }
    // Says what went wrong on standard error, after `context` (e.g. "COM3:")
    // when given, and keeps it for the JSON "error" member.
    void Error(const Failure& failure, const QString& context = {});
    // Ends the output; returns `code` for main to exit with.
    int Finish(int code);

private:
    bool json_;
    QJsonObject data_;
    QStringList errors_;
};

// The whole text on standard error.
void PrintError(const QString& text);

} // namespace velmora::keyloom::cli
