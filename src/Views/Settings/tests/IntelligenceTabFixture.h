/*
 * Keeps tests of the Intelligence tab apart from the settings, secrets and environment of the
 * machine they run on. SetUp replaces this process-wide state before it makes the workspace, and
 * TearDown puts the earlier defaults and variables back. In between, a test opens a tab with
 * makeTab, can build a provider's answer with anthropicReply, and reads announcements and
 * eventNames() to see what the tab reported.
 */
#pragma once

#include "Model/Keychain.h"
#include "Model/UserDefaults.h"
#include "Services/LocalEnvironment/LocalEnvironment.h"
#include "Support/testing/FakeHttpServer.h"
#include "Support/testing/InMemorySecretStore.h"
#include "Views/Kit/Motion.h"
#include "Views/Kit/testing/StoreWorkspaceFixture.h"
#include "Views/Settings/IntelligenceSettingsTab.h"
#include "Views/Shell/NotificationCenter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <memory>

namespace Velmora::Views::Testing {

// The Intelligence tab over the real stores: its own settings file as the application's user
// defaults, an in-memory keyring (or the one a test installs), no provider key in the environment,
// both providers pointed at a fake server on this machine, and spies on the tab's announcements
// and usage events.
class IntelligenceTabFixture : public StoreWorkspaceFixture
{
protected:
    void SetUp() override
    {
        Motion::setEnabled(false);
        // setStandard hands back the store it replaces, which TearDown needs to restore it.
        previousDefaults = Model::UserDefaults::setStandard(defaults);
        secrets = std::make_shared<Support::InMemorySecretStore>();
        Model::Keychain::setStore(secrets);
        Services::LocalEnvironment::setFilePathForTesting(dir.filePath(QStringLiteral("missing.env")));
        for (const char *name : {"ANTHROPIC_API_KEY", "OPENAI_API_KEY", "VELMORA_ANTHROPIC_URL", "VELMORA_OPENAI_URL"}) {
            // Recorded before the variable is removed. qgetenv gives an empty value both for an
            // unset variable and for one set to nothing, so wasSet keeps the two apart.
            saved.append({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qunsetenv(name);
        }
        defaults->setValue(QStringLiteral("settings.anthropicBaseURL"), modelServer.baseUrl().toString());
        defaults->setValue(QStringLiteral("settings.openAIBaseURL"), modelServer.baseUrl().toString());
        // Connected before the workspace is made, so a matching announcement posted during that
        // step is counted too.
        spy = QObject::connect(&NotificationCenter::defaultCenter(), &NotificationCenter::posted,
                               [this](const QString &name) {
                                   if (name == NotificationCenter::assistantConfigurationChanged)
                                       ++announcements;
                               });
        makeWorkspace();
    }

    void TearDown() override
    {
        // The lambda holds this, and the notification center outlives the fixture, so a connection
        // left in place would call into a destroyed object.
        QObject::disconnect(spy);
        Model::Keychain::setStore(nullptr);
        Model::UserDefaults::setStandard(previousDefaults);
        for (const auto &[name, value, wasSet] : saved) {
            if (wasSet)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }

    std::unique_ptr<IntelligenceSettingsTab> makeTab()
    {
        auto tab = std::make_unique<IntelligenceSettingsTab>(SettingsContext{*settings, stores(), nullptr});
        tab->resize(560, 440);
        tab->show();
        return tab;
    }

    QStringList eventNames() const
    {
        QStringList names;
        for (const auto &event : events)
            names.append(event.first);
        return names;
    }

    // An Anthropic reply whose text is `text`.
    static QByteArray anthropicReply(const QString &text)
    {
        // The text sits in a list of typed blocks, and the stop reason end_turn marks an answer
        // the model finished by itself.
        const QJsonObject block{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), text}};
        const QJsonObject reply{{QStringLiteral("content"), QJsonArray{block}},
                                {QStringLiteral("stop_reason"), QStringLiteral("end_turn")}};
        return QJsonDocument(reply).toJson(QJsonDocument::Compact);
    }

    std::shared_ptr<Model::UserDefaults> previousDefaults;
    std::shared_ptr<Support::InMemorySecretStore> secrets;
    Support::FakeHttpServer modelServer;
    QMetaObject::Connection spy;
    int announcements = 0;
    struct SavedVariable
    {
        // Points at a string literal from SetUp, which lives as long as the program, so nothing
        // has to be copied or freed.
        const char *name;
        QByteArray value;
        bool wasSet;
    };
    QList<SavedVariable> saved;
};

} // namespace Velmora::Views::Testing
