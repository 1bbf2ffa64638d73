#include "print/PagedDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

namespace kv717 {
namespace {

constexpr int BodyPointSize = 9;
constexpr int FooterPointSize = 8;
constexpr int PdfResolution = 300;
const QMarginsF PageMargins(18, 15, 15, 12);  // millimetres; the left one leaves room for a binder

QFont FontOfSize(int pointSize)
{
    QFont font;
    font.setPointSize(pointSize);
    return font;
}

QString PageNumberText(int page, int pages) { return QStringLiteral("Страница %1 из %2").arg(page).arg(pages); }

// A row longer than this share of a page is let break: moved on, it would break again.
constexpr qreal WholeRowShare = 0.5;

/// The tables of frame and of the frames in it, in the order their tags open in the HTML.
void CollectTables(QTextFrame *frame, QList<QTextTable *> &tables)
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            tables << table;
        CollectTables(child, tables);
    }
}

/// The top of a table row's first line and the bottom of its last, on the whole document.
std::pair<qreal, qreal> RowExtent(const QTextDocument &document, const QTextTable &table, int row)
{
    qreal top = std::numeric_limits<qreal>::max();
    qreal bottom = std::numeric_limits<qreal>::lowest();
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            const QTextLayout *layout = block.layout();
            if (!block.isValid() || !layout || layout->lineCount() == 0)
                continue;
            const qreal blockTop = document.documentLayout()->blockBoundingRect(block).top();
            top = std::min(top, blockTop + layout->lineAt(0).y());
            const QTextLine last = layout->lineAt(layout->lineCount() - 1);
            bottom = std::max(bottom, blockTop + last.y() + last.height());
        }
    }
    return {top, bottom};
}

/// The first body row of a table that starts on one page and ends on another: its table's
/// place among the tables and its row. Nothing when every row is whole.
std::optional<std::pair<int, int>> RowAcrossPages(const QTextDocument &document, qreal pageHeight)
{
    QList<QTextTable *> tables;
    CollectTables(document.rootFrame(), tables);
    for (int t = 0; t < tables.size(); ++t) {
        const QTextTable &table = *tables[t];
        for (int row = table.format().headerRowCount(); row < table.rows(); ++row) {
            const auto [top, bottom] = RowExtent(document, table, row);
            if (top > bottom || bottom - top > WholeRowShare * pageHeight)
                continue;
            // A hair's overlap is rounding, not a line on the next page.
            if (int(top / pageHeight) != int((bottom - 0.5) / pageHeight))
                return std::pair{t, row};
        }
    }
    return std::nullopt;
}

const QString PageBreak = QStringLiteral(" style=\"page-break-before: always\"");

/// What BreakBeforeRow made: the text, and where in it the part that starts a page begins.
struct Broken {
    QString html;
    qsizetype pageStart = -1;  ///< -1: nothing was cut
};

/// html with its table number `table` (by the order the tags open) cut before row `row`:
/// the rows from there on go into a copy of the table, with its heads, that starts a page.
/// The first row after the heads moves the whole table on instead.
Broken BreakBeforeRow(const QString &html, int table, int row, int headRows)
{
    qsizetype open = -1;
    for (int t = 0; t <= table; ++t) {
        open = html.indexOf(QLatin1String("<table"), open + 1);
        if (open < 0)
            return {html};
    }
    const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), open);
    qsizetype rowAt = tagEnd;
    for (int r = 0; r <= row && rowAt >= 0; ++r)
        rowAt = html.indexOf(QLatin1String("<tr"), rowAt + 1);
    if (tagEnd < 0 || rowAt < 0)
        return {html};
    QString broken = html;
    if (row == headRows)
        return {broken.insert(open + 6, PageBreak), open};
    const qsizetype headStart = html.indexOf(QLatin1String("<thead"), tagEnd);
    const qsizetype headEnd = html.indexOf(QLatin1String("</thead>"), tagEnd);
    const bool hasHead = headStart >= 0 && headEnd >= 0 && headEnd < rowAt;
    const qsizetype bodyStart = html.indexOf(QLatin1String("<tbody"), tagEnd);
    const bool hasBody = bodyStart >= 0 && bodyStart < rowAt;
    QString copy = QStringLiteral("<table") + PageBreak + html.mid(open + 6, tagEnd - open - 5) + QLatin1Char('\n');
    if (hasHead)
        copy += html.mid(headStart, headEnd + 8 - headStart) + QLatin1Char('\n');
    if (hasBody)
        copy += QStringLiteral("<tbody>\n");
    const QString close = hasBody ? QStringLiteral("</tbody></table>\n") : QStringLiteral("</table>\n");
    return {broken.insert(rowAt, close + copy), rowAt + close.size()};
}

/// Rows of the first table measured at a time: a page or two of a series' devices.
constexpr int RowsMeasured = 64;

/// The part of a document still to be measured, as a text of its own: it starts a page
/// (no break needed before it), and holds its first table's first `rows` rows only.
std::pair<QString, bool> MeasuredPart(const QString &rest, int rows)
{
    QString part = rest.startsWith(QStringLiteral("<table") + PageBreak) ? QStringLiteral("<table") + rest.mid(6 + PageBreak.size())
                                                                          : rest;
    const qsizetype open = part.indexOf(QLatin1String("<table"));
    qsizetype end = open < 0 ? -1 : part.indexOf(QLatin1String("<tbody"), open);
    for (int r = 0; r < rows && end >= 0; ++r)
        end = part.indexOf(QLatin1String("</tr>"), end + 1);
    const qsizetype tableEnd = open < 0 ? -1 : part.indexOf(QLatin1String("</table>"), open);
    if (end < 0 || tableEnd < 0 || end > tableEnd)
        return {part, false};
    return {part.left(end + 5) + QStringLiteral("</tbody></table>\n"), true};
}

} // namespace

void SetDocumentPage(QPagedPaintDevice &device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, PageMargins,
                                     QPageLayout::Millimeter));
}

QSizeF LayOutDocument(QTextDocument &document, QPagedPaintDevice &device, const QString &html)
{
    // Point sizes are taken in the device's resolution, not the screen's.
    document.documentLayout()->setPaintDevice(&device);
    document.setDefaultFont(FontOfSize(BodyPointSize));
    document.setDocumentMargin(0);
    const qreal footerHeight = 2 * QFontMetricsF(FontOfSize(FooterPointSize), &device).height();
    const QSizeF body(device.width(), device.height() - footerHeight);
    // A page size makes the layout break between lines, but a table row's cells break
    // each on its own: a row that would run over a page's foot starts the next page.
    const auto layOut = [&](const QString &text) {
        document.setHtml(text);
        document.setPageSize(body);
        // The layout is made as far as it is asked for: all of it, before its rows are measured.
        document.documentLayout()->documentSize();
    };
    // What comes before the body (the style) is laid out with every part; each part
    // cut off starts a page, so it is measured alone, a few rows at a time.
    const qsizetype bodyTag = html.indexOf(QLatin1String("<body"));
    const qsizetype bodyStart = bodyTag < 0 ? 0 : html.indexOf(QLatin1Char('>'), bodyTag) + 1;
    const QString prefix = html.left(bodyStart);
    QString fixed = prefix;
    QString rest = html.mid(bodyStart);
    int rows = RowsMeasured;
    for (int measures = 0; measures <= html.size(); ++measures) {
        const auto [part, cut] = MeasuredPart(rest, rows);
        layOut(prefix + part);
        const auto across = RowAcrossPages(document, body.height());
        if (!across) {
            if (!cut)
                break;
            rows *= 2;
            continue;
        }
        QList<QTextTable *> tables;
        CollectTables(document.rootFrame(), tables);
        const Broken broken = BreakBeforeRow(rest, across->first, across->second,
                                             tables[across->first]->format().headerRowCount());
        // A part that starts a page already cannot move on.
        if (broken.pageStart <= 0)
            break;
        fixed += broken.html.left(broken.pageStart);
        rest = broken.html.mid(broken.pageStart);
        rows = RowsMeasured;
    }
    layOut(fixed + rest);
    return body;
}

int PaintDocument(QPagedPaintDevice &device, const QString &html)
{
    QTextDocument document;
    const QSizeF body = LayOutDocument(document, device, html);
    const qreal footerHeight = device.height() - body.height();
    const QFont footerFont = FontOfSize(FooterPointSize);
    const int pages = document.pageCount();

    QPainter painter;
    if (!painter.begin(&device))
        return 0;
    for (int page = 0; page < pages; ++page) {
        // The device starts on its first page, so a new one is asked for from the second on.
        if (page > 0 && !device.newPage())
            return 0;
        painter.save();
        // With a body 3000 units high, page index 2 is moved up by 6000 and clipped to 6000 to
        // 9000, so its neighbours stay hidden.
        painter.translate(0, -page * body.height());
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(QPointF(0, page * body.height()), body);
        painter.setClipRect(context.clip);
        document.documentLayout()->draw(&painter, context);
        // Drops the shift and the clip, which would otherwise hide the footer below the body.
        painter.restore();

        painter.setFont(footerFont);
        painter.drawText(QRectF(0, body.height(), body.width(), footerHeight), Qt::AlignRight | Qt::AlignBottom,
                         PageNumberText(page + 1, pages));
    }
    return painter.end() ? pages : 0;
}

QByteArray DocumentPdf(const QString &html, const QString &title)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("progkv717"));
        // Set before the layout, which measures in device units.
        writer.setResolution(PdfResolution);
        SetDocumentPage(writer);
        PaintDocument(writer, html);
    }
    return buffer.data();
}

} // namespace kv717
