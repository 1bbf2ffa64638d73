/*
 * Checks how an installer's card and a series report fall on A4 pages: how many pages they take,
 * whether short cells keep to their own lines and whether a device's row is split between pages.
 * The card test works on finished PDF bytes and counts the page objects in them; the two series
 * tests stop a step earlier, at a QTextDocument that LayOutDocument has filled, and measure its
 * tables. Both ways start from a ProgramState turned into HTML, and the writer gets its resolution
 * and page before anything is laid out or painted on it.
 */
#include "documents/CardDocument.h"
#include "model/ImageLayout.h"
#include "model/ProgramState.h"
#include "print/PagedDocument.h"
#include "series/SeriesReport.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QSet>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

using namespace kv717;

namespace {

/// The pages a PDF holds, counted by their page objects.
int PdfPages(const QByteArray &pdf)
{
    // The lookahead keeps the page tree out of the count: "/Type /Page" followed by a line break
    // or a slash matches, "/Type /Pages" does not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    // Latin-1 gives one character for each byte, so binary streams inside the PDF convert without
    // disturbing the text around them.
    return int(QString::fromLatin1(pdf).count(page));
}

/// A ZC8 card as an installer fills it in: the site and its named zones.
ProgramState NamedZc8(int expanderMask, int namedZones)
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZC8"));
    // The mask goes in after the default image, since it changes one byte of what that image has
    // laid down.
    state.Image(layout::ExpanderMask) = quint8(expanderMask);
    state.Card.SetField(CardField::Name, QStringLiteral("Склад \"Север\""));
    state.Card.SetField(CardField::Address, QStringLiteral("ул. Заводская, 12"));
    state.Card.SetField(CardField::Notes, QStringLiteral("Ключ у охраны.\nКод не менять."));
    for (int zone = 1; zone <= namedZones; ++zone)
        state.Card.SetZoneName(zone, QStringLiteral("Помещение %1").arg(zone));
    return state;
}

/// The pages (from 0) a table row's lines lie on, from its first line's top to its last's bottom.
QSet<int> PagesOfRow(const QTextDocument &document, const QTextTable &table, int row, qreal pageHeight)
{
    // A set, so a row that lies whole on one page leaves a single number however many lines and
    // columns it has.
    QSet<int> pages;
    for (int column = 0; column < table.columns(); ++column) {
        const QTextTableCell cell = table.cellAt(row, column);
        for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            const QRectF box = document.documentLayout()->blockBoundingRect(block);
            for (int n = 0; n < block.layout()->lineCount(); ++n) {
                const QTextLine line = block.layout()->lineAt(n);
                // The block's box is in document coordinates while a line's y counts from its
                // block's top; the sum is the line's place in the whole document, which the page
                // height then divides into pages.
                const qreal top = box.top() + line.y();
                // The 0.01 keeps a line that ends exactly on the page's edge from counting on the
                // next page: with pages 1000 high, a line from 980 to 1000 gives int(999.99 /
                // 1000) = 0 for its bottom, where 1000 / 1000 would give 1.
                pages << int(top / pageHeight) << int((top + line.height() - 0.01) / pageHeight);
            }
        }
    }
    return pages;
}

QString Html(const ProgramState &state)
{
    // A fixed date, not today's, keeps the HTML the same from run to run.
    return CardDocumentHtml({state.Model(), state.ConfigImage(), state.Card, QDate(2026, 12, 16), 3});
}

} // namespace

class TestPagedDocument : public QObject {
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void seriesTableKeepsNamesWhole();
    void seriesRowsStayOnOnePage();
};

void TestPagedDocument::pages_data()
{
    QTest::addColumn<int>("expanderMask");
    QTest::addColumn<int>("namedZones");
    QTest::addColumn<bool>("onePage");
    QTest::newRow("ZC8 without expanders") << 0x00 << 8 << true;
    QTest::newRow("ZC8 with every expander, 20 zones named") << 0xFF << 20 << false;
}

void TestPagedDocument::pages()
{
    // The card of a panel alone fits one A4 page; with its expanders' 64 zones it runs
    // on, and every page is numbered out of the pages the PDF really has.
    QFETCH(int, expanderMask);
    QFETCH(int, namedZones);
    QFETCH(bool, onePage);
    const QString html = Html(NamedZc8(expanderMask, namedZones));
    const QByteArray pdf = DocumentPdf(html, QStringLiteral("Карточка"));
    QVERIFY(pdf.startsWith("%PDF-"));
    const int pages = PdfPages(pdf);
    QVERIFY(pages >= 1);
    // Compared as two booleans, so the row with every expander fails if it shrinks to one page,
    // just as the row without them fails if it grows to two.
    QCOMPARE(pages == 1, onePage);

    QBuffer again;
    again.open(QIODevice::WriteOnly);
    QPdfWriter writer(&again);
    writer.setResolution(300);
    SetDocumentPage(writer);
    // The same HTML painted by hand has to report as many pages as the finished PDF holds; a total
    // that differed would put a wrong number on the pages.
    QCOMPARE(PaintDocument(writer, html), pages);
}

void TestPagedDocument::seriesTableKeepsNamesWhole()
{
    // Number, time, port, version and model lay out on A4 with no line breaks but
    // their own, beside long details and journal entries.
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717LD"));
    SeriesDevice device;
    // Three digits in the number and the version and a two-digit port make the narrow columns
    // wide, while the long details and entry name compete with them for the page's width.
    device.number = 120;
    device.time = QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30));
    device.port = QStringLiteral("/dev/ttyUSB10");
    device.version = 255;
    device.model = QStringLiteral("KV717ZH8");
    device.outcome = SeriesOutcome::NoAnswer;
    device.details = {QStringLiteral("замолчал во время записи: в нём может быть прежняя или новая конфигурация")};
    device.replacedEntry = QStringLiteral("2026-12-17 10-20-29.123 KV717ZH8 replaced.cf8");
    const QString html = SeriesReportHtml({{state.Model(), state.ConfigImage(), state.Card, QDate(2026, 12, 17), std::nullopt},
                                           {device, device}, {}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    SetDocumentPage(writer);
    QTextDocument document;
    LayOutDocument(document, writer, html);

    QTextTable *devices = nullptr;
    // The search looks at tables directly under the root frame and keeps the last one it meets.
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            devices = table;
    }
    QVERIFY(devices);
    QCOMPARE(devices->columns(), 8);
    QCOMPARE(devices->rows(), 4);  // caption, heads, two devices
    for (int row = 1; row < devices->rows(); ++row) {
        // Columns 0 to 4 are number, time, port, version and model; the wider ones after them may
        // wrap. Row 1 is included, so the heads must keep their lines as well.
        for (int column = 0; column < 5; ++column) {
            const QTextTableCell cell = devices->cellAt(row, column);
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                // A break inside a paragraph is held as a line separator character, so a cell text
                // with one separator should lay out in two lines; a third would mean the column
                // was too narrow.
                const int ownBreaks = int(block.text().count(QChar::LineSeparator));
                QVERIFY2(block.layout()->lineCount() == ownBreaks + 1,
                         qPrintable(QStringLiteral("row %1, column %2: \"%3\" in %4 lines")
                                        .arg(row)
                                        .arg(column)
                                        .arg(block.text())
                                        .arg(block.layout()->lineCount())));
            }
        }
    }
}

void TestPagedDocument::seriesRowsStayOnOnePage()
{
    // A report of many devices, each with a few lines of details, runs over several pages:
    // no device's row starts on one page and ends on the next.
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717LD"));
    QList<SeriesDevice> devices;
    for (int number = 1; number <= 60; ++number) {
        SeriesDevice device;
        device.number = number;
        device.time = QDateTime(QDate(2026, 12, 17), QTime(10, 20, 30));
        device.port = QStringLiteral("/dev/ttyUSB0");
        device.model = QStringLiteral("KV717LD");
        device.outcome = SeriesOutcome::EchoDiffers;
        // The rows differ in height, from one detail line (number 5) to five (number 4), so the
        // page edges meet the rows at varying places.
        for (int line = 0; line < 1 + number % 5; ++line)
            device.details << QStringLiteral("Шлейф %1: тип: было «входная», стало «тревожная»").arg(line + 1);
        devices << device;
    }
    const QString html = SeriesReportHtml({{state.Model(), state.ConfigImage(), state.Card, QDate(2026, 12, 17), std::nullopt},
                                           devices, {}});
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(300);
    SetDocumentPage(writer);
    QTextDocument document;
    // The height of this body is the page height that PagesOfRow divides by, so it must come from
    // the same layout as the table measured.
    const QSizeF body = LayOutDocument(document, writer, html);
    // On fewer pages hardly a row would come near an edge, and the check below would prove little.
    QVERIFY(document.pageCount() >= 3);

    // The table may go on in copies of itself, each with its heads, one per page.
    int rows = 0;
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        auto *table = qobject_cast<QTextTable *>(frame);
        // The caption in the first cell tells the devices' table, and its copies, from other
        // tables of the report.
        if (!table || table->cellAt(0, 0).firstCursorPosition().block().text() != QStringLiteral("Приборы серии"))
            continue;
        // Two header rows, the caption and the heads; the devices therefore start at row 2 in each
        // copy.
        QCOMPARE(table->format().headerRowCount(), 2);
        for (int row = 2; row < table->rows(); ++row, ++rows) {
            const QList<int> pages = PagesOfRow(document, *table, row, body.height()).values();
            QVERIFY2(pages.size() == 1, qPrintable(QStringLiteral("device %1 on %2 pages from %3")
                                                       .arg(table->cellAt(row, 0).firstCursorPosition().block().text())
                                                       .arg(pages.size())
                                                       .arg(*std::min_element(pages.cbegin(), pages.cend()) + 1)));
        }
    }
    // Counted over all the copies: a device dropped or repeated where the table goes on to a new
    // page shows up here.
    QCOMPARE(rows, 60);
}

// Text layout needs fonts, hence the test main that sets up a GUI application when Qt GUI is
// linked.
QTEST_MAIN(TestPagedDocument)
#include "tst_pageddocument.moc"
