#include <QTest>

class TstRecovery : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeholder() { QSKIP("not written yet"); }
};

QTEST_MAIN(TstRecovery)
#include "tst_recovery.moc"
