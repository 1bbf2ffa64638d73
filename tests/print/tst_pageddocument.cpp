#include "documents/CardDocument.h"
#include "model/ImageLayout.h"
#include "model/ProgramState.h"
#include "print/PagedDocument.h"
#include "series/SeriesReport.h"

#include <QBuffer>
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
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    return int(QString::fromLatin1(pdf).count(page));
}

/// A ZC8 card as an installer fills it in: the site and its named zones.
ProgramState NamedZc8(int expanderMask, int namedZones)
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717ZC8"));
    state.Image(layout::ExpanderMask) = quint8(expanderMask);
    state.Card.SetField(CardField::Name, QStringLiteral("Склад \"Север\""));
    state.Card.SetField(CardField::Address, QStringLiteral("ул. Заводская, 12"));
    state.Card.SetField(CardField::Notes, QStringLiteral("Ключ у охраны.\nКод не менять."));
    for (int zone = 1; zone <= namedZones; ++zone)
        state.Card.SetZoneName(zone, QStringLiteral("Помещение %1").arg(zone));
    return state;
}

QString Html(const ProgramState &state)
{
    return CardDocumentHtml({state.Model(), state.ConfigImage(), state.Card, QDate(2026, 12, 16), 3});
}

} // namespace

class TestPagedDocument : public QObject {
    Q_OBJECT
private slots:
    void pages_data();
    void pages();
    void seriesTableKeepsNamesWhole();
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
    QCOMPARE(pages == 1, onePage);

    QBuffer again;
    again.open(QIODevice::WriteOnly);
    QPdfWriter writer(&again);
    writer.setResolution(300);
    SetDocumentPage(writer);
    QCOMPARE(PaintDocument(writer, html), pages);
}

void TestPagedDocument::seriesTableKeepsNamesWhole()
{
    // Number, time, port, version and model lay out on A4 with no line breaks but
    // their own, beside long details and journal entries.
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717LD"));
    SeriesDevice device;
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
    for (QTextFrame *frame : document.rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            devices = table;
    }
    QVERIFY(devices);
    QCOMPARE(devices->columns(), 8);
    QCOMPARE(devices->rows(), 4);  // caption, heads, two devices
    for (int row = 1; row < devices->rows(); ++row) {
        for (int column = 0; column < 5; ++column) {
            const QTextTableCell cell = devices->cellAt(row, column);
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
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

QTEST_MAIN(TestPagedDocument)
#include "tst_pageddocument.moc"
