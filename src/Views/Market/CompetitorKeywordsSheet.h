#pragma once

#include "Research/Competitor.h"
#include "Research/CompetitorGap.h"
#include "Store/Workspace.h"
#include "Support/CancelToken.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

class QStackedWidget;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

class PickList;
class SheetButton;
class SheetCloseButton;
class ThemedLabel;

// The keyword gaps against one competitor: the terms it ranks for in the app's storefront and the
// app does not. Opens on the gaps the store holds for the pair, else has the store verify the
// competitor's candidate terms against the live rankings, listing the gaps as they are found. The
// ticked terms are tracked for the app in one step. Closing the sheet stops a verification still
// running, and nothing of it is kept.
class CompetitorKeywordsSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompetitorKeywordsSheet)

public:
    static constexpr int sheetWidth = 500;
    static constexpr int sheetHeight = 560;

    enum class Body { list, verifying, nothingFound };

    CompetitorKeywordsSheet(Store::Workspace &workspace, Model::TrackedApp *app, const Research::Competitor &competitor,
                            QWidget *parent = nullptr);
    ~CompetitorKeywordsSheet() override;

    static Body bodyOf(bool hasGaps, bool isVerifying);
    // "12 verified" for final gaps, else empty.
    static QString countText(bool didVerify, qsizetype gaps);

    const Research::Competitor &competitor() const { return m_competitor; }
    const QList<Research::CompetitorGap> &gaps() const { return m_gaps; }
    const QSet<QString> &selected() const { return m_selected; }
    bool isVerifying() const { return m_isVerifying; }
    bool didVerify() const { return m_didVerify; }
    Body body() const { return bodyOf(!m_gaps.isEmpty(), m_isVerifying); }

    PickList *list() const { return m_list; }
    QWidget *progressLine() const { return m_progress; }
    ThemedLabel *countLabel() const { return m_count; }
    SheetCloseButton *closeButton() const { return m_close; }
    SheetButton *cancelButton() const { return m_cancel; }
    SheetButton *addButton() const { return m_add; }

    void toggle(const QString &term);
    // Tracks the ticked terms for the app (measured at once) and closes.
    void add();
    // Every way of closing ends a verification still running.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QCoro::Task<> load();
    void setGaps(const QList<Research::CompetitorGap> &gaps);
    void refresh();

    Store::Workspace &m_workspace;
    QPointer<Model::TrackedApp> m_app;
    Research::Competitor m_competitor;
    QList<Research::CompetitorGap> m_gaps;
    QSet<QString> m_selected;
    bool m_isVerifying = false;
    bool m_didVerify = false;
    bool m_started = false;
    Support::CancelSource m_verification;

    SheetCloseButton *m_close = nullptr;
    QStackedWidget *m_area = nullptr;
    PickList *m_list = nullptr;
    QWidget *m_progress = nullptr;
    QWidget *m_verifying = nullptr;
    QWidget *m_nothing = nullptr;
    ThemedLabel *m_count = nullptr;
    SheetButton *m_cancel = nullptr;
    SheetButton *m_add = nullptr;
};

} // namespace Velmora::Views
