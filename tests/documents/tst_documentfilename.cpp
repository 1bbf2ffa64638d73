/*
 * Feeds texts to DocumentFileName with the extension ".pdf" and the fallback "Карточка", and
 * compares the complete file name that comes back. The rows cover replaced, dropped and trimmed
 * characters, device names and texts of which nothing is left.
 */
#include "documents/DocumentFileName.h"

#include <QtTest>

using namespace kv717;

class TestDocumentFileName : public QObject {
    Q_OBJECT
private slots:
    void names_data();
    void names();
};

void TestDocumentFileName::names_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "Склад Восток" << "Склад Восток.pdf";
    // A straight quote opens or closes by its position: at the start, after a blank or after "("
    // it becomes «, after a word ».
    QTest::newRow("quoted word") << "Склад \"Восток\"" << "Склад «Восток».pdf";
    QTest::newRow("quote at start") << "\"Восток\" склад" << "«Восток» склад.pdf";
    QTest::newRow("quote in brackets") << "ООО (\"Ромашка\")" << "ООО («Ромашка»).pdf";
    QTest::newRow("nested guillemets kept") << "ТЦ «Мир»" << "ТЦ «Мир».pdf";
    QTest::newRow("slashes") << "Корпус 2/1\\А" << "Корпус 2-1-А.pdf";
    QTest::newRow("colon and bar") << "Объект: склад|2" << "Объект- склад-2.pdf";
    QTest::newRow("angle brackets") << "<Склад>" << "«Склад».pdf";
    QTest::newRow("question and star go") << "Склад?*" << "Склад.pdf";
    QTest::newRow("control characters") << "Склад\tВосток\n" << "Склад Восток.pdf";
    QTest::newRow("trailing dots and blanks") << "Склад №1. . " << "Склад №1.pdf";
    QTest::newRow("device name") << "con" << "con_.pdf";
    // The underscore follows the whole text, not just "COM1", and stands before the extension.
    QTest::newRow("device name with dot") << "COM1.txt" << "COM1.txt_.pdf";
    QTest::newRow("word starting like a device") << "Console" << "Console.pdf";
    // Both characters are dropped, so the fallback replaces the text, just as for empty input.
    QTest::newRow("nothing left") << "?*" << "Карточка.pdf";
    QTest::newRow("empty") << "" << "Карточка.pdf";
}

void TestDocumentFileName::names()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QCOMPARE(DocumentFileName(text, QStringLiteral(".pdf"), QStringLiteral("Карточка")), name);
}

QTEST_GUILESS_MAIN(TestDocumentFileName)
#include "tst_documentfilename.moc"
