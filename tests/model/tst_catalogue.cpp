/*
 * Checks the device catalogue row by row and the ways of finding a row: by exact id, by a typed
 * name and by device kind. Each row must sit at the position its key gives, and its factory image
 * must match the bytes cut out of a golden file. The last two slots load images into a
 * ProgramState and check what a load replaces and what it leaves alone. Several data tables are
 * built from the catalogue itself, so they grow with it.
 */
#include "CatalogueTestData.h"
#include "GoldenFiles.h"

#include "model/DeviceCatalogue.h"
#include "model/ProgramState.h"

#include <QtTest>

using namespace kv717;

namespace {

// Copies exactly ImageSize bytes, so bytes left behind a shorter image do not take part in a
// comparison.
QByteArray ImageOf(const ProgramState &state) { return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize); }

/// The factory image a golden file holds: behind the 146-byte header, '~' and 'D'.
QByteArray GoldenImage(const QString &id)
{
    // Offsets 0 to 145 are the header, 146 and 147 the two marks, so the image starts at 148. The
    // length leaves out those 148 bytes and one closing byte: a 172-byte file gives 23 bytes. An
    // empty file gives an empty image, which rows() reports.
    const QByteArray file = test::GoldenFile(id);
    return file.mid(148, file.size() - 149);
}

/// A model's caption, written out; a new row does not compile until it has its own.
const char *ExpectedCaption(ModelKey key)
{
    // There is no default case, so the compiler can point out a key that has no caption here.
    switch (key) {
    case ModelKey::ZC8:
        return "KV-717ZC8   (8 шлейфов + 8 расширителей зон)";
    case ModelKey::ZH8:
        return "KV-717ZH8   (8 шлейфов, головной прибор с передатчиком)";
    case ModelKey::Q8:
        return "KV-717Q8   (8 шлейфов, расширитель разделов)";
    case ModelKey::Q2:
        return "KV-717Q2   (2 шлейфа, расширитель разделов)";
    case ModelKey::LD:
        return "KV-717LD   (передатчик на 2 шлейфа)";
    case ModelKey::LM:
        return "KV-717LM   (передатчик на 5 шлейфов)";
    }
    Q_UNREACHABLE();
}

} // namespace

class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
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
    for (int position = 0; position < int(DeviceCatalogue().size()); ++position)
        QTest::newRow(DeviceCatalogue()[position].id) << position;
}

void TestCatalogue::rows()
{
    QFETCH(int, position);
    const DeviceModel &model = DeviceCatalogue()[position];
    QCOMPARE(int(model.key), position);
    // Compares addresses, not contents: ModelOf has to hand out the catalogue's own row, not a
    // copy.
    QCOMPARE(&ModelOf(model.key), &model);
    QCOMPARE(model.Caption(), QString::fromUtf8(ExpectedCaption(model.key)));
    QCOMPARE(CatalogueIndexOf(model.Id()), position);

    // The factory image is the one its golden file holds, written without the program.
    const QByteArray golden = GoldenImage(model.Id());
    // Checked first, so that an absent golden file is named as the cause instead of showing up as
    // a differing image.
    QVERIFY2(!golden.isEmpty(), "no golden file");
    ProgramState state;
    QVERIFY(LoadDefaultImage(state, model.Id()));
    QCOMPARE(state.CurrentDevice, model.Id());
    QCOMPARE(ImageOf(state), golden);
}

void TestCatalogue::lookupIsExactAndCaseSensitive_data()
{
    // An id is looked up exactly; a name a person types, in any letter case and with the window's hyphen.
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("named");
    QTest::newRow("first") << "KV717ZC8" << 0 << 0;
    // Taken from the end of the catalogue, so the row stays right when models are added.
    QTest::newRow("last") << DeviceCatalogue().back().Id() << int(DeviceCatalogue().size()) - 1
                          << int(DeviceCatalogue().size()) - 1;
    QTest::newRow("lower case") << "kv717zc8" << -1 << 0;
    QTest::newRow("the window's hyphen") << "KV-717ZH8" << -1 << 1;
    QTest::newRow("hyphen and mixed case") << "kv-717Zh8" << -1 << 1;
    // Neither lookup trims blanks, so both give -1.
    QTest::newRow("trailing blank") << "KV717ZC8 " << -1 << -1;
    QTest::newRow("prefix") << "KV717" << -1 << -1;
    QTest::newRow("no such model") << "KV-717ZC9" << -1 << -1;
    QTest::newRow("empty") << "" << -1 << -1;
}

void TestCatalogue::lookupIsExactAndCaseSensitive()
{
    QFETCH(QString, id);
    QFETCH(int, position);
    QFETCH(int, named);
    QCOMPARE(CatalogueIndexOf(id), position);
    QCOMPARE(FindModel(id) != nullptr, position >= 0);
    const DeviceModel *byName = FindModelByName(id);
    // The pointer's distance from the first row is its index, which works only because
    // FindModelByName returns a row inside the catalogue. Null becomes -1.
    QCOMPARE(byName ? int(byName - DeviceCatalogue().data()) : -1, named);
}

void TestCatalogue::kindLookup_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("position");
    QTest::newRow("10 head unit") << 10 << 1;
    QTest::newRow("11 Q8") << 11 << 2;
    QTest::newRow("12 Q2") << 12 << 3;
    QTest::newRow("0") << 0 << -1;
    QTest::newRow("a kind nobody has") << test::KindNobodyHas() << -1;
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
    // A fill pattern makes each byte that a load does not write recognisable.
    state.TxFrame.fill(0xAA);
    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717ZH8")));
    QCOMPARE(state.ImageSize, 23);
    QCOMPARE(state.Image(23), quint8(0xAA));  // behind the image: untouched

    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717ZC8")));
    // 167 bytes are offsets 0 to 166, so the last one is checked here.
    QCOMPARE(state.ImageSize, 167);
    QCOMPARE(state.Image(166), quint8(255));

    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717Q2")));
    QCOMPARE(state.ImageSize, 23);
    QCOMPARE(state.Image(22), quint8(0));
    QCOMPARE(state.Image(23), quint8(222));  // left from the larger image
    // The image lies behind these two bytes of the frame, so three loads have left the fill in
    // place.
    QCOMPARE(state.TxFrame[0], quint8(0xAA));
    QCOMPARE(state.TxFrame[1], quint8(0xAA));
}

void TestCatalogue::unknownIdChangesNothing()
{
    ProgramState state;
    QVERIFY(LoadDefaultImage(state, QStringLiteral("KV717LD")));
    // Byte 4 is moved off its factory value, so even a reload of the same model would be noticed
    // below.
    state.Image(4) = 3;
    // Loading uses the exact lookup, so the lower-case id is refused although a typed name would
    // match.
    QVERIFY(!LoadDefaultImage(state, QStringLiteral("kv717zc8")));
    QCOMPARE(state.CurrentDevice, QStringLiteral("KV717LD"));
    QCOMPARE(state.ImageSize, 10);
    QCOMPARE(state.Image(4), quint8(3));
}

QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
