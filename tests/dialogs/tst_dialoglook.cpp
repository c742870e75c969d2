#include "app/TarnwickAppState.h"
#include "dialogs/BranchDialogs.h"
#include "dialogs/SettingsDialog.h"
#include "views/TarnwickApp.h"
#include "widgets/MemoryResource.h"
#include "widgets/Widgets.h"

#include "WindowHarness.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QHash>
#include <QHeaderView>
#include <QRawFont>
#include <QRegularExpression>
#include <QTreeView>
#include <QtTest>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace tarnwick;
using namespace tarnwick::test;

namespace {

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const QColor &colour)
{
    const auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels have: the background of a picture of one surface.
QColor background(const QImage &picture)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ++counts[picture.pixel(x, y)];
    QRgb most = 0;
    int seen = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > seen)
            std::tie(most, seen) = std::pair(it.key(), it.value());
    return QColor::fromRgb(most);
}

// How far the most distinct pixel of a picture stands out from its background: text or a glyph
// drawn there.
double strongestContrast(const QImage &picture)
{
    const QColor under = background(picture);
    double strongest = 1.0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            strongest = std::max(strongest, contrast(under, QColor::fromRgb(picture.pixel(x, y))));
    return strongest;
}

} // namespace

// The dialogs as a person sees them, through the window's own dialog layer in both themes: the
// drop-downs show they open and open whole, and Qt's folder picker wears the window's colours.
class DialogLookTest : public QObject
{
    Q_OBJECT

    // The drop-down's right end holds an arrow that stands out from the field.
    static void verifyArrow(QComboBox *combo)
    {
        const QImage picture = combo->grab().toImage();
        const QRect end(picture.width() - 30, picture.height() / 4, 24, picture.height() / 2);
        QVERIFY2(strongestContrast(picture.copy(end)) >= 3.0, qPrintable(combo->objectName()));
    }

    // Opened, the list shows every item without scrolling.
    static void verifyOpensWhole(QComboBox *combo)
    {
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        QTRY_VERIFY(list->isVisible());
        const QRect shown = list->viewport()->rect();
        for (int row = 0; row < combo->count(); ++row)
            QVERIFY2(shown.contains(list->visualRect(combo->model()->index(row, 0))),
                     qPrintable(u"%1: %2"_s.arg(combo->objectName(), combo->itemText(row))));
        combo->hidePopup();
        QTRY_VERIFY(!list->isVisible());
    }

    static void verifyDropDowns(QDialog *dialog)
    {
        QVERIFY(dialog);
        const QList<QComboBox *> combos = dialog->findChildren<QComboBox *>();
        QVERIFY(!combos.isEmpty());
        for (QComboBox *combo : combos) {
            verifyArrow(combo);
            verifyOpensWhole(combo);
            if (QTest::currentTestFailed())
                return;
        }
        dialog->reject();
    }

    static void themes()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

public:
    static void initMain() { QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs); }

private Q_SLOTS:
    void initTestCase() { applyApplicationLook(); }

    // The program carries only the icon glyphs it names: every one of them is in the font it embeds.
    void iconFontHasEveryGlyph()
    {
        QFile header(QStringLiteral(TARNWICK_ICONS_HEADER));
        QVERIFY(header.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(header.readAll());
        QFile embedded(u":/fonts/MaterialIcons-Regular.ttf"_s);
        QVERIFY(embedded.open(QIODevice::ReadOnly));
        const QRawFont font(embedded.readAll(), 24);
        QVERIFY(font.isValid());
        int named = 0;
        const QRegularExpression point(u"(\\w+) = 0x([0-9a-fA-F]+)"_s);
        for (auto match = point.globalMatch(text); match.hasNext();) {
            const QRegularExpressionMatch glyph = match.next();
            ++named;
            QVERIFY2(font.supportsCharacter(char32_t(glyph.captured(2).toUInt(nullptr, 16))),
                     qPrintable(glyph.captured(1)));
        }
        QVERIFY(named >= 30);
#ifdef TARNWICK_ICON_FONT_SUBSET
        QVERIFY(!font.supportsCharacter(char32_t(0xe88a))); // "home": not used, so not carried
#endif
    }

    // Images drawn at run time reach the style sheet as resources made in memory: every file of
    // one comes back whole (Qt finds them by a binary search over their name hashes).
    void drawnFilesServedFromMemory()
    {
        QList<std::pair<QString, QByteArray>> files;
        for (const QString &name : {u"a.png"_s, u"b@2x.png"_s, u"arrow.png"_s, u"arrow@2x.png"_s, u"x"_s, u"long name ё.txt"_s})
            files.append({name, (name + u" contents"_s).toUtf8().repeated(int(files.size()) + 1)});
        QVERIFY(registerMemoryResource(u"/memory-test"_s, files));
        for (const auto &[name, bytes] : files) {
            QFile file(u":/memory-test/"_s + name);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(name));
            QCOMPARE(file.readAll(), bytes);
        }
        QVERIFY(!QFile::exists(u":/memory-test/missing.png"_s));
        const QString arrow = icons::resource(Icon::ArrowDropDown, Qt::black, 20);
        QCOMPARE(QImage(arrow).size(), QSize(20, 20));
        QCOMPARE(QImage(arrow.chopped(4) + u"@2x.png"_s).size(), QSize(40, 40));
    }

    // The drawn images are written as PNG by the program itself: Qt's reader gets back every
    // pixel, with the glyph's soft edges and any translucency as they were.
    void drawnImagesEncodeExactly()
    {
        QImage blend(5, 3, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < blend.height(); ++y) {
            for (int x = 0; x < blend.width(); ++x)
                blend.setPixelColor(x, y, QColor(40 * x, 90 * y, 255 - 30 * x, 255 - 60 * x));
        }
        QImage opaque(1, 1, QImage::Format_RGB32);
        opaque.fill(QColor(0x12, 0x34, 0x56));
        const QList<QImage> images = {icons::pixmap(Icon::ArrowDropDown, QColor(0x4a, 0x3f, 0xb0), 20).toImage(),
                                      icons::pixmap(Icon::Settings, QColor(255, 255, 255, 97), 24, 2.0).toImage(),
                                      blend, opaque};
        for (const QImage &image : images) {
            const QImage decoded = QImage::fromData(icons::encodePng(image), "PNG");
            QImage expected = image.convertToFormat(QImage::Format_ARGB32);
            expected.setDevicePixelRatio(1); // a file holds pixels only
            QCOMPARE(decoded.convertToFormat(QImage::Format_ARGB32), expected);
        }
        QVERIFY(icons::encodePng(QImage()).isEmpty());
    }

    void dropDownsShowAnArrowAndOpenWhole_data() { themes(); }
    void dropDownsShowAnArrowAndOpenWhole()
    {
        QFETCH(bool, dark);
        WindowHarness h;
        h.system.isDark = dark;
        const TestRepository remote = TestRepository::createBare(h.sandbox, u"remote.git"_s);
        const TestRepository repository = TestRepository::clone(h.sandbox, remote.path(), u"repo"_s);
        repository.commit(u"a.txt"_s, "a\n");
        for (const QString &branch : {u"feature/graph"_s, u"fix/ssh-check"_s, u"release"_s})
            repository.git({u"branch"_s, branch});
        for (const QString &tag : {u"v1.0.0"_s, u"v1.1.0"_s})
            repository.git({u"tag"_s, tag});
        repository.git({u"remote"_s, u"add"_s, u"mirror"_s, remote.path()});
        h.writeSettings(u"{\"lastPath\":\"%1\"}"_s.arg(repository.path()).toUtf8());
        TarnwickApp &window = h.open();
        QTRY_VERIFY(window.state().snapshot() && !window.state().busy());

        window.state().branches().showMergeDialog();
        verifyDropDowns(h.waitForDialog<MergeDialog>());
        QTRY_VERIFY(!window.findChild<QDialog *>());
        window.state().branches().showPublishTagDialog();
        verifyDropDowns(h.waitForDialog<PublishTagDialog>());
        QTRY_VERIFY(!window.findChild<QDialog *>());
        window.state().settings().showSettingsDialog(nullptr);
        verifyDropDowns(h.waitForDialog<SettingsDialog>());
        QTRY_VERIFY(!window.findChild<QDialog *>());
    }

    void folderPickerInTheWindowsColours_data() { themes(); }
    void folderPickerInTheWindowsColours()
    {
        QFETCH(bool, dark);
        WindowHarness h;
        h.system.isDark = dark;
        h.sandbox.makeFolder(u"projects/app"_s);
        h.sandbox.makeFolder(u"projects/site"_s);
        TarnwickApp &window = h.open();
        window.state().pickRepository();
        auto *picker = h.waitForDialog<QFileDialog>();
        QVERIFY(picker);
        picker->setDirectory(h.sandbox.pathFor(u"projects"_s));
        auto *details = picker->findChild<QTreeView *>(u"treeView"_s);
        QTRY_COMPARE(details->model()->rowCount(details->rootIndex()), 2);

        // The list is as dark as the window; the headings read on their background (the first
        // heading's left half: its text, not the sort arrow at its end).
        const QImage list = details->viewport()->grab().toImage();
        QCOMPARE(luminance(background(list)) < 0.2, dark);
        QHeaderView *header = details->header();
        const QImage heading = header->grab(QRect(0, 0, header->sectionSize(0) / 2, header->height())).toImage();
        QVERIFY2(strongestContrast(heading) >= 4.5, qPrintable(QString::number(strongestContrast(heading))));
        picker->reject();
        QTRY_VERIFY(!window.findChild<QFileDialog *>());
    }
};

QTEST_MAIN(DialogLookTest)
#include "tst_dialoglook.moc"
