// The report of a series: the configuration's card at the top, then the devices as
// the record keeps them, every text escaped.

#include "DocumentPage.h"

#include "model/ProgramState.h"
#include "series/SeriesReport.h"

#include <QTest>

using namespace kv717;
using namespace kv717::test;

namespace {

// The name holds a double quote, angle brackets and an ampersand, the characters HTML treats
// specially. A report that left them raw, or escaped them twice, would not read back equal to this
// string.
const QString Quoted = QStringLiteral("Склад \"Север\" <1> & Ко");

// Derives the columns from number with different shifts, so that swapped columns show: number 1
// gives the time 10:01:05, port COM5 and version 2. Keep number to one digit, because the entry
// names put a fixed 0 before it.
SeriesDevice Device(int number, SeriesOutcome outcome, const QStringList &details = {})
{
    SeriesDevice device;
    device.number = number;
    device.time = QDateTime(QDate(2026, 12, 17), QTime(10, number, 5));
    device.port = QStringLiteral("COM%1").arg(number + 4);
    device.version = number + 1;
    device.model = QStringLiteral("KV717LD");
    device.outcome = outcome;
    device.details = details;
    // Other outcomes leave both entries empty, and their last cell in the report is then expected
    // to be empty.
    if (outcome == SeriesOutcome::Written) {
        device.replacedEntry = QStringLiteral("/j/2026-12-17 10-0%1-04 KV717LD replaced.cf8").arg(number);
        device.writtenEntry = QStringLiteral("/j/2026-12-17 10-0%1-05 KV717LD written.cf8").arg(number);
    }
    return device;
}

} // namespace

class TestSeriesReport : public QObject {
    Q_OBJECT
private slots:
    void cardThenDevices();
};

void TestSeriesReport::cardThenDevices()
{
    ProgramState state;
    LoadDefaultImage(state, QStringLiteral("KV717LD"));
    state.Card.SetField(CardField::Name, Quoted);
    // Two of the four outcomes are Written, which is where the count "2 из 4" below comes from.
    // EchoDiffers is not counted, although its result text also begins with "записан".
    const SeriesReportSource source{{state.Model(), state.ConfigImage(), state.Card, QDate(2026, 12, 17), std::nullopt},
                                    {Device(1, SeriesOutcome::Written),
                                     Device(2, SeriesOutcome::OtherModel, {QStringLiteral("KV717ZH8")}),
                                     Device(3, SeriesOutcome::EchoDiffers, {QStringLiteral("a < b"), QStringLiteral("c")}),
                                     Device(4, SeriesOutcome::Written)},
                                    {}};
    const ReadPage page = Read(SeriesReportHtml(source));
    QVERIFY2(page.error.isEmpty(), qPrintable(page.error));
    QCOMPARE(page.title, QStringLiteral("Отчёт о записи серии: ") + Quoted);
    QCOMPARE(page.heading, QStringLiteral("Отчёт о записи серии"));
    QCOMPARE(page.paragraphs.value(0), QStringLiteral("Записано и проверено: 2 из 4."));
    // The card of what was written, as the object card shows it.
    QCOMPARE(page.Field(QStringLiteral("Название")), Quoted);

    const QStringList head{"№", "Время", "Порт", "Версия", "Модель", "Результат", "Подробности", "Записи журнала"};
    const qsizetype headAt = page.rows.indexOf(head);
    // indexOf gives -1 when the header row is missing and 0 when no row stands before it, so this
    // asks for the header and for card rows above it.
    QVERIFY(headAt > 0);
    // Takes every row to the end of the page, so a surplus row after the devices fails the
    // comparison too.
    const QList<QStringList> devices = page.rows.mid(headAt + 1);
    // Entries appear as bare file names without their folder, and several details or entries share
    // one cell, one to a line.
    QCOMPARE(devices, (QList<QStringList>{
                          {"1", "17.12.2026\n10:01:05", "COM5", "2", "KV717LD", "записан", "",
                           "2026-12-17 10-01-04 KV717LD replaced.cf8\n2026-12-17 10-01-05 KV717LD written.cf8"},
                          {"2", "17.12.2026\n10:02:05", "COM6", "3", "KV717LD", "другой тип прибора", "KV717ZH8", ""},
                          {"3", "17.12.2026\n10:03:05", "COM7", "4", "KV717LD", "записан, ответ отличается", "a < b\nc", ""},
                          {"4", "17.12.2026\n10:04:05", "COM8", "5", "KV717LD", "записан", "",
                           "2026-12-17 10-04-04 KV717LD replaced.cf8\n2026-12-17 10-04-05 KV717LD written.cf8"},
                      }));
}

QTEST_GUILESS_MAIN(TestSeriesReport)
#include "tst_seriesreport.moc"
