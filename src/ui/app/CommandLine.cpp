#include "CommandLine.h"

#include "ConsoleOutput.h"
#include "Localization.h"
#include "UiText.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>

namespace larchwell {
namespace {

// The options QGuiApplication and QApplication document; they take them from the arguments
// themselves. A session manager restarts a program with -session.
struct QtOption {
    const char* name;
    bool takesValue;
};
constexpr QtOption qtOptions[] = {
    {"platform", true},    {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},      {"qmljsdebugger", true},      {"qwindowgeometry", true},
    {"qwindowicon", true}, {"qwindowtitle", true},       {"session", true},
    {"display", true},     {"geometry", true},           {"style", true},
    {"stylesheet", true},  {"reverse", false},           {"widgetcount", false},
};

// The arguments without Qt's options, whose values go into `line`. Qt takes one or two dashes
// and, for a value, the next argument or "=value".
QStringList withoutQtOptions(const QStringList& arguments, CommandLine& line) {
    QStringList rest;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        QString name = argument;
        if (i == 0 || !name.startsWith(u'-')) {
            rest << argument;
            continue;
        }
        name.remove(0, name.startsWith(QStringLiteral("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const QString bare = equals < 0 ? name : name.left(equals);
        const auto* option = std::find_if(std::begin(qtOptions), std::end(qtOptions),
                                          [&](const QtOption& o) { return bare == o.name; });
        if (option == std::end(qtOptions) || (!option->takesValue && equals >= 0) ||
            (option->takesValue && equals < 0 && i + 1 >= arguments.size())) {
            rest << argument;
            continue;
        }
        QString value;
        if (option->takesValue)
            value = equals >= 0 ? name.mid(equals + 1) : arguments[++i];
        if (bare == u"platform")
            line.platform = value;
        else if (bare == u"display")
            line.display = value;
    }
    return rest;
}

const QString formatOptionName = QStringLiteral("--format");

// The usage error in the user's language: Qt's own texts are English.
QString usageError(const QCommandLineParser& parser, const QStringList& arguments) {
    if (!parser.unknownOptionNames().isEmpty()) {
        const QString name = parser.unknownOptionNames().constFirst();
        return QString::fromStdString(
            L("app.unknown_option", (name.size() == 1 ? "-" : "--") + name.toStdString()));
    }
    if (!parser.positionalArguments().isEmpty())
        return QString::fromStdString(
            L("app.unexpected_argument", parser.positionalArguments().constFirst().toStdString()));
    // Only --format takes a value: the errors left are its missing value, or a value given to
    // another option.
    if (arguments.constLast() == formatOptionName)
        return QString::fromStdString(L("app.missing_value", formatOptionName.toStdString()));
    for (const QString& argument : arguments.mid(1)) {
        const QString name = argument.left(argument.indexOf(u'='));
        if (argument.startsWith(u'-') && argument.contains(u'=') && name != formatOptionName)
            return QString::fromStdString(L("app.unexpected_value", name.toStdString()));
    }
    return parser.errorText();
}

// The option of each request: the actions' names, and "show" for plain activation (which the
// bus carries as Activate, with no action name).
QString optionName(ApplicationRequest request) {
    return request == ApplicationRequest::activate ? QStringLiteral("show") : actionName(request);
}

constexpr std::pair<ApplicationRequest, const char*> requestOptions[] = {
    {ApplicationRequest::activate, "app.option.show"},
    {ApplicationRequest::preferences, "app.option.preferences"},
    {ApplicationRequest::refresh, "app.option.refresh"},
    {ApplicationRequest::quit, "app.option.quit"},
};

} // namespace

CommandLine parseCommandLine(const QStringList& allArguments) {
    CommandLine line;
    const QStringList arguments = withoutQtOptions(allArguments, line);
    QCommandLineParser parser;
    parser.setApplicationDescription(uiText("app.description"));
    // Qt's own help and version options would bring Qt's texts and --help-all.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  uiText("app.option.help"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     uiText("app.option.version"));
    parser.addOption(help);
    parser.addOption(version);
    for (const auto& [request, key] : requestOptions)
        parser.addOption(QCommandLineOption(optionName(request), uiText(key)));
    const QCommandLineOption status(QStringLiteral("status"), uiText("app.option.status"));
    const QCommandLineOption follow(QStringLiteral("follow"), uiText("app.option.follow"));
    const QCommandLineOption format(formatOptionName.mid(2), uiText("app.option.format"),
                                    uiText("app.option.format.value"));
    parser.addOption(status);
    parser.addOption(follow);
    parser.addOption(format);

    // Parsed before the application object exists (no display is needed for --help), where Qt
    // cannot name the program in the usage line.
    const QString usage = parser.helpText().replace(
        QStringLiteral("<executable_name>"),
        QFileInfo(arguments.value(0, QStringLiteral("larchwell"))).fileName());
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        writeText(stderr, (usageError(parser, arguments) + u'\n' + usage).toStdString());
        return {2, std::nullopt, {}, {}, std::nullopt};
    }
    if (parser.isSet(help)) {
        writeText(stdout, usage.toStdString());
        return {0, std::nullopt, {}, {}, std::nullopt};
    }
    if (parser.isSet(version)) {
        writeText(stdout, (QCoreApplication::applicationName() + u' ' +
                           QCoreApplication::applicationVersion() + u'\n')
                              .toStdString());
        return {0, std::nullopt, {}, {}, std::nullopt};
    }
    // Several actions at once: the last one named wins, as a launcher's would.
    QString actionGiven;
    for (const QString& name : parser.optionNames()) {
        for (const auto& [request, key] : requestOptions)
            if (name == optionName(request)) {
                line.request = request;
                actionGiven = name;
            }
    }
    const auto fail = [&](const std::string& error) {
        writeText(stderr, error + '\n' + usage.toStdString());
        return CommandLine{2, std::nullopt, {}, {}, std::nullopt};
    };
    if (!parser.isSet(status) && !parser.isSet(follow)) {
        if (parser.isSet(format))
            return fail(L("app.format_without_status"));
        return line;
    }
    if (line.request)
        return fail(L("app.options_conflict", parser.isSet(follow) ? "--follow" : "--status",
                      "--" + actionGiven.toStdString()));
    StatusQuery query;
    query.follow = parser.isSet(follow);
    if (parser.isSet(format)) {
        const QString name = parser.value(format);
        const auto named = statusFormatNamed(name.toStdString());
        if (!named)
            return fail(L("app.unknown_format", name.toStdString()));
        query.format = *named;
    }
    line.status = query;
    return line;
}

} // namespace larchwell
