/*
 * Gives each test a database file in a temporary folder and a container that opens on first use. A
 * test can close and reopen that container to see what reached the disk, or count rows over a
 * second connection.
 */
#pragma once

#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>

// A workspace database in a fresh temporary folder.
class WorkspaceFixture : public ::testing::Test
{
protected:
    // Nothing here creates the data folder, so opening the container has to.
    QString path() const { return m_dir.filePath(QStringLiteral("data/workspace.sqlite")); }

    std::unique_ptr<Velmora::Model::ModelContainer> openContainer()
    {
        QString error;
        auto container = Velmora::Model::ModelContainer::open(path(), &error);
        EXPECT_TRUE(container) << error.toStdString();
        return container;
    }

    // Closes the current container (if any) and opens the file again.
    Velmora::Model::ModelContext *reopen()
    {
        // Destroyed first, because a plain assignment would open the file again while the old
        // container still lived.
        m_container.reset();
        m_container = openContainer();
        return m_container ? m_container->mainContext() : nullptr;
    }

    // A failed open leaves the container null, so the next call tries again.
    Velmora::Model::ModelContext *context()
    {
        if (!m_container)
            m_container = openContainer();
        return m_container ? m_container->mainContext() : nullptr;
    }

    // Counts rows over a separate connection, so it sees committed data only.
    qint64 rowCount(const char *table) const
    {
        sqlite3 *db = nullptr;
        sqlite3_open_v2(path().toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        // A table name cannot be bound as a parameter, so it is joined in as text.
        const QByteArray sql = QByteArray("SELECT count(*) FROM ") + table;
        sqlite3_stmt *statement = nullptr;
        // Stays -1 when the query fails, which no real count can be.
        qint64 count = -1;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            count = sqlite3_column_int64(statement, 0);
        // The statement goes first, since sqlite3_close refuses a connection that still has one.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return count;
    }

    static void runDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Declared before the container, so the folder is removed only after the container is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<Velmora::Model::ModelContainer> m_container;
};
