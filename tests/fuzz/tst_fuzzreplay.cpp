#include "FuzzTargets.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::StringLiterals;

// The fuzzing corpora, replayed through every target as an ordinary test: each input that once
// found a fault, and each seed taken from real git output, must keep passing.
class FuzzReplayTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void corpora_data()
    {
        QTest::addColumn<QString>("name");
        size_t count = 0;
        const tarnwick::fuzz::NamedTarget *all = tarnwick::fuzz::targets(count);
        for (size_t i = 0; i < count; ++i)
            QTest::newRow(all[i].name) << QString::fromLatin1(all[i].name);
    }
    void corpora()
    {
        QFETCH(QString, name);
        const tarnwick::fuzz::Target target = tarnwick::fuzz::targetNamed(name.toLatin1().constData());
        QVERIFY(target);
        const QDir folder(QStringLiteral(TARNWICK_FUZZ_CORPUS) + u'/' + name);
        const QStringList inputs = folder.entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(!inputs.isEmpty(), qPrintable(u"no seeds in "_s + folder.path()));
        for (const QString &input : inputs) {
            QFile file(folder.filePath(input));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            target(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        }
    }
};

QTEST_GUILESS_MAIN(FuzzReplayTest)
#include "tst_fuzzreplay.moc"
