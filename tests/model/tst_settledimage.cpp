/*
 * Checks when a settled image reports a program state as changed. Both tests load a default image,
 * record it with Settle, then edit the state and ask Differs again. The comparison covers the
 * image bytes, the current device and the card's texts, and undoing an edit makes the two equal
 * again.
 */
#include "model/SettledImage.h"

#include <QtTest>

class TestSettledImage : public QObject {
    Q_OBJECT
private slots:
    void seesEditsAndModel();
    void seesCardEdits();
};

void TestSettledImage::seesEditsAndModel()
{
    kv717::ProgramState state;
    QVERIFY(kv717::LoadDefaultImage(state, QStringLiteral("KV717ZH8")));
    kv717::SettledImage settled;
    // Before the first Settle there is nothing to match, so even an untouched default state
    // differs.
    QVERIFY(settled.Differs(state));
    settled.Settle(state);
    QVERIFY(!settled.Differs(state));
    state.Image(22) ^= 0x01;
    QVERIFY(settled.Differs(state));
    // XOR with the same mask flips bit 0 back, which restores the byte whatever its default was.
    state.Image(22) ^= 0x01;
    QVERIFY(!settled.Differs(state));
    // The same bytes under another model are another configuration.
    state.CurrentDevice = QStringLiteral("KV717Q8");
    QVERIFY(settled.Differs(state));
}

void TestSettledImage::seesCardEdits()
{
    kv717::ProgramState state;
    QVERIFY(kv717::LoadDefaultImage(state, QStringLiteral("KV717ZC8")));
    state.Card.SetZoneName(19, QStringLiteral("Коридор"));
    kv717::SettledImage settled;
    settled.Settle(state);
    state.Card.SetField(kv717::CardField::Address, QStringLiteral("ул. Садовая, 5"));
    QVERIFY(settled.Differs(state));
    state.Card.SetField(kv717::CardField::Address, {});
    QVERIFY(!settled.Differs(state));
    // A zone renamed, or its name cleared, is an edit like any other.
    state.Card.SetZoneName(19, QStringLiteral("Кухня"));
    QVERIFY(settled.Differs(state));
    // The settled name was not empty, so clearing it does not return to the settled state.
    state.Card.SetZoneName(19, {});
    QVERIFY(settled.Differs(state));
}

QTEST_APPLESS_MAIN(TestSettledImage)
#include "tst_settledimage.moc"
