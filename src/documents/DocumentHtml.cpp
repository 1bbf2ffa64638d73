/*
 * Assembles documents from strings, from the cell up: rows of cells go into a table, and tables go
 * into the body of a page. Plain text and finished HTML are both QString, so the caller must keep
 * them apart. Captions and titles are escaped here, but cells, column headers, rows and bodies are
 * inserted as they come and must already be HTML.
 */
#include "documents/DocumentHtml.h"

namespace kv717::document {
namespace {

// Both QTextDocument (print, PDF) and browsers read this: borders are given as
// table attributes too, for the former's sake.
constexpr char Style[] = R"(body { font-family: sans-serif; font-size: 9pt; }
h1 { font-size: 16pt; margin-bottom: 6pt; }
h2 { font-size: 12pt; margin-top: 10pt; margin-bottom: 0; }
table { border-collapse: collapse; }
table.grid th, table.grid td { border: 1px solid #808080; padding: 2px 5px; vertical-align: top; }
table.grid th { background-color: #e0e0e0; text-align: left; }
table.grid th.caption { background-color: #b8b8b8; font-size: 11pt; }
table.grid { margin-top: 6pt; }
table.fields td { padding: 1px 8px 1px 0; vertical-align: top; }
table.fields td.label { font-weight: bold; }
p.note { font-style: italic; }
table.signatures td { padding-top: 24pt; padding-right: 24pt; }
)";

/// A cell's attributes: its column's width, and no line breaks in a column of short words.
QString CellAttributes(const Column &column)
{
    // The blank in front lets the result follow the tag name directly; a width of 20 gives
    // width="20%".
    const QString width = QStringLiteral(" width=\"%1%\"").arg(column.width);
    return column.unbroken ? width + QStringLiteral(" style=\"white-space: nowrap\"") : width;
}

} // namespace

QString Html(const QString &text)
{
    // Escaping comes first, or the inserted <br/> would itself be escaped and shown as text.
    return text.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>"));
}

QString Capitalised(const QString &text) { return text.left(1).toUpper() + text.mid(1); }

QString Row(const QStringList &cells, std::span<const Column> columns)
{
    QString row = QStringLiteral("<tr>");
    // Cells pair with columns by position and the span does not check its index, so there must be
    // at least as many columns as cells. Both values go into one arg call, which leaves a "%1"
    // inside a cell's text alone; chained calls could replace it.
    for (qsizetype i = 0; i < cells.size(); ++i)
        row += QStringLiteral("<td%1>%2</td>").arg(CellAttributes(columns[std::size_t(i)]), cells[i]);
    return row + QStringLiteral("</tr>\n");
}

QString GridTable(const QString &caption, std::span<const Column> columns, const QString &rows, bool heads)
{
    // The caption is filled in last, so a "%1" or "%2" in it is not taken for a placeholder.
    QString head = QStringLiteral("<tr><th class=\"caption\" colspan=\"%1\">%2</th></tr>\n")
                       .arg(columns.size())
                       .arg(Html(caption));
    if (heads) {
        head += QStringLiteral("<tr>");
        for (const Column &column : columns)
            head += QStringLiteral("<th%1>%2</th>").arg(CellAttributes(column), QString::fromUtf8(column.header));
        head += QStringLiteral("</tr>\n");
    }
    // The rows are joined with + rather than arg, so per cent signs in widths and cell text pass
    // through untouched.
    return QStringLiteral("<table class=\"grid\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"3\">\n"
                          "<thead>")
           + head + QStringLiteral("</thead>\n<tbody>\n") + rows + QStringLiteral("</tbody></table>\n");
}

QString Page(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"ru\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>") + Html(title)
           + QStringLiteral("</title>\n<style>\n") + QString::fromUtf8(Style) + QStringLiteral("</style>\n</head>\n<body>\n")
           + body + QStringLiteral("</body>\n</html>\n");
}

} // namespace kv717::document
