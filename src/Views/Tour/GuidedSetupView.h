#pragma once

#include "Model/Country.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class StepCapsules;
class StorefrontGrid;

// The first-run setup: what the system measures, the primary storefront, and the hand-over to
// adding the first app. Nothing is saved until "Add My App": then the chosen storefront becomes the
// default and the store's current storefront, and the creator's finish action runs.
class GuidedSetupView final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuidedSetupView)

public:
    static constexpr int sheetWidth = 660;
    static constexpr int sheetHeight = 520;
    static constexpr int stepCount = 3;
    static constexpr int storefrontGridHeight = 236;

    GuidedSetupView(Store::AppStore &store, const Model::Country &storefront, std::function<void()> onFinish,
                    QWidget *parent = nullptr);

    int step() const { return m_step; }
    Model::Country country() const { return m_country; }
    QString stepLine() const;
    QString trackingText() const;
    QPushButton *backButton() const { return m_back; }
    QPushButton *primaryButton() const { return m_primary; }
    StepCapsules *indicator() const { return m_indicator; }
    StorefrontGrid *storefrontGrid() const { return m_grid; }

    void back();
    void advance();

private:
    void refresh();
    void setCountry(const Model::Country &country);
    QWidget *introductionPage();
    QWidget *storefrontPage();
    QWidget *firstAppPage();

    Store::AppStore &m_store;
    Model::Country m_country;
    std::function<void()> m_onFinish;
    int m_step = 0;
    QLabel *m_stepLine;
    StepCapsules *m_indicator;
    QStackedWidget *m_pages;
    StorefrontGrid *m_grid = nullptr;
    QLabel *m_flag = nullptr;
    QLabel *m_tracking = nullptr;
    QPushButton *m_back;
    QPushButton *m_primary;
};

} // namespace Velmora::Views
