#pragma once

#include "Store/Workspace.h"

#include <QDialog>
#include <QList>
#include <QStringList>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace Velmora::Model {
class TrackedApp;
}

namespace Velmora::Views {

// The form of a new campaign for a tracked app: name, the app it promotes, storefronts and a
// daily cap. Review proposes a paused campaign and closes; nothing is sent from here.
class NewCampaignSheet final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewCampaignSheet)

public:
    static constexpr int sheetWidth = 420;

    explicit NewCampaignSheet(Store::Workspace &workspace, QWidget *parent = nullptr);
    ~NewCampaignSheet() override;

    // Two-letter codes split at commas and spaces, trimmed and upper-cased, in typed order.
    static QStringList countries(const QString &text);
    static bool canCreate(const QString &name, bool hasApp, const QStringList &countries, const QString &budgetText,
                          const QString &currency);
    // The app the picker starts on: the workspace's selected app unless it is a test app (the
    // picker lists no test app), else the first app that is not one.
    static Model::TrackedApp *prefillApp(Model::TrackedApp *selected, const QList<Model::TrackedApp *> &apps);

    QString currency() const;
    Model::TrackedApp *selectedApp() const;
    std::optional<QString> spendNote() const;
    void create();

    QLineEdit *nameField() const { return m_name; }
    QComboBox *appPicker() const { return m_app; }
    QLineEdit *countriesField() const { return m_countries; }
    QLineEdit *budgetField() const { return m_budget; }
    QPushButton *reviewButton() const { return m_review; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void prefill();
    void refresh();

    Store::Workspace &m_workspace;
    QList<Model::TrackedApp *> m_apps;
    QLineEdit *m_name;
    QComboBox *m_app;
    QLineEdit *m_countries;
    QLineEdit *m_budget;
    QLabel *m_note;
    QPushButton *m_cancel;
    QPushButton *m_review;
};

} // namespace Velmora::Views
