#pragma once

#include "Store/Workspace.h"
#include <QWidget>

namespace Velmora::Store {
class AppStore;
}

namespace Velmora::Views {

class ThemedLabel;

// The line over the keyword table after a refresh that could not measure some of the selected
// app's keywords: how many and why, in a whole sentence ("3 keywords could not be measured: the App
// Store could not be reached."). Hidden while every keyword of the app was measured; the next
// refresh retries the marked keywords.
class MeasurementFailureBanner final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MeasurementFailureBanner)

public:
    explicit MeasurementFailureBanner(Store::Workspace &workspace, QWidget *parent = nullptr);

    // The sentence shown, empty while hidden.
    QString text() const;
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Store::AppStore &m_store;
    ThemedLabel *m_label;
};

} // namespace Velmora::Views
