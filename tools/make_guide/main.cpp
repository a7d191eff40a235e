// make_guide: renders a program's help pages into its PDF user's guide at
// build time, so the help window and the guide say the same.
//
//   make_guide --help-dir help --program lorvex --title "Lorvex User's Guide"
//              [--subtitle TEXT] [--version TEXT] [--copyright TEXT]
//              [--icon PNG] [--figures DIR] --output Lorvex_Users_Guide.pdf
#include "tools/make_guide/GuidePdf.h"
#include "tools/make_guide/GuideSource.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char* argv[])
{
    // Runs in the build, where there is no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nor a session: a private runtime folder keeps Qt from warning about it.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Renders a program's help pages into its PDF user's guide."));
    parser.addHelpOption();
    const QCommandLineOption helpDir(QStringLiteral("help-dir"), QStringLiteral("Folder of the help pages."), QStringLiteral("dir"));
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("Help folder of the program (lorvex, keyloom)."), QStringLiteral("name"));
    const QCommandLineOption title(QStringLiteral("title"), QStringLiteral("Title of the guide."), QStringLiteral("text"));
    const QCommandLineOption subtitle(QStringLiteral("subtitle"), QStringLiteral("Line under the title."), QStringLiteral("text"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Version line."), QStringLiteral("text"));
    const QCommandLineOption copyright(QStringLiteral("copyright"), QStringLiteral("Copyright line."), QStringLiteral("text"));
    const QCommandLineOption icon(QStringLiteral("icon"), QStringLiteral("Picture for the title page."), QStringLiteral("png"));
    const QCommandLineOption output(QStringLiteral("output"), QStringLiteral("The PDF file to write."), QStringLiteral("pdf"));
    const QCommandLineOption figures(QStringLiteral("figures"),
                                     QStringLiteral("Folder of the windows' pictures (NAME.png for the page NAME.html)."),
                                     QStringLiteral("dir"));
    parser.addOptions({helpDir, program, title, subtitle, version, copyright, icon, output, figures});
    parser.process(app);
    for (const QCommandLineOption* required : {&helpDir, &program, &title, &output}) {
        if (!parser.isSet(*required)) {
            std::fprintf(stderr, "make_guide: --%s is required\n", qPrintable(required->names().first()));
            return 2;
        }
    }

    using namespace velmora::guide;
    const GuideSource source = GuideSource::Read(parser.value(helpDir), parser.value(program));
    if (!source.error.isEmpty()) {
        std::fprintf(stderr, "make_guide: %s\n", qPrintable(source.error));
        return 1;
    }
    GuideInfo info;
    info.title = parser.value(title);
    info.subtitle = parser.value(subtitle);
    info.version = parser.value(version);
    info.copyright = parser.value(copyright);
    info.iconPath = parser.value(icon);
    info.figuresDir = parser.value(figures);
    QString error;
    if (!WriteGuidePdf(source, info, parser.value(output), error)) {
        std::fprintf(stderr, "make_guide: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
