#pragma once

#include "Model/AppStoreApp.h"

#include <QWidget>

#include <functional>

class QAbstractButton;

namespace Velmora::Views {

class AppIconView;

// One App Store record in the add-app sheet: artwork, name, seller, rating line and an "Add"
// button, the only part of the row that acts. The artwork is requested once the row is first
// drawn, so rows that never scroll into view cost no request.
class AppSearchResultRow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppSearchResultRow)

public:
    AppSearchResultRow(const Model::AppStoreApp &app, std::function<void()> onAdd, QWidget *parent = nullptr);

    const Model::AppStoreApp &app() const { return m_app; }
    bool isHovering() const { return m_hovering; }
    QAbstractButton *addButton() const { return m_add; }
    bool hasRequestedArtwork() const { return m_icon != nullptr; }

    // The large artwork when the record has one, else the small one.
    static QString artworkUrl(const Model::AppStoreApp &app);
    // "4.7" and "12,345 ratings" (grouped the locale's way).
    static QString ratingText(const Model::AppStoreApp &app);
    static QString ratingCountText(const Model::AppStoreApp &app);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void placeChildren();
    void requestArtwork();

    Model::AppStoreApp m_app;
    QAbstractButton *m_add;
    AppIconView *m_icon = nullptr;
    bool m_hovering = false;
};

} // namespace Velmora::Views
