/*
 * Checks how settings files are written and read, byte by byte and through round trips. Helpers
 * build a file from a 146-byte header and a frame of '~', 'D', the image and its CRC-8; tests
 * change single parts of it and see what the reader accepts, refuses or reports. An object card
 * may follow the frame, and damage to it must not cost the settings. The tests share one temporary
 * folder and one path in it, which init clears before each run. The reader names the file's model
 * but does not switch to it, so Selected does that where a test needs the image's new length.
 */
#include "documents/ConfigFile.h"
#include "frame/Crc8.h"
#include "model/DeviceCatalogue.h"

#include <cerrno>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "CardBlocks.h"
#include "FileSizeLimit.h"
#include "GoldenFiles.h"
#include "WithoutPrivileges.h"

using namespace kv717;
using namespace kv717::test;

namespace {

// Takes hex pairs set apart by blanks, so that a frame can be laid out readably in a test row.
QByteArray Hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// Offsets: signature 0 to 31, family 32 to 63, id 64 to 95, zero filler 96 to 144, image size in
// the single byte 145. The frame therefore starts at 146. The id may have at most 32 bytes, or the
// fields after it would move.
QByteArray Header(const QByteArray &id, int size)
{
    return QByteArray("cf8 (Merovata Configuration Hex)") + "KV717" + QByteArray(27, ' ') + id
           + QByteArray(32 - id.size(), ' ') + QByteArray(49, '\0') + char(size);
}

/// The bytes followed by their CRC-8.
QByteArray WithCheckByte(QByteArray bytes)
{
    // The CRC covers all bytes given, start bytes included, and is worked out before the append
    // changes the array.
    return bytes.append(char(Crc8Of(reinterpret_cast<const quint8 *>(bytes.constData()), int(bytes.size()))));
}

/// A stored frame: '~', 'D', the image and its check byte.
QByteArray StoredFrame(const QByteArray &image) { return WithCheckByte(QByteArray("~D") + image); }

/// A stored frame whose check byte is 0, so a reader that pads a cut file with
/// zeros would find it intact without its last byte.
QByteArray FrameWithZeroCheckByte(int imageSize)
{
    // With the bytes before it fixed, a CRC-8 differs for each value of the last byte, so one of
    // the 256 tries gives 0 and the qFatal below is not reached.
    QByteArray image(imageSize, '\x21');
    for (int last = 0; last < 256; ++last) {
        image[imageSize - 1] = char(last);
        const QByteArray frame = StoredFrame(image);
        if (frame.endsWith('\0'))
            return frame;
    }
    qFatal("no frame with a zero check byte");
}

// The factory image as an array of its own, for comparing. The id must be a catalogue one, since
// the model found is used without a check.
QByteArray DefaultImage(const char *id)
{
    const auto image = FindModel(QString::fromLatin1(id))->defaultImage;
    return QByteArray(reinterpret_cast<const char *>(image.data()), qsizetype(image.size()));
}

/// The state with the file's model selected, as opening a file leaves it.
ProgramState Selected(ProgramState state, int modelIndex)
{
    // Changes the id and the size alone; the frame bytes loaded from the file stay as they are, so
    // ImageOf then takes the right number of them.
    state.CurrentDevice = DeviceCatalogue()[modelIndex].Id();
    state.ImageSize = DeviceCatalogue()[modelIndex].imageSize;
    return state;
}

// 172 bytes: 146 of header, 2 start bytes, 23 of image and the check byte at offset 171. The
// refusals and tolerated variations change this file at fixed offsets.
QByteArray ValidZh8File() { return Header("KV717ZH8", 23) + StoredFrame(DefaultImage("KV717ZH8")); }

ProgramState StateFor(const char *id)
{
    ProgramState state;
    // A misspelt id ends the run here, so no test goes on with a state that holds no model.
    if (!LoadDefaultImage(state, QString::fromLatin1(id)))
        qFatal("unknown model in test");
    return state;
}

// Takes ImageSize bytes, so the state's size must belong to the image in it. After a load that is
// true only once the file's model is selected.
QByteArray ImageOf(const ProgramState &state)
{
    return QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), state.ImageSize);
}

/// A card with every field, quotes, colons, escapes, a line break in the notes and two zones named.
ObjectCard FullCard()
{
    ObjectCard card;
    card.SetField(CardField::Name, QStringLiteral("Склад \"Восток\": корпус 2"));
    card.SetField(CardField::Address, QStringLiteral("г. Тверь, ул. Садовая, 5"));
    card.SetField(CardField::Account, QStringLiteral("Д-0417"));
    card.SetField(CardField::Phone, QStringLiteral("+7 (4822) 55-01-17"));
    card.SetField(CardField::Installer, QStringLiteral("Петров И. С."));
    // A real line break, then a backslash followed by the letter n, then a backslash at the very
    // end. An escaping that changed line breaks but not backslashes would mix up the first two
    // when read back.
    card.SetField(CardField::Notes, QStringLiteral("Ключ у охраны\nпуть C:\\n\\"));
    card.SetZoneName(1, QStringLiteral("Входная дверь"));
    card.SetZoneName(2, QStringLiteral("Окно кухни"));
    return card;
}

/// Serves a file's bytes and then endless filler, counting what was taken.
class EndlessFile : public QIODevice {
public:
    // Opened here, so the object can be handed to the reader at once.
    explicit EndlessFile(QByteArray start) : m_start(std::move(start)) { open(QIODevice::ReadOnly); }
    // A sequential device has no fixed size to ask for, so the reader has to stop by a limit of
    // its own.
    bool isSequential() const override { return true; }
    qint64 served() const { return m_served; }

protected:
    // Fills whatever is asked and never reports an end. QIODevice may read ahead into its buffer,
    // and that is counted too, so served() is no less than what the reader got.
    qint64 readData(char *data, qint64 maxSize) override
    {
        for (qint64 i = 0; i < maxSize; ++i, ++m_served)
            data[i] = m_served < m_start.size() ? m_start[m_served] : 'x';
        return maxSize;
    }
    // Writing is refused; the method exists because QIODevice declares it pure virtual.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_start;
    // Both the count and the next position in m_start: once it reaches the end of those bytes, 'x'
    // follows.
    qint64 m_served = 0;
};

} // namespace

// Slots ending in _data fill the table for the test they are named after. The folder lives as long
// as the object and is removed with it, so the tests in between share it.
class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    void init();
    void workedExamples_data();
    void workedExamples();
    void goldenFiles_data();
    void goldenFiles();
    void roundTripEveryModel_data();
    void roundTripEveryModel();
    void writingLeavesTheFrameBufferAlone();
    void refusals_data();
    void refusals();
    void toleratedVariations_data();
    void toleratedVariations();
    void fileThatCannotBeOpened();
    void fileThatCannotBeReadSaysWhy_data();
    void fileThatCannotBeReadSaysWhy();
    void readOnlyFileLoads();
    void loadLeavesRxBufferAlone();
    void failedSaveReportsAndKeepsTheOldFile();
    void cardFollowsTheGoldenBytes_data();
    void cardFollowsTheGoldenBytes();
    void damagedCardLoadsTheSettings_data();
    void damagedCardLoadsTheSettings();
    void endlessCardIsReadBounded();
    void cardOfAnotherModelKeepsItsZones();

private:
    // Replaces the file at path and returns that path, so a call can stand directly as the
    // reader's argument.
    QString write(const QByteArray &bytes);
    QTemporaryDir dir;
    // Set by init before each test; write and most of the saves use it.
    QString path;
};

QString TestConfigFile::write(const QByteArray &bytes)
{
    QFile file(path);
    // A fixture that was not written whole ends the run, since the reader would otherwise be
    // judged on other bytes. The file is closed on return, which flushes it before anyone reads.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture");
    return path;
}

// Qt Test calls this before each test function and again for each data row, so a file from one row
// is not there for the next.
void TestConfigFile::init()
{
    QVERIFY(dir.isValid());
    path = dir.filePath(QStringLiteral("settings.cf8"));
    QFile::remove(path);
}

void TestConfigFile::workedExamples_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("file");
    // The size byte 0x0A announces 10 image bytes. The frame has 13: 7E 44 in front, which are '~'
    // and 'D', and the check byte 64 at the end.
    QTest::newRow("LD") << "KV717LD"
                        << Header("KV717LD", 0x0A) + Hex("7E 44 08 05 2D 00 01 00 00 00 00 00 64");
    // 0x17 is 23 image bytes, so the frame is 26 bytes long and ends with the check byte 55.
    QTest::newRow("ZH8") << "KV717ZH8"
                         << Header("KV717ZH8", 0x17)
                                + Hex("7E 44 08 05 2D 00 07 17 13 06 15 06 15 05 14 05 14 02 0F 83 04 83 04 00 00 55");
}

void TestConfigFile::workedExamples()
{
    QFETCH(QString, model);
    QFETCH(QByteArray, file);
    ProgramState state;
    QVERIFY(LoadDefaultImage(state, model));
    // No value means that the save succeeded; on failure the result carries the reason.
    QCOMPARE(WriteConfigFile(path, state), std::nullopt);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // The whole file is compared, so with an empty card nothing may follow the check byte.
    QCOMPARE(written.readAll(), file);
}

void TestConfigFile::goldenFiles_data()
{
    QTest::addColumn<QString>("model");
    // The rows come from the catalogue, so a model added there fails here until it has a golden
    // file.
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::newRow(model.id) << model.Id();
}

void TestConfigFile::goldenFiles()
{
    QFETCH(QString, model);
    const QByteArray golden = GoldenFile(model);
    // A missing golden file reads as empty; the message gives the path where it was looked for.
    QVERIFY2(!golden.isEmpty(), qPrintable(GoldenFilePath(model)));

    // Saving the factory settings writes the golden file.
    ProgramState state = StateFor(model.toLatin1().constData());
    QCOMPARE(WriteConfigFile(path, state), std::nullopt);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    // Compared as hex with blanks, so a difference can be read in the test's output.
    QCOMPARE(written.readAll().toHex(' '), golden.toHex(' '));

    // And the golden file loads as the factory settings of its model.
    ProgramState loaded = StateFor(model == QLatin1String("KV717ZC8") ? "KV717LD" : "KV717ZC8");
    // The state holds a different model beforehand, so the right bytes cannot simply have been
    // there already.
    const ConfigFileReadResult result = ReadConfigFile(write(golden), loaded);
    QVERIFY(result.ok);
    QCOMPARE(result.modelIndex, CatalogueIndexOf(model));
    const int size = state.ImageSize;
    // The 3 bytes beside the image are the two start bytes and the check byte. The golden side
    // runs to the end of its file, so the file must end with the frame.
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(loaded.TxFrame.data()), size + 3), golden.mid(cf8::FrameOffset));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(loaded.ConfigImage()), size), DefaultImage(model.toLatin1().constData()));
}

void TestConfigFile::roundTripEveryModel_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("fileLength");
    // The golden file gives the expected length: for the ZH8 146 + 26 = 172.
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::newRow(model.id) << model.Id() << int(GoldenFile(model.Id()).size());
}

// Overwrites each third image byte with i * 7 + 1, cut to a byte: 1, 22, 43 for offsets 0, 3, 6.
// The pattern takes no notice of what a byte means, so the file must carry values that are no
// valid setting as well.
void TestConfigFile::roundTripEveryModel()
{
    QFETCH(QString, model);
    QFETCH(int, fileLength);
    ProgramState saved;
    QVERIFY(LoadDefaultImage(saved, model));
    // Edited and carried bytes alike travel with the file.
    for (int i = 0; i < saved.ImageSize; i += 3)
        saved.Image(i) = quint8(i * 7 + 1);
    QCOMPARE(WriteConfigFile(path, saved), std::nullopt);
    QCOMPARE(QFileInfo(path).size(), qint64(fileLength));

    // Loaded while another model is selected: the reader reports the file's model and switches nothing.
    ProgramState loaded = StateFor(model == QLatin1String("KV717ZC8") ? "KV717LD" : "KV717ZC8");
    // Kept to show that reading leaves the selection alone; switching to result.modelIndex is the
    // caller's step.
    const QString selected = loaded.CurrentDevice;
    const int selectedSize = loaded.ImageSize;
    const ConfigFileReadResult result = ReadConfigFile(path, loaded);
    QVERIFY(result.ok);
    QVERIFY(!result.message);
    QCOMPARE(result.modelIndex, CatalogueIndexOf(model));
    QCOMPARE(loaded.CurrentDevice, selected);
    QCOMPARE(loaded.ImageSize, selectedSize);
    // Taken from the saved state, because the loaded one still has the size of its earlier model.
    const int size = saved.ImageSize;
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(loaded.ConfigImage()), size), ImageOf(saved));
    QCOMPARE(loaded.TxFrame[0], quint8(0x7E));
    QCOMPARE(loaded.TxFrame[1], quint8(0x44));
    // A CRC run over data and its own check byte comes out as 0, which proves the check byte
    // without working it out again.
    QCOMPARE(Crc8Of(loaded.TxFrame.data(), size + 3), quint8(0));  // the stored check byte follows the image
}

void TestConfigFile::writingLeavesTheFrameBufferAlone()
{
    // A request frame may be waiting in TxFrame to be sent again.
    ProgramState state = StateFor("KV717ZH8");
    state.TxFrame[0] = 0x7E;
    state.TxFrame[1] = 'W';
    // Offset 25 is where the check byte of a ZH8 frame would go (2 + 23), and 'W' stands where a
    // stored frame has 'D'. A writer that built its frame in this buffer would change both.
    state.TxFrame[25] = 0x99;
    const auto before = state.TxFrame;
    QCOMPARE(WriteConfigFile(path, state), std::nullopt);
    QVERIFY(state.TxFrame == before);
}

void TestConfigFile::refusals_data()
{
    // Each row gives the file and the message's text and caption. A wrong layout has a caption of
    // its own, apart from an unknown device or a damaged frame.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("caption");

    const QString badFormat = QStringLiteral("Неверный формат файла");
    const QString damaged = QStringLiteral("Файл поврежден");
    const QString fileError = QStringLiteral("Ошибка чтения файла");
    const QString error = QStringLiteral("Ошибка");
    const QByteArray valid = ValidZh8File();

    QTest::newRow("empty") << QByteArray() << badFormat << error;
    // The family name fills bytes 32 to 36, so 36 bytes end one letter short of it.
    QTest::newRow("36 bytes") << valid.left(36) << badFormat << error;
    QByteArray lowerFamily = valid;
    lowerFamily.replace(32, 5, "kv717");
    QTest::newRow("family in lower case") << lowerFamily << badFormat << error;

    // The frame is good, so the id alone can be the reason for the refusal.
    QTest::newRow("unknown id") << Header("KV717ZZ", 23) + StoredFrame(DefaultImage("KV717ZH8"))
                                << QStringLiteral("Устройство \"KV717ZZ\"\r\nне поддерживается") << fileError;
    QTest::newRow("id in lower case") << Header("kv717zh8", 23) + StoredFrame(DefaultImage("KV717ZH8"))
                                      << QStringLiteral("Устройство \"kv717zh8\"\r\nне поддерживается") << fileError;
    // The length is given because a plain literal would end at the zero byte. The id ends there as
    // well, so the message shows "KV717" and not the letters behind.
    QTest::newRow("id cut by a zero byte") << Header(QByteArray("KV717\0ZH8", 9), 23) + StoredFrame(DefaultImage("KV717ZH8"))
                                           << QStringLiteral("Устройство \"KV717\"\r\nне поддерживается") << fileError;
    // Six bytes come out as six letters in the message: the id is read one byte a letter, as in
    // Windows-1251, and not as UTF-8.
    QTest::newRow("id in Cyrillic") << Header(QByteArray::fromHex("CFF0E8E1EEF0"), 23) + StoredFrame(DefaultImage("KV717ZH8"))
                                    << QStringLiteral("Устройство \"Прибор\"\r\nне поддерживается") << fileError;

    QByteArray checkByte = valid;
    // 171 is 146 + 2 + 23, the last byte of the file; flipping one bit must be enough.
    checkByte[171] = char(checkByte[171] ^ 0x01);
    QTest::newRow("check byte changed") << checkByte << damaged << fileError;
    QByteArray imageByte = valid;
    // Image byte 17 is 0x83 in the factory settings, so this clears its top bit and leaves the
    // check byte as it was.
    imageByte[148 + 17] = char(0x03);
    QTest::newRow("image byte changed") << imageByte << damaged << fileError;
    QByteArray startByte = valid;
    startByte[146] = 'x';
    QTest::newRow("start byte changed") << startByte << damaged << fileError;
    // A check byte over the frame cannot tell these from good ones: the CRC of
    // zeros is zero, and a frame whose first bytes moved may still fit its check.
    QTest::newRow("frame zeroed") << Header("KV717LD", 10) + QByteArray(13, '\0') << damaged << fileError;
    // 170 zero bytes are the full frame of this model: 167 of image and 3 around it. The length is
    // right, so only the missing start bytes give it away.
    QTest::newRow("KV717ZC8 frame zeroed") << Header("KV717ZC8", 167) + QByteArray(170, '\0') << damaged << fileError;
    // The check byte is worked out over the swapped bytes and fits, so the reader must also look
    // for '~' and 'D' in their places.
    QTest::newRow("start bytes swapped, check byte fits")
        << Header("KV717LD", 10) + WithCheckByte("D~" + DefaultImage("KV717LD")) << damaged << fileError;
    QTest::newRow("frame rotated by a byte, check byte fits")
        << Header("KV717LD", 10) + WithCheckByte("D" + DefaultImage("KV717LD") + "~") << damaged << fileError;
    // Leaves 14 of the frame's 26 bytes.
    QTest::newRow("cut inside the frame") << valid.left(160) << damaged << fileError;
    // Zero bytes in place of a missing frame would pass the check byte.
    QTest::newRow("only the header") << valid.left(146) << damaged << fileError;
    // The size and the 12 bytes present are right. A reader that fills up with zeros would supply
    // the very byte that is missing, so the length read has to be checked.
    QTest::newRow("zero check byte missing") << Header("KV717LD", 10) + FrameWithZeroCheckByte(10).chopped(1) << damaged << fileError;

    // A frame that is valid in itself but not of the size of the model named in the header.
    QTest::newRow("transmitter frame in a ZH8 file")
        << Header("KV717ZH8", 10) + StoredFrame(DefaultImage("KV717LD")) << damaged << fileError;
    // Header and frame agree on 23, but the model needs 167; the size byte must be held against
    // the catalogue and not just against the frame.
    QTest::newRow("ZH8 frame in a ZC8 file")
        << Header("KV717ZC8", 23) + StoredFrame(DefaultImage("KV717ZH8")) << damaged << fileError;
    // The frame is whole and its check fits. Sizes above 127 are negative where char is signed, so
    // the byte has to be read as unsigned.
    QTest::newRow("size 199") << Header("KV717ZC8", 199) + StoredFrame(QByteArray(199, '\x11')) << damaged << fileError;
    QTest::newRow("size 255") << Header("KV717ZC8", 255) + StoredFrame(QByteArray(255, '\x11')) << damaged << fileError;
    // Here the frame is the two start bytes and a check byte that fits, with no image between
    // them.
    QTest::newRow("size 0") << Header("KV717LD", 0) + StoredFrame(QByteArray()) << damaged << fileError;
}

void TestConfigFile::refusals()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    ProgramState state = StateFor("KV717Q2");
    // A pattern the reader has no reason to write, so a touched receive buffer shows up in the
    // comparison below.
    state.RxBuffer.fill(0x5A);
    const ProgramState before = state;

    const ConfigFileReadResult result = ReadConfigFile(write(file), state);
    QVERIFY(!result.ok);
    QVERIFY(result.message.has_value());
    QCOMPARE(result.message->text, text);
    QCOMPARE(result.message->caption, caption);
    QCOMPARE(result.message->icon, MessageIcon::Error);
    // Under the text: the file's whole path, then what to do.
    const QStringList detail = result.message->detail.split(QLatin1Char('\n'));
    // Exactly one line break: the path on the first line and the advice on the second.
    QCOMPARE(detail.size(), 2);
    QCOMPARE(detail[0], QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    QVERIFY(!detail[1].isEmpty());
    // A refused file must leave the state as it was, so the reader may store a frame only after
    // its last check has passed.
    QVERIFY(state.TxFrame == before.TxFrame);
    QVERIFY(state.RxBuffer == before.RxBuffer);
    QCOMPARE(state.CurrentDevice, before.CurrentDevice);
    QCOMPARE(state.ImageSize, before.ImageSize);
}

void TestConfigFile::toleratedVariations_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray valid = ValidZh8File();

    QByteArray signature = valid;
    signature.replace(0, 3, "XYZ");
    QTest::newRow("other signature") << signature;
    QByteArray familyTail = valid;
    // Bytes 37 to 63, the rest of the family field. Its five letters in front are compared, what
    // follows them is not.
    familyTail.replace(37, 27, QByteArray(27, '#'));
    QTest::newRow("other characters after the family") << familyTail;
    QByteArray filler = valid;
    // Bytes 96 to 144; the size byte at 145 stays, or the file would rightly be refused.
    filler.replace(96, 49, QByteArray(49, '\x7f'));
    QTest::newRow("non-zero filler") << filler;
    QByteArray zeroPadded = valid;
    // The id has 8 letters, so its padding is the 24 bytes from 72 to 95; zeros must end it as
    // well as blanks do.
    zeroPadded.replace(64 + 8, 24, QByteArray(24, '\0'));
    QTest::newRow("id padded with zero bytes") << zeroPadded;
    QTest::newRow("id after blanks and tabs") << Header(" \t KV717ZH8", 23) + StoredFrame(DefaultImage("KV717ZH8"));
    // The settings load whatever follows them. That such bytes are reported as a damaged card is
    // tested in damagedCardLoadsTheSettings.
    QTest::newRow("bytes after the check byte") << valid + QByteArray(1000, '\xEE');
}

void TestConfigFile::toleratedVariations()
{
    QFETCH(QByteArray, file);
    ProgramState state = StateFor("KV717ZC8");
    const ConfigFileReadResult result = ReadConfigFile(write(file), state);
    QVERIFY(result.ok);
    // 1 is the ZH8's place in the catalogue, so a change in the catalogue's order must be followed
    // here.
    QCOMPARE(result.modelIndex, 1);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(state.ConfigImage()), 23), DefaultImage("KV717ZH8"));
}

void TestConfigFile::fileThatCannotBeOpened()
{
    ProgramState state = StateFor("KV717LD");
    const auto before = state.TxFrame;
    // A file that does not open gives a reason in openError and no message, while a file with bad
    // contents gives a message.
    const ConfigFileReadResult result = ReadConfigFile(dir.filePath(QStringLiteral("missing.cf8")), state);
    QVERIFY(!result.ok);
    QVERIFY(!result.message);
    QVERIFY(!result.openError.isEmpty());
    QVERIFY(state.TxFrame == before);
}

void TestConfigFile::fileThatCannotBeReadSaysWhy_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing" << "Такого файла нет";
    QTest::newRow("folder") << "folder" << "Это папка, а не файл";
    QTest::newRow("no read access") << "unreadable" << "Нет прав на чтение файла";
}

void TestConfigFile::fileThatCannotBeReadSaysWhy()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Others may look into the folder, as into a user's home (the group's bits bind too:
    // the ordinary user keeps the superuser's group).
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup
                                                  | QFileDevice::ReadOther | QFileDevice::ExeOther));
    // For "missing" nothing is made, since init has already cleared the path.
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(path));
    else if (kind == QLatin1String("unreadable")) {
        // Written before the read permission is taken away; only the owner's write permission is
        // left after that.
        write(ValidZh8File());
        QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
    }
    ProgramState state = StateFor("KV717LD");
    const auto before = state.TxFrame;
    ConfigFileReadResult result;
    {
        // The superuser reads any file.
        WithoutPrivileges user;
        // The result is declared outside the block, so the read alone runs as the ordinary user
        // and the clean-up below has its rights back.
        result = ReadConfigFile(path, state);
    }
    // Done before the checks, because a failed QVERIFY leaves the function at once. init removes
    // files but not folders, so one left here would block the next fixture.
    if (kind == QLatin1String("folder"))
        QDir().rmdir(path);
    QVERIFY(!result.ok);
    QVERIFY(state.TxFrame == before);
    // Opened or not, the reason is the same and says what to do.
    const QString told = result.message ? result.message->detail : result.openError;
    QVERIFY2(told.contains(reason), qPrintable(told));
}

void TestConfigFile::readOnlyFileLoads()
{
    write(ValidZh8File());
    const auto readable = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(path, readable));
    // Others need the execute permission on the folder to reach the file in it at all; without it
    // the test would fail for a different reason than the file's own mode.
    QVERIFY(QFile::setPermissions(dir.path(), readable | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                  | QFileDevice::ExeGroup | QFileDevice::ExeOther));
    ProgramState state = StateFor("KV717LD");
    ConfigFileReadResult result;
    {
        // The superuser could write the file anyway.
        WithoutPrivileges user;
        result = ReadConfigFile(path, state);
    }
    // Gives the owner write access back before the checks, which may leave the function, as later
    // tests use the same path.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(result.ok);
    QCOMPARE(result.modelIndex, 1);
}

void TestConfigFile::loadLeavesRxBufferAlone()
{
    // A reply may be being collected while a file is loaded.
    ProgramState state = StateFor("KV717ZH8");
    state.RxBuffer.fill(0x3C);
    // A length above zero stands for a reply that is partly in; both the bytes and the count must
    // outlive the load.
    state.RxLength = 12;
    const auto before = state.RxBuffer;
    QVERIFY(ReadConfigFile(write(ValidZh8File()), state).ok);
    QVERIFY(state.RxBuffer == before);
    QCOMPARE(state.RxLength, 12);
}

void TestConfigFile::failedSaveReportsAndKeepsTheOldFile()
{
    ProgramState state = StateFor("KV717ZC8");
    const auto reason = WriteConfigFile(dir.filePath(QStringLiteral("no/such/folder/x.cf8")), state);
    QVERIFY(reason.has_value());
    // The system's error code is passed on unchanged, here for a folder that does not exist.
    QCOMPARE(reason->code, ENOENT);

    write("earlier contents");
    {
        // The disk "fills up" after 100 bytes, for the superuser too.
        FileSizeLimit limit(100);
        // A ZC8 file takes 146 + 170 = 316 bytes, so the limit of 100 stops it partway.
        const auto fullReason = WriteConfigFile(path, state);
        QVERIFY(fullReason.has_value());
        QCOMPARE(fullReason->code, EFBIG);
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The old contents survive, so the writer may not empty the file before the new bytes are
    // down.
    QCOMPARE(file.readAll(), QByteArray("earlier contents"));
    // No half-written helper file may stay beside it either.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("settings.cf8")});
}

void TestConfigFile::cardFollowsTheGoldenBytes_data()
{
    QTest::addColumn<QString>("model");
    for (const DeviceModel &model : DeviceCatalogue())
        QTest::newRow(model.id) << model.Id();
}

void TestConfigFile::cardFollowsTheGoldenBytes()
{
    QFETCH(QString, model);
    const QByteArray golden = GoldenFile(model);
    QVERIFY(!golden.isEmpty());
    ProgramState state = StateFor(model.toLatin1().constData());
    state.Card = FullCard();
    QCOMPARE(WriteConfigFile(path, state), std::nullopt);
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // A reader that stops at the check byte finds the file it always knew.
    QCOMPARE(bytes.left(golden.size()).toHex(' '), golden.toHex(' '));
    // The card block follows the check byte directly, with nothing between and nothing after.
    QCOMPARE(bytes.mid(golden.size()), CardBlock(FullCard()));

    ProgramState loaded = StateFor("KV717LD");
    const ConfigFileReadResult result = ReadConfigFile(path, loaded);
    QVERIFY(result.ok);
    QVERIFY(!result.cardWarning);
    QVERIFY(result.cardDamage.isEmpty());
    QCOMPARE(loaded.Card, FullCard());
    // The loaded state still has the LD's image size, so the file's model is selected first to
    // compare the full length.
    QCOMPARE(ImageOf(Selected(loaded, result.modelIndex)), DefaultImage(model.toLatin1().constData()));

    // A file without a card leaves no card of an earlier one behind.
    QVERIFY(ReadConfigFile(write(golden), loaded).ok);
    // The state held the full card from the load before, so an empty card here shows that the
    // reader cleared it.
    QVERIFY(loaded.Card.IsEmpty());
}

void TestConfigFile::damagedCardLoadsTheSettings_data()
{
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<QString>("damage");
    QByteArray flipped = CardBlock(FullCard());
    // The marker line takes the first 13 bytes, so byte 20 lies in the card's content: the block
    // is still known as a card and fails at its check line.
    flipped[20] = char(flipped[20] ^ 0x20);
    QTest::newRow("check fails") << flipped << "check";
    // Ten bytes fewer cut into the digits of the check line, which is the block's last.
    QTest::newRow("cut short") << CardBlock(FullCard()).chopped(10) << "check";
    QTest::newRow("foreign bytes") << QByteArray(1000, '\xEE') << "not an object card";
    // C0 AF is not valid in UTF-8. The block is sealed over these bytes, so the check passes and
    // the encoding rule is reached.
    QTest::newRow("not UTF-8") << SealedCardBlock("name: \xC0\xAF\n") << "UTF-8";
    // One unknown key drops the whole card, the good name before it included.
    QTest::newRow("unknown key") << SealedCardBlock("name: A\ncolour: red\n") << "unknown key";
    // The largest zone number is 72: 8 panel loops and 8 expanders of 8.
    QTest::newRow("zone beyond every model") << SealedCardBlock("zone 73: A\n") << "unknown key";
    // 40000 bytes in one value exceed the 32768 allowed for the block, although its check line
    // fits.
    QTest::newRow("too long") << SealedCardBlock("notes: " + QByteArray(40000, 'a') + '\n') << "longer than 32 KiB";
}

void TestConfigFile::damagedCardLoadsTheSettings()
{
    QFETCH(QByteArray, after);
    QFETCH(QString, damage);
    ProgramState state = StateFor("KV717LD");
    // Filled beforehand, so the empty card expected below proves that the old one was removed and
    // not kept in place of the damaged one.
    state.Card = FullCard();
    const ConfigFileReadResult result = ReadConfigFile(write(GoldenFile(QStringLiteral("KV717ZH8")) + after), state);
    // Damage in the card counts as a warning: the load succeeds and there is no error message.
    QVERIFY(result.ok);
    QVERIFY(!result.message);
    QCOMPARE(ImageOf(Selected(state, result.modelIndex)), DefaultImage("KV717ZH8"));
    QVERIFY(state.Card.IsEmpty());
    // cardDamage holds the technical reason in English, while cardWarning is the text for the
    // user.
    QVERIFY2(result.cardDamage.contains(damage), qPrintable(result.cardDamage));
    QVERIFY(result.cardWarning.has_value());
    QCOMPARE(result.cardWarning->icon, MessageIcon::Warning);
    // The file, that its settings loaded, and where the dropped bytes go.
    QVERIFY(result.cardWarning->text.contains(QStringLiteral("Настройки загружены")));
    QVERIFY(result.cardWarning->detail.startsWith(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()) + '\n'));
    QVERIFY(result.cardWarning->detail.contains(QStringLiteral("журнале")));
}

void TestConfigFile::endlessCardIsReadBounded()
{
    EndlessFile endless(GoldenFile(QStringLiteral("KV717ZC8")));
    ProgramState state = StateFor("KV717LD");
    const ConfigFileReadResult result = ReadConfigFile(endless, state);
    QVERIFY(result.ok);
    // The read ends with the same kind of report as a card that is too long, not with an error for
    // the file.
    QVERIFY(result.cardDamage.contains(QStringLiteral("longer")));
    // served() counts the settings bytes too, so the limit has to cover the frame and the card
    // together.
    QVERIFY(endless.served() <= cf8::CardReadLimit);
}

void TestConfigFile::cardOfAnotherModelKeepsItsZones()
{
    // Named on a ZC8, then copied onto a transmitter's file: its zones 3, 19 and 72 are not the LD's.
    ObjectCard card = FullCard();
    card.SetZoneName(3, QStringLiteral("Коридор"));
    card.SetZoneName(19, QStringLiteral("Склад"));
    // 72 is the last zone a ZC8 has, so the upper edge of the permitted numbers is tried as well.
    card.SetZoneName(72, QStringLiteral("Гараж"));
    ProgramState saved = StateFor("KV717LD");
    saved.Card = card;
    // The same bytes a save would write, taken without a file so that they can be compared again
    // at the end.
    const QByteArray bytes = ConfigFileBytes(saved);
    ProgramState loaded = StateFor("KV717ZC8");
    const ConfigFileReadResult result = ReadConfigFile(write(bytes), loaded);
    QVERIFY(result.ok);
    // Zones the file's model lacks are no damage, so they bring no warning.
    QVERIFY(!result.cardWarning);
    QCOMPARE(loaded.Card, card);
    // And saved again, they stay.
    QCOMPARE(ConfigFileBytes(Selected(loaded, result.modelIndex)), bytes);
}

// Runs without a GUI application, so reading and writing must not need a display.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
