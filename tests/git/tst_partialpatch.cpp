#include <QTest>

class PartialPatchTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeholder() { QSKIP("not written yet"); }
};

QTEST_MAIN(PartialPatchTest)
#include "tst_partialpatch.moc"
