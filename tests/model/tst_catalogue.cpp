#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QtTest>

using namespace kv717;

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (int v : values)
        bytes.append(char(v));
    return bytes;
}

QByteArray ImageOf(const ProgramState &state) { return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize); }

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void zc8DefaultImage();
    void lookupIsExactAndCaseSensitive_data();
    void lookupIsExactAndCaseSensitive();
    void kindLookup_data();
    void kindLookup();
    void loadingSwitchesSizeAndLeavesTheRest();
    void unknownIdChangesNothing();
};

void TestCatalogue::rows_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QByteArray>("image");

    const QByteArray eightLoop = Bytes({8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 2, 15, 131, 4, 131, 4, 0, 0});
    const QByteArray transmitter = Bytes({8, 5, 45, 0, 1, 0, 0, 0, 0, 0});
    QTest::newRow("ZH8") << 1 << "KV717ZH8" << "KV-717ZH8   (8 шлейфов, головной прибор с передатчиком)" << eightLoop;
    QTest::newRow("Q8") << 2 << "KV717Q8" << "KV-717Q8   (8 шлейфов, расширитель разделов)" << eightLoop;
    QTest::newRow("Q2") << 3 << "KV717Q2" << "KV-717Q2   (2 шлейфа, расширитель разделов)"
                        << Bytes({8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 1, 15, 1, 16, 131, 4, 0, 0});
    QTest::newRow("LD") << 4 << "KV717LD" << "KV-717LD   (передатчик на 2 шлейфа)" << transmitter;
    QTest::newRow("LM") << 5 << "KV717LM" << "KV-717LM   (передатчик на 5 шлейфов)" << transmitter;
}

void TestCatalogue::rows()
{
    QFETCH(int, position);
    QFETCH(QString, id);
    QFETCH(QString, caption);
    QFETCH(QByteArray, image);

    const DeviceModel &model = DeviceCatalogue()[position];
    QCOMPARE(model.Id(), id);
    QCOMPARE(model.Caption(), caption);
    QCOMPARE(CatalogueIndexOf(id), position);

    ProgramState state;
    QVERIFY(LoadDefaultImage(state, id));
    QCOMPARE(state.CurrentDevice, id);
    QCOMPARE(ImageOf(state), image);
}

void TestCatalogue::zc8DefaultImage()
{
    QCOMPARE(DeviceCatalogue()[0].Caption(), QStringLiteral("KV-717ZC8   (8 шлейфов + 8 расширителей зон)"));
    ProgramState state;
    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717ZC8")));
    QCOMPARE(state.ImageSize, 167);
    const QByteArray image = ImageOf(state);
    QCOMPARE(image.left(22), Bytes({8, 5, 45, 0, 7, 23, 19, 6, 21, 6, 21, 5, 20, 5, 20, 2, 15, 131, 4, 131, 4, 0}));
    for (int i = 22; i < 150; i += 2) {
        QCOMPARE(quint8(image[i]), quint8(0));
        QCOMPARE(quint8(image[i + 1]), quint8(222));
    }
    QCOMPARE(quint8(image[150]), quint8(0));
    QCOMPARE(image.mid(151), QByteArray(16, char(255)));
}

void TestCatalogue::lookupIsExactAndCaseSensitive_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("position");
    QTest::newRow("first") << "KV717ZC8" << 0;
    QTest::newRow("last") << "KV717LM" << 5;
    QTest::newRow("lower case") << "kv717zc8" << -1;
    QTest::newRow("trailing blank") << "KV717ZC8 " << -1;
    QTest::newRow("prefix") << "KV717" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestCatalogue::lookupIsExactAndCaseSensitive()
{
    QFETCH(QString, id);
    QFETCH(int, position);
    QCOMPARE(CatalogueIndexOf(id), position);
    QCOMPARE(FindModel(id) != nullptr, position >= 0);
}

void TestCatalogue::kindLookup_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("position");
    QTest::newRow("10 head unit") << 10 << 1;
    QTest::newRow("11 Q8") << 11 << 2;
    QTest::newRow("12 Q2") << 12 << 3;
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("13") << 13 << -1;
    QTest::newRow("-1 is no kind") << -1 << -1;
    QTest::newRow("255") << 255 << -1;
}

void TestCatalogue::kindLookup()
{
    QFETCH(int, kind);
    QFETCH(int, position);
    QCOMPARE(CatalogueIndexOfKind(kind), position);
}

void TestCatalogue::loadingSwitchesSizeAndLeavesTheRest()
{
    ProgramState state;
    state.TxFrame.fill(0xAA);
    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717ZH8")));
    QCOMPARE(state.ImageSize, 23);
    QCOMPARE(state.Image(23), quint8(0xAA));  // behind the image: untouched

    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717ZC8")));
    QCOMPARE(state.ImageSize, 167);
    QCOMPARE(state.Image(166), quint8(255));

    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717Q2")));
    QCOMPARE(state.ImageSize, 23);
    QCOMPARE(state.Image(22), quint8(0));
    QCOMPARE(state.Image(23), quint8(222));  // left from the larger image
    QCOMPARE(state.TxFrame[0], quint8(0xAA));
    QCOMPARE(state.TxFrame[1], quint8(0xAA));
}

void TestCatalogue::unknownIdChangesNothing()
{
    ProgramState state;
    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717LD")));
    state.Image(4) = 3;
    QVERIFY(!LoadDefaultImage(state, QStringLiteral("kv717zc8")));
    QCOMPARE(state.CurrentDevice, QStringLiteral("KV717LD"));
    QCOMPARE(state.ImageSize, 10);
    QCOMPARE(state.Image(4), quint8(3));
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
