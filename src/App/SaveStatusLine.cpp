/*
 * Shows the store's status message in a label inside the window's status bar, refreshed by follow
 * at attach and on each statusMessageChanged.
 */
#include "App/SaveStatusLine.h"

#include "Store/AppStore.h"

#include <QMainWindow>
#include <QStatusBar>

namespace Velmora::App {

SaveStatusLine *SaveStatusLine::attach(QMainWindow &window, Store::AppStore &store)
{
    QStatusBar *bar = window.statusBar();
    bar->setObjectName(QStringLiteral("statusLine"));
    bar->setSizeGripEnabled(false);
    auto *line = new SaveStatusLine(store, bar);
    bar->addWidget(line, 1);
    // The constructor only subscribes to later changes; this applies the present state, hiding the
    // bar when there is no message.
    line->follow();
    return line;
}

SaveStatusLine::SaveStatusLine(Store::AppStore &store, QWidget *bar) : QLabel(bar), m_store(store)
{
    setObjectName(QStringLiteral("saveStatus"));
    setAccessibleName(tr("Save status"));
    setWordWrap(true);
    // In from the window's edge, as the pages' own texts are.
    setContentsMargins(12, 3, 12, 3);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    connect(&store, &Store::AppStore::statusMessageChanged, this, &SaveStatusLine::follow);
}

void SaveStatusLine::follow()
{
    const std::optional<QString> message = m_store.statusMessage();
    setText(message.value_or(QString()));
    // The parent is the status bar itself, so hiding it gives its height back to the window.
    if (QWidget *bar = parentWidget())
        bar->setVisible(message.has_value());
}

} // namespace Velmora::App
