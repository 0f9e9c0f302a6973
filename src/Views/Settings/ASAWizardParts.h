#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class QVBoxLayout;

namespace Velmora::Views {

class SettingsLabel;

// The wizard's progress: four capsules 6 high, 6 apart; the current one 28 wide, the others 10;
// those up to the current one in the accent colour, the later ones in the primary colour at 0.12.
class ASAStepIndicator final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASAStepIndicator)

public:
    static constexpr int count = 4;
    static constexpr int capsuleHeight = 6;
    static constexpr int spacing = 6;
    static constexpr int currentWidth = 28;
    static constexpr int otherWidth = 10;

    explicit ASAStepIndicator(QWidget *parent = nullptr);

    int step() const { return m_step; }
    void setStep(int step);
    // The capsule of `index` as drawn.
    QRect capsuleRect(int index) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_step = 0;
};

// One page of the wizard: its symbol (34, light, accent), the title (19 bold) and body (12.5,
// secondary, centred, at most 480 wide), then a leading-aligned content column of the page's own
// spacing and greatest width, all centred, 16 apart, padded 32 at the sides and 26 at the top.
class ASAStepPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASAStepPage)

public:
    ASAStepPage(const QString &symbol, const QString &title, const QString &body, int contentSpacing,
                int contentMaxWidth, QWidget *parent = nullptr);

    QVBoxLayout *content() const { return m_content; }
    SettingsLabel *titleLabel() const { return m_title; }
    SettingsLabel *bodyLabel() const { return m_body; }

private:
    SettingsLabel *m_title;
    SettingsLabel *m_body;
    QVBoxLayout *m_content;
};

// A checked promise: the accent check circle (12, 1 lower), then the title and the wrapping
// secondary detail (11) one point apart, 9 from the symbol.
QWidget *makeChecklistRow(const QString &title, const QString &detail, qreal titleSize, QWidget *parent);

// A monospaced text box on the faint track fill with corners of 8, padded inside; Tab moves on.
class ASATrackEditor final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ASATrackEditor)

public:
    ASATrackEditor(qreal fontSize, int padding, QWidget *parent = nullptr);

protected:
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    int m_padding;
    bool m_restyling = false;
};

} // namespace Velmora::Views
