#include <QTest>

class TstConflicttext : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeholder() { QSKIP("not written yet"); }
};

QTEST_MAIN(TstConflicttext)
#include "tst_conflicttext.moc"
