#pragma once
// The command line the picture tools share: one argument naming where the output goes, and
// --help.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>
#include <optional>

namespace larchwell::preview {

// What the command line asks for: the output its one argument names, or, without one, to
// stop with `exitCode` (0 after --help, 2 after a usage error).
struct Request {
    std::optional<QString> output;
    int exitCode = 0;
};

// The unknown options as they were typed ("--x", where Qt names "x"), space-separated.
inline QString typedUnknownOptions(const QStringList& arguments, const QStringList& unknown) {
    QStringList typed;
    for (const QString& argument : arguments.mid(1)) {
        if (argument == QStringLiteral("--"))
            break;
        const QString option = argument.section(QLatin1Char('='), 0, 0);
        QString name = option;
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        if (option.startsWith(QLatin1Char('-')) && unknown.contains(name))
            typed << option;
    }
    return typed.join(QLatin1Char(' '));
}

inline Request parseCommandLine(const QCoreApplication& app, const char* summary,
                                const char* outputName, const char* outputHelp) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromUtf8(summary));
    const QCommandLineOption help = parser.addHelpOption();
    parser.addPositionalArgument(QString::fromUtf8(outputName), QString::fromUtf8(outputHelp));
    const bool parsed = parser.parse(app.arguments());
    if (parsed && parser.isSet(help)) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return {std::nullopt, 0};
    }
    if (!parsed) {
        const QString typed = typedUnknownOptions(app.arguments(), parser.unknownOptionNames());
        if (typed.isEmpty())
            std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        else
            std::fprintf(stderr, "unknown option %s\n", qPrintable(typed));
    }
    if (!parsed || parser.positionalArguments().size() != 1) {
        std::fputs(qPrintable(parser.helpText()), stderr);
        return {std::nullopt, 2};
    }
    return {parser.positionalArguments().constFirst(), 0};
}

} // namespace larchwell::preview
