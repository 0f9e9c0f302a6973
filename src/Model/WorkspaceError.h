#pragma once

#include <QByteArray>
#include <QString>

#include <exception>

namespace Velmora::Model {

// A failure of a workspace look-up, as a whole sentence telling the caller what to do next.
// Callers pass `message` on unchanged.
struct WorkspaceError : std::exception
{
    explicit WorkspaceError(QString text) : message(std::move(text)), m_what(message.toUtf8()) {}
    const char *what() const noexcept override { return m_what.constData(); }

    QString message;

private:
    QByteArray m_what;
};

} // namespace Velmora::Model
