// Turns the manual's Markdown into one HTML page a browser shows well: the toolkit's
// Markdown reader, its HTML writer, and a page style of our own instead of the
// writer's fixed font size.

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr char PageStyle[] =
    "<style>\n"
    "body { font-family: sans-serif; font-size: 12pt; line-height: 1.45; max-width: 48em; margin: 1em auto; padding: 0 1em; }\n"
    // The writer pins every block's margins inline; headings need air above them.
    "h1, h2, h3 { font-weight: bold; margin-top: 1.2em !important; margin-bottom: 0.5em !important; }\n"
    "h1 span, h2 span, h3 span { font-size: inherit !important; }\n"
    "pre { background: #f0f0f0; padding: 0.5em; }\n"
    "table { border-collapse: collapse; width: 100%; }\n"
    "td:nth-child(2) { width: 35%; }\n"
    "td, th { border: 1px solid #999; padding: 0.2em 0.5em; vertical-align: top; }\n"
    "</style>\n";

int Fail(const QString &text)
{
    std::fprintf(stderr, "progkv717-manual: %s\n", qPrintable(text));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 3)
        return Fail(QStringLiteral("usage: progkv717-manual MANUAL.md OUT.html"));
    QFile in(arguments.at(1));
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("%1: %2").arg(in.fileName(), in.errorString()));
    const QString markdown = QString::fromUtf8(in.readAll());

    QTextDocument document;
    document.setMarkdown(markdown);
    // The first heading names the page.
    const QRegularExpressionMatch heading = QRegularExpression(QStringLiteral("^# (.+)$"),
                                                                QRegularExpression::MultilineOption).match(markdown);
    document.setMetaInformation(QTextDocument::DocumentTitle, heading.captured(1));

    QString html = document.toHtml();
    html.replace(QRegularExpression(QStringLiteral("<body style=\"[^\"]*\">")), QStringLiteral("<body>"));
    // A code block comes out as one paragraph per line in a quoted 'monospace', which a
    // browser takes for a font's name: the lines become one preformatted block again.
    html.replace(QRegularExpression(QStringLiteral("<p style=\"[^\"]*\"><span style=\" font-family:'monospace';\">(.*)</span></p>")),
                 QStringLiteral("<pre>\\1</pre>"));
    html.replace(QStringLiteral("</pre>\n<pre>"), QStringLiteral("\n"));
    html.replace(QStringLiteral("font-family:'monospace'"), QStringLiteral("font-family:monospace"));
    html.replace(QStringLiteral("</head>"), QString::fromLatin1(PageStyle) + QStringLiteral("</head>"));
    html.replace(QStringLiteral("<html>"), QStringLiteral("<html lang=\"ru\">"));

    QFile out(arguments.at(2));
    if (!out.open(QIODevice::WriteOnly) || out.write(html.toUtf8()) < 0 || !out.flush())
        return Fail(QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
    return 0;
}
