#pragma once

// Reads a document page (the object card, a series report) back as its reader sees it.

#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

namespace kv717::test {

/// What a reader of the page sees: its title, every table row as its cells' texts
/// (line breaks as '\n'), and whether it parsed as well-formed markup.
struct ReadPage {
    QString title;
    QString heading;
    QList<QStringList> rows;
    QStringList paragraphs;
    QString error;

    /// The first row whose first cell is text.
    QStringList RowStartingWith(const QString &text) const
    {
        for (const QStringList &row : rows) {
            if (row.value(0) == text)
                return row;
        }
        return {};
    }
    /// The last cell of that row: a zone's name.
    QString LastCell(const QString &text) const { return RowStartingWith(text).value(RowStartingWith(text).size() - 1); }
    /// The label-value row of the fields table.
    QString Field(const QString &label) const { return RowStartingWith(label).value(1); }
};

inline ReadPage Read(const QString &html)
{
    ReadPage page;
    QXmlStreamReader xml(html);
    QString *text = nullptr;
    QString cell;
    QStringList row;
    QString paragraph;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement:
            if (xml.name() == QLatin1String("title"))
                text = &page.title;
            else if (xml.name() == QLatin1String("h1"))
                text = &page.heading;
            else if (xml.name() == QLatin1String("p"))
                text = &paragraph;
            else if (xml.name() == QLatin1String("tr"))
                row.clear();
            else if (xml.name() == QLatin1String("td") || xml.name() == QLatin1String("th"))
                text = &cell;
            else if (xml.name() == QLatin1String("br") && text)
                *text += QLatin1Char('\n');
            break;
        case QXmlStreamReader::Characters:
            if (text)
                *text += xml.text();
            break;
        case QXmlStreamReader::EndElement:
            if (xml.name() == QLatin1String("td") || xml.name() == QLatin1String("th")) {
                row << cell;
                cell.clear();
            } else if (xml.name() == QLatin1String("tr")) {
                page.rows << row;
            } else if (xml.name() == QLatin1String("p")) {
                page.paragraphs << paragraph;
                paragraph.clear();
            }
            if (QStringList{"title", "h1", "p", "td", "th"}.contains(xml.name().toString()))
                text = nullptr;
            break;
        default:
            break;
        }
    }
    if (xml.hasError())
        page.error = xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber());
    return page;
}

} // namespace kv717::test
