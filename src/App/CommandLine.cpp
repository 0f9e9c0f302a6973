/*
 * Turns the argument list into a CommandLine value, leaving printing and exiting to the caller.
 * The parser learns the program's own options and the hidden toolkit ones, then supplies the usage
 * text and reads the arguments. Help wins over version, and version over a normal run.
 */
#include "App/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>

namespace Velmora::App {

namespace {

// The options the toolkit reads itself, taken as they are and kept out of the help.
void acceptToolkitOptions(QCommandLineParser &parser)
{
    // These must be declared as taking a value: otherwise the xcb in "-platform xcb" would count
    // as a stray argument and be refused.
    const char *const withValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                                     "qwindowicon", "qwindowtitle", "session", "display", "style", "stylesheet",
                                     "qmljsdebugger", "geometry", "title", "name"};
    const char *const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
    for (const char *name : withValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace

CommandLine readCommandLine(const QStringList &arguments, const QString &version)
{
    QCommandLineParser parser;
    // "-platform xcb" is the toolkit's long option, not seven short ones.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral("Velmora tracks App Store keywords and their rankings for your "
                                                    "apps."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption showVersion({QStringLiteral("v"), QStringLiteral("version")},
                                         QStringLiteral("Show the version and exit."));
    const QCommandLineOption background(
        QStringLiteral("background"),
        QStringLiteral("Start for velmora-mcp's bridge: a running copy is left as it is; otherwise the window opens "
                       "minimised, without taking the focus."));
    parser.addOption(help);
    parser.addOption(showVersion);
    parser.addOption(background);
    acceptToolkitOptions(parser);

    // The parser's own first line names "<executable_name>" when no application object exists yet.
    QString usage = parser.helpText();
    // Swaps only the first line; the text kept starts at its line feed.
    usage = QStringLiteral("Usage: velmora [options]") + usage.mid(usage.indexOf(QLatin1Char('\n')));

    CommandLine line;
    // parse only records a problem, where process would print and exit by itself.
    const bool parsed = parser.parse(arguments);
    // An error anywhere outweighs the other options: "--help --bogus" skips this block and ends
    // with status 2.
    if (parsed && parser.positionalArguments().isEmpty()) {
        if (parser.isSet(help)) {
            line.run = false;
            line.output = usage;
        } else if (parser.isSet(showVersion)) {
            line.run = false;
            line.output = QStringLiteral("Velmora ") + version + QLatin1Char('\n');
        } else {
            line.background = parser.isSet(background);
        }
        return line;
    }
    line.run = false;
    line.exitCode = 2;
    // A successful parse gets here only because of a stray argument, so first() has an element.
    // "velmora foo bar" names just foo.
    const QString problem = parsed ? QStringLiteral("Unexpected argument '%1'.").arg(parser.positionalArguments().first())
                                   : parser.errorText();
    line.errors = QStringLiteral("velmora: ") + problem + QLatin1Char('\n') + usage;
    return line;
}

} // namespace Velmora::App
