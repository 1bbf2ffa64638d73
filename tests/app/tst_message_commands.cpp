// A message box's command lines: the port-permission box shows each command and
// the udev rule whole on its line, to be copied as it is.

#include "app/dialogs/MessageBox.h"

#include "link/PortDiagnosis.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>

// Opens a real message box on a port error and checks that its command lines are neither wrapped
// nor altered. A timer callback runs while the box is open, records the label's width, the width
// each command needs and the label's plain text, then closes the box. The comparisons come
// afterwards, on those recorded values.
class MessageCommandsTest : public QObject {
    Q_OBJECT

private slots:
    void commandsAreNotWrapped();
};

void MessageCommandsTest::commandsAreNotWrapped()
{
    const QString indent = QLatin1String(kv717::CommandIndent);
    const QString rule = kv717::UdevMatch(QStringLiteral("ttyUSB0"), kv717::UsbId{0x0403, 0x6001})
                         + QStringLiteral(", GROUP=\"dialout\", MODE=\"0660\"");
    const QStringList commands{rule, QStringLiteral("sudo usermod -aG dialout $USER")};
    kv717::UserMessage message{QStringLiteral("Невозможно открыть последовательный порт."),
                               QStringLiteral("Ошибка открытия порта"), kv717::MessageIcon::Error};
    message.detail = QStringLiteral("/dev/ttyUSB0: нет доступа к порту\n"
                                    "Порт принадлежит группе root: вступать в неё небезопасно, и это не поможет.\n")
                     + indent + commands[0] + QStringLiteral("\nзатем добавьте себя в группу командой\n") + indent
                     + commands[1];

    QStringList shown;
    QList<int> lineWidths;
    int labelWidth = 0;
    // Queued before ShowMessage because that call returns only once the box is closed; the timer
    // fires from the box's own event loop.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        // This is the object name Qt gives the informative text's label. If it is not found, the
        // box is still accepted and the empty lists fail the size check below.
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"))) {
            labelWidth = label->contentsRect().width();
            // The indent is measured too, since it takes up room on the same line.
            for (const QString &command : commands)
                lineWidths << label->fontMetrics().horizontalAdvance(indent + command);
            // What a user copies from the box: the commands with their plain spaces.
            shown = QTextDocumentFragment::fromHtml(label->text()).toPlainText().split(QLatin1Char('\n'));
        }
        box->accept();
    });
    kv717app::ShowMessage(nullptr, message);

    // Checked first because the loop indexes lineWidths by command: with nothing recorded this
    // stops at 0 against 2.
    QCOMPARE(lineWidths.size(), commands.size());
    for (int i = 0; i < commands.size(); ++i) {
        QVERIFY2(lineWidths[i] <= labelWidth,
                 qPrintable(QStringLiteral("%1 needs %2 px, the box gives %3").arg(commands[i]).arg(lineWidths[i]).arg(labelWidth)));
        // The list is searched for a whole line, so a command split in two or missing its indent
        // does not match.
        QVERIFY2(shown.contains(indent + commands[i]), qPrintable(shown.join(QLatin1Char('|'))));
    }
}

QTEST_MAIN(MessageCommandsTest)
#include "tst_message_commands.moc"
