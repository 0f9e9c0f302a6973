#pragma once

#include "Views/Kit/ThemeColor.h"

#include <QFont>
#include <QLabel>
#include <QWidget>

namespace Velmora::Views {

// A text of the settings window in the system font, coloured by a palette role that is resolved
// again whenever the appearance changes. Plain texts are shown as they stand; Markdown texts render
// their inline marks (bold, code, links) with the assistant's renderer, and a link opens in the
// default browser.
class SettingsLabel final : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsLabel)

public:
    enum class Format { plain, markdown };

    SettingsLabel(const QString &text, qreal pixelSize, QFont::Weight weight, ThemeColor colour,
                  QWidget *parent = nullptr, Format format = Format::plain);

    // The text as given (the Markdown source for a Markdown label).
    QString sourceText() const { return m_source; }
    void setSourceText(const QString &text);
    ThemeColor colour() const { return m_colour; }
    void setColour(ThemeColor colour);
    Format format() const { return m_format; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();

    QString m_source;
    ThemeColor m_colour;
    Format m_format;
};

// A system symbol in a palette colour, square, drawn when painted so it follows the appearance.
class SettingsSymbol final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsSymbol)

public:
    SettingsSymbol(const QString &symbol, qreal side, ThemeColor colour, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    ThemeColor colour() const { return m_colour; }
    void setColour(ThemeColor colour);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_side;
    ThemeColor m_colour;
};

} // namespace Velmora::Views
