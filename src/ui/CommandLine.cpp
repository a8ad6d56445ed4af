#include "CommandLine.h"

#include "Localization.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace larchwell {
namespace {

QString text(std::string_view key) {
    return QString::fromStdString(L(key));
}

void print(std::FILE* stream, const QString& message) {
    const QByteArray bytes = message.toLocal8Bit();
    std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), stream);
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(text("app.description"));
    // Qt's own help and version options would bring Qt's texts and --help-all, whose Qt options
    // (-platform, ...) this parser, running before the application object, does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  text("app.option.help"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     text("app.option.version"));
    parser.addOption(help);
    parser.addOption(version);
    const std::pair<ApplicationRequest, const char*> actions[] = {
        {ApplicationRequest::preferences, "app.option.preferences"},
        {ApplicationRequest::refresh, "app.option.refresh"},
        {ApplicationRequest::quit, "app.option.quit"},
    };
    for (const auto& [request, key] : actions)
        parser.addOption(QCommandLineOption(actionName(request), text(key)));

    // Parsed before the application object exists (no display is needed for --help), where Qt
    // cannot name the program in the usage line.
    const QString usage = parser.helpText().replace(
        QStringLiteral("<executable_name>"),
        QFileInfo(arguments.value(0, QStringLiteral("larchwell"))).fileName());
    if (!parser.parse(arguments) || !parser.positionalArguments().isEmpty()) {
        const QString error = parser.positionalArguments().isEmpty()
                                  ? parser.errorText()
                                  : QString::fromStdString(
                                        L("app.unexpected_argument",
                                          parser.positionalArguments().constFirst().toStdString()));
        print(stderr, error + u'\n' + usage);
        return {2, std::nullopt};
    }
    if (parser.isSet(help)) {
        print(stdout, usage);
        return {0, std::nullopt};
    }
    if (parser.isSet(version)) {
        print(stdout, QCoreApplication::applicationName() + u' ' +
                          QCoreApplication::applicationVersion() + u'\n');
        return {0, std::nullopt};
    }
    // Several actions at once: the last one named wins, as a launcher's would.
    CommandLine line;
    for (const QString& name : parser.optionNames()) {
        if (const auto request = requestNamed(name))
            line.request = request;
    }
    return line;
}

} // namespace larchwell
