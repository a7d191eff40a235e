/*
 * Produces the command's result either as text lines on standard output or, with JSON on, as one
 * indented object that Finish prints. Failures go to standard error in both modes. Every write is
 * UTF-8 and flushed at once, so the two streams appear in the order written. Finish must come
 * last, because the JSON object only exists once it runs.
 */
#include "tools/keyloom_at/Report.h"

#include "tools/keyloom_at/ExitCodes.h"

#include <QJsonDocument>

#include <cstdio>

namespace velmora::keyloom::cli {

namespace {

void Write(FILE* to, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), to);
    std::fflush(to);
}

} // namespace

void PrintError(const QString& text)
{
    Write(stderr, text.endsWith(u'\n') ? text : text + u'\n');
}

void Report::Line(const QString& text) const
{
    if (!json_)
        Write(stdout, text + u'\n');
}

void Report::Error(const Failure& failure, const QString& context)
{
    QString text = failure.messages.join(QStringLiteral("\n"));
    if (!context.isEmpty())
        text = context + u'\n' + text;
    PrintError(text);
    errors_ << failure.messages.join(QStringLiteral("\n"));
}

int Report::Finish(int code)
{
    if (json_) {
        // Diff's ExitDifferent counts as ok: it is a result, not a failure, and gets no "error"
        // member.
        data_.insert(QStringLiteral("ok"), code == ExitOk || code == ExitDifferent);
        data_.insert(QStringLiteral("exitCode"), code);
        if (code != ExitOk && code != ExitDifferent) {
            QJsonObject error;
            error.insert(QStringLiteral("kind"), ExitKind(code));
            error.insert(QStringLiteral("message"), errors_.join(QStringLiteral("\n\n")));
            data_.insert(QStringLiteral("error"), error);
        }
        Write(stdout, QString::fromUtf8(QJsonDocument(data_).toJson(QJsonDocument::Indented)));
    }
    return code;
}

} // namespace velmora::keyloom::cli
