/*
 * Judges the arguments before a window exists and returns an exit code, or nothing when the
 * program should go on. The parser is given the two options answered here, then the settings from
 * configOptions(), then the toolkit's own options; it needs them all before it parses, since an
 * undeclared option makes parsing fail. The values of the settings aren't used here: Config::load
 * reads the arguments again for itself.
 */
#include "commandLine.h"

#include "config.h"

#include <QCommandLineParser>
#include <QRegularExpression>

namespace {

// The toolkit's own options (-platform offscreen, -style fusion, ...) are the window system's
// business, not misspellings.
struct ToolkitOption {
    const char *name;
    // True when a value belongs to the option, as offscreen does in -platform offscreen.
    bool takesValue;
};
constexpr ToolkitOption kToolkit[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"style", true},      {"stylesheet", true},         {"session", true},       {"display", true},
    {"geometry", true},   {"qwindowgeometry", true},    {"qwindowtitle", true},  {"qwindowicon", true},
    {"name", true},       {"dialogs", true},            {"fontengine", true},    {"qmljsdebugger", true},
    {"reverse", false},   {"widgetcount", false},       {"nograb", false},       {"dograb", false},
    {"sync", false},
};

}  // namespace

namespace commandLine {

std::optional<int> handle(const QStringList &arguments, QTextStream &out, QTextStream &err) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Fieldora: ordini, documenti, consegne e assistenza tecnica.\n"
        "Ogni impostazione si può dare anche in fieldora.ini o con la sua variabile d'ambiente."));
    // Reads -platform as the one option platform; the default mode would take it as the short
    // options p, l, a and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Mostra questo aiuto ed esce."));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Mostra la versione ed esce."));
    parser.addOption(help);
    parser.addOption(version);
    for (const ConfigOption &o : configOptions()) {
        parser.addOption(QCommandLineOption(
            o.name, o.description + QStringLiteral(" [%1, %2]").arg(o.environment, o.iniKey), o.valueName));
    }
    for (const ToolkitOption &t : kToolkit) {
        QCommandLineOption option(QString::fromLatin1(t.name));
        // An option without a value name is a plain flag to the parser, which would then refuse
        // -style=fusion.
        if (t.takesValue) option.setValueName(QStringLiteral("valore"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    parser.addPositionalArgument(QStringLiteral("[argomenti]"), QStringLiteral("Ignorati."));

    // parse() only reports a failure, where process() would end the program itself, so the message
    // and the code 2 are decided here.
    if (!parser.parse(arguments)) {
        err << "fieldora: " << parser.errorText() << "\n"
            << "Usare \"fieldora --help\" per l'elenco delle opzioni.\n";
        err.flush();
        return 2;
    }
    // Asked before the version, so help wins when both are given.
    if (parser.isSet(help)) {
        // The command's own name, whatever the process is called (there is no application object
        // yet to ask).
        QString text = parser.helpText();
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Uso: fieldora"));
        text.replace(QLatin1String("[options]"), QLatin1String("[opzioni]"));
        // The line breaks around the heading keep the same word inside a description untouched.
        text.replace(QLatin1String("\nOptions:\n"), QLatin1String("\nOpzioni:\n"));
        text.replace(QLatin1String("\nArguments:\n"), QLatin1String("\nArgomenti:\n"));
        out << text;
        out.flush();
        return 0;
    }
    if (parser.isSet(version)) {
        out << "fieldora " << QStringLiteral(FIELDORA_VERSION_TEXT) << "\n";
        out.flush();
        return 0;
    }
    return std::nullopt;
}

}  // namespace commandLine
