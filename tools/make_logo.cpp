// Draws Tarnwick's logo, docs/assets/tarnwick-logo.png (and tarnwick-logo-128.png at size 128): a
// branch mark in white on a violet gradient. Run: make_logo <output.png> [size]
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_logo <output.png> [size]\n");
        return 2;
    }
    const int size = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 512;
    const qreal u = size / 100.0; // drawn on a 100 by 100 grid

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient background(0, 0, size, size);
    background.setColorAt(0.0, QColor(0xb3, 0xa3, 0xff));
    background.setColorAt(0.55, QColor(0x9b, 0x87, 0xf5));
    background.setColorAt(1.0, QColor(0x5e, 0x43, 0xd8));
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawRoundedRect(QRectF(0, 0, size, size), 22 * u, 22 * u);

    // The mark: a trunk from bottom to top, and a branch leaving it and running parallel on the right.
    const QPointF root(36 * u, 76 * u), top(36 * u, 24 * u), tip(66 * u, 30 * u);
    QPen stroke(Qt::white, 8.5 * u, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    p.drawLine(root, top);
    QPainterPath branch;
    branch.moveTo(36 * u, 64 * u);
    branch.cubicTo(36 * u, 48 * u, 66 * u, 54 * u, 66 * u, 38 * u);
    branch.lineTo(tip);
    p.drawPath(branch);

    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    for (const QPointF &node : {root, top})
        p.drawEllipse(node, 9.5 * u, 9.5 * u);
    // The branch's tip is hollow: work in progress.
    p.setPen(QPen(Qt::white, 6.5 * u));
    p.setBrush(QColor(0x8a, 0x73, 0xee));
    p.drawEllipse(tip, 9 * u, 9 * u);
    p.end();

    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
