/*
 * Exercises the file calls beneath a journal against a real temporary folder that init makes anew
 * for each test and data row. A file is written under a unique temporary name, synced and closed,
 * then either linked to a name that must be free or moved over an existing one; an index grows by
 * whole lines under a lock. Put and Content go through QFile, so results are checked independently
 * of the calls under test. Paths are native bytes, and ShownPath turns them into the QString that
 * Qt needs.
 */
#include "platform/PrivateFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

using namespace kv717;

// The journal's file calls as each system gives them: the same promises,
// whichever system's calls keep them.
class TestPrivateFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void uniqueFilesNeverMeet();
    void linkNewNeverReplaces();
    void replaceFileTakesThePlace();
    void appendLine_data();
    void appendLine();
    void lockIsHeldByOneOnly();
    void refusals();
    void whatAnOpenFileIs();
    void readAtStopsAtTheEnd();
    void namesOutsideLatin();

private:
    QByteArray Path(const char *name) const { return m_folder + '/' + name; }
    static void Put(const QByteArray &path, const QByteArray &bytes);
    static QByteArray Content(const QByteArray &path);
    /// A new unique file in folder with bytes in it, closed; its path.
    static QByteArray NewFile(const QByteArray &folder, const QByteArray &bytes);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_folder;
};

void TestPrivateFiles::init()
{
    // Assigning the new folder removes the previous one with its contents. The rows of appendLine
    // depend on this, as each expects no index.tsv from the row before.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_folder = NativePath(m_dir->path());
}

// A failed check returns from Put only; the calling test is marked as failed but runs on. The file
// is closed at the end of the scope, so its bytes are there for the next reader.
void TestPrivateFiles::Put(const QByteArray &path, const QByteArray &bytes)
{
    QFile file(ShownPath(path));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// QVERIFY cannot be used in a function that returns a value, so a file that does not open yields a
// text that no test writes. That keeps it distinct from an empty file.
QByteArray TestPrivateFiles::Content(const QByteArray &path)
{
    QFile file(ShownPath(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

QByteArray TestPrivateFiles::NewFile(const QByteArray &folder, const QByteArray &bytes)
{
    // CreateUniqueFile replaces the X characters in this very array, so afterwards path holds the
    // name that was really created.
    QByteArray path = folder + "/.part-XXXXXX";
    const int fd = CreateUniqueFile(path, 0600);
    if (fd < 0)
        return {};
    // The result is kept until after the close: SyncAndClose stands first in the condition so that
    // the descriptor is closed even when the write failed. An empty path reports either failure.
    const bool written = WriteAll(fd, bytes.constData(), bytes.size());
    return SyncAndClose(fd) == 0 && written ? path : QByteArray();
}

void TestPrivateFiles::uniqueFilesNeverMeet()
{
    const QByteArray first = NewFile(m_folder, "one");
    const QByteArray second = NewFile(m_folder, "two");
    QVERIFY(!first.isEmpty() && !second.isEmpty());
    QVERIFY(first != second);
    QCOMPARE(Content(first), QByteArray("one"));
    QCOMPARE(Content(second), QByteArray("two"));

    // Without the placeholder there is nothing to make unique, and the call has to refuse instead
    // of opening the plain name.
    QByteArray noPlaceholder = Path("plain");
    QCOMPARE(CreateUniqueFile(noPlaceholder, 0600), -1);
    QCOMPARE(errno, EINVAL);
}

void TestPrivateFiles::linkNewNeverReplaces()
{
    const QByteArray part = NewFile(m_folder, "new");
    QVERIFY(!part.isEmpty());
    Put(Path("taken.cf8"), "old");
    // LinkNew returns the error number itself, 0 for success. After the refusal both files are
    // intact, and the same part can be linked to a free name.
    QCOMPARE(LinkNew(part, Path("taken.cf8")), EEXIST);
    QCOMPARE(Content(Path("taken.cf8")), QByteArray("old"));

    QCOMPARE(LinkNew(part, Path("free.cf8")), 0);
    QCOMPARE(Content(Path("free.cf8")), QByteArray("new"));
    QCOMPARE(LinkNew(Path("missing"), Path("other.cf8")), ENOENT);
}

void TestPrivateFiles::replaceFileTakesThePlace()
{
    Put(Path("index.tsv"), "old\n");
    const QByteArray part = NewFile(m_folder, "new\n");
    QCOMPARE(ReplaceFile(part, Path("index.tsv")), 0);
    QCOMPARE(Content(Path("index.tsv")), QByteArray("new\n"));
    // Unlike linking, replacing uses up the temporary name.
    QVERIFY(!QFile::exists(ShownPath(part)));
}

void TestPrivateFiles::appendLine_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // 12305 bytes without a newline, three blocks of 4096 and 17 more, so the end of the last
    // whole line cannot be found in the last block alone.
    const QByteArray longTail(3 * 4096 + 17, 'x');
    QTest::newRow("new file") << QByteArray() << QByteArray("b\n");
    QTest::newRow("after whole lines") << QByteArray("a\n") << QByteArray("a\nb\n");
    // The tail "half" is cut back to just after the last newline before "b" is added; with no
    // newline at all, the file is cut to nothing.
    QTest::newRow("unfinished line goes") << QByteArray("a\nhalf") << QByteArray("a\nb\n");
    QTest::newRow("nothing but an unfinished line") << QByteArray("half") << QByteArray("b\n");
    QTest::newRow("unfinished line longer than a read") << QByteArray("a\n" + longTail) << QByteArray("a\nb\n");
}

void TestPrivateFiles::appendLine()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
    // An empty value means no file at all, so opening for append has to create it.
    if (!before.isEmpty())
        Put(Path("index.tsv"), before);
    PrivateFile index(Path("index.tsv"), PrivateAccess::Append);
    QVERIFY(index.fd() >= 0);
    QCOMPARE(index.AppendLine("b\n"), 0);
    // The writer is still open here, so the line has to be visible without waiting for a close.
    PrivateFile reader(Path("index.tsv"), PrivateAccess::Read);
    QCOMPARE(reader.ReadAll(1 << 20), after);
}

void TestPrivateFiles::lockIsHeldByOneOnly()
{
    // Held by pointer so that it can be closed in mid-test. Both handles belong to one process, so
    // the lock must be tied to the open file: POSIX record locks belong to the process and would
    // let the second handle in.
    auto first = std::make_unique<PrivateFile>(Path(".lock"), PrivateAccess::Lock);
    PrivateFile second(Path(".lock"), PrivateAccess::Lock);
    QVERIFY(first->fd() >= 0 && second.fd() >= 0);
    QVERIFY(first->LockExclusive(0));
    QVERIFY(!second.LockExclusive(50));
    QCOMPARE(second.reason(), int(HeldTooLong));
    // Closing is letting go.
    first.reset();
    QVERIFY(second.LockExclusive(1000));
}

void TestPrivateFiles::refusals()
{
    Put(Path("file"), "x");
    QVERIFY(QDir(ShownPath(m_folder)).mkdir(QStringLiteral("folder")));
    QCOMPARE(RefusalOf(Path("file")), 0);
    // A missing file is no refusal, since it may still be created; only something present that is
    // not a regular file is.
    QCOMPARE(RefusalOf(Path("missing")), 0);
    QCOMPARE(RefusalOf(Path("folder")), int(NotRegularFile));

    PrivateFile folder(Path("folder"), PrivateAccess::Append);
    QCOMPARE(folder.fd(), -1);
    QCOMPARE(folder.reason(), int(NotRegularFile));
    PrivateFile missing(Path("missing"), PrivateAccess::Read);
    QCOMPARE(missing.fd(), -1);
    QCOMPARE(missing.reason(), ENOENT);

    // A missing folder is no failure either, but a file in its place is. MakePrivateFolder then
    // creates the missing parents along with the last folder.
    QCOMPARE(CheckPrivateFolder(Path("missing")), std::nullopt);
    const std::optional<FileFailure> notFolder = CheckPrivateFolder(Path("file"));
    QVERIFY(notFolder);
    QCOMPARE(notFolder->code, ENOTDIR);
    QCOMPARE(MakePrivateFolder(Path("made/on/the/way")), std::nullopt);
    QVERIFY(QFileInfo(ShownPath(Path("made/on/the/way"))).isDir());
}

void TestPrivateFiles::whatAnOpenFileIs()
{
    Put(Path("file"), "12345");
    QVERIFY(QDir(ShownPath(m_folder)).mkdir(QStringLiteral("folder")));
    const int file = OpenToRead(Path("file"), true);
    QVERIFY(file >= 0);
    const std::optional<OpenedFile> opened = Inspect(file);
    // Closed before the checks, because a failed one returns at once and would leave the
    // descriptor open.
    CloseFile(file);
    QVERIFY(opened);
    QVERIFY(opened->regular);
    QVERIFY(!opened->folder);
    QCOMPARE(opened->size, 5);

    const int folder = OpenToRead(Path("folder"), false);
    QVERIFY(folder >= 0);
    const std::optional<OpenedFile> openedFolder = Inspect(folder);
    CloseFile(folder);
    QVERIFY(openedFolder);
    QVERIFY(!openedFolder->regular);
    QVERIFY(openedFolder->folder);

    QCOMPARE(OpenToRead(Path("missing"), false), -1);
    QCOMPARE(errno, ENOENT);
}

void TestPrivateFiles::readAtStopsAtTheEnd()
{
    Put(Path("file"), "0123456789");
    const int fd = OpenToRead(Path("file"), true);
    QVERIFY(fd >= 0);
    QCOMPARE(ReadAt(fd, 3, 4), QByteArray("3456"));
    // Only two bytes remain from offset 8, so a request for 100 gives those two, and an offset
    // past the end gives an empty array.
    QCOMPARE(ReadAt(fd, 8, 100), QByteArray("89"));
    QCOMPARE(ReadAt(fd, 20, 5), QByteArray());
    // A positioned read leaves nothing behind for the next.
    QCOMPARE(ReadAt(fd, 0, 2), QByteArray("01"));
    CloseFile(fd);
}

void TestPrivateFiles::namesOutsideLatin()
{
    // A user's folder as Windows names it for "Иван", and an entry's name.
    const QByteArray folder = Path("Иван");
    QCOMPARE(MakePrivateFolder(folder), std::nullopt);
    const QByteArray part = NewFile(folder, "bytes");
    QVERIFY(!part.isEmpty());
    const QByteArray entry = folder + "/запись.cf8";
    QCOMPARE(LinkNew(part, entry), 0);
    // The listing below has to show the entry alone, so the temporary name goes first; the linked
    // entry keeps its bytes.
    RemoveFile(part);

    // Milliseconds become nanoseconds to match the unit of changed. The tolerance is one minute,
    // and qint64(60) keeps that product, 60000000000, from overflowing a 32-bit int.
    const qint64 now = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const QList<FolderEntry> names = ListFolder(folder, true);
    QCOMPARE(names.size(), 1);
    QCOMPARE(names[0].name, QByteArray("запись.cf8"));
    QVERIFY(qAbs(names[0].changed - now) < qint64(60) * 1000000000);
    QCOMPARE(Content(entry), QByteArray("bytes"));
    QCOMPARE(ShownPath(entry), QString::fromUtf8(entry));
}

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
