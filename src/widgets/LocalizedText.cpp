/*
 * Keeps the source text and the displayed text apart. retranslate turns m_source into m_shown
 * whenever the source or the widget's locale changes, and showText is the only place that writes
 * into the label, cutting m_shown to the contents width when an elide mode is set. A resize
 * re-runs only showText, since the translation does not change with width.
 */
#include "widgets/LocalizedText.h"

#include "l10n/AppLanguage.h"

#include <QEvent>
#include <QLocale>

namespace tarnwick {

LocalizedText::LocalizedText(const QString &source, QWidget *parent)
    : QLabel(parent)
    , m_source(source)
{
    setTextFormat(Qt::PlainText);
    retranslate();
}

void LocalizedText::setSource(const QString &source)
{
    // An unchanged source skips the lookup and the text update.
    if (source == m_source)
        return;
    m_source = source;
    retranslate();
}

void LocalizedText::changeEvent(QEvent *event)
{
    // The base handler still runs after retranslating, so QLabel sees every change event as usual.
    if (event->type() == QEvent::LocaleChange)
        retranslate();
    QLabel::changeEvent(event);
}

void LocalizedText::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    // Elision works on a single line, and an Ignored horizontal policy lets layouts give the label
    // less than its text width, leaving a width to elide into.
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, sizePolicy().verticalPolicy());
    showText();
}

QSize LocalizedText::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return QLabel::minimumSizeHint();
    // Full-text height but zero width, so a layout may squeeze an eliding label down to nothing.
    return QSize(0, QLabel::minimumSizeHint().height());
}

void LocalizedText::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    if (m_elide != Qt::ElideNone)
        showText();
}

void LocalizedText::retranslate()
{
    // Only whether the locale's language is English reaches localize; every other language is
    // treated alike.
    const bool english = locale().language() == QLocale::English;
    m_shown = AppLanguage::localize(m_source, english);
    showText();
}

void LocalizedText::showText()
{
    // Before the first layout the width is zero or less and eliding would cut everything, so the
    // whole text is shown until resizeEvent calls again.
    const QString shown = m_elide == Qt::ElideNone || width() <= 0
        ? m_shown
        : fontMetrics().elidedText(m_shown, m_elide, contentsRect().width());
    // A resize that produces the same string does not set the text again.
    if (shown != text())
        setText(shown);
}

} // namespace tarnwick
