#include <QTest>

class TstRecoverydialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void placeholder() { QSKIP("not written yet"); }
};

QTEST_MAIN(TstRecoverydialogs)
#include "tst_recoverydialogs.moc"
