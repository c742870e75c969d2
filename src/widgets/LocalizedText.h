#pragma once

#include <QLabel>

namespace tarnwick {

// A label that keeps its Russian source text and shows it in the language of its window's locale
// ("en" shows English through AppLanguage::localize). Always plain text: a branch or file name
// is never read as markup.
class LocalizedText : public QLabel
{
public:
    explicit LocalizedText(const QString &source = QString(), QWidget *parent = nullptr);

    const QString &source() const { return m_source; }
    void setSource(const QString &source);
    // The text in the window's language, before any elision.
    const QString &shownText() const { return m_shown; }
    // One line, cut with an ellipsis to the label's width.
    void setElideMode(Qt::TextElideMode mode);

    QSize minimumSizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void retranslate();
    void showText();
    QString m_source;
    QString m_shown;
    Qt::TextElideMode m_elide = Qt::ElideNone;
};

} // namespace tarnwick
