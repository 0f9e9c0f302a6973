#pragma once

#include "Model/TrackedApp.h"
#include "Store/Workspace.h"

#include <QDialog>
#include <QPointer>

#include <memory>

namespace Velmora::Store {
class KeywordClipboard;
}

namespace Velmora::Views {

class RankedAppsList;
class SheetButton;
class TrackTermButton;

// The apps ranking for one search term right now in the workspace's storefront, from which the
// term is tracked for a tracked app. The live list and the track button do the work; the sheet
// adds the header, the storefront chip and the footer around them.
class TermRankingSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TermRankingSheet)

public:
    static constexpr int sheetWidth = 560;
    static constexpr int sheetHeight = 620;

    TermRankingSheet(Store::Workspace &workspace, std::shared_ptr<Store::KeywordClipboard> clipboard,
                     const QString &term, Model::TrackedApp *app, QWidget *parent = nullptr);

    QString term() const { return m_term; }
    // The chip's flag and code ("🇺🇸", "US").
    QString storefrontFlag() const;
    QString storefrontCode() const;
    RankedAppsList *list() const { return m_list; }
    SheetButton *doneButton() const { return m_done; }
    TrackTermButton *trackButton() const { return m_track; }

private:
    QWidget *buildHeader();
    QWidget *buildFooter(Model::TrackedApp *app);
    void followStorefront();

    Store::Workspace &m_workspace;
    QString m_term;
    class TermStorefrontChip *m_chip = nullptr;
    RankedAppsList *m_list = nullptr;
    SheetButton *m_done = nullptr;
    TrackTermButton *m_track = nullptr;
};

} // namespace Velmora::Views
