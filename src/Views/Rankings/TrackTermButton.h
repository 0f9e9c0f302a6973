#pragma once

#include "Model/AppKeywordRank.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QAbstractButton;

namespace Velmora::Model {
class TrackedApp;
}
namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class AnimatedValue;
class SheetButton;
class TrackGlyphButton;

// The one control with which a research view adds a single search term to a tracked app. It shows
// whether the app already tracks the term in the workspace's selected storefront; a click turns it
// to its tracked look at once and adds the term a moment later, on a timer of the store's, so the
// addition also happens when the control (or the sheet holding it) is gone by then.
class TrackTermButton final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrackTermButton)

public:
    enum class Style { icon, label, prominent };

    // The pause between the click and the addition, so the tracked look is drawn first.
    static constexpr std::chrono::milliseconds addDelay{16};

    TrackTermButton(Store::AppStore &store, const QString &term, Model::TrackedApp *app, Style style,
                    QWidget *parent = nullptr);
    ~TrackTermButton() override;

    // Whether the pointer is over the caller's row (the icon and label looks brighten).
    void setHovering(bool hovering);
    // A fixed width for both looks, content centred; none: the content's width.
    void setControlWidth(std::optional<int> width);
    // Figures already measured for the term, handed to the store with the addition.
    void setMeasured(std::optional<Model::AppKeywordRank> measured);
    // Called once, at the click that tracks the term, before the term is added.
    void setOnTrack(std::function<void()> onTrack);
    // Shows another term (a row reused for another entry): the control starts again from the
    // store's data, as one made anew would.
    void setTerm(const QString &term, Model::TrackedApp *app, std::optional<Model::AppKeywordRank> measured);

    QString term() const { return m_term; }
    Style style() const { return m_style; }
    bool hovering() const { return m_hovering; }
    bool justTracked() const { return m_justTracked; }
    // The look shown: tracked by a click or by the store's data.
    bool showsTracked() const { return m_tracked; }
    // The clickable control of the untracked look; null while the tracked look shows.
    QAbstractButton *button() const;

    // The term as the store keeps a keyword: trimmed of white space and line breaks, lower-cased.
    static QString normalisedTerm(const QString &term);
    // Whether the app has a keyword of the storefront whose text is the normalised term.
    static bool isTracked(const Model::TrackedApp *app, const QString &term, const QString &countryCode);
    // Adds the term to the app after addDelay, through the store, unless the app has left the
    // workspace by then. Tied to the store only.
    static void addLater(Store::AppStore &store, const QString &term, Model::TrackedApp *app,
                         const QList<Model::AppKeywordRank> &known);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void track();
    void refresh();
    void watchApp();
    void placeButton();
    QSize trackedSize() const;

    Store::AppStore &m_store;
    QString m_term;
    QPointer<Model::TrackedApp> m_app;
    Style m_style;
    bool m_hovering = false;
    std::optional<int> m_width;
    std::optional<Model::AppKeywordRank> m_measured;
    std::function<void()> m_onTrack;
    bool m_justTracked = false;
    bool m_tracked = false;
    TrackGlyphButton *m_glyph = nullptr;
    SheetButton *m_prominent = nullptr;
    AnimatedValue *m_fade;
    QMetaObject::Connection m_appConnection;
};

} // namespace Velmora::Views
