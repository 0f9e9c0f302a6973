// Writes the MCP tests' workspace where the program reads it (under the current XDG_DATA_HOME),
// for a real MCP client to read through velmora-mcp.
#include "Model/ModelContainer.h"
#include "Model/ModelContext.h"

#include "WorkspaceFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("Velmora"));
    const QString path = Velmora::Model::ModelContainer::defaultPath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    Velmora::MCP::Testing::WorkspaceFixture workspace(path);
    if (!workspace.context().save()) {
        std::fprintf(stderr, "could not save the workspace at %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
