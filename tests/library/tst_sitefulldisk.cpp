// The site library on a disk with no room left: it says so, in place of SQLite's
// "disk I/O error".

#include "SmallDisk.h"

#include "library/SiteIndex.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kv717;

class SiteFullDiskTest : public QObject {
    Q_OBJECT
private slots:
    void fullDiskSaysSo();
};

void SiteFullDiskTest::fullDiskSaysSo()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SmallDisk disk(dir.path(), 64);
    if (!disk.mounted())
        QSKIP("a full disk is simulated with a small tmpfs, which only the superuser can mount");
    QFile filler(dir.filePath(QStringLiteral("filler")));
    QVERIFY(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    SiteIndex index(dir.filePath(QStringLiteral("sites.sqlite")));
    const std::optional<QString> failed = index.Open();
    QVERIFY(failed);
    QVERIFY2(failed->contains(QStringLiteral("the disk is full")), qPrintable(*failed));
}

QTEST_GUILESS_MAIN(SiteFullDiskTest)
#include "tst_sitefulldisk.moc"
