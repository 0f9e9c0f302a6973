#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace Velmora::Views {

// Runs a term's load for a panel that shows no error: a load that fails counts as one that found
// nothing yet.
template<class T>
QCoro::Task<std::optional<T>> loadQuietly(std::function<QCoro::Task<std::optional<T>>(QString, QString)> loader,
                                          QString term, QString country)
{
    try {
        co_return co_await loader(std::move(term), std::move(country));
    } catch (...) {
        co_return std::nullopt;
    }
}

} // namespace Velmora::Views
