#include "model/SettledImage.h"

#include <QtTest>

class TestSettledImage : public QObject {
    Q_OBJECT
private slots:
    void seesEditsAndModel();
};

void TestSettledImage::seesEditsAndModel()
{
    kv717::ProgramState state;
    QVERIFY(kv717::LoadDefaultImage(state, QStringLiteral("KV717ZH8")));
    kv717::SettledImage settled;
    QVERIFY(settled.Differs(state));
    settled.Settle(state);
    QVERIFY(!settled.Differs(state));
    state.Image(22) ^= 0x01;
    QVERIFY(settled.Differs(state));
    state.Image(22) ^= 0x01;
    QVERIFY(!settled.Differs(state));
    // The same bytes under another model are another configuration.
    state.CurrentDevice = QStringLiteral("KV717Q8");
    QVERIFY(settled.Differs(state));
}

QTEST_APPLESS_MAIN(TestSettledImage)
#include "tst_settledimage.moc"
