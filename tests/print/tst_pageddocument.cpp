#include "files/CardDocument.h"
#include "model/ImageLayout.h"
#include "model/ProgramState.h"
#include "print/PagedDocument.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTest>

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

QTEST_MAIN(TestPagedDocument)
#include "tst_pageddocument.moc"
