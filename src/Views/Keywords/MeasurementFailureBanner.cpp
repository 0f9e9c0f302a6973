/*
 * Shows the store's failure message for the selected app on a tinted strip, or hides itself when
 * there is none. The constructor and three store signals all lead to refresh, which reads the
 * store afresh. The sentence is a child label, while the tint, the bottom line and the symbol are
 * painted beneath it.
 */
#include "Views/Keywords/MeasurementFailureBanner.h"

#include "Store/AppStore.h"
#include "Views/Keywords/KeywordDetailStyle.h"
#include "Views/Kit/Palette.h"
#include "Views/Kit/Symbols.h"

#include <QHBoxLayout>
#include <QPainter>

namespace Velmora::Views {

namespace {
constexpr int symbolSide = 14;
constexpr int inset = 16;
}

MeasurementFailureBanner::MeasurementFailureBanner(Store::Workspace &workspace, QWidget *parent)
    : QWidget(parent), m_store(workspace.store)
{
    auto *row = new QHBoxLayout(this);
    // Leaves room for the symbol, which is painted and has no layout item: 16 + 14 + 8 starts the
    // text 38 from the left edge.
    row->setContentsMargins(inset + symbolSide + 8, 8, inset, 8);
    m_label = new ThemedLabel(QString(), 12, QFont::Medium, PaletteRole::primary, this);
    m_label->setWordWrap(true);
    row->addWidget(m_label, 1);
    connect(&m_store, &Store::AppStore::measurementFailuresChanged, this, &MeasurementFailureBanner::refresh);
    connect(&m_store, &Store::AppStore::selectedAppChanged, this, &MeasurementFailureBanner::refresh);
    connect(&m_store, &Store::AppStore::keywordsRevisionChanged, this, &MeasurementFailureBanner::refresh);
    refresh();
}

QString MeasurementFailureBanner::text() const
{
    // isHidden rather than isVisible, so a banner switched on inside a window not yet shown
    // already reports its sentence.
    return isHidden() ? QString() : m_label->text();
}

void MeasurementFailureBanner::refresh()
{
    const std::optional<QString> message = m_store.selectedApp()
                                               ? m_store.measurementFailureMessage(m_store.selectedApp())
                                               : std::nullopt;
    if (message)
        m_label->setText(*message);
    setVisible(message.has_value());
}

void MeasurementFailureBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::withOpacity(Palette::poor(), 0.10));
    p.fillRect(QRectF(0, height() - 1, width(), 1), Palette::withOpacity(Palette::poor(), 0.25));
    Symbols::draw(p, QRectF(inset, 0, symbolSide, height()), QStringLiteral("exclamationmark.triangle.fill"),
                  symbolSide, Palette::poor());
}

} // namespace Velmora::Views
